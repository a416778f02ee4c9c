#include "platform/text_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// Opens a regular file for reading; -1 with errorText set otherwise.
int openRegularFile(const std::string& path, struct stat& st, std::string* errorText)
{
    if (path.empty()) {
        if (errorText)
            *errorText = "empty file name";
        return -1;
    }
    // Not blocking on open: a FIFO without a writer must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errorText)
            *errorText = std::strerror(errno);
        return -1;
    }
    // Devices and pipes never end (/dev/zero) or block: only regular files are
    // statements.
    st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (errorText)
            *errorText = S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                : st.st_mode                 ? "not a regular file"
                                             : std::strerror(error);
        return -1;
    }
    return fd;
}

// Reads the bytes from..to of fd into the same place of buffer: the bytes
// read (fewer at the end of the file), or -1 with errno set.
ssize_t readAt(int fd, char* buffer, std::size_t from, std::size_t to)
{
    std::size_t done = from;
    while (done < to) {
        const ssize_t n = ::pread(fd, buffer + done, to - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done - from);
}

constexpr std::size_t kLargePage = std::size_t(2) << 20;

} // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* errorText)
{
    bytes.clear();
    struct stat st { };
    const int fd = openRegularFile(path, st, errorText);
    if (fd < 0)
        return false;
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errorText)
                *errorText = std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void AdviseLargePages(const void* data, std::size_t bytes)
{
    if (bytes < kLargePage)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t last = (begin + bytes) / kLargePage * kLargePage;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

FileBuffer::FileBuffer(std::size_t capacity) : m_capacity(capacity)
{
    if (capacity >= kLargePage) {
        // Whole large pages, asked for as such: a 160 MB statement then costs
        // a hundred page faults instead of forty thousand.
        const std::size_t length = (capacity + kLargePage - 1) / kLargePage * kLargePage;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, length, MADV_HUGEPAGE);
            m_data = static_cast<char*>(p);
            m_mapped = length;
            return;
        }
    }
    m_data = new char[capacity > 0 ? capacity : 1];
}

