// A chosen list of transaction columns ("--columns date,payee,amount"): which
// columns the CSV file, the workbooks and JSON lines write, in which order.
// The names are the JSON keys of the columns, and "category" for the QIF
// category, which the full layout does not show. An empty choice is the full
// layout, whose bytes it leaves as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/column_sets.h"

namespace ledgerlift {

// The column of the QIF category, past the full layout's columns.
constexpr int kColCategory = kTransactionColumnCount;

// Every name a list may hold, in the full layout's order, then "category".
const std::vector<std::string>& ChoosableColumnNames();
// The columns of a comma-separated list of names (blanks around names are
// allowed); nullopt with error naming the first unknown, repeated or
// missing name.
std::optional<std::vector<int>> ParseColumnList(std::string_view list, std::string& error);

// The captions and the cells of a row, as the full layout has them, for the
// chosen columns.
std::vector<std::string> ChosenHeader(const std::vector<int>& columns);
void FillChosenRow(std::vector<std::string>& cells, const TParsedTransaction& T, const CellContext& context,
    const std::vector<int>& columns);

} // namespace ledgerlift
