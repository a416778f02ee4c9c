/*
 * Turns the rows of a SheetSource into a one-sheet .xlsx package whose texts sit inside their
 * cells instead of in a shared string table, so that the sheet can be streamed. The small fixed
 * parts go into the XlsxPackage first. The sheet's XML is then appended cell by cell to the
 * package's text buffer, which is handed over for compression as it fills. A cell's text is first
 * cut and escaped in the workbook's own "_xHHHH_" form and then for XML. The range of filled cells
 * is known only after the last row, so the sheet starts with a provisional head of fixed length
 * that is replaced at the end, before the package is finished and the file committed.
 */
#include "export/xlsx_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

#include "export/xlsx_package.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Tab and newline can stand in XML as they are. A carriage return cannot, since an XML parser
// would turn it into a newline, and the other control characters, U+FFFE and U+FFFF are not
// allowed in XML 1.0 at all.
bool mustEscape(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF;
}

// "_x0041_" in a cell's XML stands for "A"; the same letters in a text must not,
// nor may "_x0041" followed by a character that is written escaped (whose "_"
// would close the sequence).
bool startsEscapeSequence(std::string_view text, std::size_t pos)
{
    // Seven bytes are the shortest sequence with its closing character, so this test also keeps
    // the reads below inside the text. "_x0041" at the very end of a text has nothing to close it
    // and stays as it is.
    if (pos + 7 > text.size() || text[pos] != '_' || (text[pos + 1] != 'x' && text[pos + 1] != 'X'))
        return false;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!isHexDigit(text[i]))
            return false;
    std::size_t next = pos + 6;
    // Decoded as a whole character, not a byte, because a neighbour that gets escaped may be
    // longer: U+FFFE takes three bytes in UTF-8.
    const char32_t after = NextUtf8Char(text, next);
    return after == '_' || mustEscape(after);
}

// Tells whether a text can be copied without decoding it. The length test counts bytes, which
// equal characters only because the loop rejects everything outside ASCII. Any "_" is rejected
// without looking further, as is a tab or newline, which the slower path then copies unchanged.
bool isPlain(std::string_view text)
{
    if (text.size() > kMaxCellLength)
        return false;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x80 || b == '_')
            return false;
    }
    return true;
}

} // namespace

// Appends to out without clearing it. "&", "<" and ">" are left alone here, since they are a
// matter of XML and not of the cell format; appendCellText replaces them.
void AppendXlsxCellText(std::string& out, std::string_view text)
{
    if (isPlain(text)) {
        out.append(text);
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t end = CellTextCut(text);
    // An escape is read back as one character but counts as seven towards the
    // cell's limit, so escaped text may be cut shorter still.
    std::size_t chars = 0; // characters in escaped form, escapes included
    std::size_t pos = 0;
    while (pos < end) {
        // NextUtf8Char moves pos past the character, while the sequence test needs the place where
        // it began.
        const std::size_t start = pos;
        const char32_t c = NextUtf8Char(text, pos);
        if (mustEscape(c) || (c == '_' && startsEscapeSequence(text, start))) {
            // An escape goes in whole or not at all, as half of one would be read back as literal
            // text. For example, "_x0041_" becomes "_x005F_x0041_": seven characters for the first
            // "_" and six copied ones, 13 towards the limit.
            if (chars + 7 > kMaxCellLength)
                break;
            // "_" itself becomes _x005F_.
            const char escape[7] = {
                '_', 'x', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF], '_'};
            out.append(escape, sizeof escape);
            chars += 7;
        } else {
            if (chars + 1 > kMaxCellLength)
                break;
            AppendUtf8(out, c);
            chars += 1;
        }
    }
}

std::string XlsxCellText(std::string_view text)
{
    std::string out;
    AppendXlsxCellText(out, text);
    return out;
}

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The overrides name the parts that WriteXlsxWorkbook adds, so a part added or renamed there needs
// its entry changed here too. The .rels parts are covered by the default for their extension.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>";

// Targets here are relative to the root of the package.
constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
    "Target=\"docProps/app.xml\"/>"
    "</Relationships>";

