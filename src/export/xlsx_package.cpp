#include "export/xlsx_package.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

#include <zlib.h>

#include "export/workbook.h"
#include "platform/error.h"
#include "platform/little_endian.h"
#include "platform/ordered_pipeline.h"

namespace ledgerlift {

namespace {

// Measured on a sheet of a million statement rows (1 GB of XML, two cores),
// the whole save: level 1 takes 2.3 s and makes 100 MB, level 3 3.1 s and
// 95 MB, level 5 4.4 s and 81 MB, level 6 (zlib's default) 6.1 s and 80 MB.
// Every megabyte saved past level 1 costs about 0.1 s of compression, far more
// than writing that megabyte takes, so the fastest level wins.
constexpr int kStreamedLevel = 1;
constexpr std::size_t kDictionaryBytes = 32768; // Deflate's window

// Takes the errno value as an argument, so the caller must read it before another call can change
// it.
[[noreturn]] void failSave(int error)
{
    throw LedgerliftError(ErrorKind::CannotSave, kCannotSaveMessage, std::strerror(error));
}

// ZIP signatures, written low byte first: 0x04034B50 becomes the bytes 50 4B 03 04, "PK" and two
// numbers.
constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kDataDescriptor = 0x08074B50;
constexpr std::uint32_t kEnd = 0x06054B50;
constexpr std::uint32_t kZip64End = 0x06064B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint16_t kVersion = 20; // Deflate
constexpr std::uint16_t kVersion64 = 45; // ZIP64
constexpr std::uint16_t kSizesFollow = 0x0008; // general-purpose flag 3
constexpr std::uint16_t kDeflated = 8;
// The year since 1980 starts at bit 9, the month at bit 5, the day at bit 0: 0 + 32 + 1 = 33.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01, as every part carries
// Also the mark in a 32-bit directory field that says the real value stands in the ZIP64 data.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

// One z_stream per thread, reset for every chunk.
class Deflater {
public:
    explicit Deflater(int level) : m_level(level) { }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // A copy would free the same zlib state twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Makes the stream ready for a new, separate piece of text. The first call allocates zlib's
    // state and later ones only reset it. The dictionary must go in after the reset and before any
    // text.
    z_stream& start(std::string_view dictionary)
    {
        if (!m_ready) {
            m_stream = z_stream{};
            // Negative window bits give raw Deflate without zlib's header and checksum, which is
            // what a ZIP entry holds.
            if (deflateInit2(&m_stream, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw std::bad_alloc();
            m_ready = true;
        } else if (deflateReset(&m_stream) != Z_OK) {
            throw std::bad_alloc();
        }
        // With the preceding text as dictionary, a chunk can refer back across its start even
        // though another thread compresses that text. A reader has the text in its window by then.
        if (!dictionary.empty() &&
            deflateSetDictionary(&m_stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                static_cast<uInt>(dictionary.size())) != Z_OK)
            throw std::bad_alloc();
        return m_stream;
    }

private:
    int m_level;
    bool m_ready = false;
    z_stream m_stream{};
};

// Raw Deflate data of text: ends on a byte boundary with a block that is not
// final, or with the final block when last.
void deflateInto(Deflater& deflater, std::string_view dictionary, std::string_view text, bool last,
    std::unique_ptr<Bytef[]>& out, std::size_t& capacity, std::size_t& size)
{
    z_stream& stream = deflater.start(dictionary);
    // The 64 bytes leave room for the empty block that ends a sync flush, and for the spare output
    // space that the test for completion needs.
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(text.size())) + 64;
    if (capacity < bound) {
        out.reset(new Bytef[bound]); // uninitialised: deflate writes it
        capacity = bound;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    // zlib counts input in 32 bits, so one call can take less than 4 GB of text.
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(capacity);
    // A sync flush ends on a whole byte, so the chunks' outputs can simply be joined into one
    // Deflate stream. Only the last chunk may carry the final block, since a reader stops there.
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            throw std::bad_alloc();
        // A sync flush is complete only when output space is left over; a full buffer may mean
        // that zlib still holds bytes back.
        const bool done = last ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0;
        if (done)
            break;
        // deflateBound leaves room enough; should it not, grow and go on.
        const std::size_t used = capacity - stream.avail_out;
        std::unique_ptr<Bytef[]> bigger(new Bytef[capacity * 2]);
        std::memcpy(bigger.get(), out.get(), used);
        out = std::move(bigger);
        capacity *= 2;
        // The buffer has moved, so zlib must be pointed behind the bytes already made.
        stream.next_out = out.get() + used;
        stream.avail_out = static_cast<uInt>(capacity - used);
    }
    size = capacity - stream.avail_out;
}

} // namespace

// Deflates chunks on worker threads and the calling thread (an
// OrderedPipeline), and hands them to the sink in the order given. At most a
// few chunks are held at any time.
class XlsxPackage::Compressor {
public:
    using Sink = std::function<void(const Bytef*, std::size_t)>;

