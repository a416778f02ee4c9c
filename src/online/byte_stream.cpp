/*
 * Gives random access to the bytes of a regular file or of a memory block through one interface.
 * Each stream keeps its own position: read advances it, and seek sets it through one shared range
 * check. A seek beyond the end is accepted and a read there returns 0, while an invalid target
 * raises an error and leaves the position unchanged.
 */
#include "online/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"

namespace ledgerlift {

namespace {

// Turns an offset into an absolute position: with size 100, offset -22 from End gives 78.
std::int64_t resolveSeek(std::int64_t offset, SeekOrigin origin, std::int64_t position, std::int64_t size)
{
    std::int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = position; break;
    case SeekOrigin::End: base = size; break;
    }
    // Offsets come from archive fields; keep the sum from overflowing.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
        (offset < 0 && base < std::numeric_limits<std::int64_t>::min() - offset))
        throw LedgerliftError("invalid position");
    const std::int64_t target = base + offset;
    if (target < 0)
        throw LedgerliftError("negative position");
    return target;
}

} // namespace

std::size_t Stream::write(const void*, std::size_t)
{
    throw LedgerliftError("Unsupported feature");
}

bool Stream::readExact(void* buffer, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // A single read may deliver less than asked for, so this repeats until count is reached. When
    // it returns false, the bytes read so far are consumed and the position is not restored.
    while (done < count) {
        const std::size_t n = read(out + done, count - done);
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

FileInputStream::FileInputStream(const std::string& fileName)
{
    m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st { };
    // Opening a directory for reading succeeds on Linux, so the file type is checked too. The
    // descriptor is closed here because the destructor does not run when a constructor throws.
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
        throw LedgerliftError("Cannot open file " + fileName);
    m_size = static_cast<std::int64_t>(st.st_size);
}

FileInputStream::~FileInputStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t FileInputStream::read(void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    for (;;) {
        // pread takes the offset as an argument, so seek needs no system call; a call interrupted
        // by a signal is repeated.
        const ssize_t n = ::pread(m_fd, buffer, count, static_cast<off_t>(m_position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        m_position += n;
        return static_cast<std::size_t>(n);
    }
}

std::int64_t FileInputStream::seek(std::int64_t offset, SeekOrigin origin)
{
    m_position = resolveSeek(offset, origin, m_position, m_size);
    return m_position;
}

std::size_t MemoryInputStream::read(void* buffer, std::size_t count)
{
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    // The position may lie beyond the end after a seek; without this test the subtraction below
    // would go negative and become a huge count.
    if (m_position >= size)
        return 0;
    const std::size_t n = std::min(count, static_cast<std::size_t>(size - m_position));
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += static_cast<std::int64_t>(n);
    return n;
}

std::int64_t MemoryInputStream::seek(std::int64_t offset, SeekOrigin origin)
{
    m_position = resolveSeek(offset, origin, m_position, static_cast<std::int64_t>(m_bytes.size()));
    return m_position;
}

} // namespace ledgerlift
