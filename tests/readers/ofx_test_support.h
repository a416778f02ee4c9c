// Reading OFX text in tests: the lines go through the reader with receivers
// that keep everything they get and note the order of the callbacks.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/parsed_transaction.h"
#include "platform/text_file.h"
#include "readers/ofx_parser.h"

namespace ledgerlift::test {

struct OfxLoad {
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    std::vector<std::string> calls; // "L0,0", "L1,2", "T1" (Row), "L2,0"
    int result = -1;
    int progressCalls = 0; // LoadCallback(1, n) calls
    LoadNotes notes;

    // The accounts of the delivered transactions, in first-seen order.
    std::vector<TParsedAccount*> accounts() const
    {
        std::vector<TParsedAccount*> out;
        for (const auto& t : items)
            if (t->Account() && std::find(out.begin(), out.end(), t->Account()) == out.end())
                out.push_back(t->Account());
        return out;
    }
};

struct OfxOptions {
    std::string fileName = "/home/user/Downloads/statement.qfx";
    // LoadCallback(1, n) returns false on this call (1-based; 0 = never).
    int cancelAtProgress = 0;
    int throwAtItem = 0; // ViewCallback throws on this delivery (1-based; 0 = never)
    bool noteProgress = false; // list every progress call in calls
    StatementSplitting splitting{};
};

inline OfxLoad ReadOfxLines(const std::vector<std::string_view>& lines, const OfxOptions& options = {})
{
    OfxLoad load;
    const TLoadCallback progress = [&](int mode, int value) {
        if (mode != 1 || options.noteProgress)
            load.calls.push_back("L" + std::to_string(mode) + "," + std::to_string(value));
        if (mode == 1)
            return ++load.progressCalls != options.cancelAtProgress;
        return true;
    };
    int delivered = 0;
    const TImportItemCallback view = [&](std::unique_ptr<TParsedTransaction> t) {
        if (++delivered == options.throwAtItem)
            throw std::runtime_error("receiver failed");
        load.calls.push_back("T" + std::to_string(t->Row()));
        load.items.push_back(std::move(t));
    };
    load.result = TOFXParser::ParseStrings(lines, options.fileName, progress, view, &load.notes, options.splitting);
    return load;
}

inline OfxLoad ReadOfx(std::string_view text, const OfxOptions& options = {})
{
    return ReadOfxLines(SplitLines(text), options);
}

} // namespace ledgerlift::test
