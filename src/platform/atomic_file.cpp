#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace ledgerlift {

namespace {

// ----- the files a signal handler removes -----
// Fixed slots written without locks, so the handler (which may interrupt a
// registration) only ever reads complete paths.
constexpr int kSlotCount = 32;
struct TempSlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 holds a path
    char path[PATH_MAX]{};
};
// Zero from the start, with no code run at start-up (which would touch each
// slot's page of a program that never saves).
constinit TempSlot g_slots[kSlotCount];

int registerTemporary(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void unregisterTemporary(int slot)
{
    if (slot >= 0)
        g_slots[slot].state.store(0);
}

extern "C" void removeTemporariesAndEnd(int signal)
{
    const int savedErrno = errno;
    for (TempSlot& slot : g_slots) {
        if (slot.state.load() == 2)
            ::unlink(slot.path);
    }
    errno = savedErrno;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// ----- paths -----
// Follows symbolic links to the file they finally name (which need not exist
// yet). Relative link texts are taken from the link's folder.
std::string followLinks(std::string path, int& error)
{
    error = 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            error = errno;
            return path;
        }
        const std::string link(buffer, static_cast<std::size_t>(n));
        path = link.starts_with('/') ? link : std::string(FolderPart(path)) + link;
    }
    error = ELOOP;
    return path;
}

// A temporary name beside the target, ".NAME.tmp-XXXXXX", with NAME cut short
// (at a character boundary) where the whole would pass the system's limit of
// 255 bytes for a name.
std::string temporaryName(const std::string& name)
{
    constexpr std::size_t kNameMax = 255;
    constexpr std::string_view kSuffix = ".tmp-XXXXXX";
    std::size_t keep = std::min(name.size(), kNameMax - 1 - kSuffix.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + name.substr(0, keep) + std::string(kSuffix);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Blocks the cleanup signals for its lifetime.
class CleanupSignalsBlocked {
public:
    CleanupSignalsBlocked()
    {
        sigset_t cleanupSignals;
        sigemptyset(&cleanupSignals);
        for (const int signal : kCleanupSignals)
            sigaddset(&cleanupSignals, signal);
        ::pthread_sigmask(SIG_BLOCK, &cleanupSignals, &m_previous);
    }
    ~CleanupSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// Creates the temporary file and registers it for the signal handler with the
// cleanup signals blocked, so that no signal can come between the two.
int makeTemporary(std::string& pattern, int& slot)
{
    const CleanupSignalsBlocked blocked;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0)
        slot = registerTemporary(pattern);
    errno = error;
    return fd;
}

} // namespace

int CreateUnlinkedTemporary()
{
    const std::string folder = TempFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // File systems without O_TMPFILE: a named file, unlinked before any signal
    // could end the process between the two steps.
    const CleanupSignalsBlocked blocked;
    std::string pattern = folder + "ledgerlift-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

namespace {

bool copyToDescriptor(int from, int to)
{
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAllToDescriptor(to, buffer, static_cast<std::size_t>(n)))
            return false;
        offset += n;
    }
}

} // namespace

