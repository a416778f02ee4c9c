/*
 * Keeps the output options and format patterns between runs: a new object starts with the built-in
 * patterns, Restore lays the stored settings over it, and Store writes the state back. Choices
 * such as dialect, preset and split travel as short names, looked up in the tables below in both
 * directions. A pattern text moves from its box to the current pattern through TakeOverPatterns,
 * and only once a trial formatting succeeds. ApplyPatterns hands the presenter the current
 * patterns, so a half-typed box text does not reach it from there.
 */
#include "workspace/main_options.h"

#include <algorithm>
#include <charconv>

#include "model/date_helper.h"
#include "model/format_patterns.h"
#include "platform/date_value.h"
#include "platform/error.h"
#include "platform/unicode_case.h"
#include "settings/settings_helper.h"
#include "workspace/column_names.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

// clang-format off
constexpr CsvPresetInfo kCsvPresets[] = {
    {"qbo3", CsvPreset::Qbo3, "QuickBooks Online (3 columns)"},
    {"qbo4", CsvPreset::Qbo4, "QuickBooks Online (4 columns)"},
    {"xero", CsvPreset::Xero, "Xero"},
    {"wave", CsvPreset::Wave, "Wave"},
};
// One table row serves both directions, so a name written by nameOf is read back by named as the
// same value. For that, names and values must each stay unique within a table.
template <typename T> struct Named {
    std::string_view name;
    T value;
};
constexpr Named<JournalDialect> kDialects[] = {
    {"ledger", JournalDialect::Ledger}, {"hledger", JournalDialect::Hledger}, {"beancount", JournalDialect::Beancount}};
// SplitBy::None has no row. It is written as an empty name, and looking that up finds nothing,
// which Restore turns back into None.
constexpr Named<SplitBy> kSplits[] = {{"account", SplitBy::Account}, {"file", SplitBy::File}};
// clang-format on

template <typename T, std::size_t N> std::string_view nameOf(const Named<T> (&table)[N], T value)
{
    for (const Named<T>& n : table)
        if (n.value == value)
            return n.name;
    // A value without a row gives an empty view. The names found above point at string literals,
    // so they outlive the call.
    return {};
}

// The match is exact, case included: "hledger" is found, "Hledger" is not. The caller decides what
// an unknown name means; Restore puts a default in its place.
template <typename T, std::size_t N> std::optional<T> named(const Named<T> (&table)[N], std::string_view name)
{
    for (const Named<T>& n : table)
        if (n.name == name)
            return n.value;
    return std::nullopt;
}

} // namespace

std::string_view JournalDialectName(JournalDialect dialect)
{
    return nameOf(kDialects, dialect);
}

std::optional<JournalDialect> JournalDialectNamed(std::string_view name)
{
    return named(kDialects, name);
}

std::string_view SplitByName(SplitBy split)
{
    return nameOf(kSplits, split);
}

std::optional<SplitBy> SplitByNamed(std::string_view name)
{
    return named(kSplits, name);
}

std::span<const CsvPresetInfo> CsvPresets()
{
    // The table lives as long as the program, so callers may keep the span.
    return kCsvPresets;
}

std::optional<CsvPreset> CsvPresetNamed(std::string_view name)
{
    for (const CsvPresetInfo& p : kCsvPresets)
        if (p.name == name)
            return p.value;
    // CsvPreset::None ends here too, since its name is empty and the table has no row for it.
    return std::nullopt;
}

std::string_view CsvPresetName(CsvPreset preset)
{
    for (const CsvPresetInfo& p : kCsvPresets)
        if (p.value == preset)
            return p.name;
    return {};
}

const std::vector<std::string>& TMainOptions::BuiltInCurrencyFormats()
{
    // The constructor takes the first item as the pattern of a first start, so reordering the list
    // changes that default. The list is built at the first call and then kept, so the returned
    // reference stays valid.
    static const std::vector<std::string> items = {
        "0.00;-0.00", "0.00;(0.00)", "#.00;-#.00", ",0.00;,0.00", ",#.00;,#.00", "0;-0", "#;-#"};
    return items;
}

