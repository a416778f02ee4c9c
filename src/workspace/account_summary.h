// A summary per account of what the workspace holds, for every face to draw
// (the command line's --summary table and JSON, the window, the report): the
// account, its type and currency, its first and last date, the count and
// total of money in and out, its opening and closing balance, whether its
// statements follow each other, and how many duplicates were left out.
//
// An account is one account key (duplicate_finder.h) over every load; each
// load of it is one statement. The rows counted are the transactions without
// the duplicates (split parts are counted through their parents). A
// statement's opening balance is its closing balance minus the sum of its
// transactions. A statement without a closing balance (a QIF file) whose
// first record is an "Opening Balance" record has both ends all the same: the
// opening is that record's amount and the closing the opening plus the other
// transactions; the record itself is no money in or out. Statements follow
// each other when, in date order, each one's opening (after the duplicates an
// earlier statement held are taken away) is the closing balance of the one
// before; a statement whose ends are not both known gives no verdict.
//
// Over time, per account: its balance at the end of each day that has
// transactions, as the merged running balances give it (so overlapping
// statements count once and the duplicates left out not at all), and its money
// in and out per calendar month. Only the rows of statements whose balance is
// known give days: an account without any (a QIF file without an Opening
// Balance record, a statement without a closing balance) has no balance over
// time, only its months.
//
// Threads: the workspace's.
#pragma once

#include <string>
#include <vector>

#include "platform/date_value.h"

namespace ledgerlift {

class TParsedFilePresenter;

enum class Continuity { Unknown, Continuous, Gaps };

struct BalancePoint {
    DateValue date = 0; // a day
    double balance = 0; // after that day's transactions
    // The first point after a gap (money missing between statements): the
    // line does not run on from the point before.
    bool afterGap = false;
};

struct MonthTotals {
    int year = 0, month = 0; // month 1..12
    double in = 0, out = 0; // both 0 or more
    bool hasBalance = false;
    double balance = 0; // at the end of the month's last day with a balance
};

// Money missing between two statements of an account that do not follow
// each other.
struct SummaryGap {
    double missing = 0; // the closing before less the next opening
    DateValue from = 0, to = 0; // the end of the statement before, the start of the next
    double closing = 0, opening = 0;
};

struct AccountSummary {
    std::string account; // the account id (sub-account after a dash), else its label
    std::string type; // as the statement names it
    std::string currency;
    DateValue firstDate = 0, lastDate = 0; // of its transactions
    // The range its statements cover: their ranges as they give them, else
    // the dates of their records.
    DateValue startDate = 0, endDate = 0;
    std::size_t countIn = 0, countOut = 0;
    double totalIn = 0, totalOut = 0; // both 0 or more
    bool hasOpening = false, hasClosing = false;
    double opening = 0, closing = 0;
    std::size_t statements = 0;
    std::size_t duplicates = 0;
    Continuity continuity = Continuity::Unknown;
    std::vector<SummaryGap> gaps;
    // In date order; empty when no balance is known.
    std::vector<BalancePoint> balances;
    // Every month from the first transaction's to the last one's, those
    // without transactions included.
    std::vector<MonthTotals> months;
};

std::vector<AccountSummary> SummarizeAccounts(const TParsedFilePresenter& presenter);

// "000111222: 3 statements follow each other from 2024-01-01 to 2024-03-31"
// for an account of several statements that follow each other; empty
// otherwise.
std::string ContinuityNote(const AccountSummary& summary);
// "000111222: 70.00 missing between 2024-01-31 and 2024-04-01 (closing 80.00,
// next opening 10.00)". A face that words it otherwise fills its own text's
// "%1" to "%6" with GapFigures.
std::string GapText(const AccountSummary& summary, const SummaryGap& gap);
// The account, the money missing, the two days, the closing and the opening,
// as GapText writes them.
std::vector<std::string> GapFigures(const AccountSummary& summary, const SummaryGap& gap);
// yyyy-mm-dd, or empty for no date.
std::string SummaryDate(DateValue date);
// yyyy-mm.
std::string SummaryMonth(const MonthTotals& month);
// An amount with two decimals and a point ("-5.00"; never "-0.00").
std::string SummaryMoney(double value);
// The summary as a text table, one line per account, with the gaps below.
std::string SummaryTable(const std::vector<AccountSummary>& summaries);
// One JSON object per account, one per line, with its months.
std::string SummaryJson(const std::vector<AccountSummary>& summaries);

} // namespace ledgerlift
