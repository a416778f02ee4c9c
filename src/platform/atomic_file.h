// Writing a file so that a failure never destroys or truncates the file that was
// there: everything goes to a temporary file in the target's folder, which is
// renamed over the target only once it is complete.
//
// - A symbolic link is written through: the file it finally points to is the
//   one replaced, and the link stays.
// - A hard-linked target is replaced by a new file, as editors that save
//   safely do; its other names keep the old content.
// - A target the user may not write (no write permission, or no write bit at
//   all, which root is held to as well) is refused.
// - A replaced file keeps its mode, and its owner and group where the rename
//   could not keep them it is written in place instead.
// - When the target's folder cannot take a temporary file but the target itself
//   is writable, the output is written completely to the system's temporary
//   folder first and then copied over the target in place.
// - Temporary files that are still open are removed when the process is ended
//   by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE (see
//   InstallTemporaryFileCleanup).
// - The target kStandardOutput is written to an unlinked temporary file, which
//   Commit copies to standard output: nothing of it can outlive the process,
//   whatever ends it, and a failed conversion sends nothing.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace ledgerlift {

// The target that stands for standard output.
inline constexpr std::string_view kStandardOutput = "/dev/stdout";

class AtomicFileWriter {
public:
    // Checks the target and creates the temporary file; throws
    // LedgerliftError(ErrorKind::CannotSave, failureMessage, reason) when the
    // target cannot be written.
    AtomicFileWriter(std::string targetPath, std::string failureMessage);
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes); // throws on a short write
    // Flushes and puts the complete file in place of the target.
    void Commit();

    // Where the bytes go until Commit (for libraries that open files by name).
    const std::string& TempPath() const { return m_tempPath; }

private:
    [[noreturn]] void fail(int error);
    void copyInPlace();

    std::string m_target;
    std::string m_message;
    std::string m_tempPath;
    // Written bytes go to the disk in steps of an eighth of the file so far,
    // within these bounds, so that the flush has little left to wait for.
    static constexpr std::size_t kSendToDiskAtLeast = std::size_t(256) << 10;
    static constexpr std::size_t kSendToDiskAtMost = std::size_t(8) << 20;

    int m_fd = -1;
    int m_slot = -1; // in the registry of files the signal handler removes
    std::size_t m_written = 0; // bytes through Write
    std::size_t m_sentToDisk = 0; // of those, bytes whose writing to disk has been started
    bool m_committed = false;
    bool m_targetExists = false;
    bool m_tempElsewhere = false; // not beside the target: Commit copies in place
    bool m_toStandardOutput = false; // the target is kStandardOutput
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// Writes all of data to a file descriptor, going on after interruptions and
// short writes; false when the system refuses (errno tells why).
bool WriteAllToDescriptor(int fd, const char* data, std::size_t size);

// The whole file in one go, through AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& failureMessage);

// A new temporary file that has no name from the start (O_TMPFILE, or a named
// one unlinked at once), open for reading and writing; -1 with errno set when
// the temporary folder cannot take it. Nothing of it is left once it is closed
// or the process ends.
int CreateUnlinkedTemporary();

// The process's file-creation mask, read once without changing it.
mode_t ProcessUmask();

// Installs handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE that
// remove every temporary file of a writer still at work, then end the process
// with the signal's usual status; a signal that was ignored when the program
// started stays ignored. For programs that end on these signals anyway (the
// command line); a window handles them otherwise.
void InstallTemporaryFileCleanup();

} // namespace ledgerlift
