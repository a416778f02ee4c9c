// The output options and patterns that the main window's check boxes and
// pattern boxes hold, restored from and stored to the
// application's settings. The window and the quiet conversion share this one
// object; the writers take it as an argument.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

class TStorage;
class TParsedFilePresenter;

// A stored pattern text that was not valid and gave way to the default.
struct RejectedPattern {
    std::string key;
    std::string value;
};

// An editable pattern box: its items and its text.
struct PatternBox {
    std::vector<std::string> items;
    std::string text;
};

// The layouts of accounting programs' import screens ("--preset NAME"), each
// a CSV file of its own shape.
enum class CsvPreset { None, Qbo3, Qbo4, Xero, Wave };

// The presets in the order the window offers them (after None), each with the
// name the command line and the settings give it and the window's caption.
struct CsvPresetInfo {
    std::string_view name; // "--preset qbo3"
    CsvPreset value;
    std::string_view caption; // "QuickBooks Online (3 columns)"
};
std::span<const CsvPresetInfo> CsvPresets();
std::optional<CsvPreset> CsvPresetNamed(std::string_view name);
// The preset's name; empty for None.
std::string_view CsvPresetName(CsvPreset preset);

// The plain-text accounting program a journal is written for.
enum class JournalDialect { Ledger, Hledger, Beancount };

// One output per account or per input file instead of one for all, into a
// folder ("--split-by").
enum class SplitBy { None, Account, File };

// The names the command line and the settings give a dialect ("hledger") and
// a split ("account", "file"; None has none).
std::string_view JournalDialectName(JournalDialect dialect);
std::optional<JournalDialect> JournalDialectNamed(std::string_view name);
std::string_view SplitByName(SplitBy split);
std::optional<SplitBy> SplitByNamed(std::string_view name);

class TMainOptions {
public:
    TMainOptions(); // the built-in state of a first start

    bool FirstRowColumnNames = true; // "&First Row Column Names"
    bool Clean = false; // "Clean to avoid quotes"
    bool FixReferences = false; // "Add R to references"
    bool OpenAfterSave = true; // "Open After Save"
    // "UTF-8 mark for Excel": CSV files and clipboard text open with a UTF-8
    // byte-order mark, without which Excel reads them in a legacy code page.
    bool Bom = false;

    PatternBox CurrencyFormat;
    PatternBox SharesFormat;
    PatternBox DateFormat;
    // The last valid pattern of each box.
    std::string CurrentCurrencyFormat;
    std::string CurrentSharesFormat;
    std::string CurrentDateFormat;

    int QIFDateFormatIndex = 0; // 0 "MM/DD/YYYY", 1 "DD/MM/YYYY", 2 "YYYY/MM/DD"
    std::string LoadPath;
    int LoadFilterIndex = 0; // the open dialog's last filter, 0 "Statement files"
    std::string SavePath;
    // The journals' names of statement accounts, by account id in lower case
    // ("--accounts FILE"); an account not named here gets a name of its kind.
    std::map<std::string, std::string> JournalAccounts;
    // The window's "Journal" output kind writes for this program ("Journal
    // dialect" in Settings).
    JournalDialect Dialect = JournalDialect::Hledger;
    // The transaction columns CSV files, workbooks and JSON lines write, in
    // order (export/column_choice.h); empty: every column of the full layout.
    std::vector<int> Columns;
    CsvPreset Preset = CsvPreset::None; // CSV files in a preset's layout instead
    // The window's Convert writes one file per account or input into a folder
    // ("One file per" in Settings).
    SplitBy Split = SplitBy::None;
    // XLSX cells of numbers and dates hold numbers and dates, with formats
    // that show them as the patterns do; otherwise every cell is text.
    bool TypedCells = false;

    // What the last Restore found invalid among the stored pattern texts.
    std::vector<RejectedPattern> RejectedPatterns;

    static const std::vector<std::string>& BuiltInCurrencyFormats();
    static const std::vector<std::string>& BuiltInSharesFormats();
    static const std::vector<std::string>& BuiltInDateFormats();

    // A number pattern is valid when 1234.5678, -1234.5678 and 0 format without
    // error; a date pattern when the current date and time does.
    static bool IsValidFloatFormat(const std::string& pattern);
    static bool IsValidDateFormat(const std::string& pattern);

    // Reads the keys as the window does at start: paths, QIF date order, the
    // pattern lists and texts (then taken over), the check boxes and the
    // choices of output. A stored preset or column list that is not valid
    // gives the default.
    void Restore(const TStorage& storage);
    // Writes the keys the window stores on closing (all but its bounds). A
    // pattern box text that is not valid is never stored: its current pattern
    // is.
    void Store(TStorage& storage) const;

    // Each box text that is a valid pattern becomes the current one of its kind;
    // true when any current pattern changed.
    bool TakeOverPatterns();
    // Gives the workspace the three current patterns.
    void ApplyPatterns(TParsedFilePresenter& presenter) const;
};

} // namespace ledgerlift
