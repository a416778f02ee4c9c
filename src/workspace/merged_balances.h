// Running balances of statements merged in one list: when the rows of one
// account come from several inputs, their Balance follows those rows (the
// duplicates left out) in date order, ending at the closing balance of the
// statement that reaches furthest, so that the merged Balance column is
// continuous. An account read from one input keeps its reader's balances.
//
// Threads: the workspace's.
#pragma once

#include <vector>

#include "workspace/duplicate_finder.h"
#include "workspace/row_list.h"

namespace ledgerlift {

// Gives the rows of list their merged balances; finder knows the rows by
// their appended positions. readerBalances keeps, by appended position, the
// balance a reader gave a row before it was changed here (NaN: unchanged),
// so that the reader's balance comes back when its account is in one input
// again; it may be longer than the list (rows gone). Returns whether a
// balance changed.
bool ApplyMergedBalances(RowList& list, const DuplicateFinder& finder, std::vector<double>& readerBalances);

} // namespace ledgerlift
