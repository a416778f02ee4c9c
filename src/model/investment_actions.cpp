/*
 * Turns a QIF action word into its effect on cash and uses that effect to decide whether a
 * transaction's amounts count towards a running balance. QifActionCashEffect looks the word up in
 * a fixed table; CashDelta passes it the record's raw action and tests the answer for None. In,
 * Out and AsSigned lead to the same subtraction there.
 */
#include "model/investment_actions.h"
#include "platform/text_trim.h"

#include "model/parsed_transaction.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

CashEffect QifActionCashEffect(std::string_view action)
{
    static constexpr struct {
        std::string_view word;
        CashEffect effect;
    } kActions[] = {
        {"Buy", CashEffect::Out},
        {"CvrShrt", CashEffect::Out},
        {"MargInt", CashEffect::Out},
        {"MiscExp", CashEffect::Out},
        {"XOut", CashEffect::Out},
        {"Sell", CashEffect::In},
        {"ShtSell", CashEffect::In},
        {"Div", CashEffect::In},
        {"IntInc", CashEffect::In},
        {"CGLong", CashEffect::In},
        {"CGMid", CashEffect::In},
        {"CGShort", CashEffect::In},
        {"MiscInc", CashEffect::In},
        {"RtrnCap", CashEffect::In},
        {"XIn", CashEffect::In},
        {"ShrsIn", CashEffect::None},
        {"ShrsOut", CashEffect::None},
        {"StkSplit", CashEffect::None},
        {"ReinvDiv", CashEffect::None},
        {"ReinvInt", CashEffect::None},
        {"ReinvLg", CashEffect::None},
        {"ReinvMd", CashEffect::None},
        {"ReinvSh", CashEffect::None},
        {"BuyX", CashEffect::None},
        {"SellX", CashEffect::None},
        {"CvrShrtX", CashEffect::None},
        {"ShtSellX", CashEffect::None},
        {"DivX", CashEffect::None},
        {"IntIncX", CashEffect::None},
        {"CGLongX", CashEffect::None},
        {"CGMidX", CashEffect::None},
        {"CGShortX", CashEffect::None},
        {"MiscIncX", CashEffect::None},
        {"MiscExpX", CashEffect::None},
        {"MargIntX", CashEffect::None},
        {"RtrnCapX", CashEffect::None},
        {"ContribX", CashEffect::None},
        {"WithdrwX", CashEffect::None},
    };
    action = TrimBlanks(action);
    // Whole words are compared, so "BuyX" does not stop at "Buy" and the order of the rows is
    // free. A word absent from the table falls through to AsSigned.
    for (const auto& a : kActions)
        if (EqualsIgnoreCaseAscii(action, a.word))
            return a.effect;
    return CashEffect::AsSigned;
}

double CashDelta(const TParsedTransaction& T)
{
    // Only QIF records carry a raw action; OFX actions are aggregate names.
    const std::string_view raw = T.RawInvestmentAction();
    // For "ReinvDiv" the result is 0 whatever the amounts are, while "Buy" with 50 out and 0 in
    // goes on to the subtraction and gives -50.
    if (!raw.empty() && QifActionCashEffect(raw) == CashEffect::None)
        return 0;
    return T.AmountIn() - T.AmountOut();
}

} // namespace ledgerlift
