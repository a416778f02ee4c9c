#include "export/json_writer.h"
#include "export/save_failure.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/date_value.h"
#include "platform/error.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

const std::vector<std::string>& TransactionJsonKeys()
{
    static const std::vector<std::string> keys = {"row", "date", "payee", "amount", "in", "out", "balance", "currency",
        "memo", "check_number", "reference", "transaction_type", "investment_action", "security_id", "security_name",
        "ticker", "price", "quantity", "commission", "trade_date", "sell_type", "buy_type", "initiated_date",
        "settle_date", "account_id", "account_type", "bank_id", "branch_id", "financial_organization",
        "financial_organization_id", "intu_bid", "file_name"};
    return keys;
}

const std::vector<std::string>& CategoryJsonKeys()
{
    static const std::vector<std::string> keys = {
        "row", "name", "description", "type", "budget", "tax", "tax_schedule"};
    return keys;
}

const std::vector<std::string>& MemorizedJsonKeys()
{
    static const std::vector<std::string> keys = {"row", "payee", "memo", "amount", "type"};
    return keys;
}

namespace {

std::string isoDate(DateValue value)
{
    const CivilDate d = DecodeDate(value);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// The decimals a number pattern rounds to, for positive and for negative
// values (its two sections may differ). 4 * 10^-(k+1) keeps a digit exactly
// when the section has more than k decimals; what no longer does is written as
// the pattern writes zero.
struct PatternDecimals {
    int positive = 0;
    int negative = 0;

    explicit PatternDecimals(const NumberPattern& pattern)
    {
        const NumberSeparators separators{".", ","};
        const std::string zero = pattern.Format(0, separators);
        constexpr int kMost = 20; // beyond what a double's shortest text holds
        auto count = [&](double sign) {
            int k = 0;
            while (k < kMost && pattern.Format(sign * 4 * std::pow(10.0, -(k + 1)), separators) != zero)
                ++k;
            return k;
        };
        positive = count(1);
        negative = count(-1);
    }
};

// The value rounded as a number pattern rounds it (half away from zero, on the
// shortest decimal text that reads back as the same double, so that 1.005 is
// 1.01), written in its shortest exact form: 3089.16, 5, -0.5, never a
// binary fraction's residue such as 3089.1600000000003.
void appendRounded(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    // digits[i] stands for 10^(exponent - i); keep those at or above 10^-decimals.
    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    if (keep < 0 || value == 0) {
        out += '0';
        return;
    }
    if (keep < static_cast<long long>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (!digits.empty() && digits.back() == '0' && static_cast<long long>(digits.size()) > exponent + 1)
        digits.pop_back();
    if (digits.empty()) {
        out += '0';
        return;
    }
    if (value < 0)
        out += '-';
    const long long whole = static_cast<long long>(exponent) + 1; // digits before the point
    if (whole <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-whole), '0');
        out += digits;
    } else if (whole >= static_cast<long long>(digits.size())) {
        out += digits;
        out.append(static_cast<std::size_t>(whole - static_cast<long long>(digits.size())), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(whole));
        out += '.';
        out.append(digits, static_cast<std::size_t>(whole));
    }
}

// Money and share figures as the CSV file shows them: rounded by the pattern
// of their column, whatever separators and texts the pattern adds around them.
class Figures {
public:
    explicit Figures(const CellFormats& formats) : m_money(formats.currency()), m_shares(formats.shares()) { }

