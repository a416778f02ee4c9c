/*
 * Finds the directory at the tail of a ZIP stream, loads its headers and hands out entries as
 * decoded streams. Opening goes from the end record to the central headers and then to each
 * entry's local header; the archive counts as open only when all were read. An opened entry is a
 * window over its stored bytes, with an inflater on top when it is deflated. These streams share
 * the archive's one input and move its position, so a window seeks before each read.
 */
#include "online/zip_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <zlib.h>

#include "platform/error.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// Signatures as u32 reads them: "P" (0x50) comes first in the file and is therefore the lowest
// byte.
constexpr std::uint32_t kEndSignature = 0x06054b50; // "PK" 5 6
constexpr std::uint32_t kCentralSignature = 0x02014b50; // "PK" 1 2
constexpr std::uint32_t kLocalSignature = 0x04034b50; // "PK" 3 4
constexpr std::int64_t kSearchBlock = 256;
// Consecutive search blocks share this many bytes, so a signature that spans
// two blocks is still seen whole in one of them.
constexpr std::int64_t kSearchOverlap = 3;

// Assembles bytes by hand, so neither the host's byte order nor alignment matters: 0x34 0x12 gives
// 0x1234.
std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    // Widened before shifting: a top byte of 0x80 or more shifted by 24 as an int would reach the
    // sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Add and Find both build their keys here; they must keep sharing it, or stored names would stop
// matching lookups.
std::string lookupKey(std::string_view name)
{
    return LowerCaseAscii(NormalizeZipName(name));
}

} // namespace

// With doubled backslashes in the text, C:\\Data\\a.txt first becomes C:/Data/a.txt and then
// Data/a.txt. Letter case is kept.
std::string NormalizeZipName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        // Only a pair is converted; a single backslash, also one at the very end, is copied as it
        // is.
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') {
            out += '/';
            i += 2;
        } else {
            out += name[i++];
        }
    }
    // The prefix may be longer than one letter: "ab:/c" becomes "c". A name that begins with ":/"
    // has nothing before the colon and keeps it.
    const std::size_t drive = out.find(":/");
    if (drive != std::string::npos && drive > 0)
        out.erase(0, drive + 2);
    // Removes just one slash, so "//a" becomes "/a".
    if (!out.empty() && out.front() == '/')
        out.erase(0, 1);
    return out;
}

bool TEndOfCentralDirectoryRecord::Read(Stream& input)
{
    // Stays -1 on each path that returns false, so an earlier result cannot pass for a new one.
    position = -1;
    const std::int64_t length = input.size();
    // 22 bytes or fewer leave no room for an entry in front of the record.
    if (length <= kMinSize)
        return false;
    // The comment length is a 16-bit field, so the record starts at most 22 + 65535 bytes before
    // the end. For 100000 bytes the search stops at 34443.
    const std::int64_t spanStart = length - std::min(length, kMaxSearchSpan);
    std::array<unsigned char, kSearchBlock> block{};
    std::int64_t blockEnd = length;
    for (;;) {
        // Blocks move towards the front: for 1000 bytes the first covers 744 to 1000, the next 491
        // to 747. The last one is cut short at spanStart.
        const std::int64_t blockStart = std::max(spanStart, blockEnd - kSearchBlock);
        const auto blockLength = static_cast<std::size_t>(blockEnd - blockStart);
        input.seek(blockStart, SeekOrigin::Begin);
        if (!input.readExact(block.data(), blockLength))
            return false;
        // Starts four bytes before the block's end so that u32 stays inside it, and runs downwards
        // so that the record nearest the end is met first. A block under four bytes is passed
        // over.
        for (std::int64_t i = static_cast<std::int64_t>(blockLength) - 4; i >= 0; --i) {
            if (u32(block.data() + i) != kEndSignature)
                continue;
            const std::int64_t at = blockStart + i;
            // A signature closer to the end than a whole record cannot start
            // the record (it lies in the comment); look further to the front.
            if (at + kMinSize > length)
                continue;
            unsigned char record[kMinSize];
            // The record can reach beyond the current block, so it is read again from the stream
            // as a whole.
            input.seek(at, SeekOrigin::Begin);
            if (!input.readExact(record, sizeof record))
                return false;
            numberOfThisDisk = u16(record + 4);
            centralDirectoryDisk = u16(record + 6);
            entriesOnThisDisk = u16(record + 8);
            totalEntries = u16(record + 10);
            centralDirectorySize = u32(record + 12);
            centralDirectoryOffset = u32(record + 16);
            commentLength = u16(record + 20);
            position = at;
            return true;
        }
        if (blockStart == spanStart)
            return false;
        blockEnd = blockStart + kSearchOverlap;
    }
}