// Targets here are relative to xl/, where the workbook part lies. The workbook's sheet element
// refers to the worksheet by rId1, so the two must agree.
constexpr std::string_view kWorkbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// One font, the two fills every workbook has, one cell format. The font is
// named outright: the package carries no theme to refer to.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/><tableStyles count=\"0\"/>"
    "</styleSheet>";

constexpr std::string_view kSheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
// The dimension element goes between kSheetStart and this text. The schema fixes the order of a
// worksheet's children: dimension, views, format defaults, data, then margins.
constexpr std::string_view kSheetAfterDimension =
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";
constexpr std::string_view kSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";
// The longest range a sheet has: "A1:XFD1048576".
constexpr std::size_t kLongestRange = 13;

// The declaration must be the very first thing in a part, so xml must not bring one of its own.
std::string withDeclaration(std::string_view xml)
{
    std::string out(kXmlDeclaration);
    out += xml;
    return out;
}

// The sheet's name goes into an attribute unescaped, so kSheetName must hold no quote, "&" or "<".
std::string workbookXml()
{
    return withDeclaration(
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/><workbookPr/>"
        "<bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/>"
        "</bookViews><sheets><sheet name=\"" +
        std::string(kSheetName) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"124519\"/></workbook>");
}

std::string appXml()
{
    return withDeclaration(
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
        "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
        "</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
        "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>" +
        std::string(kSheetName) +
        "</vt:lpstr></vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
        "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion>"
        "</Properties>");
}

// Created and modified now.
std::string coreXml()
{
    // The clock is read once, so both stamps are equal. The "Z" in the format promises UTC, hence
    // gmtime_r and not local time.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return withDeclaration(
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
        std::string(stamp) + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + stamp +
        "</dcterms:modified></cp:coreProperties>");
}

// Column names count in base 26 without a zero digit, so one is taken off before each remainder
// and division. Column 26 gives c = 27: 26 % 26 is "A", then c = 1 gives another "A", so "AA";
// column 701 gives "ZZ". The last letter comes out first, which is why the buffer is emptied
// backwards.
void appendColumnName(std::string& out, std::size_t column)
{
    char letters[4];
    std::size_t n = 0;
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out.push_back(letters[--n]);
}

// Row and column count from zero, names from one: row 0, column 2 is "C1".
void appendCellName(std::string& out, std::size_t row, std::size_t column)
{
    appendColumnName(out, column);
    out += std::to_string(row + 1);
}

// The sheet's head with its dimension (the range of cells that hold text,
// "A1" for none), always as long: spaces fill the tag.
std::string sheetHead(std::size_t firstRow, std::size_t lastRow, std::size_t firstColumn, std::size_t lastColumn)
{
    std::string range;
    if (firstRow > lastRow) {
        range = "A1";
    } else {
        appendCellName(range, firstRow, firstColumn);
        // A range of one cell is written as that cell's name alone, without a colon.
        if (firstRow != lastRow || firstColumn != lastColumn) {
            range += ':';
            appendCellName(range, lastRow, lastColumn);
        }
    }
    std::string head(kXmlDeclaration);
    head += kSheetStart;
    head += "<dimension ref=\"";
    head += range;
    head += '"';
    // EndStreamedPart overwrites the first head byte for byte, so both must be equally long. "A1"
    // gets 11 spaces and "B2:D5" gets 8. The subtraction is unsigned, so a range longer than
    // kLongestRange would wrap around.
    head.append(kLongestRange - range.size(), ' ');
    head += "/>";
    head += kSheetAfterDimension;
    return head;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Cell texts that go into the XML as they are: printable ASCII short enough,
// with nothing to escape.
bool isPlainXml(std::string_view text)
{
    if (text.size() > kMaxCellLength)
        return false;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x80 || b == '_' || b == '&' || b == '<' || b == '>')
            return false;
    }
    return true;
}

