#include "export/json_writer.h"
#include "export/save_failure.h"

#include <cerrno>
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

// Sums of binary fractions carry noise (3287.9999999999995 for 3288); eight
// decimals keep every figure a statement can hold. Whole numbers (row numbers,
// whole amounts) are written without a fraction.
nlohmann::json number(double value)
{
    value = std::round(value * 1e8) / 1e8;
    if (value == 0)
        value = 0; // no -0
    if (value == static_cast<double>(static_cast<std::int64_t>(value)) && value > -9e15 && value < 9e15)
        return static_cast<std::int64_t>(value);
    return value;
}

void appendLine(std::string& out, const nlohmann::json& object)
{
    out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

nlohmann::json transactionObject(const TParsedTransaction& T, const CellContext& context, std::string& cell)
{
    nlohmann::json object = nlohmann::json::object();
    const auto& keys = TransactionJsonKeys();
    for (int column = 0; column < static_cast<int>(keys.size()); ++column) {
        cell.clear();
        AppendTransactionCell(cell, T, column, context);
        if (cell.empty())
            continue;
        if (const auto value = TransactionCellNumber(T, column))
            object[keys[column]] = number(*value);
        else if (const auto date = TransactionCellDate(T, column))
            object[keys[column]] = isoDate(*date);
        else
            object[keys[column]] = cell;
    }
    return object;
}

nlohmann::json categoryObject(const TParsedCategory& C, const CellContext& context, std::string& cell)
{
    nlohmann::json object = nlohmann::json::object();
    const auto& keys = CategoryJsonKeys();
    for (int column = 0; column < static_cast<int>(keys.size()); ++column) {
        cell.clear();
        AppendCategoryCell(cell, C, column, context);
        if (cell.empty())
            continue;
        if (column == kCatRow)
            object[keys[column]] = C.Row;
        else if (column == kCatBudget)
            object[keys[column]] = number(C.Budget);
        else if (column == kCatTax)
            object[keys[column]] = C.Tax;
        else
            object[keys[column]] = cell;
    }
    return object;
}

nlohmann::json memorizedObject(const TParsedTransaction& M, const CellContext& context, std::string& cell)
{
    nlohmann::json object = nlohmann::json::object();
    const auto& keys = MemorizedJsonKeys();
    for (int column = 0; column < static_cast<int>(keys.size()); ++column) {
        cell.clear();
        AppendMemorizedCell(cell, M, column, context);
        if (cell.empty())
            continue;
        if (column == kMemRow)
            object[keys[column]] = M.Row();
        else if (column == kMemAmount)
            object[keys[column]] = number(M.Amount());
        else
            object[keys[column]] = cell;
    }
    return object;
}

} // namespace

std::string JsonLines(const TParsedFilePresenter& presenter, ActiveSection section)
{
    const CellContext context{*presenter.Formats()};
    std::string out, cell;
    const RowList& rows = section == ActiveSection::Transactions ? presenter.ListView()
        : section == ActiveSection::Categories                   ? presenter.ListViewCategories()
                                                                 : presenter.ListViewMemorized();
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        const Row& row = rows[i];
        if (!row.IsChecked())
            continue;
        if (section == ActiveSection::Categories && row.category)
            appendLine(out, categoryObject(*row.category, context, cell));
        else if (section == ActiveSection::Memorized && row.transaction)
            appendLine(out, memorizedObject(*row.transaction, context, cell));
        else if (section == ActiveSection::Transactions && row.transaction)
            appendLine(out, transactionObject(*row.transaction, context, cell));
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