// On success the stream is left at the next header, which lets TCentralDirectory::Read call this
// in a row without seeking.
bool TCentralDirectoryFile::Read(Stream& input)
{
    unsigned char h[kFixedSize];
    if (!input.readExact(h, sizeof h) || u32(h) != kCentralSignature)
        return false;
    versionMadeBy = u16(h + 4);
    versionNeeded = u16(h + 6);
    flags = u16(h + 8);
    compressionMethod = u16(h + 10);
    // Two adjacent 16-bit fields read as one value: the time in the low half, the date in the high
    // half.
    lastModified = u32(h + 12);
    crc32 = u32(h + 16);
    compressedSize = u32(h + 20);
    uncompressedSize = u32(h + 24);
    fileNameLength = u16(h + 28);
    extraFieldLength = u16(h + 30);
    fileCommentLength = u16(h + 32);
    diskNumberStart = u16(h + 34);
    internalAttributes = u16(h + 36);
    externalAttributes = u32(h + 38);
    localHeaderOffset = u32(h + 42);
    // Sized first because readExact fills existing storage; the 16-bit length caps it at 65535
    // bytes.
    fileName.assign(fileNameLength, '\0');
    if (!input.readExact(fileName.data(), fileName.size()))
        return false;
    // Skips the extra field and comment that follow the name; without this the next header would
    // be read from the wrong place.
    input.seek(static_cast<std::int64_t>(extraFieldLength) + fileCommentLength, SeekOrigin::Current);
    return true;
}

bool TLocalFile::Read(Stream& input, std::int64_t headerOffset)
{
    unsigned char h[kFixedSize];
    input.seek(headerOffset, SeekOrigin::Begin);
    if (!input.readExact(h, sizeof h) || u32(h) != kLocalSignature)
        return false;
    versionNeeded = u16(h + 4);
    flags = u16(h + 6);
    compressionMethod = u16(h + 8);
    lastModified = u32(h + 10);
    crc32 = u32(h + 14);
    compressedSize = u32(h + 18);
    uncompressedSize = u32(h + 22);
    fileNameLength = u16(h + 26);
    extraFieldLength = u16(h + 28);
    // The name must be there to be read, even though it is not used.
    if (headerOffset + kFixedSize + fileNameLength > input.size())
        return false;
    // Uses the local header's own lengths, since its extra field may differ from the central copy.
    // A header at 0 with a 10-byte name and no extra field puts the data at 40.
    FOffset = headerOffset + kFixedSize + fileNameLength + extraFieldLength;
    return true;
}

std::string TZipEntry::ZipFileName() const
{
    return NormalizeZipName(FCdFile.fileName);
}

// Folder flag and method come from the central header, the data's place and length from the local
// one. The returned stream keeps a reference to input.
std::unique_ptr<Stream> TZipEntry::GetStream(Stream& input) const
{
    if (IsFolder())
        throw LedgerliftError("Can't get the stream for folder");
    const TCompressionMethod method = CompressionMethod();
    if (method != TCompressionMethod::cmStored && method != TCompressionMethod::cmDeflated)
        throw LedgerliftError("Unsupported compression method");
    auto window = std::make_unique<TZipSubStream>(input, FLFile.FOffset, FLFile.compressedSize);
    if (method == TCompressionMethod::cmStored)
        return window;
    // The inflater takes ownership of the window, so the caller has one object to release.
    return std::make_unique<InflateStream>(std::move(window));
}

// The pointer stays valid while entries are added, because the list holds each entry in its own
// allocation; Clear ends its life.
const TZipEntry* TZipEntries::Find(std::string_view fileName) const
{
    const auto it = FNameIndex.find(lookupKey(fileName));
    return it == FNameIndex.end() ? nullptr : FIndexItem[it->second].get();
}

// Gives 0 for a missing name as well as for an empty entry; Exists tells them apart.
std::int64_t TZipEntries::GetUncompressedSize(std::string_view fileName) const
{
    const TZipEntry* entry = Find(fileName);
    return entry ? entry->FCdFile.uncompressedSize : 0;
}

