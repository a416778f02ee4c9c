/*
 * Stores report rows compactly and hands their values back by record number and field position.
 * Append copies each row's four texts back to back into large shared character blocks and keeps
 * only a pointer and four byte lengths, while file names are stored once and referred to by index.
 * Text reverses this by adding up lengths, so both must walk the fields in the same order. Close
 * frees the rows together with the blocks their pointers lead into.
 */
#include "report/report_dataset.h"

#include <cstring>

namespace ledgerlift {

namespace {

// Large enough for any record's texts (four fields of 255 characters of up to
// four bytes), so a record never straddles two blocks.
constexpr std::size_t kBlockSize = 1 << 20;

} // namespace

const std::array<ReportField, TReportDataset::kFieldCount>& TReportDataset::Fields()
{
    // The rows must stand in the order of the Field enum, because FieldIndex returns a row's
    // position and callers use it as a Field value.
    static const std::array<ReportField, kFieldCount> fields{{
        {"tdate", "Date", ReportFieldType::Date},
        {"amount", "Amount", ReportFieldType::Currency},
        {"inflow", "In", ReportFieldType::Currency},
        {"outflow", "Out", ReportFieldType::Currency},
        {"balance", "Balance", ReportFieldType::Currency},
        {"payee", "Payee", ReportFieldType::Text},
        {"memo", "Memo", ReportFieldType::Text},
        {"category", "Category", ReportFieldType::Text},
        {"checknum", "Check #", ReportFieldType::Text},
        {"filename", "File Name", ReportFieldType::Text},
    }};
    return fields;
}

int TReportDataset::FieldIndex(std::string_view name)
{
    const auto& fields = Fields();
    for (int i = 0; i < kFieldCount; ++i)
        if (name == fields[i].name)
            return i;
    return -1;
}

void TReportDataset::Close()
{
    m_records.clear();
    m_records.shrink_to_fit();
    m_blocks.clear();
    m_blockUsed = 0;
    m_fileNames.clear();
}

void TReportDataset::Open()
{
    // A closed table takes records at once: there is nothing to open.
}

std::string_view TReportDataset::CutText(std::string_view text)
{
    std::size_t characters = 0;
    // With 300 ASCII letters the count reaches 256 at i = 255, so the first 255 bytes are
    // returned. The result is a view into the caller's text, not a copy.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Count lead bytes only; continuation bytes belong to the character before.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kMaxTextLength)
            return text.substr(0, i);
    }
    return text;
}

char* TReportDataset::reserveText(std::size_t bytes)
{
    // What is left of the old block stays unused. Earlier pointers remain valid, since growing
    // m_blocks moves the owning pointers and not the characters.
    if (m_blocks.empty() || kBlockSize - m_blockUsed < bytes) {
        m_blocks.push_back(std::make_unique<char[]>(kBlockSize));
        m_blockUsed = 0;
    }
    char* place = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += bytes;
    return place;
}

void TReportDataset::Append(const Values& values)
{
    Record record{};
    record.numbers[tdate] = values.date;
    record.numbers[amount] = values.amount;
    record.numbers[inflow] = values.inflow;
    record.numbers[outflow] = values.outflow;
    record.numbers[balance] = values.balance;

    const std::string_view texts[4] = {
        CutText(values.payee), CutText(values.memo), CutText(values.category), CutText(values.checknum)};
    std::size_t total = 0;
    for (int i = 0; i < 4; ++i) {
        // Lengths are in bytes: 255 characters of four bytes make 1020, well within 16 bits.
        record.lengths[i] = static_cast<std::uint16_t>(texts[i].size());
        total += texts[i].size();
    }
    if (total > 0) {
        char* place = reserveText(total);
        record.texts = place;
        for (const auto& text : texts) {
            if (text.empty()) // an empty view may carry no pointer at all
                continue;
            std::memcpy(place, text.data(), text.size());
            place += text.size();
        }
    }

    // Rows come file by file, so the last name is almost always the one.
    const std::string_view file = CutText(values.fileName);
    if (m_fileNames.empty() || m_fileNames.back() != file) {
        // A name that comes back after another file's rows gets its earlier index; a new one gets
        // the index just past the end.
        std::size_t i = 0;
        while (i < m_fileNames.size() && m_fileNames[i] != file)
            ++i;
        if (i == m_fileNames.size())
            m_fileNames.emplace_back(file);
        record.file = static_cast<std::uint32_t>(i);
    } else {
        record.file = static_cast<std::uint32_t>(m_fileNames.size() - 1);
    }
    m_records.push_back(record);
}

double TReportDataset::Number(std::size_t record, int field) const
{
    return field >= 0 && field < payee ? m_records[record].numbers[field] : 0.0;
}

std::string_view TReportDataset::Text(std::size_t record, int field) const
{
    // The record number is not checked and must be below RecordCount(). A file name's view holds
    // only until Append adds another name, which may move the strings.
    const Record& r = m_records[record];
    if (field == filename)
        return m_fileNames[r.file];
    if (field < payee || field > checknum)
        return {};
    // With a payee of 5 bytes and an empty memo, the category starts at 5 + 0 = 5.
    std::size_t start = 0;
    for (int i = payee; i < field; ++i)
        start += r.lengths[i - payee];
    return {r.texts + start, r.lengths[field - payee]};
}

} // namespace ledgerlift
