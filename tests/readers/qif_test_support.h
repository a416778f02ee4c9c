// Reading QIF text in tests: the lines go through the reader with receivers
// that keep everything they get and note the order of the callbacks.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/date_helper.h"
#include "model/parsed_transaction.h"
#include "platform/locale_facts.h"
#include "platform/text_file.h"
#include "readers/qif_parser.h"

namespace ledgerlift::test {

struct QifLoad {
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    std::vector<std::unique_ptr<TParsedTransaction>> memorized;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    std::vector<std::string> calls; // "L0,0", "L1,2", "T1", "M1", "C<name>", "L2,0"
    int result = -1;
    LoadNotes notes;
};

struct QifOptions {
    std::string fileName = "/home/user/Downloads/export.qif";
    std::string dateFormat = "m/d/y";
    std::string currency = {};
    int cancelAtLine = -1; // LoadCallback(1, n) returns false before this line (0-based)
    int throwAtItem = -1; // ViewCallback throws on this delivery (1-based)
    bool categoryReceiver = true;
    bool memorizedReceiver = true;
    bool byText = false; // through ParseText, which cuts the lines as it goes
    StatementSplitting splitting{};
};

inline QifLoad ReadQif(std::string_view text, const QifOptions& options = {})
{
    QifLoad load;
    const std::vector<std::string_view> lines = SplitLines(text);
    int line = 0;
    const TLoadCallback progress = [&](int mode, int value) {
        load.calls.push_back("L" + std::to_string(mode) + "," + std::to_string(value));
        if (mode == 1)
            return line++ != options.cancelAtLine;
        return true;
    };
    const TImportItemCallback view = [&](std::unique_ptr<TParsedTransaction> t) {
        load.calls.push_back("T" + std::to_string(t->Row()));
        load.items.push_back(std::move(t));
        if (static_cast<int>(load.items.size()) == options.throwAtItem)
            throw std::runtime_error("receiver failed");
    };
    const TImportMemorizedItemCallback memorized = [&](std::unique_ptr<TParsedTransaction> t) {
        load.calls.push_back("M" + std::to_string(t->Row()));
        load.memorized.push_back(std::move(t));
    };
    const TImportCategoryItemCallback category = [&](std::unique_ptr<TParsedCategory> c) {
        load.calls.push_back("C" + c->Name);
        load.categories.push_back(std::move(c));
    };
    const TImportCategoryItemCallback categories = options.categoryReceiver ? category : TImportCategoryItemCallback();
    const TImportMemorizedItemCallback memorizedItems =
        options.memorizedReceiver ? memorized : TImportMemorizedItemCallback();
    // A reading again drops what the first reading gave.
    const TImportResetCallback reset = [&] {
        load.calls.push_back("R");
        load.items.clear();
        load.memorized.clear();
        load.categories.clear();
    };
    load.result = options.byText
        ? TQIFParser::ParseText(text, options.fileName, progress, view, categories, memorizedItems, options.dateFormat,
              options.currency, &load.notes, options.splitting, nullptr, reset)
        : TQIFParser::ParseStrings(lines, options.fileName, progress, view, categories, memorizedItems, reset,
              options.dateFormat, options.currency, &load.notes, options.splitting);
    return load;
}

// Pins the locale and the date recogniser's start-up year for a test.
class PinnedDates {
public:
    explicit PinnedDates(const LocaleFacts& locale = LocaleFacts::englishUS(), int year = 2017) : m_locale(locale)
    {
        TDateHelper::ResetForTests(year);
    }
    ~PinnedDates() { TDateHelper::ResetForTests(2017); }

private:
    ScopedLocale m_locale;
};

} // namespace ledgerlift::test