    Compressor(int level, unsigned threads, Sink sink)
        : m_sink(std::move(sink)),
          m_pipeline(
              [](Chunk& chunk, Deflated& deflated) {
                  deflateInto(*deflated.deflater, chunk.dictionary, chunk.text, chunk.last, deflated.out,
                      deflated.capacity, deflated.size);
                  deflated.crc = static_cast<std::uint32_t>(
                      crc32_z(0, reinterpret_cast<const Bytef*>(chunk.text.data()), chunk.text.size()));
              },
              [this](Chunk& chunk, Deflated& deflated) { write(chunk, deflated); }, options(threads), {},
              // Each slot deflates with a stream of its own, set up for every chunk.
              [level](Chunk&, Deflated& deflated) { deflated.deflater.emplace(level); })
    {
    }

    // Takes the text (leaving text empty, with some capacity to reuse).
    void submit(std::string& text, bool last)
    {
        m_next.text.swap(text);
        m_next.dictionary = m_tail;
        m_next.last = last;
        keepTail(m_next.text);
        m_pipeline.Submit(std::move(m_next));
        // m_next now holds an earlier chunk, whose memory the text takes.
        text.swap(m_next.text);
        text.clear();
    }

    void drain() { m_pipeline.Finish(); }

    // The totals need no lock, since only the calling thread changes them, in writeOldest.
    std::uint32_t crc() const { return m_crc; }
    std::uint64_t size() const { return m_size; }
    std::uint64_t compressedSize() const { return m_compressedSize; }

private:
    struct Chunk {
        std::string text;
        std::string dictionary;
        bool last = false;
    };
    struct Deflated {
        std::optional<Deflater> deflater;
        std::unique_ptr<Bytef[]> out;
        std::size_t capacity = 0;
        std::size_t size = 0;
        std::uint32_t crc = 0;
    };

    static OrderedPipelineOptions options(unsigned threads)
    {
        OrderedPipelineOptions options;
        options.workers = threads > 1 ? threads - 1 : 0;
        options.window = 2 * static_cast<std::size_t>(std::max(1u, threads)) + 1;
        return options;
    }

    // The text before the next chunk, which may refer back into it.
    void keepTail(const std::string& text)
    {
        // A chunk at least as long as the window replaces the tail: of 100000 bytes, those from
        // 67232 on are kept. A shorter chunk is appended and the surplus cut from the front, so a
        // full tail plus 1000 bytes loses its first 1000.
        if (text.size() >= kDictionaryBytes) {
            m_tail.assign(text, text.size() - kDictionaryBytes, kDictionaryBytes);
            return;
        }
        m_tail += text;
        if (m_tail.size() > kDictionaryBytes)
            m_tail.erase(0, m_tail.size() - kDictionaryBytes);
    }

