#include "export/json_writer.h"
#include "export/column_choice.h"
#include "export/decimal_text.h"
#include "export/row_blocks.h"
#include "export/save_failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/date_value.h"
#include "platform/error.h"
#include "platform/json_text.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

const std::vector<std::string>& TransactionJsonKeys()
{
    return ChoosableColumnNames();
}

const std::vector<std::string>& CategoryJsonKeys()
{
    // "row", "budget" and "tax" must stay at the positions kCatRow, kCatBudget and kCatTax, which
    // categoryObject tests.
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

// "2017-01-15", quoted.
void appendIsoDate(std::string& out, DateValue value)
{
    const CivilDate d = DecodeDate(value);
    char text[24];
    if (d.year >= 0 && d.year <= 9999) {
        const auto two = [&](char* at, int n) {
            at[0] = static_cast<char>('0' + n / 10);
            at[1] = static_cast<char>('0' + n % 10);
        };
        text[0] = '"';
        two(text + 1, d.year / 100);
        two(text + 3, d.year % 100);
        text[5] = '-';
        two(text + 6, d.month);
        text[8] = '-';
        two(text + 9, d.day);
        text[11] = '"';
        out.append(text, 12);
        return;
    }
    const int n = std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", d.year, d.month, d.day);
    out.append(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

// The columns in the order of their keys' names, the order of a line's
// fields, each with its key as it opens a field: "key":
struct KeyOrder {
    std::vector<int> columns;
    std::vector<std::string> opening; // by column

    explicit KeyOrder(const std::vector<std::string>& keys)
    {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            columns.push_back(static_cast<int>(i));
            opening.push_back('"' + keys[i] + "\":");
        }
        std::sort(columns.begin(), columns.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    }
};

const KeyOrder& transactionOrder()
{
    static const KeyOrder order(TransactionJsonKeys());
    return order;
}

// Keys of a transaction that are no column: the currency its amounts were
// converted from and the rate. Each is written before the first column whose
// key sorts after it (at the end when none does).
struct ConversionKeys {
    std::size_t currencyBefore = 0, rateBefore = 0; // positions in the column order
    ConversionKeys()
    {
        const KeyOrder& order = transactionOrder();
        const std::vector<std::string>& keys = TransactionJsonKeys();
        auto before = [&](std::string_view key) {
            std::size_t i = 0;
            while (i < order.columns.size() && keys[static_cast<std::size_t>(order.columns[i])] < key)
                ++i;
            return i;
        };
        currencyBefore = before("original_currency");
        rateBefore = before("currency_rate");
    }
};

const ConversionKeys& conversionKeys()
{
    static const ConversionKeys keys;
    return keys;
}
const KeyOrder& categoryOrder()
{
    static const KeyOrder order(CategoryJsonKeys());
    return order;
}
const KeyOrder& memorizedOrder()
{
    static const KeyOrder order(MemorizedJsonKeys());
    return order;
}

void appendInteger(std::string& out, long long value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Writes the lines of rows straight into a text: '{', the fields in key
// order, '}' and LF. A field whose cell is empty is left out. One per thread.
class JsonLineFormatter {
public:
    // The fields of a transaction are its columns in key order, or the
    // columns chosen in their order.
    JsonLineFormatter(const CellContext& context, const Figures& figures, const std::vector<int>& columns)
        : m_context(context), m_figures(figures), m_columns(columns)
    {
    }

    void append(std::string& out, const Row& row, ActiveSection section)
    {
        if (!row.IsChecked())
            return;
        if (section == ActiveSection::Categories && row.category)
            appendCategory(out, *row.category);
        else if (section == ActiveSection::Memorized && row.transaction)
            appendMemorized(out, *row.transaction);
        else if (section == ActiveSection::Transactions && row.transaction)
            appendTransaction(out, *row.transaction);
    }

private:
    // Opens the next field of the line: the comma after the one before, the key.
    void open(std::string& out, const KeyOrder& order, int column)
    {
        if (!m_first)
            out += ',';
        m_first = false;
        out += order.opening[static_cast<std::size_t>(column)];
    }

    // The key after the columns': a QIF record's or split part's category.
    static constexpr int kCategoryKey = kColCategory;

    void openKey(std::string& out, std::string_view key)
    {
        if (!m_first)
            out += ',';
        m_first = false;
        out += '"';
        out += key;
        out += "\":";
    }

    // A rate as read, in the shortest form that reads back the same.
    void appendRate(std::string& out, double rate)
    {
        openKey(out, "currency_rate");
        char buffer[32];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, rate).ptr);
    }

    static std::string_view accountCurrency(const TParsedTransaction& T)
    {
        return T.Account() ? std::string_view(T.Account()->Currency) : std::string_view();
    }

    static bool isAccountColumn(int column)
    {
        return column == kColCurrency || (column >= kColAccountID && column <= kColFileName);
    }
    static bool isDateColumn(int column)
    {
        return column == kColDate || column == kColTradeDate || column == kColInitiated || column == kColSettleDate;
    }

    void appendTransaction(std::string& out, const TParsedTransaction& T)
    {
        const KeyOrder& order = transactionOrder();
        const AccountFields& account = accountFields(T);
        const ConversionKeys& conversion = conversionKeys();
        const bool converted = !T.OriginalCurrency().empty();
        out += '{';
        m_first = true;
        // The columns chosen, or every key in order; a converted
        // transaction's original currency and rate go among the latter.
        const bool chosen = !m_columns.empty();
        const std::vector<int>& columns = chosen ? m_columns : order.columns;
        for (std::size_t position = 0; position <= columns.size(); ++position) {
            if (!chosen && converted && position == conversion.rateBefore && T.CurrencyRate() != 0)
                appendRate(out, T.CurrencyRate());
            if (!chosen && converted && position == conversion.currencyBefore) {
                openKey(out, "original_currency");
                AppendJsonString(out, T.OriginalCurrency());
            }
            if (position == columns.size())
                break;
            const int column = columns[position];
            if (isAccountColumn(column)) {
                const std::string& value = account.values[static_cast<std::size_t>(column)];
                if (column == kColCurrency && T.Currency() != accountCurrency(T)) {
                    // A currency of the transaction's own.
                    open(out, order, column);
                    AppendJsonString(out, T.Currency());
                } else if (!value.empty()) {
                    open(out, order, column);
                    out += value;
                }
                continue;
            }
            if (column == kCategoryKey) {
                if (!T.RawCategory().empty()) {
                    open(out, order, column);
                    AppendJsonString(out, T.RawCategory());
                }
                continue;
            }
            if (isDateColumn(column)) {
                const DateText& date = dateText(T, column);
                if (!date.text.empty()) {
                    open(out, order, column);
                    out += date.text;
                }
                continue;
            }
            m_cell.clear();
            AppendTransactionCell(m_cell, T, column, m_context);
            if (m_cell.empty())
                continue;
            open(out, order, column);
            transactionValue(out, T, column);
        }
        out += "}\n";
    }

    // A column's value, its cell not empty; m_cell holds the cell.
    void transactionValue(std::string& out, const TParsedTransaction& T, int column)
    {
        switch (column) {
        case kColRow: appendInteger(out, T.Row()); break;
        case kColPrice:
        case kColQuantity:
        case kColCommission: m_figures.appendShares(out, *TransactionCellNumber(T, column)); break;
        default:
            if (const auto number = TransactionCellNumber(T, column))
                m_figures.appendMoney(out, *number);
            else if (const auto date = TransactionCellDate(T, column))
                appendIsoDate(out, *date);
            else
                AppendJsonString(out, m_cell);
        }
    }

    // The account's fields, the same in every row of the account: its
    // currency and the columns from the account number on.
    struct AccountFields {
        const TParsedAccount* account = nullptr;
        bool valid = false;
        std::vector<std::string> values = std::vector<std::string>(kTransactionColumnCount);
    };

    static_assert(kColFileName + 1 == kTransactionColumnCount, "the account's columns end the column set");

    const AccountFields& accountFields(const TParsedTransaction& T)
    {
        if (m_account.valid && m_account.account == T.Account())
            return m_account;
        m_account.account = T.Account();
        m_account.valid = true;
        for (int column = 0; column < kTransactionColumnCount; ++column) {
            std::string& value = m_account.values[static_cast<std::size_t>(column)];
            value.clear();
            if (!isAccountColumn(column))
                continue;
            if (column == kColCurrency) {
                // The account's own: a transaction's currency is written apart.
                if (!accountCurrency(T).empty())
                    AppendJsonString(value, accountCurrency(T));
                continue;
            }
            m_cell.clear();
            AppendTransactionCell(m_cell, T, column, m_context);
            if (!m_cell.empty())
                transactionValue(value, T, column);
        }
        return m_account;
    }

    // Every date column shows its value with the same pattern: the fields of
    // the last few values serve them all (an empty text for an empty cell).
    struct DateText {
        DateValue value = 0;
        bool valid = false;
        std::string text;
    };

    const DateText& dateText(const TParsedTransaction& T, int column)
    {
        const DateValue value = *TransactionCellDate(T, column);
        for (const DateText& cached : m_dates)
            if (cached.valid && cached.value == value)
                return cached;
        DateText& cached = m_dates[m_nextDate];
        m_nextDate = (m_nextDate + 1) % m_dates.size();
        cached.value = value;
        cached.valid = true;
        cached.text.clear();
        m_cell.clear();
        AppendTransactionCell(m_cell, T, column, m_context);
        if (!m_cell.empty())
            transactionValue(cached.text, T, column);
        return cached;
    }

    void appendCategory(std::string& out, const TParsedCategory& C)
    {
        const KeyOrder& order = categoryOrder();
        out += '{';
        m_first = true;
        for (const int column : order.columns) {
            m_cell.clear();
            AppendCategoryCell(m_cell, C, column, m_context);
            if (m_cell.empty())
                continue;
            open(out, order, column);
            if (column == kCatRow)
                appendInteger(out, C.Row);
            else if (column == kCatBudget)
                m_figures.appendMoney(out, C.Budget);
            else if (column == kCatTax)
                out += C.Tax ? "true" : "false";
            else
                AppendJsonString(out, m_cell);
        }
        out += "}\n";
    }

    void appendMemorized(std::string& out, const TParsedTransaction& M)
    {
        const KeyOrder& order = memorizedOrder();
        out += '{';
        m_first = true;
        for (const int column : order.columns) {
            m_cell.clear();
            AppendMemorizedCell(m_cell, M, column, m_context);
            if (m_cell.empty())
                continue;
            open(out, order, column);
            if (column == kMemRow)
                appendInteger(out, M.Row());
            else if (column == kMemAmount)
                m_figures.appendMoney(out, M.Amount());
            else
                AppendJsonString(out, m_cell);
        }
        out += "}\n";
    }

    const CellContext& m_context;
    const Figures& m_figures;
    const std::vector<int>& m_columns;
    std::string m_cell;
    bool m_first = true;
    AccountFields m_account;
    std::array<DateText, 4> m_dates;
    std::size_t m_nextDate = 0;
};

const RowList& sectionRows(const TParsedFilePresenter& presenter, ActiveSection section)
{
    return section == ActiveSection::Transactions ? presenter.ListView()
        : section == ActiveSection::Categories    ? presenter.ListViewCategories()
                                                  : presenter.ListViewMemorized();
}

// Formats the lines of a section in blocks of rows on a few threads and hands
// each block to consume on the calling thread, in row order.
void formatLines(const TParsedFilePresenter& presenter, ActiveSection section, const FormattingThreads& formatting,
    const std::vector<int>& columns, const std::function<void(const std::string&)>& consume)
{
    const CellContext context{*presenter.Formats()};
    const Figures figures(context.formats);
    const RowList& rows = sectionRows(presenter, section);
    constexpr std::size_t kUsualLineBytes = 512;
    FormatRowsInOrder(
        rows.Count(), formatting, kUsualLineBytes,
        [&](std::size_t begin, std::size_t end, std::string& text) {
            JsonLineFormatter formatter(context, figures, columns);
            for (std::size_t i = begin; i < end; ++i)
                formatter.append(text, rows[i], section);
        },
        consume);
}

} // namespace

std::string JsonLines(const TParsedFilePresenter& presenter, ActiveSection section, const FormattingThreads& formatting)
{
    std::string out;
    formatLines(presenter, section, formatting, {}, [&](const std::string& block) { out += block; });
    return out;
}

bool SaveJSONFile(TParsedFilePresenter& presenter, const TMainOptions& options, ActiveSection section,
    const std::string& aFileName, IMessageSink* messages, const FormattingThreads& formatting)
{
    try {
        if (section == ActiveSection::Transactions)
            ApplyReferenceOption(presenter, options);
        AtomicFileWriter file(aFileName, WorkspaceMessages().CannotSave);
        formatLines(
            presenter, section, formatting, options.Columns, [&](const std::string& block) { file.Write(block); });
        file.Commit();
        return true;
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(messages, aFileName, e.Reason());
    }
}

} // namespace ledgerlift
