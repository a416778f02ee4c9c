// The OFX reader on arbitrary bytes: no crash, no leak, no hang, and what it
// reports agrees with what it delivered. The first byte picks a progress step
// at which to cancel (0 = never) and the locale.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "model/load_notes.h"
#include "model/parsed_transaction.h"
#include "platform/locale_facts.h"
#include "platform/text_file.h"
#include "readers/ofx_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    if (size == 0)
        return 0;
    const unsigned control = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ScopedLocale pin((control & 0x80) ? LocaleFacts::germanDE() : LocaleFacts::englishUS());
    const int cancelAt = static_cast<int>(control & 0x3F) * 7; // 0: never

    const std::size_t accountsBefore = AccountRegistry().Count();
    {
        std::vector<std::unique_ptr<TParsedTransaction>> items;
        int steps = 0;
        int ends = 0;
        LoadNotes notes;
        const int kept = TOFXParser::ParseStrings(
            SplitLines(text), "fuzz.ofx",
            [&](int mode, int) {
                if (mode == 2)
                    ++ends;
                return mode != 1 || ++steps != cancelAt;
            },
            [&](std::unique_ptr<TParsedTransaction> t) {
                if (t->AmountIn() < 0 || t->AmountOut() < 0 || !t->Account())
                    std::abort();
                items.push_back(std::move(t));
            },
            &notes);
        if (ends != 1 || kept < static_cast<int>(items.size()) ||
            (cancelAt == 0 && kept != static_cast<int>(items.size())))
            std::abort();
        // One note per code and file, each of them with words.
        if (notes.Size() > 9)
            std::abort();
        for (const LoadNote& note : notes.All())
            if (note.count == 0 || NoteLine(note).empty() || NoteJson(note).empty())
                std::abort();
    }
    // Accounts live until the end of the process; drop this run's ones so that
    // a long fuzzing session does not grow without bound.
    while (AccountRegistry().Count() > accountsBefore)
        TParsedAccount::Destroy(AccountRegistry()[AccountRegistry().Count() - 1]);
    TSecurityRegistry::Discard();
    return 0;
}
