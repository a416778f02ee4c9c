// Running balances of statements merged in one list: when the rows of one
// account come from several inputs, their Balance follows those rows (the
// duplicates left out) in date order, ending at the closing balance of the
// statement that reaches furthest, so that the merged Balance column is
// continuous. Where the statements do not follow each other (a missing
// month), the rows before the gap end at their own statement's closing
// balance. An account read from one input keeps its reader's balances.
//
// Threads: the workspace's.
#pragma once

#include <cmath>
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
// Whether a statement follows the one before: its balance at the end of the
// one before (its closing balance less its transactions after that day,
// which for statements that do not overlap is its opening balance) is the
// closing balance before it, to the cent. Overlapping statements are so
// compared without the transactions both hold, whichever was loaded first.
inline bool StatementFollows(double closingBefore, double nextClosing, double nextSumAfter)
{
    return std::abs(closingBefore - (nextClosing - nextSumAfter)) < 0.005;
}

// The sum of the account's transactions dated after day.
double SumAfter(const TParsedAccount& account, DateValue day);

// The days a statement covers, from its start (DTSTART, or its first row
// when the bank's start comes after it: some write the day of the download
// there) to the day its closing balance holds for (DTASOF, or its last row
// when that comes later; without a closing balance, DTEND or its last row).
struct StatementRange {
    DateValue start = 0, end = 0; // days; 0 when nothing tells
};
StatementRange RangeOf(const TParsedAccount& account);

bool ApplyMergedBalances(RowList& list, const DuplicateFinder& finder, std::vector<double>& readerBalances);

} // namespace ledgerlift
