// The clean-up of payee and memo texts that banks fill with generic phrases.
#include <array>
#include <string>
#include <string_view>

#include "model/match_helper.h"
#include "model/parsed_transaction.h"

namespace ledgerlift {

namespace {

constexpr std::string_view kGenericPhrases = "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign "
                                             "Based\",\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\","
                                             "\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

// The phrases above as the keyword matcher compares them.
constexpr std::array<std::string_view, 9> kNormalizedPhrases{"DEBITPURCHASE", "DEBITCARDPURCHASE",
    "MOBILEPURCHASESIGNBASED", "DEBITPINPURCHASE", "POSPURCHASE", "BILLPAYMENT", "ACHELECTRONICCREDIT", "OTHERDECREASE",
    "INCOMINGWIRETRANSFER"};

// A quick test that rules out most payees and memos before the full keyword
// match: it builds the start of the text as the matcher normalises plain ASCII
// text (punctuation and spaces dropped, upper case) and checks it against the
// starts of the phrases. Any other byte leaves the decision to the matcher.
bool mayStartWithGenericPhrase(std::string_view s)
{
    // Phrases still agreeing with the text read so far, one bit each.
    unsigned alive = (1u << kNormalizedPhrases.size()) - 1;
    std::size_t k = 0; // normalised characters read
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
        switch (c) {
        case '(':
        case ')':
        case ':':
        case '/':
        case '$':
        case '*':
        case '&':
        case '\\':
        case '|':
        case '.':
        case ' ': continue;
        default: break;
        }
        const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        for (std::size_t i = 0; i < kNormalizedPhrases.size(); ++i) {
            const unsigned bit = 1u << i;
            if (!(alive & bit))
                continue;
            if (k >= kNormalizedPhrases[i].size())
                return true; // the whole phrase is a prefix of the text
            if (kNormalizedPhrases[i][k] != u)
                alive &= ~bit;
        }
        if (!alive)
            return false;
        ++k;
    }
    return alive != 0;
}

void collapseDoubleSpaces(std::string& s)
{
    // One pass gives the same result as replacing "  " by " " until none is left.
    std::size_t out = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' && out > 0 && s[out - 1] == ' ')
            continue;
        s[out++] = s[i];
    }
    s.resize(out);
}

// Made once, on the first use; a static, not a thread's own copy, so that no
// thread registers a destructor of its own (which cannot fail softly when
// memory has run out).
const TKeywordList& genericPhrases()
{
    static const TKeywordList list(kGenericPhrases);
    return list;
}

} // namespace

void TParsedTransaction::EnhanceMemo()
{
    const std::string_view payee = Payee();
    const std::string_view memo = Memo();
    const bool payeeMay = mayStartWithGenericPhrase(payee);
    std::string newPayee, newMemo;
    bool payeeChanged = false, memoChanged = false;
    if (payeeMay && TMatchHelper::Match(payee, genericPhrases(), true, false)) {
        newPayee.assign(memo);
        payeeChanged = true;
    } else if (payeeMay && !memo.empty() && payee != memo &&
        TMatchHelper::Match(payee, genericPhrases(), false, true)) {
        newPayee.assign(memo);
        newMemo.reserve(memo.size() + 1 + payee.size());
        newMemo.append(memo).append(" ").append(payee);
        payeeChanged = memoChanged = true;
    } else if (payee != memo && mayStartWithGenericPhrase(memo) &&
        TMatchHelper::Match(memo, genericPhrases(), false, true)) {
        newMemo.reserve(payee.size() + 1 + memo.size());
        newMemo.append(payee).append(" ").append(memo);
        memoChanged = true;
    }
    // Double spaces are rare: look before copying.
    if (!payeeChanged && payee.find("  ") != std::string_view::npos) {
        newPayee.assign(payee);
        payeeChanged = true;
    }
    if (!memoChanged && memo.find("  ") != std::string_view::npos) {
        newMemo.assign(memo);
        memoChanged = true;
    }
    // The views above die with the first write.
    if (payeeChanged) {
        collapseDoubleSpaces(newPayee);
        m_texts.set(kPayee, newPayee, textArena());
    }
    if (memoChanged) {
        collapseDoubleSpaces(newMemo);
        m_texts.set(kMemo, newMemo, textArena());
    }
}

} // namespace ledgerlift
