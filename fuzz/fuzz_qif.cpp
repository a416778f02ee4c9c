// The QIF reader on arbitrary bytes, decoded and split as files are: it must
// deliver records that hold together and leave nothing behind. The first byte
// picks the date order, which receivers are given and where to cancel.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/load_notes.h"
#include "pinned_dates.h"
#include "platform/text_file.h"
#include "readers/qif_parser.h"

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool plausibleDate(ledgerlift::DateValue d)
{
    return d == 0 || (d >= ledgerlift::kMinDateValue && d <= ledgerlift::kMaxDateValue);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    PinDatesOnce();
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const TextDocument doc = MakeTextDocument(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    static const char* const kFormats[] = {"m/d/y", "d/m/y", "y/m/d", ""};
    const int cancelAt = (flags & 0x10) ? static_cast<int>(doc.lines.size() / 2) : -1;

    const std::size_t accountsBefore = AccountRegistry().Count();
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    std::size_t categories = 0;
    int progressCalls = 0;
    bool ended = false;
    LoadNotes notes;
    const int result = TQIFParser::ParseStrings(
        doc.lines, "fuzz.qif",
        [&](int mode, int) {
            check(!ended);
            ended = mode == 2;
            return mode != 1 || progressCalls++ != cancelAt;
        },
        [&](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); },
        (flags & 0x04) ? TImportCategoryItemCallback() : [&](std::unique_ptr<TParsedCategory> c) {
            check(c != nullptr);
            ++categories;
        },
        (flags & 0x08) ? TImportMemorizedItemCallback()
                       : [&](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); },
        [&] {
            items.clear();
            categories = 0;
        },
        kFormats[flags & 3], "", &notes);
    check(ended);
    // One note per code and file, with words and a line inside the file.
    check(notes.Size() <= 2);
    for (const LoadNote& note : notes.All())
        check(note.count > 0 && note.line >= 0 && static_cast<std::size_t>(note.line) <= doc.lines.size() &&
            !NoteLine(note).empty() && !NoteJson(note).empty());
    if (!(flags & 0x08))
        check(result == static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TParsedTransaction& t = *items[i];
        check(t.Account() != nullptr && t.isTouched());
        check(t.AmountIn() >= 0 && t.AmountOut() >= 0 && std::isfinite(t.Balance()));
        check(plausibleDate(t.Date()));
        for (const TParsedTransaction* part : t.Split())
            check(part->SplitPart() && part->Account() == t.Account() && plausibleDate(part->Date()));
    }
    // Records first (newest first), then the accounts this call made, so a
    // long run does not pile up empty accounts and securities.
    while (!items.empty())
        items.pop_back();
    while (AccountRegistry().Count() > accountsBefore)
        TParsedAccount::Destroy(AccountRegistry()[AccountRegistry().Count() - 1]);
    TSecurityRegistry::Discard();
    return 0;
}