FileBuffer::~FileBuffer()
{
    if (m_mapped)
        ::munmap(m_data, m_mapped);
    else
        delete[] m_data;
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_mapped(std::exchange(other.m_mapped, 0))
{
}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept
{
    if (this != &other) {
        FileBuffer old(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

namespace {

// The length of the longest prefix of s that is well-formed UTF-8.
std::size_t validUtf8Prefix(std::string_view s)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* p = begin;
    const auto* end = p + s.size();
    while (p < end) {
        // Skip ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        char32_t cp;
        const std::size_t length = Utf8SequenceAt(p, static_cast<std::size_t>(end - p), cp);
        if (length == 0)
            break;
        p += length;
    }
    return static_cast<std::size_t>(p - begin);
}

} // namespace

bool IsValidUtf8(std::string_view s)
{
    return validUtf8Prefix(s) == s.size();
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    // 0x80..0x9F; the five undefined bytes map to the C1 control of the same value.
    static constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out.push_back(ch);
        else if (c < 0xA0)
            AppendUtf8(out, high[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

namespace {

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2; // an odd last byte is dropped
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, c); // lone surrogates become U+FFFD
    }
    return out;
}

} // namespace

namespace {

// Well-formed UTF-8 sequences are kept; every other byte becomes U+FFFD, or
// (without a byte-order mark) the Windows-1252 character of that byte, so one
// stray byte never changes how the rest of the file reads.
std::string decodeUtf8BySequence(std::string_view bytes, bool replaceInvalid)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    while (!bytes.empty()) {
        const std::size_t valid = validUtf8Prefix(bytes);
        out.append(bytes.data(), valid);
        if (valid == bytes.size())
            break;
        if (replaceInvalid)
            AppendUtf8(out, 0xFFFD);
        else
            out += Windows1252ToUtf8(bytes.substr(valid, 1));
        bytes.remove_prefix(valid + 1);
    }
    return out;
}

} // namespace

std::string DecodeText(std::string bytes, TextEncoding* detected)
{
    TextEncoding enc;
    std::string text;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        enc = TextEncoding::Utf8Bom;
        bytes.erase(0, 3);
        text = IsValidUtf8(bytes) ? std::move(bytes) : decodeUtf8BySequence(bytes, true);
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        enc = TextEncoding::Utf16LE;
        text = utf16ToUtf8(std::string_view(bytes).substr(2), false);
    } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
        enc = TextEncoding::Utf16BE;
        text = utf16ToUtf8(std::string_view(bytes).substr(2), true);
    } else if (IsValidUtf8(bytes)) {
        enc = TextEncoding::Utf8;
        text = std::move(bytes);
    } else {
        // Mostly Windows-1252 files; a file that is UTF-8 but for a stray byte
        // keeps its UTF-8 characters.
        enc = TextEncoding::Windows1252;
        text = decodeUtf8BySequence(bytes, false);
    }
    // U+0000 is never part of a text.
    if (std::memchr(text.data(), '\0', text.size()))
        std::erase(text, '\0');
    if (detected)
        *detected = enc;
    return text;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// Eight bytes with the first in the lowest bits.
std::uint64_t loadWord(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The high bit of every byte of word that equals c (and no other bit).
std::uint64_t bytesEqual(std::uint64_t word, unsigned char c)
{
    const std::uint64_t x = word ^ (kOnes * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Runs second on a thread of its own while first runs here, and waits for
// it: for the two halves of a large text. The thread is a bare one, and
// neither half may throw or allocate, so the thread leaves the allocator as it
// found it: a std::thread frees its start-up state on the new thread, which
// gives that thread a heap of its own that outlives it (measured: a
// million-transaction QIF file then loaded some 0.09 s slower). False, with
// neither half run, when no thread can be made.
template <typename First, typename Second> bool inTwoHalves(First first, Second second)
{
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<Second*>(work))();
        return nullptr;
    };
    if (::pthread_create(&thread, nullptr, run, &second) != 0)
        return false;
    first();
    ::pthread_join(thread, nullptr);
    return true;
}

} // namespace

std::vector<std::string_view> SplitLines(std::string_view text)
{
    // Line ends are found eight bytes at a time: the lines of a statement are
    // short, and a search call per line would cost more than the line.
    const char* const base = text.data();
    const std::size_t size = text.size();
    // The line feeds are counted in the eight byte lanes of a word, summed
    // before a lane could pass 255 (a popcount would be a library call on
    // processors that may lack the instruction).
    std::size_t lineFeeds = 0;
    std::size_t i = 0;
    const std::size_t words = size / 8 * 8;
    while (i < words) {
        const std::size_t stop = std::min(words, i + 8 * 255);
        std::uint64_t lanes = 0;
        for (; i < stop; i += 8)
            lanes += bytesEqual(loadWord(base + i), '\n') >> 7;
        constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
        const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
        lineFeeds += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
    }
    lineFeeds += static_cast<std::size_t>(std::count(base + i, base + size, '\n'));

    std::vector<std::string_view> lines;
    lines.reserve(lineFeeds + 1);
    AdviseLargePages(lines.data(), lines.capacity() * sizeof(std::string_view));
    std::size_t lineStart = 0;
    std::size_t skip = static_cast<std::size_t>(-1); // the LF of a CR LF pair
    auto lineEnd = [&](std::size_t at) {
        if (at == skip)
            return;
        lines.emplace_back(base + lineStart, at - lineStart);
        lineStart = at + 1;
        if (base[at] == '\r' && at + 1 < size && base[at + 1] == '\n') {
            skip = at + 1;
            lineStart = at + 2;
        }
    };
    for (i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = loadWord(base + i);
        for (std::uint64_t ends = bytesEqual(word, '\n') | bytesEqual(word, '\r'); ends != 0; ends &= ends - 1)
            lineEnd(i + static_cast<std::size_t>(__builtin_ctzll(ends)) / 8);
    }
    for (; i < size; ++i)
        if (base[i] == '\n' || base[i] == '\r')
            lineEnd(i);
    if (lineStart < size)
        lines.emplace_back(base + lineStart, size - lineStart);
    return lines;
}

std::string_view NextLine(std::string_view text, std::size_t& from)
{
    const char* const base = text.data();
    const std::size_t size = text.size();
    const std::size_t start = from;
    std::size_t at = start;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t word = loadWord(base + at);
        if (const std::uint64_t ends = bytesEqual(word, '\n') | bytesEqual(word, '\r'); ends != 0) {
            at += static_cast<std::size_t>(__builtin_ctzll(ends)) / 8;
            break;
        }
    }
    while (at < size && base[at] != '\n' && base[at] != '\r')
        ++at;
    if (at >= size) {
        from = size;
        return text.substr(start);
    }
    from = at + (base[at] == '\r' && at + 1 < size && base[at + 1] == '\n' ? 2 : 1);
    return text.substr(start, at - start);
}

