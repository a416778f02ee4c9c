// The OFX and QIF readers on arbitrary bytes, each read in one go and in parts
// on two threads (cut wherever the input allows; QIF in two, OFX in up to
// eight), QIF also from its text cut into lines as it goes: the records,
// their order, rows, balances and accounts, and the calls made must be the
// same, and so must the notes.
// OFX data joined into one line is read the same as joined in two halves.
// The first byte picks the reader and the locale.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/load_notes.h"
#include "model/parsed_transaction.h"
#include "pinned_dates.h"
#include "platform/locale_facts.h"
#include "platform/text_file.h"
#include "readers/ofx_parser.h"
#include "readers/qif_parser.h"
#include "readers/reader_threads.h"

namespace {

using namespace ledgerlift;

std::string describe(const TParsedTransaction& t)
{
    std::string s = std::to_string(t.Row()) + "|" + std::to_string(t.Date()) + "|" + std::to_string(t.SettleDate()) +
        "|" + std::to_string(t.AmountIn()) + "|" + std::to_string(t.AmountOut()) + "|" + std::to_string(t.Balance()) +
        "|" + std::string(t.Payee()) + "|" + std::string(t.Memo()) + "|" + std::string(t.Reference()) + "|" +
        std::string(t.CheckNum()) + "|" + std::string(t.RawCategory()) + "|" + std::string(t.InvestmentAction()) + "|" +
        std::string(t.SecurityID()) + "|" + std::string(t.SecurityName()) + "|" + std::to_string(t.Quantity());
    if (const TParsedAccount* a = t.Account())
        s += "|" + a->AccountID + "/" + a->AccountName + "/" + a->SubAccountID + "/" + std::to_string(a->AccountType) +
            "/" + a->RawBalance + "/" + std::to_string(a->Transactions().size());
    for (const TParsedTransaction* part : t.Split())
        s += "[" + std::string(part->RawCategory()) + std::to_string(part->SplitAmount()) +
            (part->Account() == t.Account() ? "]" : " elsewhere]");
    return s;
}

struct Reading {
    std::vector<std::string> seen; // records and categories, in the order handed on
    std::vector<std::unique_ptr<TParsedTransaction>> kept;
    int result = 0;
    std::size_t accounts = 0;
};

Reading read(bool qif, const TextDocument& doc, bool split, bool byText = false)
{
    const StatementSplitting splitting{split ? 2u : 1u, 1};
    TSecurityRegistry::Discard();
    const std::size_t accountsBefore = AccountRegistry().Count();
    Reading r;
    const TLoadCallback progress = [](int, int) { return true; };
    LoadNotes notes;
    // Records are described once every account is complete; their place
    // among the categories is noted as they come.
    const TImportItemCallback view = [&](std::unique_ptr<TParsedTransaction> t) {
        r.seen.push_back("T" + std::to_string(r.kept.size()));
        r.kept.push_back(std::move(t));
    };
    if (qif) {
        const TImportCategoryItemCallback category = [&](std::unique_ptr<TParsedCategory> c) {
            r.seen.push_back("C" + std::to_string(c->Row) + c->Name);
        };
        const TImportMemorizedItemCallback memorized = [&](std::unique_ptr<TParsedTransaction> m) {
            r.seen.push_back("M" + std::to_string(r.kept.size()));
            r.kept.push_back(std::move(m));
        };
        // A reading again in another date order drops what came first.
        const TImportResetCallback reset = [&] {
            r.kept.clear();
            r.seen.clear();
        };
        r.result = byText ? TQIFParser::ParseText(doc.Text(), "fuzz.qif", progress, view, category, memorized, "m/d/y",
                                "", &notes, splitting, nullptr, reset)
                          : TQIFParser::ParseStrings(doc.lines, "fuzz.qif", progress, view, category, memorized, reset,
                                "m/d/y", "", &notes, splitting);
    } else {
        r.result = TOFXParser::ParseStrings(doc.lines, "fuzz.ofx", progress, view, &notes, splitting);
    }
    // The notes too, with their lines and counts.
    for (const LoadNote& note : notes.All())
        r.seen.push_back(NoteJson(note));
    for (const auto& t : r.kept)
        r.seen.push_back(describe(*t));
    r.kept.clear();
    r.accounts = AccountRegistry().Count() - accountsBefore;
    while (AccountRegistry().Count() > accountsBefore)
        TParsedAccount::Destroy(AccountRegistry()[AccountRegistry().Count() - 1]);
    return r;
}

bool same(const Reading& a, const Reading& b)
{
    return a.seen == b.seen && a.result == b.result && a.accounts == b.accounts;
}

// The OFX data starts on the line with "<OFX>" (as a conversion joins it).
int ofxDataStart(std::string_view line)
{
    return line.find("<OFX>") != std::string_view::npos ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PinDatesOnce();
    if (size == 0)
        return 0;
    const bool qif = data[0] & 1;
    ScopedLocale pin((data[0] & 2) ? LocaleFacts::germanDE() : LocaleFacts::englishUS());
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const TextDocument doc = MakeTextDocument(bytes);
    const Reading whole = read(qif, doc, false);
    const Reading parts = read(qif, doc, true);
    if (!same(whole, parts))
        std::abort();
    // The QIF text cut into lines as it is read gives the same.
    if (qif && (!same(whole, read(true, doc, false, true)) || !same(whole, read(true, doc, true, true))))
        std::abort();
    if (!qif) {
        TextDocument joined = MakeTextDocument(bytes);
        TextDocument halves = MakeTextDocument(bytes);
        if (SplitLinesJoiningFrom(joined, ofxDataStart) != SplitLinesJoiningFrom(halves, ofxDataStart, true))
            std::abort();
        if (!joined.lines.empty() && !same(read(false, joined, false), read(false, halves, true)))
            std::abort();
    }
    TSecurityRegistry::Discard();
    return 0;
}
