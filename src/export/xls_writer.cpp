#include "export/xls_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/compound_file.h"
#include "export/field_width.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/little_endian.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// BIFF8 record types.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kWindow2 = 0x023E;

// A record carries at most this many bytes after its 4-byte header; longer
// contents go on in CONTINUE records.
constexpr std::size_t kMaxRecordData = 8224;
// Formats 0 to 14 belong to the built-in cell styles; 15 is the default format
// of cells. A typed workbook adds 16 to 19 for a plain number, money, shares
// and the date, in CellKind's order after Text.
constexpr std::uint16_t kCellFormat = 15;
constexpr std::size_t kLabelSstSize = 4 + 10;
constexpr std::size_t kNumberSize = 4 + 14;
// The number formats of a typed workbook: "0" is built in, the others are the
// first numbers of formats of one's own.
constexpr std::uint16_t kPlainNumberFormat = 1;
constexpr std::uint16_t kOwnFormats = 164;
// The stream's offsets and size are 32-bit numbers.
constexpr const char* kTooLargeMessage = "This workbook is too large for the XLS format (4 GB).";

void appendRecord(std::string& out, std::uint16_t type, std::string_view data)
{
    AppendLE16(out, type);
    AppendLE16(out, FieldValue<std::uint16_t>(data.size()));
    out.append(data);
}

std::string bofRecord(std::uint16_t substreamType)
{
    std::string data;
    AppendLE16(data, 0x0600); // BIFF8
    AppendLE16(data, substreamType); // 0x0005 workbook globals, 0x0010 worksheet
    AppendLE16(data, 0x0DBB); // build
    AppendLE16(data, 0x07CC); // build year
    AppendLE32(data, 0); // file history flags
    AppendLE32(data, 6); // lowest BIFF version that can read the file
    std::string record;
    appendRecord(record, kBof, data);
    return record;
}

// The text as a BIFF8 string: character count, option flags (bit 0: two bytes
// a character), characters. Text whose characters all fit in one byte (Latin-1)
// takes one byte a character. Cut to limit UTF-16 code units without
// splitting a surrogate pair.
void encodeString(std::string_view text, std::u16string& units, std::string& out, std::size_t limit = kMaxCellLength)
{
    out.clear();
    text = text.substr(0, CellTextCut(text, limit));
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        AppendLE16(out, FieldValue<std::uint16_t>(text.size()));
        out.push_back('\0');
        out.append(text);
        return;
    }
    units.clear();
    bool wide = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = NextUtf8Char(text, pos);
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            wide = true;
        } else {
            units.push_back(static_cast<char16_t>(c));
            wide = wide || c > 0xFF;
        }
    }
    AppendLE16(out, FieldValue<std::uint16_t>(units.size()));
    out.push_back(wide ? '\x01' : '\0');
    for (const char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        if (wide)
            out.push_back(static_cast<char>(u >> 8));
    }
}

// Everything of the globals before the sheet list: the code page, the window,
// the default fonts, the number formats of a typed workbook, the cell formats
// and the Normal style.
std::string globalsHead(const CellNumberFormats* formats)
{
    std::string out = bofRecord(0x0005);
    std::string data;
    AppendLE16(data, 1200); // strings are UTF-16
    appendRecord(out, kCodePage, data);

    data.clear();
    for (const std::uint16_t v : std::initializer_list<std::uint16_t>{0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 600})
        AppendLE16(data, v); // position, size, scroll bars and sheet tabs shown, active tab, tab bar width
    appendRecord(out, kWindow1, data);

    data.clear();
    for (const std::uint16_t v :
        std::initializer_list<std::uint16_t>{200, 0, 0x7FFF, 400, 0}) // 10 pt, automatic colour, normal weight
        AppendLE16(data, v);
    data.append(4, '\0'); // underline, family, character set, reserved
    data.append("\x05\x00"
                "Arial",
        7);
    for (int i = 0; i < 4; ++i) // font number 4 does not exist: four fonts fill 0 to 3
        appendRecord(out, kFont, data);

    if (formats) {
        std::uint16_t id = kOwnFormats;
        std::u16string units;
        for (const std::string* code : {&formats->money, &formats->shares, &formats->date}) {
            data.clear();
            AppendLE16(data, id++);
            std::string text;
            encodeString(*code, units, text, kMaxFormatCodeLength);
            data += text;
            appendRecord(out, kFormat, data);
        }
    }

    auto format = [](std::uint16_t protection, std::uint8_t usedAttributes, std::uint16_t numberFormat = 0) {
        std::string xf;
        AppendLE16(xf, 0); // font
        AppendLE16(xf, numberFormat); // 0: General
        AppendLE16(xf, protection);
        xf.push_back('\x20'); // aligned to the bottom
        xf.push_back('\0');
        xf.push_back('\0');
        xf.push_back(static_cast<char>(usedAttributes));
        xf.append(8, '\0'); // no borders
        AppendLE16(xf, 0x20C0); // automatic pattern colours
        return xf;
    };
    appendRecord(out, kXf, format(0xFFF5, 0x00)); // style format of Normal: locked, a style, no parent
    for (int i = 1; i < 15; ++i)
        appendRecord(out, kXf, format(0xFFF5, 0xF4));
    appendRecord(out, kXf, format(0x0001, 0x00)); // cell format 15: locked, based on format 0
    if (formats)
        for (const std::uint16_t number :
            {kPlainNumberFormat, kOwnFormats, std::uint16_t(kOwnFormats + 1), std::uint16_t(kOwnFormats + 2)})
            appendRecord(out, kXf, format(0x0001, 0x04, number)); // its own number format

    data.clear();
    AppendLE16(data, 0x8000); // built-in style on format 0
    data.push_back('\0'); // Normal
    data.push_back('\xFF');
    appendRecord(out, kStyle, data);
    return out;
}

