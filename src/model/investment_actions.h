// What the investment actions of QIF files do to an investment account's cash.
// A QIF record gives its total ("T") as a positive number whatever the action;
// the action says whether that money comes in, goes out, or moves no cash of
// the account at all (shares moved in or out, income reinvested, and the "X"
// actions, whose cash comes from or goes to another account).
#pragma once

#include <string_view>

namespace ledgerlift {

class TParsedTransaction;

enum class CashEffect { In, Out, None, AsSigned };

// The effect of a QIF action word (any case, blanks around it allowed);
// AsSigned for "Cash", an empty word and words that are no QIF action.
CashEffect QifActionCashEffect(std::string_view action);

// What a record adds to its account's running balance: AmountIn - AmountOut,
// or nothing for a QIF investment action that moves no cash.
double CashDelta(const TParsedTransaction& T);

} // namespace ledgerlift
