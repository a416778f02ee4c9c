/*
 * The lines of text are the working state here: bytes are decoded and split into them, lookups and
 * edits address them by index, and writing joins and encodes them again. Nothing is parsed ahead;
 * classify judges a line anew when a search passes it, so an edit has no cache to update. Searches
 * find a section first and then a key within its range of lines. A range holds plain positions,
 * which an insertion or erasure can make stale, so the editing methods order their steps around
 * that.
 */
#include "settings/ini_document.h"

#include <algorithm>

#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

enum class LineKind { Other, Header, Key };

// The views point into the line given to classify, so they hold only while that line is neither
// changed nor erased.
struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name; // section name or key, trimmed
    std::string_view rest; // what follows the first "=" of a key line
};

LineInfo classify(std::string_view line)
{
    LineInfo info;
    const std::string_view t = TrimBlanksAndTabs(line);
    // The header test comes before the search for "=", so "[a=b]" is a header named "a=b". Without
    // a closing bracket the name runs to the end of the line; text after the bracket is ignored.
    if (!t.empty() && t.front() == '[') {
        const std::size_t close = t.find(']', 1);
        info.kind = LineKind::Header;
        info.name =
            TrimBlanksAndTabs(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return info;
    }
    // Only the first "=" splits the line: "a = b=c" gives the name "a" and the rest " b=c".
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
        info.kind = LineKind::Key;
        info.name = TrimBlanksAndTabs(line.substr(0, eq));
        info.rest = line.substr(eq + 1);
    }
    return info;
}

bool isAscii(std::string_view s)
{
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The text is valid UTF-8 (it was decoded), so characters start at every byte
// that is not a continuation byte.
std::string_view cutToCharacters(std::string_view text, std::size_t maxLength)
{
    // A character takes at least one byte, so a text of no more than maxLength bytes needs no
    // counting.
    if (maxLength == std::string::npos || text.size() <= maxLength)
        return text;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls where the first surplus character begins, so none is split: "aéb" is
            // four bytes, and with maxLength 2 the text ends before the "b" at byte 3, leaving
            // "aé".
            if (count == maxLength)
                return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

std::string processValue(std::string_view rest, std::size_t maxLength)
{
    std::string_view v = TrimBlanksAndTabs(rest);
    // Blanks inside the quotes survive, as nothing is trimmed after the pair is removed. A lone
    // quote is no pair and stays. The quotes do not count towards maxLength.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(cutToCharacters(v, maxLength));
}

// A break left in a name or value would start a new line when the file is next read, possibly a
// header or another key. CR LF becomes two blanks.
std::string oneLine(std::string_view text)
{
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

std::string keyLine(std::string_view key, std::string_view value)
{
    std::string line = oneLine(key);
    line += '=';
    line += oneLine(value);
    return line;
}

void appendUtf16(std::string& out, char32_t unit, bool bigEndian)
{
    const char hi = static_cast<char>((unit >> 8) & 0xFF);
    const char lo = static_cast<char>(unit & 0xFF);
    if (bigEndian) {
        out.push_back(hi);
        out.push_back(lo);
    } else {
        out.push_back(lo);
        out.push_back(hi);
    }
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() * 2 + 2);
    appendUtf16(out, 0xFEFF, bigEndian);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = NextUtf8Char(text, pos);
        if (c >= 0x10000) {
            // Characters above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            appendUtf16(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            appendUtf16(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            appendUtf16(out, c, bigEndian);
        }
    }
    return out;
}

} // namespace

std::string_view TrimBlanksAndTabs(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() == b.size() && EqualsIgnoreCaseAscii(a, b))
        return true;
    // A difference in byte length settles nothing once a name is not ASCII, because case mapping
    // can change a character's length in UTF-8. Only two ASCII names can be told apart without the
    // full mapping.
    if (isAscii(a) && isAscii(b))
        return false;
    return LowerCaseFull(a) == LowerCaseFull(b);
}

IniDocument IniDocument::FromBytes(std::string bytes)
{
    IniDocument doc;
    // U+0000 is dropped from the text and never written back, so a byte-order
    // mark behind NULs would lead the file once it is rewritten and change how
    // it reads (its first line would become a header, say). Such a mark counts
    // as the file's mark from the start.
    bytes.erase(0, bytes.find_first_not_of('\0'));
    const std::string text = DecodeText(std::move(bytes), &doc.m_encoding);
    // The first line break decides the ending for the whole file when it is written; a text
    // without one keeps the default "\n".
    const std::size_t brk = text.find_first_of("\r\n");
    if (brk != std::string::npos) {
        if (text[brk] == '\n')
            doc.m_lineEnd = "\n";
        else
            doc.m_lineEnd = (brk + 1 < text.size() && text[brk + 1] == '\n') ? "\r\n" : "\r";
    }
    const auto views = SplitLines(text);
    doc.m_lines.reserve(views.size());
    for (const auto view : views)
        doc.m_lines.emplace_back(view);
    return doc;
}