std::string_view PreviousLine(std::string_view text, std::size_t& from)
{
    std::size_t end = from;
    // The line end before from: CR LF, LF or CR.
    if (end > 0 && text[end - 1] == '\n') {
        --end;
        if (end > 0 && text[end - 1] == '\r')
            --end;
    } else if (end > 0 && text[end - 1] == '\r') {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r')
        --start;
    from = start;
    return text.substr(start, end - start);
}

TextDocument MakeTextDocument(std::string bytes)
{
    TextDocument doc;
    doc.text = DecodeText(std::move(bytes), &doc.encoding);
    doc.lines = SplitLines(doc.text);
    return doc;
}

namespace {

// Copies the lines of the text from in to end to out, each as JoinedLinePart
// gives it, with nothing between them; returns where the copy ends. in starts
// a line (a line end there ends an empty one). out may be in itself or before
// it: a copy never runs ahead of what it reads.
char* joinLines(char* out, const char* in, const char* end)
{
    auto next = [](const char* from, const char* to, char c) {
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(to - from));
        return hit ? static_cast<const char*>(hit) : to;
    };
    // The next LF is kept while the CRs before it end lines: a file of lone
    // CRs is not searched to its end for every line.
    const char* lf = nullptr;
    while (in < end) {
        if (lf == nullptr || lf < in)
            lf = next(in, end, '\n');
        const char* const stop = next(in, lf, '\r');
        const std::string_view part = JoinedLinePart(std::string_view(in, static_cast<std::size_t>(stop - in)));
        if (!part.empty()) {
            std::memmove(out, part.data(), part.size());
            out += part.size();
        }
        in = stop < end ? stop + 1 : end;
    }
    return out;
}

// A place from the middle of text on between two printable ASCII characters:
// the two lines cut there lose nothing to JoinedLinePart at the cut, so joined
// apart they hold the text joined in one. 0 when there is none.
std::size_t joinCutNearMiddle(std::string_view text)
{
    auto printable = [&](std::size_t i) { return text[i] > ' ' && text[i] < 0x7F; };
    for (std::size_t i = std::max<std::size_t>(1, text.size() / 2); i < text.size(); ++i)
        if (printable(i - 1) && printable(i))
            return i;
    return 0;
}

} // namespace

bool SplitLinesJoiningFrom(TextDocument& document, int (*firstJoined)(std::string_view line), bool twoThreads)
{
    const std::string_view text = document.Text();
    char* const base = document.raw ? document.raw.data() + document.rawOffset : document.text.data();
    document.lines.clear();
    std::vector<std::string_view> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        const std::string_view line(p, static_cast<std::size_t>(stop - p));
        const int verdict = firstJoined(line);
        if (verdict < 0)
            return false;
        if (verdict > 0) {
            // This line and the rest are joined from their parts. A large
            // text is done in two halves at once, which stay two lines.
            auto at = [&](const char* in) { return base + (in - text.data()); };
            const std::size_t rest = static_cast<std::size_t>(end - stop);
            const std::size_t cut = twoThreads ? joinCutNearMiddle(std::string_view(stop, rest)) : 0;
            const char* const middle = stop + cut;
            char* firstEnd = nullptr;
            char* secondEnd = nullptr;
            if (cut > 0 &&
                inTwoHalves([&] { firstEnd = joinLines(at(p), p, middle); },
                    [&] { secondEnd = joinLines(at(middle), middle, end); })) {
                lines.emplace_back(p, static_cast<std::size_t>(firstEnd - at(p)));
                lines.emplace_back(middle, static_cast<std::size_t>(secondEnd - at(middle)));
            } else {
                lines.emplace_back(p, static_cast<std::size_t>(joinLines(at(p), p, end) - at(p)));
            }
            lines.shrink_to_fit();
            document.lines = std::move(lines);
            return true;
        }
        lines.push_back(line);
        p = stop;
        if (p < end) {
            ++p;
            if (*stop == '\r' && p < end && *p == '\n')
                ++p;
        }
    }
    return false;
}

TextRelease::TextRelease(TextDocument& document)
{
    if (!document.raw || !document.raw.mapped())
        return;
    m_document = &document;
    m_begin = reinterpret_cast<std::uintptr_t>(document.raw.data());
    m_end = m_begin + document.raw.size();
    m_next = m_first = (m_begin + kLargePage - 1) / kLargePage * kLargePage;
}