    void write(const Chunk& chunk, const Deflated& deflated)
    {
        m_sink(deflated.out.get(), deflated.size);
        m_crc = static_cast<std::uint32_t>(crc32_combine(m_crc, deflated.crc, static_cast<z_off_t>(chunk.text.size())));
        m_size += chunk.text.size();
        m_compressedSize += deflated.size;
    }

    Sink m_sink;
    std::string m_tail;
    Chunk m_next;
    std::uint32_t m_crc = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_compressedSize = 0;
    OrderedPipeline<Chunk, Deflated> m_pipeline; // last: its workers stop before the rest goes
};

// The ZIP64 threshold is capped at the largest 32-bit value, and chunks at 2^26 = 67108864 bytes,
// well within zlib's 32-bit counts. hardware_concurrency may return 0 when the number is unknown,
// which the clamp turns into one thread.
XlsxPackage::XlsxPackage(AtomicFileWriter& file, const XlsxWriterSettings& settings)
    : m_file(file), m_zip64From(std::min<std::uint64_t>(settings.zip64From, kMax32)),
      m_chunkBytes(std::clamp<std::size_t>(settings.chunkBytes, 1, std::size_t{1} << 26)), m_threads(settings.threads)
{
    // One thread makes the XML; past a few compressors more would only wait
    // for it, holding chunks.
    if (m_threads == 0)
        m_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// The descriptor is still open here only when Finish did not get to close it.
XlsxPackage::~XlsxPackage()
{
    m_compressor.reset(); // its workers stop before the rest goes
    if (m_patchFd >= 0)
        ::close(m_patchFd);
}

// Everything appended must pass through here, because the offsets recorded for the directory come
// from m_offset.
void XlsxPackage::write(std::string_view bytes)
{
    m_file.Write(bytes);
    m_offset += bytes.size();
}

// Overwrites bytes already in the file through a second descriptor, opened at first use. Neither
// the append position of m_file nor m_offset moves.
void XlsxPackage::writeAt(std::uint64_t offset, std::string_view bytes)
{
    if (m_patchFd < 0) {
        m_patchFd = ::open(m_file.TempPath().c_str(), O_WRONLY | O_CLOEXEC);
        if (m_patchFd < 0)
            failSave(errno);
    }
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(m_patchFd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno, so it is reported as a full disk. A short write just goes
        // round the loop with the rest.
        if (n <= 0)
            failSave(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

// Both forms take 30 bytes plus the name, so EndStreamedPart can write the final header over the
// provisional one. With sizesFollow the checksum and sizes are 0 and flag 3 sends the reader to
// the descriptor behind the data.
std::string XlsxPackage::localHeader(const Entry& entry, bool sizesFollow) const
{
    std::string out;
    AppendLE32(out, kLocalHeader);
    AppendLE16(out, sizesFollow ? kVersion64 : kVersion);
    AppendLE16(out, sizesFollow ? kSizesFollow : 0);
    AppendLE16(out, kDeflated);
    AppendLE16(out, 0); // time
    AppendLE16(out, kDosDate);
    AppendLE32(out, sizesFollow ? 0 : entry.crc);
    AppendLE32(out, sizesFollow ? 0 : static_cast<std::uint32_t>(entry.compressedSize));
    AppendLE32(out, sizesFollow ? 0 : static_cast<std::uint32_t>(entry.size));
    AppendLE16(out, static_cast<std::uint32_t>(entry.name.size()));
    AppendLE16(out, 0); // extra field
    out += entry.name;
    return out;
}

// Compresses the whole content first, so the header is right from the start and needs no
// rewriting. Must not be called between BeginStreamedPart and EndStreamedPart, as its bytes would
// land inside the streamed data.
void XlsxPackage::AddPart(std::string_view name, std::string_view content)
{
    Deflater deflater(Z_DEFAULT_COMPRESSION);
    std::unique_ptr<Bytef[]> out;
    std::size_t capacity = 0;
    std::size_t size = 0;
    deflateInto(deflater, {}, content, true, out, capacity, size);
    Entry entry;
    entry.name = name;
    entry.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
    entry.compressedSize = size;
    entry.size = content.size();
    entry.offset = m_offset;
    write(localHeader(entry, false));
    write(std::string_view(reinterpret_cast<const char*>(out.get()), size));
    m_entries.push_back(std::move(entry));
}

// The head given here fixes the length of the final one. It can be at most 65535 bytes, since a
// stored block counts its length in 16 bits.
void XlsxPackage::BeginStreamedPart(std::string_view name, std::string_view head)
{
    m_streamed = Entry{};
    m_streamed.name = name;
    m_streamed.offset = m_offset;
    write(localHeader(m_streamed, false)); // rewritten at the end
    // A stored block that is not final: one header byte, then LEN and NLEN.
    std::string block(1, '\0');
    // NLEN is LEN with its bits flipped: a head of 1000 bytes gives E8 03 and then 17 FC.
    AppendLE16(block, static_cast<std::uint32_t>(head.size()));
    AppendLE16(block, static_cast<std::uint32_t>(~head.size() & 0xFFFF));
    write(block);
    m_headOffset = m_offset;
    m_headSize = head.size();
    write(head);
    m_text.clear();
    // The new compressor starts with an empty dictionary, so no chunk refers back into the head,
    // whose bytes may still change.
    m_compressor = std::make_unique<Compressor>(kStreamedLevel, m_threads,
        [this](const Bytef* data, std::size_t n) { write(std::string_view(reinterpret_cast<const char*>(data), n)); });
}

// m_text comes back empty and ready for the next chunk. Valid only while a part is being streamed,
// as there is no compressor otherwise.
void XlsxPackage::handOver(bool last)
{
    m_compressor->submit(m_text, last);
}

// head must be exactly as long as the one given to BeginStreamedPart: the stored block and the
// sizes use the old length, the checksum the new text.
void XlsxPackage::EndStreamedPart(std::string_view head)
{
    // Sent even when m_text is empty, since the Deflate stream needs its final block.
    handOver(true);
    m_compressor->drain();
    const std::uint32_t headCrc =
        static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(head.data()), head.size()));
    // The head's checksum is taken only now, from its final text, and put in front of that of the
    // chunks.
    m_streamed.crc = static_cast<std::uint32_t>(
        crc32_combine(headCrc, m_compressor->crc(), static_cast<z_off_t>(m_compressor->size())));
    m_streamed.size = m_headSize + m_compressor->size();
    // The 5 bytes are the stored block's header. A head of 1000 bytes and 5000 bytes of text
    // deflated to 800 give a size of 6000 and a compressed size of 1805.
    m_streamed.compressedSize = 5 + m_headSize + m_compressor->compressedSize();
    m_compressor.reset();

    writeAt(m_headOffset, head.substr(0, m_headSize));
    // Sizes that do not fit the local header follow the data, in 64 bits.
    const bool sizesFollow = needs64(m_streamed.size) || needs64(m_streamed.compressedSize);
    writeAt(m_streamed.offset, localHeader(m_streamed, sizesFollow));
    if (sizesFollow) {
        std::string descriptor;
        AppendLE32(descriptor, kDataDescriptor);
        AppendLE32(descriptor, m_streamed.crc);
        AppendLE64(descriptor, m_streamed.compressedSize);
        AppendLE64(descriptor, m_streamed.size);
        // Lands directly behind the compressed data, as the format requires, because the patches
        // left the append position alone.
        write(descriptor);
    }
    m_streamed.zip64Sizes = sizesFollow;
    m_entries.push_back(std::move(m_streamed));
}

// Call once, after the last part. Writes one directory record for each part, then the end records
// by which a reader finds the directory.
void XlsxPackage::Finish()
{
    const std::uint64_t directoryOffset = m_offset;
    for (const Entry& entry : m_entries) {
        std::string extra;
        // The ZIP64 values have a fixed order, and each is present only if its 32-bit field holds
        // kMax32. A small part behind a huge one needs just its offset: 8 bytes, 12 with the
        // field's id and length.
        if (entry.zip64Sizes) {
            AppendLE64(extra, entry.size);
            AppendLE64(extra, entry.compressedSize);
        }
        const bool bigOffset = needs64(entry.offset);
        if (bigOffset)
            AppendLE64(extra, entry.offset);
        if (!extra.empty()) {
            std::string field;
            AppendLE16(field, 0x0001); // ZIP64 extended information
            AppendLE16(field, static_cast<std::uint32_t>(extra.size()));
            extra.insert(0, field);
        }
        const std::uint16_t version = extra.empty() ? kVersion : kVersion64;
        std::string out;
        AppendLE32(out, kCentralHeader);
        AppendLE16(out, version); // made by, MS-DOS
        AppendLE16(out, version);
        // Must agree with the flag in the part's local header.
        AppendLE16(out, entry.zip64Sizes ? kSizesFollow : 0);
        AppendLE16(out, kDeflated);
        AppendLE16(out, 0);
        AppendLE16(out, kDosDate);
        AppendLE32(out, entry.crc);
        AppendLE32(out, entry.zip64Sizes ? kMax32 : static_cast<std::uint32_t>(entry.compressedSize));
        AppendLE32(out, entry.zip64Sizes ? kMax32 : static_cast<std::uint32_t>(entry.size));
        AppendLE16(out, static_cast<std::uint32_t>(entry.name.size()));
        AppendLE16(out, static_cast<std::uint32_t>(extra.size()));
        AppendLE16(out, 0); // comment
        AppendLE16(out, 0); // disk
        AppendLE16(out, 0); // internal attributes
        AppendLE32(out, 0); // external attributes
        AppendLE32(out, bigOffset ? kMax32 : static_cast<std::uint32_t>(entry.offset));
        out += entry.name;
        out += extra;
        write(out);
    }
    // Taken before the end records are appended, which do not count as directory.
    const std::uint64_t directorySize = m_offset - directoryOffset;
    const bool zip64 = needs64(directoryOffset) || needs64(directorySize);
    std::string end;
    if (zip64) {
        // The locator gives this position. A reader starts from the end of the file, finds the
        // locator just before the plain end record and goes from there to the ZIP64 one.
        const std::uint64_t zip64EndOffset = m_offset;
        AppendLE32(end, kZip64End);
        // Two versions, two disk numbers and four 64-bit values: 4 + 8 + 32 = 44. The signature
        // and this field itself are not counted.
        AppendLE64(end, 44); // the size of the rest of this record
        AppendLE16(end, kVersion64);
        AppendLE16(end, kVersion64);
        AppendLE32(end, 0);
        AppendLE32(end, 0);
        AppendLE64(end, m_entries.size());
        AppendLE64(end, m_entries.size());
        AppendLE64(end, directorySize);
        AppendLE64(end, directoryOffset);
        AppendLE32(end, kZip64Locator);
        AppendLE32(end, 0);
        AppendLE64(end, zip64EndOffset);
        AppendLE32(end, 1);
    }
    AppendLE32(end, kEnd);
    AppendLE16(end, 0);
    AppendLE16(end, 0);
    AppendLE16(end, static_cast<std::uint32_t>(m_entries.size()));
    AppendLE16(end, static_cast<std::uint32_t>(m_entries.size()));
    AppendLE32(end, needs64(directorySize) ? kMax32 : static_cast<std::uint32_t>(directorySize));
    AppendLE32(end, needs64(directoryOffset) ? kMax32 : static_cast<std::uint32_t>(directoryOffset));
    AppendLE16(end, 0); // comment
    write(end);
    if (m_patchFd >= 0) {
        // Cleared before the close, so the destructor cannot close the descriptor again if
        // failSave throws. The result is checked because a write error may be reported only at
        // close.
        const int fd = std::exchange(m_patchFd, -1);
        if (::close(fd) != 0)
            failSave(errno);
    }
}

} // namespace ledgerlift