// A missing name gives nullptr, while a folder or an unsupported method raises from GetStream.
std::unique_ptr<Stream> TZipEntries::OpenFile(std::string_view fileName, Stream& input) const
{
    const TZipEntry* entry = Find(fileName);
    return entry ? entry->GetStream(input) : nullptr;
}

// Both containers are emptied together, because the index holds positions in the list.
void TZipEntries::Clear()
{
    FNameIndex.clear();
    FIndexItem.clear();
}

// The entry's file name must be filled in beforehand. The list's size before the push is the new
// entry's position.
void TZipEntries::Add(std::unique_ptr<TZipEntry> entry)
{
    // A later entry of the same name takes the index; both stay in the list.
    FNameIndex[lookupKey(entry->FCdFile.fileName)] = FIndexItem.size();
    FIndexItem.push_back(std::move(entry));
}

// Entries gather in a local list and reach FZes only after every header was read, so a failure
// leaves FZes empty rather than half filled.
bool TCentralDirectory::Read(Stream& input)
{
    FZes.Clear();
    if (!FEOCD.Read(input))
        return false;
    std::vector<std::unique_ptr<TZipEntry>> entries;
    input.seek(FEOCD.centralDirectoryOffset, SeekOrigin::Begin);
    // The list grows with the headers actually found; nothing is reserved on the strength of the
    // stated count.
    for (unsigned i = 0; i < FEOCD.totalEntries; ++i) {
        auto entry = std::make_unique<TZipEntry>();
        if (!entry->FCdFile.Read(input))
            return false;
        entries.push_back(std::move(entry));
    }
    // A separate pass, because reading a local header moves the stream away from the central
    // directory, where the first loop needs it to stay.
    for (auto& entry : entries)
        if (!entry->FLFile.Read(input, entry->FCdFile.localHeaderOffset))
            return false;
    for (auto& entry : entries)
        FZes.Add(std::move(entry));
    return true;
}

void TZipArchive::OpenArchive(const std::string& filename)
{
    // Opened before any member changes: if this raises, a previously opened archive stays as it
    // was.
    auto file = std::make_unique<FileInputStream>(filename);
    // Destroys a previously owned input, so entry streams taken from it must be gone by now.
    m_ownedInput = std::move(file);
    FInputStream = m_ownedInput.get();
    FFreeOnDestroy = true;
    readDirectory();
}

void TZipArchive::OpenArchive(Stream& stream)
{
    m_ownedInput.reset();
    FInputStream = &stream;
    FFreeOnDestroy = false;
    readDirectory();
}

// Expects FInputStream to be set by the caller. Errors raised while seeking or reading end in the
// same message as a malformed directory.
void TZipArchive::readDirectory()
{
    FMode = TArchiveMode::ArchiveModeNone;
    bool ok = false;
    try {
        ok = Fcd.Read(*FInputStream);
    } catch (const LedgerliftError&) {
        ok = false;
    }
    if (!ok) {
        // Returns the object to its unopened state, so that OpenFile gives nullptr instead of
        // using a released input.
        Fcd.FZes.Clear();
        m_ownedInput.reset();
        FInputStream = nullptr;
        FFreeOnDestroy = false;
        throw LedgerliftError("Can't open zip archive");
    }
    FMode = TArchiveMode::ArchiveModeOpen;
}

std::unique_ptr<Stream> TZipArchive::OpenFile(std::string_view filename)
{
    if (FMode != TArchiveMode::ArchiveModeOpen)
        return nullptr;
    return Fcd.FZes.OpenFile(filename, *FInputStream);
}

std::size_t TZipSubStream::read(void* buffer, std::size_t count)
{
    const std::int64_t left = FSize - FPosition;
    if (left <= 0 || count == 0)
        return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(left)));
    // Other entry streams may have moved the shared input since the last read, so the position is
    // set every time. This lets several windows be read in turn.
    FBaseStream.seek(FOffset + FPosition, SeekOrigin::Begin);
    const std::size_t got = FBaseStream.read(buffer, wanted);
    // Advances by what arrived, not by what was asked, so a short read is continued at the right
    // byte.
    FPosition += static_cast<std::int64_t>(got);
    return got;
}

