// Statement and settings files are read once into one buffer, decoded to UTF-8,
// and cut into lines that are views into that buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_trim.h"

namespace ledgerlift {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// A block of memory for a whole file, taken straight from the system (large
// files get large pages), so the bytes are read into the place where they stay
// and the pages are faulted in once. Movable, not copyable.
class FileBuffer {
public:
    FileBuffer() = default;
    explicit FileBuffer(std::size_t capacity);
    ~FileBuffer();
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    void setSize(std::size_t size) { m_size = size; }
    std::string_view view() const { return {m_data, m_size}; }
    explicit operator bool() const { return m_data != nullptr; }
    // Whether the block is a mapping of its own (its pages may be given back).
    bool mapped() const { return m_mapped != 0; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_mapped = 0; // bytes mapped, 0 when the memory came from new[]
};

// Asks for large pages on a block that is about to be filled (a no-op below
// 2 MB, and on the part of the block not on whole large pages).
void AdviseLargePages(const void* data, std::size_t bytes);

// Moving a document keeps its lines valid only when its text is raw (a short
// decoded text moves by copy): fill one in place rather than assign it.
struct TextDocument {
    std::string text; // the whole file as UTF-8, byte-order mark removed
    std::vector<std::string_view> lines; // views into Text(), without their line ends
    TextEncoding encoding = TextEncoding::Utf8;
    // A file that is UTF-8 already is kept as read: its text is raw.view()
    // from rawOffset on (past a byte-order mark) and text stays empty.
    FileBuffer raw;
    std::size_t rawOffset = 0;
    // The file raw was read from, its size and when it was last changed, so
    // that pages given back can be read again (see TextRelease::Restore).
    std::string sourcePath;
    std::uint64_t sourceSize = 0;
    std::int64_t sourceChangedNs = 0;

    std::string_view Text() const { return raw ? raw.view().substr(rawOffset) : std::string_view(text); }
    // The text as a string of its own (moved out when it was decoded, copied
    // when it is the file as read, whose pages go as the copy grows); the
    // lines no longer apply afterwards, and their list is freed first.
    std::string TakeText();
};

// Gives the pages of a document's text back to the system as a reader moves
// past them: for a reader that never looks back at what it has read, over a
// document whose text nobody wants afterwards. A large statement's text then
// shrinks as its records grow, instead of the two adding up. What was given
// back reads as zero bytes, so the document's text is of no use afterwards.
// Only text in a buffer mapped for it (a large file kept as read) is given
// back, in whole large pages; for any other a TextRelease does nothing.
// Threads: one thread calls ReadUpTo, for text that no other thread reads.
class TextRelease {
public:
    TextRelease() = default; // gives nothing back
    explicit TextRelease(TextDocument& document);
    TextRelease(const TextRelease&) = delete;
    TextRelease& operator=(const TextRelease&) = delete;

    // Whether ReadUpTo(address) would give pages back: a reader that has to
    // look for views it still holds asks first.
    bool Due(const char* address) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        return at >= m_next + kStep && at <= m_end;
    }
    // Nothing of the text before address will be read again.
    void ReadUpTo(const char* address);
    // Whether address lies in the text that may be given back.
    bool Holds(const char* address) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        return at >= m_begin && at < m_end;
    }
    // Reads the text given back so far again from its file, for a reader
    // that has to read the whole text once more; giving back starts afresh.
    // False when the file can no longer give the same bytes (gone, changed).
    bool Restore();

private:
    const TextDocument* m_document = nullptr;
    std::uintptr_t m_first = 0; // where giving back starts
    // Pages go back in runs of at least this much.
    static constexpr std::uintptr_t kStep = std::uintptr_t(8) << 20;
    std::uintptr_t m_begin = 0;
    std::uintptr_t m_next = 0; // the first byte not given back, on a page boundary
    std::uintptr_t m_end = 0;
};

// Reads a whole regular file. False when it cannot be opened or read, or is
// not a regular file (a device, a pipe, a folder); errorText then holds the
// reason ("No such file or directory", "not a regular file", ...).
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* errorText = nullptr);

// A byte-order mark selects UTF-8 or UTF-16. Decoding goes by sequence: with a
// UTF-8 byte-order mark invalid bytes become U+FFFD; without one, well-formed
// UTF-8 sequences stay UTF-8 and every other byte is read as Windows-1252.
// U+0000 is dropped.
std::string DecodeText(std::string bytes, TextEncoding* detected = nullptr);

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);

// Lines end at CR LF, LF or a lone CR. A final line end does not start another
// line, so "a\nb\n" has two lines and "" none.
std::vector<std::string_view> SplitLines(std::string_view text);

// The lines of a text one at a time, as SplitLines cuts them, for a reader
// that walks a large text without a list of its lines (16 bytes a line).
// NextLine gives the line that starts at byte from and moves from to the
// start of the next one (text.size() after the last). PreviousLine gives the
// line before the one that starts at from (from > 0, a line start) and moves
// from to its start.
std::string_view NextLine(std::string_view text, std::size_t& from);
std::string_view PreviousLine(std::string_view text, std::size_t& from);

// What a line gives to data read as one stream whatever its line ends (the
// OFX reader's): the line without the blanks and control characters at its
// ends, so that a value broken over indented lines reads without them. Those
// readers and SplitLinesJoiningFrom take a line's part by this one rule.
inline std::string_view JoinedLinePart(std::string_view line)
{
    return TrimBlanks(line);
}

// Cuts a document's text into lines as SplitLines does until firstJoined
// says of a line 1 (join from here) or -1 (give up; 0 goes on). On 1 that line
// and every line after it become one line: each line's JoinedLinePart, with
// nothing between them, written over the text in place (the text past that
// line is then no longer the file's). For readers that read their data as one
// stream whatever its line ends: a million lines cost one entry instead of a
// million, and the one line reads as their lines would. False, with the
// document as it was and no lines, when the join did not happen. With
// twoThreads a large text's second half is joined at the same time on a
// thread of its own, and the two halves stay two lines, cut between two
// printable ASCII characters: one after the other they hold the one line.
bool SplitLinesJoiningFrom(TextDocument& document, int (*firstJoined)(std::string_view line), bool twoThreads = false);

// Decodes bytes and splits the result; the document owns the text its lines view.
TextDocument MakeTextDocument(std::string bytes);

// Reads a whole regular file into a document, as ReadFileBytes and
// MakeTextDocument would, with the same failures and reasons. A file that is
// well-formed UTF-8 without U+0000 is not copied again: its lines view the
// bytes as read. Safe to run on several threads at once for different files.
// With split false the lines are left empty (see SplitLinesJoiningFrom).
// twoThreads, when given, is asked with the file's size whether a second
// thread may help: the file's second half is then read and checked on it at
// the same time as the first half here. The document's buffer from an
// earlier read takes the new file when it has room: a thread that reads many
// files into one document writes them into memory it has touched already.
bool ReadTextDocument(const std::string& path, TextDocument& document, std::string* errorText = nullptr,
    bool split = true, const std::function<bool(std::size_t bytes)>& twoThreads = {});

} // namespace ledgerlift