bool TextRelease::Restore()
{
    if (m_next <= m_first)
        return true;
    if (!m_document || m_document->sourcePath.empty())
        return false;
    const int fd = ::open(m_document->sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    const bool same = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == m_document->sourceSize &&
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == m_document->sourceChangedNs;
    std::uintptr_t at = m_first;
    while (same && at < m_next) {
        const ssize_t n = ::pread(fd, reinterpret_cast<char*>(at), m_next - at, static_cast<off_t>(at - m_begin));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        at += static_cast<std::uintptr_t>(n);
    }
    ::close(fd);
    if (at < m_next)
        return false;
    m_next = m_first;
    return true;
}

void TextRelease::ReadUpTo(const char* address)
{
    if (!Due(address))
        return;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(address) / kLargePage * kLargePage;
    ::madvise(reinterpret_cast<void*>(m_next), last - m_next, MADV_DONTNEED);
    m_next = last;
}

std::string TextDocument::TakeText()
{
    // The list of a large file's lines takes as much memory as its text:
    // it goes before the copy is made.
    std::vector<std::string_view>().swap(lines);
    if (!raw)
        return std::move(text);
    // The text as read goes as its copy grows, so that a large file is not
    // held twice.
    const std::string_view from = Text();
    std::string copy;
    copy.reserve(from.size());
    TextRelease release(*this);
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    for (std::size_t at = 0; at < from.size(); at += kPiece) {
        const std::string_view piece = from.substr(at, kPiece);
        copy.append(piece);
        release.ReadUpTo(piece.data() + piece.size());
    }
    raw = FileBuffer();
    rawOffset = 0;
    return copy;
}

namespace {

// Fills buffer from fd, from its start to its capacity; with twoThreads the
// second half is read at the same time on a thread of its own (its pages are
// then also touched for the first time on both cores).
ssize_t readWhole(int fd, FileBuffer& buffer, bool twoThreads)
{
    constexpr std::size_t kPage = 4096;
    const std::size_t half = twoThreads ? buffer.capacity() / 2 / kPage * kPage : 0;
    ssize_t first = 0, second = 0;
    int firstError = 0, secondError = 0;
    if (half == 0 ||
        !inTwoHalves(
            [&] {
                first = readAt(fd, buffer.data(), 0, half);
                firstError = errno;
            },
            [&] {
                second = readAt(fd, buffer.data(), half, buffer.capacity());
                secondError = errno;
            }))
        return readAt(fd, buffer.data(), 0, buffer.capacity());
    if (first < 0 || (static_cast<std::size_t>(first) == half && second < 0)) {
        errno = first < 0 ? firstError : secondError;
        return -1;
    }
    // A first half cut short is the end of the file.
    return static_cast<std::size_t>(first) < half ? first : first + second;
}

// Whether bytes are well-formed UTF-8 without U+0000; with twoThreads the
// second half is looked at on a thread of its own, from a character that
// starts there (an ASCII byte always does).
bool isPlainUtf8(std::string_view bytes, bool twoThreads)
{
    auto plain = [](std::string_view part) {
        return IsValidUtf8(part) && !std::memchr(part.data(), '\0', part.size());
    };
    std::size_t cut = twoThreads ? bytes.size() / 2 : 0;
    while (cut > 0 && cut < bytes.size() && static_cast<unsigned char>(bytes[cut]) >= 0x80)
        ++cut;
    bool firstPlain = false, secondPlain = false;
    if (cut == 0 || cut >= bytes.size() ||
        !inTwoHalves(
            [&] { firstPlain = plain(bytes.substr(0, cut)); }, [&] { secondPlain = plain(bytes.substr(cut)); }))
        return plain(bytes);
    return firstPlain && secondPlain;
}

} // namespace

bool ReadTextDocument(const std::string& path, TextDocument& document, std::string* errorText, bool split,
    const std::function<bool(std::size_t bytes)>& twoThreads)
{
    FileBuffer buffer = std::move(document.raw);
    document = TextDocument{};
    struct stat st { };
    const int fd = openRegularFile(path, st, errorText);
    if (fd < 0)
        return false;
    // One byte beyond the size the file had tells whether it has grown since.
    const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    const bool halves = twoThreads && twoThreads(expected);
    // A file read in halves splits its buffer in two: it gets one of its size.
    if (halves || buffer.capacity() < expected + 1) {
        buffer = FileBuffer(); // given back before the new one is taken
        buffer = FileBuffer(expected + 1);
    }
    const ssize_t n = readWhole(fd, buffer, halves);
    if (n < 0) {
        if (errorText)
            *errorText = std::strerror(errno);
        ::close(fd);
        return false;
    }
    buffer.setSize(static_cast<std::size_t>(n));
    if (buffer.size() == buffer.capacity()) {
        // The file grew while it was read: take the rest the ordinary way.
        ::close(fd);
        std::string bytes;
        if (!ReadFileBytes(path, bytes, errorText))
            return false;
        document.text = DecodeText(std::move(bytes), &document.encoding);
        if (split)
            document.lines = SplitLines(document.text);
        return true;
    }
    ::close(fd);

    const std::string_view bytes = buffer.view();
    const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const bool utf16 =
        !bom && bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0);
    const std::string_view body = bom ? bytes.substr(3) : bytes;
    if (!utf16 && isPlainUtf8(body, halves)) {
        document.encoding = bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        document.rawOffset = bom ? 3 : 0;
        document.raw = std::move(buffer);
        document.sourcePath = path;
        document.sourceSize = expected;
        document.sourceChangedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (split)
            document.lines = SplitLines(document.Text());
        return true;
    }
    // Decoded in place: the lines must view the document's own string.
    document.text = DecodeText(std::string(bytes), &document.encoding);
    if (split)
        document.lines = SplitLines(document.text);
    return true;
}

} // namespace ledgerlift