// Accepts 0 up to and including FSize. In a window of 100 bytes, -10 from the end gives 90, and 1
// from the end raises. FPosition is unchanged when it raises.
std::int64_t TZipSubStream::seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = FPosition; break;
    case SeekOrigin::End: base = FSize; break;
    }
    // base and FSize lie within 0..2^32+2^16, so only a huge offset can overflow.
    if (offset < -(std::int64_t{1} << 40))
        throw LedgerliftError("negative position");
    if (offset > (std::int64_t{1} << 40))
        throw LedgerliftError("invalid position");
    const std::int64_t target = base + offset;
    if (target < 0)
        throw LedgerliftError("negative position");
    if (target > FSize)
        throw LedgerliftError("invalid position");
    FPosition = target;
    return FPosition;
}

// Kept on the heap because zlib's internal state points back to its z_stream, which must therefore
// not move. The flag initialised records whether inflateEnd is due.
struct InflateStream::State {
    z_stream z{};
    bool initialised = false;
    bool finished = false;
    std::array<unsigned char, 16384> input{};
};

InflateStream::InflateStream(std::unique_ptr<Stream> source) : m_source(std::move(source))
{
    restart();
}

InflateStream::~InflateStream()
{
    if (m_state && m_state->initialised)
        inflateEnd(&m_state->z);
}

// Serves both the constructor and backward seeks. The old zlib state is ended first, since
// replacing State does not free what zlib allocated. The fresh State also drops buffered input and
// the finished flag.
void InflateStream::restart()
{
    if (m_state && m_state->initialised)
        inflateEnd(&m_state->z);
    m_state = std::make_unique<State>();
    // A negative window size selects raw Deflate data without a header.
    if (inflateInit2(&m_state->z, -MAX_WBITS) != Z_OK)
        throw LedgerliftError("Cannot start decompression");
    m_state->initialised = true;
    m_source->seek(0, SeekOrigin::Begin);
    m_position = 0;
}

// May deliver fewer bytes than asked; 0 for a nonzero count means the compressed data has ended.
std::size_t InflateStream::read(void* buffer, std::size_t count)
{
    State& s = *m_state;
    if (s.finished || count == 0)
        return 0;
    // zlib's counters are uInt, so one call is limited to 1 GiB.
    const std::size_t wanted = std::min<std::size_t>(count, 1u << 30);
    s.z.next_out = static_cast<Bytef*>(buffer);
    s.z.avail_out = static_cast<uInt>(wanted);
    while (s.z.avail_out > 0) {
        if (s.z.avail_in == 0) {
            const std::size_t n = m_source->read(s.input.data(), s.input.size());
            if (n == 0) {
                const std::size_t produced = wanted - s.z.avail_out;
                if (produced > 0)
                    break;
                throw LedgerliftError("Compressed data end too soon");
            }
            // zlib keeps its place through next_in and avail_in, so input that one call leaves
            // over serves the next.
            s.z.next_in = s.input.data();
            s.z.avail_in = static_cast<uInt>(n);
        }
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // Later reads return 0, and bytes in the source after the end of the Deflate data are
            // ignored.
            s.finished = true;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible and is not fatal. zlib may leave
        // msg null, hence the fallback text.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw LedgerliftError(s.z.msg ? s.z.msg : "Invalid compressed data");
    }
    const std::size_t produced = wanted - s.z.avail_out;
    m_position += static_cast<std::int64_t>(produced);
    return produced;
}

// Positions count decoded bytes. The end is not a usable origin because the decoded length is
// unknown, which is also why size() gives -1.
std::int64_t InflateStream::seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t target = 0;
    switch (origin) {
    case SeekOrigin::Begin: target = offset; break;
    case SeekOrigin::Current: target = m_position + offset; break;
    case SeekOrigin::End: throw LedgerliftError("Unsupported feature");
    }
    if (target < 0)
        throw LedgerliftError("negative position");
    // Inflating runs only forwards: going from 5000 back to 100 starts over and decodes 100 bytes
    // again.
    if (target < m_position)
        restart();
    std::array<unsigned char, 4096> skip{};
    while (m_position < target) {
        // Decodes into a scratch buffer in pieces: from 0 to 10000 takes 4096, 4096 and 1808
        // bytes. A shorter read just adds a round, and reaching the end of the data before the
        // target raises.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(target - m_position, skip.size()));
        if (read(skip.data(), n) == 0)
            throw LedgerliftError("invalid position");
    }
    return m_position;
}

} // namespace ledgerlift