std::string boundSheetRecord(std::uint32_t sheetOffset)
{
    std::string data;
    AppendLE32(data, sheetOffset);
    data.push_back('\0'); // visible
    data.push_back('\0'); // worksheet
    data.push_back(static_cast<char>(FieldValue<std::uint8_t>(kSheetName.size())));
    data.push_back('\0'); // one byte a character
    data.append(kSheetName);
    std::string record;
    appendRecord(record, kBoundSheet, data);
    return record;
}

// The shared string table: every distinct text once, in order of first use.
class SharedStrings {
public:
    std::uint32_t add(std::string_view text)
    {
        encodeString(text, m_units, m_scratch);
        const auto [it, inserted] = m_index.try_emplace(m_scratch, FieldValue<std::uint32_t>(m_strings.size()));
        if (inserted) {
            m_strings.push_back(&it->first);
            m_bytes += m_scratch.size();
        }
        return it->second;
    }
    std::size_t size() const { return m_strings.size(); }
    // The strings' bytes in the table, without the records around them.
    std::uint64_t bytes() const { return m_bytes; }
    // Count, flags and characters of string i.
    const std::string& encoded(std::size_t i) const { return *m_strings[i]; }

private:
    std::unordered_map<std::string, std::uint32_t> m_index;
    std::vector<const std::string*> m_strings; // keys of m_index, which stay where they are
    std::string m_scratch;
    std::u16string m_units;
    std::uint64_t m_bytes = 0;
};

// The workbook stream, written through a buffer to the file, or only measured
// when there is no file.
class StreamOut {
public:
    explicit StreamOut(AtomicFileWriter* file) : m_file(file) { }
    void put(std::string_view bytes)
    {
        m_position += bytes.size();
        if (!m_file)
            return;
        m_buffer.append(bytes);
        if (m_buffer.size() >= kFlushSize)
            flush();
    }
    void flush()
    {
        if (m_file && !m_buffer.empty())
            m_file->Write(m_buffer);
        m_buffer.clear();
    }
    std::uint64_t position() const { return m_position; }

private:
    static constexpr std::size_t kFlushSize = 1 << 20;
    AtomicFileWriter* m_file;
    std::string m_buffer;
    std::uint64_t m_position = 0;
};

// One record whose contents go on in CONTINUE records when they outgrow it.
class ContinuedRecord {
public:
    ContinuedRecord(StreamOut& out, std::uint16_t type) : m_out(out), m_type(type) { }
    std::size_t room() const { return kMaxRecordData - m_data.size(); }
    void append(std::string_view bytes) { m_data.append(bytes); }
    void startContinue()
    {
        finish();
        m_type = kContinue;
    }
    // Stream position of the next byte, and its offset from the start of the
    // record's header.
    std::uint64_t position() const { return m_out.position() + 4 + m_data.size(); }
    std::uint16_t offsetInRecord() const { return FieldValue<std::uint16_t>(4 + m_data.size()); }
    void finish()
    {
        std::string header;
        AppendLE16(header, m_type);
        AppendLE16(header, FieldValue<std::uint16_t>(m_data.size()));
        m_out.put(header);
        m_out.put(m_data);
        m_data.clear();
    }

private:
    StreamOut& m_out;
    std::uint16_t m_type;
    std::string m_data;
};