mode_t ProcessUmask()
{
    // umask() can only be read by setting it, which for a moment would make
    // files that other threads create world-writable; the kernel tells it in
    // /proc/self/status instead.
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

void InstallTemporaryFileCleanup()
{
    struct sigaction action { };
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCleanupSignals) {
        // A signal ignored by whoever started the program (nohup, a job run
        // with SIGINT ignored, a pipe reader that wants EPIPE) stays ignored.
        struct sigaction previous { };
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

AtomicFileWriter::AtomicFileWriter(std::string targetPath, std::string failureMessage)
    : m_message(std::move(failureMessage))
{
    if (targetPath == kStandardOutput) {
        m_target = std::move(targetPath);
        m_toStandardOutput = true;
        m_fd = CreateUnlinkedTemporary();
        if (m_fd < 0)
            fail(errno);
        // Libraries that open their output by name reach the file through
        // this link while it is open.
        m_tempPath = "/proc/self/fd/" + std::to_string(m_fd);
        return;
    }
    if (std::string(NamePart(targetPath)).empty())
        throw LedgerliftError(
            ErrorKind::CannotSave, m_message, targetPath.empty() ? "empty file name" : "Is a directory");
    int error = 0;
    m_target = followLinks(std::move(targetPath), error);
    if (error)
        fail(error);

    struct stat st { };
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail(EISDIR);
        if (!S_ISREG(st.st_mode))
            throw LedgerliftError(ErrorKind::CannotSave, m_message, "not a regular file");
        // A file without any write permission is read-only on purpose, for root
        // too, who could otherwise write anything.
        if (::access(m_target.c_str(), W_OK) != 0)
            fail(errno);
        if ((st.st_mode & 0222) == 0)
            fail(EACCES);
        m_targetExists = true;
        m_mode = st.st_mode & 07777;
        m_uid = st.st_uid;
        m_gid = st.st_gid;
    } else {
        m_mode = 0666 & ~ProcessUmask();
    }

    std::string pattern = std::string(FolderPart(m_target)) + temporaryName(std::string(NamePart(m_target)));
    m_fd = makeTemporary(pattern, m_slot);
    if (m_fd < 0) {
        const int besideError = errno;
        // The folder cannot take a new file, but an existing writable target can
        // still be overwritten in place once the output is complete.
        if (!m_targetExists || (besideError != EACCES && besideError != EPERM && besideError != EROFS))
            fail(besideError);
        pattern = TempFolder() + temporaryName("ledgerlift-" + std::string(NamePart(m_target)));
        m_fd = makeTemporary(pattern, m_slot);
        if (m_fd < 0)
            fail(errno);
        m_tempElsewhere = true;
    }
    m_tempPath = std::move(pattern);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty() && !m_toStandardOutput)
        ::unlink(m_tempPath.c_str());
    unregisterTemporary(m_slot);
}

void AtomicFileWriter::fail(int error)
{
    throw LedgerliftError(ErrorKind::CannotSave, m_message, std::strerror(error));
}

bool WriteAllToDescriptor(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void AtomicFileWriter::Write(std::string_view bytes)
{
    if (m_fd < 0)
        fail(EBADF);
    if (!WriteAllToDescriptor(m_fd, bytes.data(), bytes.size()))
        fail(errno);
    // The file is sent to the disk while the rest is still being made, so
    // that Commit's flush finds little left to wait for: whenever an eighth
    // of what has been written is still unsent (at least 256 KB, at most
    // 8 MB). A failure here is the flush's to report.
    m_written += bytes.size();
    if (m_written - m_sentToDisk >= std::clamp(m_written / 8, kSendToDiskAtLeast, kSendToDiskAtMost)) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_sentToDisk), static_cast<off_t>(m_written - m_sentToDisk),
            SYNC_FILE_RANGE_WRITE);
        m_sentToDisk = m_written;
    }
}

void AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        fail(EBADF);
    if (m_toStandardOutput) {
        if (!copyToDescriptor(m_fd, STDOUT_FILENO))
            fail(errno);
        m_committed = true;
        return;
    }
    if (::fsync(m_fd) != 0)
        fail(errno);
    ::fchmod(m_fd, m_mode);
    // The rename keeps the file's owner only where this process can give it
    // away (root); otherwise the target is overwritten in place.
    bool inPlace = m_tempElsewhere;
    if (m_targetExists && !inPlace && ::fchown(m_fd, m_uid, m_gid) != 0)
        inPlace = true;
    if (inPlace) {
        copyInPlace();
        return;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        fail(errno);
    m_committed = true;
}

void AtomicFileWriter::copyInPlace()
{
    // The complete output is in the temporary file; only now is the target
    // touched. Should the copy fail half-way, the complete output stays where it
    // is and the message says where.
    auto failKeeping = [this](int error) {
        m_committed = true; // keep the temporary file
        throw LedgerliftError(ErrorKind::CannotSave, m_message,
            std::string(std::strerror(error)) + "; the complete output is in " + m_tempPath);
    };
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        fail(errno);
    const int out = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        fail(errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAllToDescriptor(out, buffer, static_cast<std::size_t>(n)))) {
            const int error = errno;
            ::close(out);
            failKeeping(error);
        }
        if (n == 0)
            break;
    }
    if (::ftruncate(out, size) != 0 || ::fsync(out) != 0) {
        const int error = errno;
        ::close(out);
        failKeeping(error);
    }
    if (::close(out) != 0)
        failKeeping(errno);
    ::close(m_fd);
    m_fd = -1;
    // The temporary file is removed by the destructor.
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& failureMessage)
{
    AtomicFileWriter writer(path, failureMessage);
    writer.Write(bytes);
    writer.Commit();
}

} // namespace ledgerlift
