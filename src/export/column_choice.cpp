#include "export/column_choice.h"

#include <algorithm>

#include "export/json_writer.h"
#include "platform/text_trim.h"
#include "workspace/captions.h"

namespace ledgerlift {

namespace {

// The caption of the category column: the name QIF files give the field.
constexpr std::string_view kCategoryCaption = "Category";

} // namespace

const std::vector<std::string>& ChoosableColumnNames()
{
    // The JSON keys, the category's last.
    return TransactionJsonKeys();
}

std::optional<std::vector<int>> ParseColumnList(std::string_view list, std::string& error)
{
    const std::vector<std::string>& names = ChoosableColumnNames();
    std::vector<int> columns;
    std::size_t start = 0;
    while (true) {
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
        if (comma == list.size())
            return columns;
        start = comma + 1;
    }
}

std::vector<std::string> ChosenHeader(const std::vector<int>& columns)
{
    std::vector<std::string> header;
    for (const int column : columns)
        header.push_back(
            column == kColCategory ? std::string(kCategoryCaption) : FieldCaptions()[static_cast<std::size_t>(column)]);
    return header;
}

void FillChosenRow(std::vector<std::string>& cells, const TParsedTransaction& T, const CellContext& context,
    const std::vector<int>& columns)
{
    cells.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        cells[i].clear();
        if (columns[i] == kColCategory)
            cells[i] = T.RawCategory();
        else
            AppendTransactionCell(cells[i], T, columns[i], context);
    }
}

} // namespace ledgerlift