// SST and CONTINUE records, then EXTSST, the index Excel keeps into them. A
// string's count and flags never split from its first character; its further
// characters may go on in the next CONTINUE record, which then starts with the
// string's flags byte again. A two-byte character is never split.
void writeSharedStrings(StreamOut& out, const SharedStrings& strings, std::uint32_t cellCount)
{
    const std::size_t count = strings.size();
    const std::size_t perBucket = std::clamp<std::size_t>((count + 127) / 128, 8, 0xFFFF);
    std::string buckets;

    ContinuedRecord record(out, kSst);
    std::string head;
    AppendLE32(head, cellCount);
    AppendLE32(head, FieldValue<std::uint32_t>(count));
    record.append(head);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view s = strings.encoded(i);
        const bool wide = (s[2] & 1) != 0;
        const std::size_t charSize = wide ? 2 : 1;
        const std::string_view chars = s.substr(3);
        if (record.room() < 3 + std::min(chars.size(), charSize))
            record.startContinue();
        if (i % perBucket == 0) {
            AppendLE32(buckets, FieldValue<std::uint32_t>(record.position()));
            AppendLE16(buckets, record.offsetInRecord());
            AppendLE16(buckets, 0);
        }
        record.append(s.substr(0, 3));
        std::size_t done = 0;
        while (done < chars.size()) {
            const std::size_t fit = record.room() / charSize * charSize;
            if (fit == 0) {
                record.startContinue();
                record.append(wide ? "\x01" : std::string_view("\0", 1));
                continue;
            }
            const std::size_t n = std::min(fit, chars.size() - done);
            record.append(chars.substr(done, n));
            done += n;
        }
    }
    record.finish();

    std::string data;
    AppendLE16(data, FieldValue<std::uint16_t>(perBucket));
    data += buckets;
    std::string extSst;
    appendRecord(extSst, kExtSst, data);
    out.put(extSst);
}

void writeGlobals(StreamOut& out, const SharedStrings& strings, const CellNumberFormats* formats,
    std::uint32_t cellCount, std::uint32_t sheetOffset)
{
    out.put(globalsHead(formats));
    out.put(boundSheetRecord(sheetOffset));
    writeSharedStrings(out, strings, cellCount);
    std::string eof;
    appendRecord(eof, kEof, {});
    out.put(eof);
}

// The sheet's cells: for row r, the string numbers cellStrings[rowEnds[r-1] ..
// rowEnds[r]). In a typed workbook kinds holds each cell's kind, and a number
// or date cell's entry in cellStrings is the place of its value in numbers.
struct SheetCells {
    std::vector<std::uint32_t> cellStrings;
    std::vector<CellKind> kinds;
    std::vector<double> numbers;
    std::vector<std::size_t> rowEnds;
    std::size_t columns = 0;
    std::size_t rows = 0; // one past the last row that has a cell

    std::uint64_t cellBytes() const
    {
        return std::uint64_t(cellStrings.size() - numbers.size()) * kLabelSstSize +
            std::uint64_t(numbers.size()) * kNumberSize;
    }
    std::uint64_t streamSize() const { return 20 + (4 + 14) + cellBytes() + (4 + 18) + 4; }
};