std::string IniDocument::ToBytes() const
{
    std::string text;
    std::size_t size = 0;
    for (const auto& line : m_lines)
        size += line.size() + m_lineEnd.size();
    text.reserve(size);
    for (const auto& line : m_lines) {
        text += line;
        text += m_lineEnd;
    }
    switch (m_encoding) {
    case TextEncoding::Utf16LE: return utf8ToUtf16(text, false);
    case TextEncoding::Utf16BE: return utf8ToUtf16(text, true);
    case TextEncoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    // The lines are held as UTF-8, so text that came from Windows-1252 leaves as UTF-8 too.
    case TextEncoding::Utf8:
    case TextEncoding::Windows1252: break;
    }
    return text;
}

std::optional<IniDocument::Range> IniDocument::findSection(std::string_view section, std::size_t from) const
{
    for (std::size_t i = from; i < m_lines.size(); ++i) {
        const LineInfo info = classify(m_lines[i]);
        if (info.kind != LineKind::Header || !SameIniName(info.name, section))
            continue;
        // Without a later header the section runs to the end of the file. A header directly
        // followed by another gives end = header + 1, so key searches find nothing.
        Range range{i, m_lines.size()};
        for (std::size_t j = i + 1; j < m_lines.size(); ++j) {
            if (classify(m_lines[j]).kind == LineKind::Header) {
                range.end = j;
                break;
            }
        }
        return range;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::findKey(const Range& range, std::string_view key) const
{
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const LineInfo info = classify(m_lines[i]);
        if (info.kind == LineKind::Key && SameIniName(info.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::ReadValue(
    std::string_view section, std::string_view key, std::size_t maxLength) const
{
    const auto range = findSection(section);
    if (!range)
        return std::nullopt;
    const auto line = findKey(*range, key);
    if (!line)
        return std::nullopt;
    // A key with nothing after its "=" gives an empty string; nullopt is kept for a missing
    // section or key.
    return processValue(classify(m_lines[*line]).rest, maxLength);
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const
{
    const auto range = findSection(section);
    return range && findKey(*range, key);
}

std::unordered_map<std::string, std::string> IniDocument::SectionValues(
    std::string_view section, std::size_t maxLength) const
{
    std::unordered_map<std::string, std::string> values;
    const auto range = findSection(section);
    if (!range)
        return values;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const LineInfo info = classify(m_lines[i]);
        // The map compares exactly, so callers must look names up in lower case. try_emplace
        // leaves an existing entry alone, which agrees with findKey taking the first match.
        if (info.kind == LineKind::Key)
            values.try_emplace(LowerCaseFull(info.name), processValue(info.rest, maxLength));
    }
    return values;
}

void IniDocument::WriteValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto range = findSection(section);
    if (!range) {
        m_lines.push_back("[" + oneLine(section) + "]");
        m_lines.push_back(keyLine(key, value));
        return;
    }
    if (const auto line = findKey(*range, key)) {
        // The whole line is rebuilt, so the key takes the caller's spelling, and earlier quotes or
        // blanks around "=" are gone.
        m_lines[*line] = keyLine(key, value);
        return;
    }
    // After the section's last line that is not blank, so blank lines that
    // separate it from the next section stay where they are.
    std::size_t insertAt = range->header + 1;
    // With the header at 3, a key at 4, a blank at 5 and the next header at 6, the scan passes the
    // blank and inserts at 5. If all lines are blank, the new one goes directly below the header.
    for (std::size_t i = range->end; i > range->header + 1; --i) {
        if (!TrimBlanksAndTabs(m_lines[i - 1]).empty()) {
            insertAt = i;
            break;
        }
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), keyLine(key, value));
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    const auto range = findSection(section);
    if (!range)
        return false;
    // Every line of that key goes, so that a value repeated by hand is gone too.
    bool deleted = false;
    // Going backwards, an erasure shifts only lines already visited, so the remaining indices stay
    // right although the range is not computed again.
    for (std::size_t i = range->end; i > range->header + 1; --i) {
        const LineInfo info = classify(m_lines[i - 1]);
        if (info.kind == LineKind::Key && SameIniName(info.name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
            deleted = true;
        }
    }
    return deleted;
}

bool IniDocument::EraseSection(std::string_view section)
{
    bool erased = false;
    std::size_t from = 0;
    while (const auto range = findSection(section, from)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
            m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
        // After the erasure the line that followed the section sits at its old header index, so
        // the search resumes there; one line further could miss an adjacent section of the same
        // name.
        from = range->header;
        erased = true;
    }
    return erased;
}

void IniDocument::AppendSection(
    std::string_view section, const std::vector<std::pair<std::string, std::string>>& values)
{
    // No existing section is looked for. Reads stop at the first section of a name, so a caller
    // replacing one must erase it beforehand, as WriteStringList does.
    m_lines.push_back("[" + oneLine(section) + "]");
    for (const auto& [key, value] : values)
        m_lines.push_back(keyLine(key, value));
}

} // namespace ledgerlift
