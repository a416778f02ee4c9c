// Seekable byte streams for the ZIP reader: an archive is read from a file or
// from memory, and an entry's data are a window onto it, possibly inflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ledgerlift {

enum class SeekOrigin { Begin, Current, End };

class Stream {
public:
    virtual ~Stream() = default;
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads up to count bytes; fewer only at the end of the data.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // Read-only streams raise "Unsupported feature".
    virtual std::size_t write(const void* buffer, std::size_t count);
    // Returns the new position.
    virtual std::int64_t seek(std::int64_t offset, SeekOrigin origin) = 0;
    // -1 when the length is not known in advance (an inflating stream).
    virtual std::int64_t size() = 0;

    std::int64_t position() { return seek(0, SeekOrigin::Current); }
    // True when exactly count bytes were read.
    bool readExact(void* buffer, std::size_t count);
};

// A file opened for reading; raises "Cannot open file <name>" when it cannot be.
class FileInputStream final : public Stream {
public:
    explicit FileInputStream(const std::string& fileName);
    ~FileInputStream() override;

    std::size_t read(void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return m_size; }

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};

// A read-only view of bytes that the caller keeps alive.
class MemoryInputStream final : public Stream {
public:
    explicit MemoryInputStream(std::string_view bytes) : m_bytes(bytes) { }

    std::size_t read(void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return static_cast<std::int64_t>(m_bytes.size()); }

private:
    std::string_view m_bytes;
    std::int64_t m_position = 0;
};

} // namespace ledgerlift
