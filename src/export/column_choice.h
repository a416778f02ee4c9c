// A chosen list of transaction columns ("--columns date,payee,amount"): which
// columns the CSV file, the workbooks and JSON lines write, in which order.
// The names are those of workspace/column_names.h. An empty choice is the full
// layout, whose bytes it leaves as they are.
#pragma once

#include <string>
#include <vector>

#include "workspace/column_names.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

// The captions and the cells of a row, as the full layout has them, for the
// chosen columns.
std::vector<std::string> ChosenHeader(const std::vector<int>& columns);
void FillChosenRow(std::vector<std::string>& cells, const TParsedTransaction& T, const CellContext& context,
    const std::vector<int>& columns);

} // namespace ledgerlift