const std::vector<std::string>& TMainOptions::BuiltInSharesFormats()
{
    // Here too the first item is the default, "0.0000;-0.0000" with four decimals.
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
    // The box gets its own copy of the items, so changing a box's list leaves the built-in one as
    // it was.
    CurrencyFormat = {BuiltInCurrencyFormats(), BuiltInCurrencyFormats().front()};
    SharesFormat = {BuiltInSharesFormats(), BuiltInSharesFormats().front()};
    DateFormat = {BuiltInDateFormats(), BuiltInDateFormats().front()};
    // The current patterns start equal to the box texts. Restore relies on this: when no text is
    // stored, the two still agree and nothing is reported as rejected.
    CurrentCurrencyFormat = CurrencyFormat.text;
    CurrentSharesFormat = SharesFormat.text;
    CurrentDateFormat = DateFormat.text;
}

bool TMainOptions::IsValidFloatFormat(const std::string& pattern)
{
    try {
        const NumberPattern compiled = NumberPattern::Compile(pattern);
        // One positive, one negative and one zero value, because a pattern may treat them
        // differently. A pattern that compiles but throws on any of the three is invalid as well.
        for (const double v : {1234.5678, -1234.5678, 0.0})
            (void)compiled.Format(v);
        return true;
    } catch (const LedgerliftError&) {
        // Only LedgerliftError means an invalid pattern; other exceptions, such as running out of
        // memory, pass on to the caller.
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
    // Without a stored list the box keeps the items it has, on a new object the built-in ones.
    if (storage.ValueStored(listKey))
        storage.ReadStringList(listKey, box.items);
    // An empty text counts as not stored, so the box keeps its present text.
    const std::string text = storage.ReadString(textKey, "");
    if (!text.empty())
        box.text = text;
}

// The journal account names live in two lists, ids and names, item by item:
// an item is a whole value, so "=" and ";" in an id or a name stay as they
// are. Each is written in quotes, which a read takes off again, so blanks and
// quotes at its ends survive as well.
constexpr std::string_view kAccountIdsKey = "journalaccountids";
constexpr std::string_view kAccountNamesKey = "journalaccountnames";

// Works on its own copy of the list, which Store moves in. The pair of quotes is added even to an
// item that already has some, so that taking one pair off gives back the exact item.
std::vector<std::string> quotedItems(std::vector<std::string> items)
{
    for (std::string& item : items)
        item = '"' + item + '"';
    return items;
}

int parseInt(const std::string& s, int fallback)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be a number: "2" gives 2, while "2x", " 2", an empty text and a number
    // too large for int give the fallback.
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? value : fallback;
}

} // namespace