// The part of a cell from its <t> tag's attributes to its text's end. Leading
// or trailing white space needs xml:space="preserve" to stay.
void appendCellText(std::string& out, std::string_view text, std::string& scratch)
{
    // The workbook's escapes come before the XML entities, so that "&" counts as one character
    // towards the cell's limit and not as the five of "&amp;". From here text may be a view of
    // scratch, which must not change until the end of the method.
    if (!isPlainXml(text)) {
        scratch.clear();
        AppendXlsxCellText(scratch, text);
        text = scratch;
    }
    // Judged on the escaped text: a leading carriage return has become "_x000D_" by now and needs
    // no attribute. Either branch closes the <t tag that the caller left open.
    if (!text.empty() && (isXmlSpace(text.front()) || isXmlSpace(text.back())))
        out += " xml:space=\"preserve\">";
    else
        out += '>';
    // Everything before this index is already in out. For "a&b" the loop appends "a" and "&amp;"
    // and sets plain to 2, and the last append adds "b". A text without entities is copied in one
    // go.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
        if (!entity)
            continue;
        out.append(text, plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(text, plain, std::string_view::npos);
}

// Styles with the number formats of a typed workbook: cell formats 1 to 4
// are a plain number, money, shares and the date (CellKind's order).
std::string typedStyles(const CellNumberFormats& formats)
{
    std::string styles(kStyles);
    std::string numFmts = "<numFmts count=\"3\">";
    int id = 164; // the first number of a format of one's own
    // This order gives money 164, shares 165 and date 166, the numbers that the cell formats below
    // refer to.
    for (const std::string* code : {&formats.money, &formats.shares, &formats.date}) {
        numFmts += "<numFmt numFmtId=\"" + std::to_string(id++) + "\" formatCode=\"";
        // The code stands in a double-quoted attribute, so its quotes must be replaced as well.
        for (const char c : *code)
            numFmts += c == '"' ? std::string("&quot;") : c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
        numFmts += "\"/>";
    }
    numFmts += "</numFmts>";
    // The schema wants numFmts before fonts. The insertion shifts what follows, so the position of
    // cellXfs is looked up only afterwards.
    styles.insert(styles.find("<fonts"), numFmts);
    const std::string plain = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // Format 0 stays the general one, because text cells are written without a style number and so
    // take it.
    std::string xfs = "<cellXfs count=\"5\">" + plain;
    for (const int format : {1, 164, 165, 166})
        xfs += "<xf numFmtId=\"" + std::to_string(format) +
            "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    xfs += "</cellXfs>";
    const std::size_t from = styles.find("<cellXfs");
    // The 10 is the length of "</cellXfs>", so that the old closing tag is replaced too.
    styles.replace(from, styles.find("</cellXfs>") + 10 - from, xfs);
    return styles;
}

// A number or date cell (the cell's reference written): its format and value.
void appendTypedCell(std::string& out, const TypedCell& cell)
{
    out += "\" s=\"";
    // The kind's own value is the index into cellXfs, written as a single digit. A new or
    // reordered CellKind needs the formats in typedStyles changed with it, and a value past 9
    // would need more than this one character.
    out += static_cast<char>('0' + static_cast<int>(cell.kind));
    out += "\"><v>";
    char value[32];
    // to_chars ignores the locale, so a decimal comma cannot slip in. It writes no terminating
    // zero; the pointer it returns marks the end.
    out.append(value, std::to_chars(value, value + sizeof value, cell.value).ptr);
    out += "</v></c>";
}

} // namespace

