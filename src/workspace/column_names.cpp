/*
 * Translates between column numbers and their names in text. A name's index in one fixed table is
 * its column number, so parsing searches the table and writing indexes it.
 */
#include "workspace/column_names.h"

#include <algorithm>

#include "platform/text_trim.h"

namespace ledgerlift {

const std::vector<std::string>& ChoosableColumnNames()
{
    // The order must match TransactionColumn: "payee" sits at index 2, the value of kColPayee, and
    // inserting a name earlier would shift it.
    static const std::vector<std::string> names = {"row", "date", "payee", "amount", "in", "out", "balance", "currency",
        "memo", "check_number", "reference", "transaction_type", "investment_action", "security_id", "security_name",
        "ticker", "price", "quantity", "commission", "trade_date", "sell_type", "buy_type", "initiated_date",
        "settle_date", "account_id", "account_type", "bank_id", "branch_id", "financial_organization",
        "financial_organization_id", "intu_bid", "file_name", "category"};
    return names;
}

std::optional<std::vector<int>> ParseColumnList(std::string_view list, std::string& error)
{
    const std::vector<std::string>& names = ChoosableColumnNames();
    std::vector<int> columns;
    std::size_t start = 0;
    while (true) {
        // Without a further comma, find gives npos and min turns it into the list's end. "date,
        // payee" is cut at 4 and 11 and yields {1, 2}.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view name = TrimBlanks(list.substr(start, comma - start));
        const auto found = std::find(names.begin(), names.end(), name);
        if (name.empty()) {
            error = "an empty column name";
            return std::nullopt;
        }
        if (found == names.end()) {
            error = "unknown column '" + std::string(name) + "'";
            return std::nullopt;
        }
        const int column = static_cast<int>(found - names.begin());
        if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
            error = "column '" + std::string(name) + "' named twice";
            return std::nullopt;
        }
        columns.push_back(column);
        // Testing after the name is stored makes "date," fail: one more pass meets the empty piece
        // behind the comma. An empty list fails likewise.
        if (comma == list.size())
            return columns;
        start = comma + 1;
    }
}

std::string ColumnListText(const std::vector<int>& columns)
{
    const std::vector<std::string>& names = ChoosableColumnNames();
    std::string text;
    for (const int column : columns) {
        // Numbers outside the table are skipped, so the result can be empty, a text
        // ParseColumnList rejects.
        if (column < 0 || static_cast<std::size_t>(column) >= names.size())
            continue;
        if (!text.empty())
            text += ',';
        text += names[static_cast<std::size_t>(column)];
    }
    return text;
}

} // namespace ledgerlift
