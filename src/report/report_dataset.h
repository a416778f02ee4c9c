// The in-memory table a report reads: one record per transaction with raw
// values (dates and amounts as numbers, texts cut to 255 characters), so that
// the report formats them itself and the workspace's output patterns play no
// part. Texts stay UTF-8: on this platform the "ANSI" code page is UTF-8, so
// nothing is replaced.
//
// Records are compact (numbers, a pointer into shared text blocks, a file-name
// index) so that a million of them stay well under a hundred megabytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_value.h"

namespace ledgerlift {

enum class ReportFieldType { Date, Currency, Text };

struct ReportField {
    const char* name; // what the template refers to
    const char* label;
    ReportFieldType type;
};

class TReportDataset {
public:
    enum Field : int {
        tdate,
        amount,
        inflow,
        outflow,
        balance,
        payee,
        memo,
        category,
        checknum,
        filename,
        kFieldCount
    };
    static constexpr std::size_t kMaxTextLength = 255; // characters, not bytes

    // The fields in their order.
    static const std::array<ReportField, kFieldCount>& Fields();
    // The field's position, or -1 for an unknown name.
    static int FieldIndex(std::string_view name);
    static bool IsText(int field) { return field >= payee; }

    struct Values {
        DateValue date = 0;
        double amount = 0, inflow = 0, outflow = 0, balance = 0;
        std::string_view payee, memo, category, checknum, fileName;
    };

    // Close drops every record; Open makes the table ready for new ones.
    void Close();
    void Open();

    // Appends and posts one record (opening the table when it is closed).
    void Append(const Values& values);

    std::size_t RecordCount() const { return m_records.size(); }
    // A number field's value (0 for a text field).
    double Number(std::size_t record, int field) const;
    // A text field's value (empty for a number field).
    std::string_view Text(std::size_t record, int field) const;

    // The first characters of text, at most kMaxTextLength of them, never
    // cutting a UTF-8 sequence.
    static std::string_view CutText(std::string_view text);

private:
    struct Record {
        double numbers[5];
        const char* texts; // payee, memo, category and check number, one after the other
        std::uint16_t lengths[4];
        std::uint32_t file;
    };

    char* reserveText(std::size_t bytes);

    std::vector<Record> m_records;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;
    std::vector<std::string> m_fileNames;
};

} // namespace ledgerlift
