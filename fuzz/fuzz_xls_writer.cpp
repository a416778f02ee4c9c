// Cell texts from the input are written as an XLS workbook, which is read back
// here (compound document, BIFF8 records, shared strings continued across
// CONTINUE records) and compared cell by cell with what was given. The same
// texts go through the XLSX cell escaping, whose result must be XML-safe and
// read back as the text.
//
// Input: the first byte gives the columns of a row (1 to 8, its low bits) and
// with bit 7 asks for a typed workbook; the rest is texts separated by 0x1E. A
// text that starts with 0x1D and a count byte k is the rest of it repeated
// 97 * (k + 1) times, so that short inputs reach long strings and record
// boundaries. In a typed workbook the first three texts are the money, shares
// and date format codes and the others are cells; a cell that starts with 0x1C
// holds a number: the next byte picks its kind (plain number, money, shares or
// date), the one after a value from a table of edge cases, or, past the table,
// the 8 bytes that follow are its bits (any double, NaN and infinities too: the
// writer keeps the bits as given). The rest of such a cell is its text, which
// the workbook must not show.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "export/xls_writer.h"
#include "export/xlsx_writer.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"

namespace {

using namespace ledgerlift;

// Being noreturn lets workbookStream end in a call to this instead of a return value.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_xls_writer: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

// The cells row by row; with formats, the kinds of a row's cells, which end
// at its last number (a row of texts has none, as a header row).
class RowsSource : public SheetSource {
public:
    RowsSource(const std::vector<std::string>& cells, const std::vector<TypedCell>& kinds, std::size_t columns,
        const CellNumberFormats* formats)
        : m_cells(cells), m_kinds(kinds), m_columns(columns), m_formats(formats)
    {
    }
    std::size_t RowCountHint() const override { return (m_cells.size() + m_columns - 1) / m_columns; }
    bool NextRow(std::vector<std::string_view>& cells) override
    {
        if (m_next >= m_cells.size())
            return false;
        const std::size_t end = std::min(m_cells.size(), m_next + m_columns);
        cells.assign(
            m_cells.begin() + static_cast<std::ptrdiff_t>(m_next), m_cells.begin() + static_cast<std::ptrdiff_t>(end));
        std::size_t typedEnd = end;
        while (typedEnd > m_next && m_kinds[typedEnd - 1].kind == CellKind::Text)
            --typedEnd;
        m_rowKinds.assign(m_kinds.begin() + static_cast<std::ptrdiff_t>(m_next),
            m_kinds.begin() + static_cast<std::ptrdiff_t>(typedEnd));
        m_next = end;
        return true;
    }
    const CellNumberFormats* NumberFormats() const override { return m_formats; }
    const std::vector<TypedCell>* CellKinds() const override { return m_formats ? &m_rowKinds : nullptr; }

private:
    const std::vector<std::string>& m_cells;
    const std::vector<TypedCell>& m_kinds;
    std::size_t m_columns;
    const CellNumberFormats* m_formats;
    std::vector<TypedCell> m_rowKinds;
    std::size_t m_next = 0;
};

// Values a number cell may hold that sit at the edges of what a double is.
constexpr double kEdgeValues[] = {0.0, -0.0, 1.0, -1.0, 0.1, -1957.9, 45292.0, 45292.75, 2958465.99999, 1e15 + 0.3,
    -123456789012.34, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN()};

// A cell of a typed workbook: a number when it starts with 0x1C (see the top).
TypedCell typedCell(std::string& text)
{
    if (text.size() < 2 || text[0] != '\x1C')
        return {};
    TypedCell cell;
    cell.kind = static_cast<CellKind>(1 + static_cast<unsigned char>(text[1]) % 4);
    std::size_t used = 2;
    if (text.size() > 2) {
        const std::size_t pick = static_cast<unsigned char>(text[2]);
        ++used;
        if (pick < std::size(kEdgeValues)) {
            cell.value = kEdgeValues[pick];
        } else {
            std::uint64_t bits = 0;
            for (std::size_t i = 0; i < 8 && used < text.size(); ++i)
                bits |= std::uint64_t(static_cast<unsigned char>(text[used++])) << (8 * i);
            cell.value = std::bit_cast<double>(bits);
        }
    }
    text.erase(0, used);
    return cell;
}

// The text as a cell (or, with a limit of 255, a number format code) holds
// it, said apart from the writers' own cut: the whole text in UTF-16 (U+FFFD
// for bytes that are not UTF-8), then its first limit code units, less the
// last one when that is the first half of a surrogate pair.
std::u16string expectedUnits(std::string_view text, std::size_t limit = 32767)
{
    std::u16string units;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = NextUtf8Char(text, pos);
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    if (units.size() > limit) {
        units.resize(limit);
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF)
            units.pop_back();
    }
    return units;
}