void WriteXlsxWorkbook(const std::string& path, SheetSource& rows, const XlsxWriterSettings& settings)
{
    // A source that already knows it is too long is turned away before a file is begun. The hint
    // may fall short of the real count, so the loop checks again.
    if (rows.RowCountHint() > kXlsxMaxRows)
        ThrowTooManyRows("XLSX", kXlsxMaxRows, rows.RowCountHint());

    // Declared before the package, which keeps a reference to it, and so destroyed after it.
    AtomicFileWriter file(path, kCannotSaveMessage);
    XlsxPackage package(file, settings);
    package.AddPart("[Content_Types].xml", withDeclaration(kContentTypes));
    package.AddPart("_rels/.rels", withDeclaration(kPackageRelationships));
    package.AddPart("docProps/app.xml", appXml());
    package.AddPart("docProps/core.xml", coreXml());
    package.AddPart("xl/workbook.xml", workbookXml());
    package.AddPart("xl/_rels/workbook.xml.rels", withDeclaration(kWorkbookRelationships));
    // Null for a workbook of plain texts; the cells are then not asked for their kinds either.
    const CellNumberFormats* formats = rows.NumberFormats();
    package.AddPart("xl/styles.xml", withDeclaration(formats ? typedStyles(*formats) : std::string(kStyles)));

    // No cells yet: the first row and column lie past the last.
    std::size_t firstRow = 1, lastRow = 0, firstColumn = SIZE_MAX, lastColumn = 0;
    package.BeginStreamedPart("xl/worksheets/sheet1.xml", sheetHead(firstRow, lastRow, firstColumn, lastColumn));
    std::vector<std::string_view> cells;
    // Grows to the widest row seen, so each column's name is worked out once and not for each
    // cell.
    std::vector<std::string> columnNames;
    std::string scratch;
    char rowNumber[24];
    std::size_t row = 0;
    while (rows.NextRow(cells)) {
        // At this point row is the number of rows already taken, so exactly kXlsxMaxRows rows pass
        // and one more fails. Blank rows count too.
        if (row == kXlsxMaxRows)
            ThrowTooManyRows("XLSX", kXlsxMaxRows, 0);
        // Empty cells count towards the width, even at the end of a row.
        if (cells.size() > kXlsxMaxColumns)
            ThrowTooManyColumns("XLSX", kXlsxMaxColumns, cells.size());
        while (columnNames.size() < cells.size()) {
            columnNames.emplace_back();
            appendColumnName(columnNames.back(), columnNames.size() - 1);
        }
        const std::string_view number(rowNumber,
            static_cast<std::size_t>(std::to_chars(rowNumber, rowNumber + sizeof rowNumber, row + 1).ptr - rowNumber));
        // The row's tag is written with its first filled cell. A blank row leaves no XML but still
        // advances the number, so with the second of three rows blank the sheet holds rows 1 and
        // 3.
        bool rowOpen = false;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            // An empty text leaves no cell, even where the source gives the column a kind.
            if (cells[column].empty())
                continue;
            // TextAppended may hand over the buffer and leave it empty in the middle of a row, so
            // no position in it may be kept from one cell to the next.
            std::string& out = package.Text();
            if (!rowOpen) {
                out += "<row r=\"";
                out += number;
                out += "\">";
                rowOpen = true;
            }
            out += "<c r=\"";
            out += columnNames[column];
            out += number;
            const std::vector<TypedCell>* kinds = formats ? rows.CellKinds() : nullptr;
            // The kinds may be null or fewer than the cells; the columns without one are written
            // as text.
            if (kinds && column < kinds->size() && (*kinds)[column].kind != CellKind::Text) {
                appendTypedCell(out, (*kinds)[column]);
            } else {
                out += "\" t=\"inlineStr\"><is><t";
                appendCellText(out, cells[column], scratch);
                out += "</t></is></c>";
            }
            // Starting from SIZE_MAX and 0, the first filled cell sets both bounds. Cells at B2
            // and D5 end with columns 1 to 3 and rows 1 to 4, written as "B2:D5".
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
            package.TextAppended();
        }
        if (rowOpen) {
            package.Text() += "</row>";
            // True only until the first filled row. It must be tested before lastRow changes: with
            // that row at index 3, the start value 1 would no longer lie past lastRow and would
            // stay.
            if (firstRow > lastRow)
                firstRow = row;
            lastRow = row;
        }
        ++row;
    }
    package.Text() += kSheetEnd;
    package.EndStreamedPart(sheetHead(firstRow, lastRow, firstColumn, lastColumn));
    package.Finish();
    // Comes last, once Finish has written the directory and closed the package's second
    // descriptor. An exception anywhere above skips it.
    file.Commit();
}

} // namespace ledgerlift
