// A small reader of ZIP archives, enough to take the new program out of an
// update package: single-volume archives whose entries are stored or deflated,
// with their sizes in the local headers. No ZIP64, encryption, data descriptors
// or multi-volume archives; CRC-32 values are read but not checked (the update
// package is verified by its signature instead).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "online/byte_stream.h"

namespace ledgerlift {

// Method numbers 0 to 11; only cmStored and cmDeflated are decoded.
enum class TCompressionMethod : std::uint8_t {
    cmStored,
    cmShrunk,
    cmReduced1,
    cmReduced2,
    cmReduced3,
    cmReduced4,
    cmImploded,
    cmTokenizingReserved,
    cmDeflated,
    cmDeflated64,
    cmDCLImploding,
    cmPKWAREReserved,
};

enum class TArchiveMode { ArchiveModeNone, ArchiveModeOpen, ArchiveModeCreate };

// The end of central directory record, found by searching the archive's tail.
struct TEndOfCentralDirectoryRecord {
    static constexpr std::int64_t kMinSize = 22;
    static constexpr std::int64_t kMaxSearchSpan = 22 + 65535;

    std::uint16_t numberOfThisDisk = 0;
    std::uint16_t centralDirectoryDisk = 0;
    std::uint16_t entriesOnThisDisk = 0;
    std::uint16_t totalEntries = 0;
    std::uint32_t centralDirectorySize = 0;
    std::uint32_t centralDirectoryOffset = 0;
    std::uint16_t commentLength = 0;
    std::int64_t position = -1; // where the signature was found

    // Searches the last kMaxSearchSpan bytes and reads the record nearest the end.
    bool Read(Stream& input);
};

struct TCentralDirectoryFile {
    static constexpr std::int64_t kFixedSize = 46;

    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t compressionMethod = 0;
    std::uint32_t lastModified = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t fileNameLength = 0;
    std::uint16_t extraFieldLength = 0;
    std::uint16_t fileCommentLength = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    std::string fileName;

    // Reads one header at the stream's position; false on a short read or a
    // signature that does not match.
    bool Read(Stream& input);
};

struct TLocalFile {
    static constexpr std::int64_t kFixedSize = 30;

    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t compressionMethod = 0;
    std::uint32_t lastModified = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0; // the length of the entry's data
    std::uint32_t uncompressedSize = 0;
    std::uint16_t fileNameLength = 0;
    std::uint16_t extraFieldLength = 0;
    // The local copy of the name is skipped, not kept: many directory records may
    // point at one local header, and keeping its name for each would let a small
    // archive claim gigabytes of memory.
    std::int64_t FOffset = 0; // where the entry's data start

    bool Read(Stream& input, std::int64_t headerOffset);
};

class TZipEntry {
public:
    TCentralDirectoryFile FCdFile;
    TLocalFile FLFile;

    const std::string& FileName() const { return FCdFile.fileName; }
    std::string ZipFileName() const;
    bool IsFolder() const { return (FCdFile.externalAttributes & 16u) != 0; }
    TCompressionMethod CompressionMethod() const
    {
        return static_cast<TCompressionMethod>(FCdFile.compressionMethod & 0xFFu);
    }
    // The entry's decoded data, reading from input (which must outlive it).
    // Raises for a folder and for methods other than stored and deflated.
    std::unique_ptr<Stream> GetStream(Stream& input) const;
};

class TZipEntries {
public:
    int Count() const { return static_cast<int>(FIndexItem.size()); }
    const TZipEntry& Item(int index) const { return *FIndexItem.at(static_cast<std::size_t>(index)); }
    // Nullptr when no entry has that name (after normalising it).
    const TZipEntry* Find(std::string_view fileName) const;
    std::int64_t GetUncompressedSize(std::string_view fileName) const;
    bool Exists(std::string_view fileName) const { return Find(fileName) != nullptr; }
    // Nullptr when no entry has that name.
    std::unique_ptr<Stream> OpenFile(std::string_view fileName, Stream& input) const;

    void Clear();
    void Add(std::unique_ptr<TZipEntry> entry);

private:
    std::unordered_map<std::string, std::size_t> FNameIndex; // lower-cased normalised name -> position
    std::vector<std::unique_ptr<TZipEntry>> FIndexItem; // directory order
};

struct TCentralDirectory {
    TEndOfCentralDirectoryRecord FEOCD;
    TZipEntries FZes;

    bool Read(Stream& input);
};

class TZipArchive {
public:
    TZipArchive() = default;
    ~TZipArchive() = default;
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Opens the file and owns it. Raises "Cannot open file <name>" or
    // "Can't open zip archive".
    void OpenArchive(const std::string& filename);
    // Reads the directory from a stream that the caller keeps alive.
    void OpenArchive(Stream& stream);

    const TZipEntries& ZipEntries() const { return Fcd.FZes; }
    // The entry's data stream, or nullptr when there is no such entry. It reads
    // from the archive's input, so it must be released before the archive.
    std::unique_ptr<Stream> OpenFile(std::string_view filename);
    TArchiveMode Mode() const { return FMode; }

private:
    void readDirectory();

    std::unique_ptr<Stream> m_ownedInput; // set when FFreeOnDestroy
    Stream* FInputStream = nullptr;
    Stream* FOutputStream = nullptr; // never set: the reader does not write archives
    TCentralDirectory Fcd;
    TArchiveMode FMode = TArchiveMode::ArchiveModeNone;
    bool FFreeOnDestroy = false;
};

// A read-only window of size bytes of the base stream, starting at offset.
class TZipSubStream final : public Stream {
public:
    TZipSubStream(Stream& base, std::int64_t offset, std::int64_t size)
        : FBaseStream(base), FOffset(offset), FSize(size)
    {
    }

    std::size_t read(void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return FSize; }

private:
    Stream& FBaseStream;
    std::int64_t FOffset;
    std::int64_t FPosition = 0;
    std::int64_t FSize;
};

// Raw Deflate data (no zlib or gzip header) decoded on the fly from a source
// stream that it owns. Damaged data raise LedgerliftError with zlib's reason.
class InflateStream final : public Stream {
public:
    explicit InflateStream(std::unique_ptr<Stream> source);
    ~InflateStream() override;

    std::size_t read(void* buffer, std::size_t count) override;
    // Forward seeks decode and drop; a seek back to the start decodes again.
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return -1; }

private:
    struct State;
    void restart();

    std::unique_ptr<Stream> m_source;
    std::unique_ptr<State> m_state;
    std::int64_t m_position = 0;
};

// The index key of a name: doubled backslashes become "/", a drive prefix
// ("C:/") and one leading "/" are removed. Lookups also lower-case ASCII letters.
std::string NormalizeZipName(std::string_view name);

} // namespace ledgerlift