    void appendMoney(std::string& out, double value) const { append(out, value, m_money); }
    void appendShares(std::string& out, double value) const { append(out, value, m_shares); }

private:
    static void append(std::string& out, double value, const PatternDecimals& decimals)
    {
        appendRounded(out, value, value < 0 ? decimals.negative : decimals.positive);
    }
    PatternDecimals m_money, m_shares;
};

// The columns in the order of their keys' names, the order of a line's fields.
std::vector<int> keyOrder(const std::vector<std::string>& keys)
{
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    return order;
}

void appendString(std::string& out, std::string_view text)
{
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendInteger(std::string& out, long long value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// One line: '{', the fields, '}' and LF. field(out, column) appends a column's
// value and returns false, with nothing appended, for an empty cell.
template <typename Field>
void appendLine(std::string& out, const std::vector<std::string>& keys, const std::vector<int>& order, Field field)
{
    out += '{';
    bool first = true;
    std::string value;
    for (const int column : order) {
        value.clear();
        if (!field(value, column))
            continue;
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += keys[column];
        out += "\":";
        out += value;
    }
    out += "}\n";
}

} // namespace

std::string JsonLines(const TParsedFilePresenter& presenter, ActiveSection section)
{
    const CellContext context{*presenter.Formats()};
    const Figures figures(context.formats);
    std::string out, cell;
    const RowList& rows = section == ActiveSection::Transactions ? presenter.ListView()
        : section == ActiveSection::Categories                   ? presenter.ListViewCategories()
                                                                 : presenter.ListViewMemorized();
    static const std::vector<int> transactionOrder = keyOrder(TransactionJsonKeys());
    static const std::vector<int> categoryOrder = keyOrder(CategoryJsonKeys());
    static const std::vector<int> memorizedOrder = keyOrder(MemorizedJsonKeys());

    auto transactionField = [&](const TParsedTransaction& T, std::string& value, int column) {
        cell.clear();
        AppendTransactionCell(cell, T, column, context);
        if (cell.empty())
            return false;
        // The money and share columns as AppendTransactionCell writes them.
        switch (column) {
        case kColRow: appendInteger(value, T.Row()); break;
        case kColPrice:
        case kColQuantity:
        case kColCommission: figures.appendShares(value, *TransactionCellNumber(T, column)); break;
        default:
            if (const auto number = TransactionCellNumber(T, column))
                figures.appendMoney(value, *number);
            else if (const auto date = TransactionCellDate(T, column))
                appendString(value, isoDate(*date));
            else
                appendString(value, cell);
        }
        return true;
    };
    auto categoryField = [&](const TParsedCategory& C, std::string& value, int column) {
        cell.clear();
        AppendCategoryCell(cell, C, column, context);
        if (cell.empty())
            return false;
        if (column == kCatRow)
            appendInteger(value, C.Row);
        else if (column == kCatBudget)
            figures.appendMoney(value, C.Budget);
        else if (column == kCatTax)
            value += C.Tax ? "true" : "false";
        else
            appendString(value, cell);
        return true;
    };
    auto memorizedField = [&](const TParsedTransaction& M, std::string& value, int column) {
        cell.clear();
        AppendMemorizedCell(cell, M, column, context);
        if (cell.empty())
            return false;
        if (column == kMemRow)
            appendInteger(value, M.Row());
        else if (column == kMemAmount)
            figures.appendMoney(value, M.Amount());
        else
            appendString(value, cell);
        return true;
    };

    for (std::size_t i = 0; i < rows.Count(); ++i) {
        const Row& row = rows[i];
        if (!row.IsChecked())
            continue;
        if (section == ActiveSection::Categories && row.category)
            appendLine(out, CategoryJsonKeys(), categoryOrder,
                [&](std::string& value, int column) { return categoryField(*row.category, value, column); });
        else if (section == ActiveSection::Memorized && row.transaction)
            appendLine(out, MemorizedJsonKeys(), memorizedOrder,
                [&](std::string& value, int column) { return memorizedField(*row.transaction, value, column); });
        else if (section == ActiveSection::Transactions && row.transaction)
            appendLine(out, TransactionJsonKeys(), transactionOrder,
                [&](std::string& value, int column) { return transactionField(*row.transaction, value, column); });
    }
    return out;
}

bool SaveJSONFile(TParsedFilePresenter& presenter, const TMainOptions& options, ActiveSection section,
    const std::string& aFileName, IMessageSink* messages)
{
    try {
        if (section == ActiveSection::Transactions)
            ApplyReferenceOption(presenter, options);
        WriteFileAtomically(aFileName, JsonLines(presenter, section), WorkspaceMessages().CannotSave);
        return true;
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(messages, aFileName, e.Reason());
    } catch (const std::bad_alloc&) {
        return ReportCannotSave(messages, aFileName, std::strerror(ENOMEM));
    }
}

} // namespace ledgerlift
