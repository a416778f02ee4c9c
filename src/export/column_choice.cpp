/*
 * Builds the header and row cells for a list of columns, both in list order, so caption i belongs
 * to cell i; both treat the category column apart.
 */
#include "export/column_choice.h"

#include <string_view>

#include "workspace/captions.h"

namespace ledgerlift {

namespace {

// The caption of the category column: the name QIF files give the field.
constexpr std::string_view kCategoryCaption = "Category";

} // namespace

std::vector<std::string> ChosenHeader(const std::vector<int>& columns)
{
    std::vector<std::string> header;
    // Any other column number indexes the captions unchecked, so it must be in range.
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
        // A row reused from an earlier call still holds its old text, which appending would
        // extend.
        cells[i].clear();
        if (columns[i] == kColCategory)
            cells[i] = T.RawCategory();
        else
            AppendTransactionCell(cells[i], T, columns[i], context);
    }
}

} // namespace ledgerlift
