#include "workspace/main_options.h"

#include <algorithm>
#include <charconv>

#include "model/date_helper.h"
#include "model/format_patterns.h"
#include "platform/date_value.h"
#include "platform/error.h"
#include "settings/settings_helper.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

const std::vector<std::string>& TMainOptions::BuiltInCurrencyFormats()
{
    static const std::vector<std::string> items = {
        "0.00;-0.00", "0.00;(0.00)", "#.00;-#.00", ",0.00;,0.00", ",#.00;,#.00", "0;-0", "#;-#"};
    return items;
}

const std::vector<std::string>& TMainOptions::BuiltInSharesFormats()
{
    static const std::vector<std::string> items = {
        "0.0000;-0.0000", "0.0000;(0.0000)", "#.0000;-#.0000", ",0.0000;,0.0000", ",#.0000;,#.0000", "0;-0", "#;-#"};
    return items;
}

const std::vector<std::string>& TMainOptions::BuiltInDateFormats()
{
    static const std::vector<std::string> items = {"YYYY-MM-DD", "#YYYY-MM-DD#"};
    return items;
}

TMainOptions::TMainOptions()
{
    CurrencyFormat = {BuiltInCurrencyFormats(), BuiltInCurrencyFormats().front()};
    SharesFormat = {BuiltInSharesFormats(), BuiltInSharesFormats().front()};
    DateFormat = {BuiltInDateFormats(), BuiltInDateFormats().front()};
    CurrentCurrencyFormat = CurrencyFormat.text;
    CurrentSharesFormat = SharesFormat.text;
    CurrentDateFormat = DateFormat.text;
}

bool TMainOptions::IsValidFloatFormat(const std::string& pattern)
{
    try {
        const NumberPattern compiled = NumberPattern::Compile(pattern);
        for (const double v : {1234.5678, -1234.5678, 0.0})
            (void)compiled.Format(v);
        return true;
    } catch (const LedgerliftError&) {
        return false;
    }
}

bool TMainOptions::IsValidDateFormat(const std::string& pattern)
{
    try {
        (void)DatePattern::Compile(pattern).Format(Now());
        return true;
    } catch (const LedgerliftError&) {
        return false;
    }
}

namespace {

void restoreBox(const TStorage& storage, const char* listKey, const char* textKey, PatternBox& box)
{
    if (storage.ValueStored(listKey))
        storage.ReadStringList(listKey, box.items);
    const std::string text = storage.ReadString(textKey, "");
    if (!text.empty())
        box.text = text;
}

int parseInt(const std::string& s, int fallback)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? value : fallback;
}

} // namespace

void TMainOptions::Restore(const TStorage& storage)
{
    LoadPath = storage.ReadString("loadpath", LoadPath);
    SavePath = storage.ReadString("savepath", SavePath);
    LoadFilterIndex = std::max(0, storage.ReadInteger("loadfilter", LoadFilterIndex));

    int index = parseInt(storage.ReadString("inputdateformat", ""), -1);
    if (index == -1)
        index = TDateHelper::GetDateFormatIndex("");
    QIFDateFormatIndex = index >= 0 && index <= 2 ? index : 0;

    restoreBox(storage, "CurrencyFormatList", "CurrencyFormat", CurrencyFormat);
    restoreBox(storage, "SharesFormatList", "SharesFormat", SharesFormat);
    restoreBox(storage, "DateFormatList", "DateFormat", DateFormat);
    TakeOverPatterns();
    RejectedPatterns.clear();
    // A rejected text leaves the box too: the box shows the pattern in use.
    auto noteRejected = [this](const char* key, PatternBox& box, const std::string& current) {
        if (box.text != current) {
            RejectedPatterns.push_back({key, box.text});
            box.text = current;
        }
    };
    noteRejected("CurrencyFormat", CurrencyFormat, CurrentCurrencyFormat);
    noteRejected("SharesFormat", SharesFormat, CurrentSharesFormat);
    noteRejected("DateFormat", DateFormat, CurrentDateFormat);

    OpenAfterSave = storage.ReadBoolean("OpenAfterSave", true);
    Clean = storage.ReadBoolean("cleanforquotes", Clean);
    FixReferences = storage.ReadBoolean("fixreferences", FixReferences);
    const std::string dialect = storage.ReadString("journaldialect", "hledger");
    Dialect = dialect == "ledger" ? JournalDialect::Ledger
        : dialect == "beancount"  ? JournalDialect::Beancount
                                  : JournalDialect::Hledger;
}

void TMainOptions::Store(TStorage& storage) const
{
    storage.WriteString("loadpath", LoadPath);
    storage.WriteString("savepath", SavePath);
    storage.WriteInteger("loadfilter", LoadFilterIndex);
    storage.WriteString("inputdateformat", std::to_string(QIFDateFormatIndex));
    storage.WriteStringList("CurrencyFormatList", CurrencyFormat.items);
    storage.WriteString(
        "CurrencyFormat", IsValidFloatFormat(CurrencyFormat.text) ? CurrencyFormat.text : CurrentCurrencyFormat);
    storage.WriteStringList("SharesFormatList", SharesFormat.items);
    storage.WriteString(
        "SharesFormat", IsValidFloatFormat(SharesFormat.text) ? SharesFormat.text : CurrentSharesFormat);
    storage.WriteStringList("DateFormatList", DateFormat.items);
    storage.WriteString("DateFormat", IsValidDateFormat(DateFormat.text) ? DateFormat.text : CurrentDateFormat);
    storage.WriteBoolean("OpenAfterSave", OpenAfterSave);
    storage.WriteBoolean("cleanforquotes", Clean);
    storage.WriteBoolean("fixreferences", FixReferences);
    storage.WriteString("journaldialect",
        Dialect == JournalDialect::Ledger          ? "ledger"
            : Dialect == JournalDialect::Beancount ? "beancount"
                                                   : "hledger");
}

bool TMainOptions::TakeOverPatterns()
{
    bool changed = false;
    auto takeOver = [&changed](const PatternBox& box, std::string& current, bool valid) {
        if (valid && box.text != current) {
            current = box.text;
            changed = true;
        }
    };
    takeOver(CurrencyFormat, CurrentCurrencyFormat, IsValidFloatFormat(CurrencyFormat.text));
    takeOver(SharesFormat, CurrentSharesFormat, IsValidFloatFormat(SharesFormat.text));
    takeOver(DateFormat, CurrentDateFormat, IsValidDateFormat(DateFormat.text));
    return changed;
}

void TMainOptions::ApplyPatterns(TParsedFilePresenter& presenter) const
{
    presenter.SetDateFormat(CurrentDateFormat);
    presenter.SetCurrencyFormat(CurrentCurrencyFormat);
    presenter.SetSharesFormat(CurrentSharesFormat);
}

} // namespace ledgerlift