// Little-endian read that aborts past the end, so callers can pass offsets taken from the file.
// The casts to unsigned char keep bytes from 0x80 up from being sign-extended.
std::uint32_t le16(std::string_view s, std::size_t at)
{
    check(at + 2 <= s.size(), "read past the end");
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

std::uint32_t le32(std::string_view s, std::size_t at)
{
    return le16(s, at) | le16(s, at + 2) << 16;
}

// The "Workbook" stream of a compound document, following its allocation tables.
std::string workbookStream(const std::string& file)
{
    check(file.size() >= 1024 && file.size() % 512 == 0, "file size");
    check(file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0, "signature");
    check(le16(file, 0x1E) == 9, "sector size");
    // The header takes the first 512 bytes and is not counted: sector 0 starts at offset 512, and
    // a file of 2048 bytes has sectors 0 to 2.
    const std::size_t sectors = file.size() / 512 - 1;
    auto sector = [&](std::uint32_t id) {
        check(id < sectors, "sector id out of range");
        return std::string_view(file).substr(512 + std::size_t(id) * 512, 512);
    };
    const std::uint32_t fatCount = le32(file, 0x2C);
    std::vector<std::uint32_t> fatSectors;
    // The header lists up to 109 allocation table sectors. Further ones come from a chain of DIFAT
    // sectors, each with 127 ids and the id of the next such sector at offset 508: 300 ids are 109
    // + 127 + 64, which takes two of them.
    for (std::uint32_t i = 0; i < 109 && i < fatCount; ++i)
        fatSectors.push_back(le32(file, 0x4C + 4 * i));
    std::uint32_t difat = le32(file, 0x44);
    for (std::uint32_t d = 0; d < le32(file, 0x48); ++d) {
        const std::string_view s = sector(difat);
        for (std::uint32_t i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(le32(s, 4 * i));
        difat = le32(s, 508);
    }
    check(difat == 0xFFFFFFFE && fatSectors.size() == fatCount, "DIFAT chain");
    // The tables are joined in list order, so that fat[id] gives the sector that follows sector id
    // in its chain.
    std::vector<std::uint32_t> fat;
    for (const std::uint32_t id : fatSectors) {
        const std::string_view s = sector(id);
        for (std::size_t i = 0; i < 128; ++i)
            fat.push_back(le32(s, 4 * i));
    }
    for (const std::uint32_t id : fatSectors)
        check(fat[id] == 0xFFFFFFFD, "allocation table sector not marked");
    auto chain = [&](std::uint32_t id) {
        std::string bytes;
        for (std::size_t n = 0; id != 0xFFFFFFFE; ++n) {
            // A chain without loops cannot have more links than the file has sectors, so the count
            // stops one that runs in circles.
            check(n < sectors && id < fat.size(), "broken chain");
            bytes.append(sector(id));
            id = fat[id];
        }
        return bytes;
    };
    const std::string directory = chain(le32(file, 0x30));
    for (std::size_t e = 0; e + 128 <= directory.size(); e += 128) {
        const std::string_view entry = std::string_view(directory).substr(e, 128);
        // The length is given because the name is UTF-16 with zero bytes inside: eight letters and
        // a terminator make 18 bytes, the length the entry must state as well.
        const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
        if (entry[0x42] == 2 && le16(entry, 0x40) == 18 && entry.substr(0, 18) == name) {
            std::string stream = chain(le32(entry, 0x74));
            const std::uint32_t size = le32(entry, 0x78);
            // Streams under 4096 bytes are kept in the compound document's mini stream, which this
            // reader does not follow. The chain yields whole sectors, so up to 511 bytes of
            // padding are allowed and then cut off.
            check(size >= 4096 && size <= stream.size() && stream.size() - size < 512, "stream size");
            stream.resize(size);
            return stream;
        }
    }
    fail("no Workbook stream");
}

// The data is a view into the stream, which must therefore outlive the record.
struct Record {
    std::uint16_t type;
    std::size_t at; // of the header
    std::string_view data;
};

// A record is a four-byte header, type then body size, followed by the body. The body limit of
// 8224 bytes is what forces long string tables into CONTINUE records.
Record recordAt(std::string_view stream, std::size_t at)
{
    const std::uint16_t type = static_cast<std::uint16_t>(le16(stream, at));
    const std::size_t size = le16(stream, at + 2);
    check(size <= 8224 && at + 4 + size <= stream.size(), "record size");
    return {type, at, stream.substr(at + 4, size)};
}

// A string that a record holds whole: character count, flags (bit 0: two
// bytes a character), characters.
std::u16string recordString(std::string_view data, std::size_t at)
{
    const std::size_t count = le16(data, at);
    check(at + 3 <= data.size(), "string header past the record");
    const std::uint8_t flags = static_cast<std::uint8_t>(data[at + 2]);
    check((flags & ~1) == 0, "string flags");
    const std::size_t size = (flags & 1) ? 2 : 1;
    check(at + 3 + count * size == data.size(), "string length differs from the record's");
    std::u16string s;
    for (std::size_t pos = at + 3; s.size() < count; pos += size)
        s.push_back(static_cast<char16_t>(size == 2 ? le16(data, pos) : std::uint8_t(data[pos])));
    return s;
}

// kinds holds each given cell's kind and value; formats is null for a workbook
// of text cells.
void checkWorkbook(const std::string& path, const std::vector<std::string>& given, const std::vector<TypedCell>& kinds,
    std::size_t columns, const CellNumberFormats* formats)
{
    std::string file;
    check(ReadFileBytes(path, file), "cannot read the workbook back");
    const std::string stream = workbookStream(file);

    // Globals: the sheet's position, then the shared strings.
    std::size_t at = 0;
    Record r = recordAt(stream, at);
    check(r.type == 0x0809 && le16(r.data, 2) == 0x0005, "globals BOF");
    std::uint32_t sheetAt = 0;
    std::vector<std::u16string> strings;
    std::vector<std::size_t> stringStarts, stringRecords;
    std::uint32_t totalRefs = 0;
    std::vector<std::uint16_t> xfNumberFormats;
    std::vector<std::pair<std::uint16_t, std::u16string>> numberFormats;
    for (;;) {
        at += 4 + r.data.size();
        r = recordAt(stream, at);
        if (r.type == 0x000A)
            break;
        if (r.type == 0x0085)
            sheetAt = le32(r.data, 0);
        if (r.type == 0x041E) {
            check(xfNumberFormats.empty(), "number format after the cell formats");
            numberFormats.emplace_back(static_cast<std::uint16_t>(le16(r.data, 0)), recordString(r.data, 2));
        }
        if (r.type == 0x00E0) {
            check(r.data.size() == 20, "XF size");
            xfNumberFormats.push_back(static_cast<std::uint16_t>(le16(r.data, 2)));
        }
        if (r.type == 0x00FF) { // the index into the string table
            const std::size_t perBucket = le16(r.data, 0);
            check(perBucket >= 8, "EXTSST bucket size");
            for (std::size_t b = 0; 2 + 8 * b + 8 <= r.data.size(); ++b) {
                check(b * perBucket < strings.size(), "EXTSST bucket past the strings");
                check(le32(r.data, 2 + 8 * b) == stringStarts[b * perBucket], "EXTSST position");
                check(le16(r.data, 6 + 8 * b) == stringStarts[b * perBucket] - stringRecords[b * perBucket],
                    "EXTSST offset in record");
            }
            check((strings.size() + perBucket - 1) / perBucket == (r.data.size() - 2) / 8, "EXTSST bucket count");
        }
        if (r.type != 0x00FC)
            continue;
        totalRefs = le32(r.data, 0);
        const std::uint32_t unique = le32(r.data, 4);
        Record piece = r;
        std::size_t pos = 8;
        auto nextPiece = [&] {
            at += 4 + piece.data.size();
            piece = recordAt(stream, at);
            check(piece.type == 0x003C, "string table runs out");
            pos = 0;
        };
        while (strings.size() < unique) {
            if (pos == piece.data.size())
                nextPiece();
            check(pos + 3 <= piece.data.size(), "string header split");
            stringStarts.push_back(piece.at + 4 + pos);
            stringRecords.push_back(piece.at);
            std::size_t count = le16(piece.data, pos);
            std::uint8_t flags = static_cast<std::uint8_t>(piece.data[pos + 2]);
            pos += 3;
            check((flags & ~1) == 0, "string flags");
            check(count == 0 || pos < piece.data.size(), "string header without its first character");
            std::u16string s;
            while (count > 0) {
                if (pos == piece.data.size()) {
                    nextPiece();
                    check(!piece.data.empty(), "empty CONTINUE");
                    flags = static_cast<std::uint8_t>(piece.data[pos++]);
                    check((flags & ~1) == 0, "continued string flags");
                }
                const std::size_t size = (flags & 1) ? 2 : 1;
                check(pos + size <= piece.data.size(), "character split across records");
                s.push_back(static_cast<char16_t>(size == 2 ? le16(piece.data, pos) : std::uint8_t(piece.data[pos])));
                pos += size;
                --count;
            }
            strings.push_back(std::move(s));
        }
        check(pos == piece.data.size(), "bytes after the last string");
        r = piece;
    }

    // The cell formats: 15 for text, and in a typed workbook 16 to 19 for a
    // plain number ("0", built in) and the money, shares and date codes given.
    check(xfNumberFormats.size() == (formats ? 20 : 16) && xfNumberFormats[15] == 0, "cell formats");
    if (formats) {
        check(numberFormats.size() == 3, "number format count");
        const std::string* codes[] = {&formats->money, &formats->shares, &formats->date};
        for (std::size_t i = 0; i < 3; ++i) {
            check(std::size_t{numberFormats[i].first} == 164 + i, "number format id");
            check(numberFormats[i].second == expectedUnits(*codes[i], 255), "number format code differs");
        }
        check(xfNumberFormats[16] == 1 && xfNumberFormats[17] == 164 && xfNumberFormats[18] == 165 &&
                xfNumberFormats[19] == 166,
            "number format of a cell format");
    } else {
        check(numberFormats.empty(), "number formats in a workbook of texts");
    }

    // The sheet: every text cell points at the expected text, every number
    // cell holds its value's bits with its kind's cell format.
    r = recordAt(stream, sheetAt);
    check(r.type == 0x0809 && le16(r.data, 2) == 0x0010, "sheet BOF");
    std::vector<std::int64_t> cellString(given.size(), -1);
    std::vector<bool> seen(given.size());
    std::vector<bool> stringUsed(strings.size());
    std::size_t cells = 0, textCells = 0;
    for (at = sheetAt;;) {
        at += 4 + r.data.size();
        r = recordAt(stream, at);
        if (r.type == 0x000A)
            break;
        if (r.type != 0x00FD && r.type != 0x0203)
            continue;
        const std::size_t index = le16(r.data, 0) * columns + le16(r.data, 2);
        check(le16(r.data, 2) < columns && index < given.size() && !seen[index], "cell out of place");
        seen[index] = true;
        ++cells;
        const TypedCell& cell = kinds[index];
        if (r.type == 0x0203) {
            check(r.data.size() == 14 && cell.kind != CellKind::Text, "number cell for a text");
            check(le16(r.data, 4) == 15 + static_cast<std::uint32_t>(cell.kind), "number cell format");
            const std::uint64_t bits = le32(r.data, 6) | std::uint64_t(le32(r.data, 10)) << 32;
            check(bits == std::bit_cast<std::uint64_t>(cell.value), "number differs");
            continue;
        }
        check(r.data.size() == 10 && cell.kind == CellKind::Text, "text cell for a number");
        check(le16(r.data, 4) == 15, "text cell format");
        cellString[index] = le32(r.data, 6);
        check(cellString[index] < static_cast<std::int64_t>(strings.size()), "string number out of range");
        stringUsed[static_cast<std::size_t>(cellString[index])] = true;
        ++textCells;
    }
    check(cells == given.size() && totalRefs == textCells, "cell count");
    check(std::all_of(stringUsed.begin(), stringUsed.end(), [](bool used) { return used; }), "string no cell uses");
    for (std::size_t i = 0; i < given.size(); ++i)
        if (cellString[i] >= 0)
            check(strings[static_cast<std::size_t>(cellString[i])] == expectedUnits(given[i]), "cell text differs");
}

// Excel's reading of _xHHHH_ escapes, left to right.
std::string unescapeXlsx(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (i + 7 <= text.size() && text[i] == '_' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            text[i + 6] == '_') {
            const std::string_view hex = text.substr(i + 2, 4);
            if (std::all_of(
                    hex.begin(), hex.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })) {
                AppendUtf8(out, static_cast<char32_t>(std::stoul(std::string(hex), nullptr, 16)));
                // The closing underscore is used up and cannot open another escape:
                // "_x0041_x0042_" reads as "Ax0042_".
                i += 7;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

void checkXlsxText(std::string_view given)
{
    const std::string written = XlsxCellText(given);
    check(IsValidUtf8(written), "XLSX text is not UTF-8");
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < written.size(); ++chars) {
        const char32_t c = NextUtf8Char(written, pos);
        check(c == '\t' || c == '\n' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF), "XLSX text not allowed in XML");
    }
    check(chars <= 32767, "XLSX text too long");
    // Read back, it is the cell text, or its beginning when escapes made it long.
    const std::string back = unescapeXlsx(written);
    std::string whole;
    for (std::size_t pos = 0; pos < given.size();)
        AppendUtf8(whole, NextUtf8Char(given, pos));
    check(whole.compare(0, back.size(), back) == 0, "XLSX text does not read back");
    const std::u16string units = expectedUnits(given);
    if (written.size() == back.size()) // nothing escaped: only the length limit cuts
        check(expectedUnits(back) == units, "XLSX text cut differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t columns = 1 + data[0] % 8;
    const bool typed = (data[0] & 0x80) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> cells;
    std::size_t budget = 4 << 20; // bytes of repeated text in all
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\x1E', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::string_view text = input.substr(start, end - start);
        std::string cell;
        if (text.size() >= 2 && text[0] == '\x1D') {
            const std::size_t times = 97 * (1 + static_cast<unsigned char>(text[1]));
            for (std::size_t i = 0; i < times && cell.size() < 200000 && budget >= text.size(); ++i) {
                cell.append(text.substr(2));
                budget -= text.size();
            }
        } else {
            cell.assign(text);
        }
        cells.push_back(std::move(cell));
        start = end + 1;
    }
    for (const std::string& cell : cells)
        checkXlsxText(cell);

    CellNumberFormats formats;
    std::vector<TypedCell> kinds(cells.size());
    if (typed) {
        std::string* codes[] = {&formats.money, &formats.shares, &formats.date};
        const std::size_t given = std::min<std::size_t>(3, cells.size());
        for (std::size_t i = 0; i < given; ++i)
            *codes[i] = std::move(cells[i]);
        cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(given));
        kinds.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            kinds[i] = typedCell(cells[i]);
    }

    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_xls_writer_" + std::to_string(::getpid()) + ".xls")).string();
    RowsSource source(cells, kinds, columns, typed ? &formats : nullptr);
    WriteXlsWorkbook(path, source);
    checkWorkbook(path, cells, kinds, columns, typed ? &formats : nullptr);
    std::filesystem::remove(path);
    return 0;
}
