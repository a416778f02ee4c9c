#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"

namespace ledgerlift {

AtomicFileWriter::AtomicFileWriter(std::string targetPath, std::string failureMessage)
    : m_target(std::move(targetPath)), m_message(std::move(failureMessage))
{
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    if (name.empty())
        throw LedgerliftError(m_message);
    std::string pattern = folder + "." + name + ".tmp-XXXXXX";
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw LedgerliftError(m_message);
    m_tempPath = std::move(pattern);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

void AtomicFileWriter::fail()
{
    throw LedgerliftError(m_message);
}

bool WriteAllToDescriptor(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void AtomicFileWriter::Write(std::string_view bytes)
{
    if (m_fd < 0 || !WriteAllToDescriptor(m_fd, bytes.data(), bytes.size()))
        fail();
}

void AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        fail();
    // A new file gets the usual permissions (0666 less the umask); a replaced
    // file keeps its own.
    struct stat st { };
    mode_t mode;
    if (::stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        m_fd = -1;
        fail();
    }
    m_fd = -1;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        fail();
    m_committed = true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& failureMessage)
{
    AtomicFileWriter writer(path, failureMessage);
    writer.Write(bytes);
    writer.Commit();
}

} // namespace ledgerlift
