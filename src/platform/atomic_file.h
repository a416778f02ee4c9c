// Writing a file so that a failure never destroys or truncates the file that was
// there: everything goes to a temporary file in the target's folder, which is
// renamed over the target only once it is complete.
#pragma once

#include <string>
#include <string_view>

namespace ledgerlift {

class AtomicFileWriter {
public:
    // Creates the temporary file; throws LedgerliftError(failureMessage) when the
    // folder cannot take it.
    AtomicFileWriter(std::string targetPath, std::string failureMessage);
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes); // throws on a short write
    // Flushes, keeps an existing target's permissions, and renames into place.
    void Commit();

    const std::string& TempPath() const { return m_tempPath; }

private:
    [[noreturn]] void fail();

    std::string m_target;
    std::string m_message;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_committed = false;
};

// Writes all of data to a file descriptor, going on after interruptions and
// short writes; false when the system refuses.
bool WriteAllToDescriptor(int fd, const char* data, std::size_t size);

// The whole file in one go, through AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& failureMessage);

} // namespace ledgerlift