void writeSheet(StreamOut& out, const SheetCells& sheet)
{
    out.put(bofRecord(0x0010));
    std::string data;
    AppendLE32(data, 0);
    AppendLE32(data, FieldValue<std::uint32_t>(sheet.rows));
    AppendLE16(data, 0);
    AppendLE16(data, FieldValue<std::uint16_t>(sheet.columns));
    AppendLE16(data, 0);
    std::string record;
    appendRecord(record, kDimensions, data);
    out.put(record);

    std::size_t begin = 0;
    for (std::size_t row = 0; row < sheet.rowEnds.size(); ++row) {
        record.clear();
        for (std::size_t i = begin; i < sheet.rowEnds[row]; ++i) {
            const CellKind kind = sheet.kinds.empty() ? CellKind::Text : sheet.kinds[i];
            const bool number = kind != CellKind::Text;
            AppendLE16(record, number ? kNumber : kLabelSst);
            AppendLE16(record, number ? 14 : 10);
            AppendLE16(record, FieldValue<std::uint16_t>(row));
            AppendLE16(record, FieldValue<std::uint16_t>(i - begin));
            AppendLE16(record, FieldValue<std::uint16_t>(kCellFormat + static_cast<int>(kind)));
            if (number)
                AppendLE64(record, std::bit_cast<std::uint64_t>(sheet.numbers[sheet.cellStrings[i]]));
            else
                AppendLE32(record, sheet.cellStrings[i]);
        }
        out.put(record);
        begin = sheet.rowEnds[row];
    }

    data.clear();
    for (const std::uint16_t v : std::initializer_list<std::uint16_t>{
             0x06B6, 0, 0, 64, 0, 0, 0, 0, 0}) // grid, headers, zeros shown; sheet selected
        AppendLE16(data, v);
    record.clear();
    appendRecord(record, kWindow2, data);
    appendRecord(record, kEof, {});
    out.put(record);
}

} // namespace

void WriteXlsWorkbook(const std::string& path, SheetSource& rows)
{
    if (rows.RowCountHint() > kXlsMaxRows)
        ThrowTooManyRows("XLS", kXlsMaxRows, rows.RowCountHint());

    SharedStrings strings;
    SheetCells sheet;
    const CellNumberFormats* formats = rows.NumberFormats();
    sheet.rowEnds.reserve(std::min(rows.RowCountHint(), kXlsMaxRows));
    std::vector<std::string_view> cells;
    while (rows.NextRow(cells)) {
        if (sheet.rowEnds.size() == kXlsMaxRows)
            ThrowTooManyRows("XLS", kXlsMaxRows, 0);
        if (cells.size() > kXlsMaxColumns)
            ThrowTooManyColumns("XLS", kXlsMaxColumns, cells.size());
        const std::vector<TypedCell>* kinds = formats ? rows.CellKinds() : nullptr;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const TypedCell cell = kinds && column < kinds->size() ? (*kinds)[column] : TypedCell{};
            if (formats)
                sheet.kinds.push_back(cell.kind);
            if (cell.kind == CellKind::Text) {
                sheet.cellStrings.push_back(strings.add(cells[column]));
            } else {
                sheet.cellStrings.push_back(FieldValue<std::uint32_t>(sheet.numbers.size()));
                sheet.numbers.push_back(cell.value);
            }
        }
        sheet.rowEnds.push_back(sheet.cellStrings.size());
        // Refused as soon as it is clear, not once every row is held in memory.
        if (strings.bytes() + sheet.cellBytes() > kCompoundMaxStreamSize)
            throw LedgerliftError(ErrorKind::TooManyRows, kTooLargeMessage);
        if (!cells.empty()) {
            sheet.columns = std::max(sheet.columns, cells.size());
            sheet.rows = sheet.rowEnds.size();
        }
    }
    // The shared string table counts the cells that point into it.
    const auto cellCount = FieldValue<std::uint32_t>(sheet.cellStrings.size() - sheet.numbers.size());

    StreamOut measure(nullptr);
    writeGlobals(measure, strings, formats, cellCount, 0);
    const std::uint64_t globalsSize = measure.position();
    const std::uint64_t contentSize = globalsSize + sheet.streamSize();
    // Short streams are padded with zeros after the last record, so that the
    // stream lives in regular sectors.
    const std::uint64_t streamSize = std::max(contentSize, kCompoundMinStreamSize);
    if (streamSize > kCompoundMaxStreamSize)
        throw LedgerliftError(ErrorKind::TooManyRows, kTooLargeMessage);

    const CompoundFileFrame frame = FrameSingleStream(u"Workbook", streamSize);
    AtomicFileWriter file(path, kCannotSaveMessage);
    file.Write(frame.header);
    StreamOut out(&file);
    writeGlobals(out, strings, formats, cellCount, FieldValue<std::uint32_t>(globalsSize));
    writeSheet(out, sheet);
    if (out.position() != contentSize) // the measured layout and the written one disagree
        throw LedgerliftError(ErrorKind::CannotSave, kCannotSaveMessage, "internal layout error");
    out.put(std::string(streamSize - contentSize, '\0'));
    out.flush();
    file.Write(frame.trailer);
    file.Commit();
}

} // namespace ledgerlift