void TMainOptions::Restore(const TStorage& storage)
{
    // The field's present value is passed as the default, so a missing key leaves it unchanged.
    LoadPath = storage.ReadString("loadpath", LoadPath);
    SavePath = storage.ReadString("savepath", SavePath);
    LoadFilterIndex = std::max(0, storage.ReadInteger("loadfilter", LoadFilterIndex));

    // A text that is no number, or a stored -1, asks TDateHelper for the index instead.
    int index = parseInt(storage.ReadString("inputdateformat", ""), -1);
    if (index == -1)
        index = TDateHelper::GetDateFormatIndex("");
    // Only 0 to 2 name a date order; a stored 7 becomes 0.
    QIFDateFormatIndex = index >= 0 && index <= 2 ? index : 0;

    restoreBox(storage, "CurrencyFormatList", "CurrencyFormat", CurrencyFormat);
    restoreBox(storage, "SharesFormatList", "SharesFormat", SharesFormat);
    restoreBox(storage, "DateFormatList", "DateFormat", DateFormat);
    // Must run after the three boxes are read and before the rejected texts are gathered, which
    // compares each box with its current pattern.
    TakeOverPatterns();
    RejectedPatterns.clear();
    // A rejected text leaves the box too: the box shows the pattern in use.
    auto noteRejected = [this](const char* key, PatternBox& box, const std::string& current) {
        // TakeOverPatterns has just made each valid text current, so a difference can only mean
        // that the text was refused. The refused text is recorded under its settings key before
        // the box is overwritten.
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
    Dialect = JournalDialectNamed(storage.ReadString("journaldialect", "")).value_or(JournalDialect::Hledger);

    Preset = CsvPresetNamed(storage.ReadString("preset", "")).value_or(CsvPreset::None);
    std::string error;
    const std::string columns = storage.ReadString("columns", "");
    // An empty list stands for the full layout, so a text that cannot be parsed gives the full
    // layout too. The error text is not passed on.
    Columns = columns.empty() ? std::vector<int>() : ParseColumnList(columns, error).value_or(std::vector<int>());
    Bom = storage.ReadBoolean("bom", Bom);
    TypedCells = storage.ReadBoolean("typedcells", TypedCells);
    Split = SplitByNamed(storage.ReadString("splitby", "")).value_or(SplitBy::None);
    std::vector<std::string> ids, names;
    storage.ReadStringList(kAccountIdsKey, ids);
    storage.ReadStringList(kAccountNamesKey, names);
    // Names from before the call must not mix with the stored ones.
    JournalAccounts.clear();
    // Ids and names belong together by position, so the shorter list sets the end: three ids and
    // two names give two accounts. A pair with an empty half is dropped. Ids are lowered to match
    // the map's keys, and of two ids that differ only in case the first keeps its name.
    for (std::size_t i = 0; i < std::min(ids.size(), names.size()); ++i)
        if (!ids[i].empty() && !names[i].empty())
            JournalAccounts.emplace(LowerCaseFull(ids[i]), names[i]);
}

void TMainOptions::Store(TStorage& storage) const
{
    storage.WriteString("loadpath", LoadPath);
    storage.WriteString("savepath", SavePath);
    storage.WriteInteger("loadfilter", LoadFilterIndex);
    storage.WriteString("inputdateformat", std::to_string(QIFDateFormatIndex));
    storage.WriteStringList("CurrencyFormatList", CurrencyFormat.items);
    // The box may hold an unfinished edit at this point. Storing the current pattern instead keeps
    // the next Restore from having to reject it.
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
    storage.WriteString("journaldialect", JournalDialectName(Dialect));
    storage.WriteString("preset", CsvPresetName(Preset));
    storage.WriteString("columns", ColumnListText(Columns));
    storage.WriteBoolean("bom", Bom);
    storage.WriteBoolean("typedcells", TypedCells);
    storage.WriteString("splitby", SplitByName(Split));
    std::vector<std::string> ids, names;
    // Both lists are filled in one pass over the map, so the same position holds an id and its
    // name, as Restore expects.
    for (const auto& [id, name] : JournalAccounts) {
        ids.push_back(id);
        names.push_back(name);
    }
    storage.WriteStringList(kAccountIdsKey, quotedItems(std::move(ids)));
    storage.WriteStringList(kAccountNamesKey, quotedItems(std::move(names)));
}

bool TMainOptions::TakeOverPatterns()
{
    bool changed = false;
    // Whether the text is valid comes in as an argument, because number and date patterns have
    // different checks. An equal text is not counted as a change, so the result tells the caller
    // whether the current patterns differ from before.
    auto takeOver = [&changed](const PatternBox& box, std::string& current, bool valid) {
        if (valid && box.text != current) {
            current = box.text;
            changed = true;
        }
    };
    // The three boxes are handled independently: an invalid currency text does not keep a new date
    // pattern from taking effect.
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
