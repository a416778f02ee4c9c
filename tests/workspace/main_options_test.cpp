/*
 * Checks how TMainOptions fills itself from an INI file, writes itself back and judges format
 * patterns. The tests that need storage point a TStorage at Ledgerlift.ini in a temporary folder
 * of their own, so no settings carry over between them. Restore meets either no file, hand-written
 * text or what Store has just put there, and the results are read from the public fields. Stored
 * values that fail their check are expected to give way to defaults rather than stop the restore.
 */
#include "workspace/main_options.h"

#include <gtest/gtest.h>

#include "platform/locale_facts.h"
#include "settings/settings_helper.h"
#include "test_support.h"
#include "workspace/column_names.h"
#include "workspace/column_sets.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;

TEST(MainOptions, FirstStartWithoutSettings)
{
    // Pinned before the options exist: the default of QIFDateFormatIndex follows the locale, so
    // the machine's own locale could change the expected 0.
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    TStorage storage;
    // Nothing writes this file, so Restore has only the defaults to go on.
    storage.AssignFile((dir / "Ledgerlift.ini").string());
    TMainOptions options;
    options.Restore(storage);
    EXPECT_TRUE(options.FirstRowColumnNames);
    EXPECT_TRUE(options.OpenAfterSave);
    EXPECT_FALSE(options.Clean);
    EXPECT_FALSE(options.FixReferences);
    EXPECT_EQ(options.CurrentCurrencyFormat, "0.00;-0.00");
    EXPECT_EQ(options.CurrentSharesFormat, "0.0000;-0.0000");
    EXPECT_EQ(options.CurrentDateFormat, "YYYY-MM-DD");
    EXPECT_EQ(options.CurrencyFormat.items, TMainOptions::BuiltInCurrencyFormats());
    EXPECT_EQ(options.QIFDateFormatIndex, 0); // an English locale prefers month first
}

TEST(MainOptions, RestoresStoredKeysAndKeepsLastValidPattern)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    // cleanforquotes and FIXREFERENCES must be found whatever their case. A list is kept in two
    // places: its length under its key in [main], its items numbered from 0 in a section named
    // main_ plus that key.
    test::WriteAll(dir / "Ledgerlift.ini",
        "[main]\r\n"
        "CurrencyFormat=0.00;(0.00)\r\n"
        "SharesFormat=\"unterminated\r\n"
        "DateFormat=dd.mm.yyyy\r\n"
        "cleanforquotes=1\r\n"
        "FIXREFERENCES=1\r\n"
        "OpenAfterSave=0\r\n"
        "inputdateformat=7\r\n"
        "DateFormatList=1\r\n"
        "[main_DateFormatList]\r\n"
        "0=dd.mm.yyyy\r\n");
    TStorage storage;
    storage.AssignFile((dir / "Ledgerlift.ini").string());
    TMainOptions options;
    options.Restore(storage);
    EXPECT_EQ(options.CurrentCurrencyFormat, "0.00;(0.00)");
    EXPECT_EQ(options.CurrentDateFormat, "dd.mm.yyyy");
    // The stored list replaces the built-in patterns instead of being added to them.
    EXPECT_EQ(options.DateFormat.items, (std::vector<std::string>{"dd.mm.yyyy"}));
    EXPECT_EQ(options.CurrentSharesFormat, "0.0000;-0.0000"); // the stored one is no pattern
    EXPECT_TRUE(options.Clean);
    EXPECT_TRUE(options.FixReferences);
    EXPECT_FALSE(options.OpenAfterSave);
    EXPECT_EQ(options.QIFDateFormatIndex, 0); // out of range

    TParsedFilePresenter presenter;
    options.ApplyPatterns(presenter);
    EXPECT_EQ(presenter.CurrencyFormat(), "0.00;(0.00)");
    EXPECT_EQ(presenter.DateFormat(), "dd.mm.yyyy");
}

TEST(MainOptions, StoreThenRestoreRoundTrips)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    TStorage storage;
    storage.AssignFile((dir / "Ledgerlift.ini").string());
    TMainOptions options;
    // Goes to the front so that the comparison below also covers the order of the list.
    options.CurrencyFormat.items.insert(options.CurrencyFormat.items.begin(), "0.000;-0.000");
    // CurrentCurrencyFormat is not set here, so the restored one has to come from this text.
    options.CurrencyFormat.text = "0.000;-0.000";
    options.Clean = true;
    // Differs from the 0 that an English locale gives, so a lost value would show.
    options.QIFDateFormatIndex = 2;
    options.SavePath = "/home/user/out.csv";
    options.Store(storage);

    TMainOptions restored;
    restored.Restore(storage);
    EXPECT_EQ(restored.CurrencyFormat.items, options.CurrencyFormat.items);
    EXPECT_EQ(restored.CurrentCurrencyFormat, "0.000;-0.000");
    EXPECT_TRUE(restored.Clean);
    EXPECT_EQ(restored.QIFDateFormatIndex, 2);
    EXPECT_EQ(restored.SavePath, "/home/user/out.csv");
}

TEST(MainOptions, PatternValidity)
{
    EXPECT_TRUE(TMainOptions::IsValidFloatFormat("0.00;(0.00)"));
    // A quote left open or a fourth section makes a number pattern invalid.
    EXPECT_FALSE(TMainOptions::IsValidFloatFormat("\"0.00"));
    EXPECT_FALSE(TMainOptions::IsValidFloatFormat("0;0;0;0"));
    EXPECT_TRUE(TMainOptions::IsValidDateFormat("dd.mm.yyyy"));
    EXPECT_FALSE(TMainOptions::IsValidDateFormat("'yyyy"));
    for (const auto& p : TMainOptions::BuiltInCurrencyFormats())
        EXPECT_TRUE(TMainOptions::IsValidFloatFormat(p)) << p;
    for (const auto& p : TMainOptions::BuiltInSharesFormats())
        EXPECT_TRUE(TMainOptions::IsValidFloatFormat(p)) << p;
    for (const auto& p : TMainOptions::BuiltInDateFormats())
        EXPECT_TRUE(TMainOptions::IsValidDateFormat(p)) << p;
}

TEST(MainOptions, OutputChoicesRoundTripWithOddAccountIdsAndNames)
{
    test::TempDir dir;
    TStorage storage;
    storage.AssignFile((dir / "Ledgerlift.ini").string());
    TMainOptions options;
    options.Preset = CsvPreset::Xero;
    // Deliberately not in date-first order, since the order chosen has to survive too.
    options.Columns = {kColAmount, kColDate, kColCategory};
    options.Bom = true;
    options.TypedCells = true;
    // These hold characters with a meaning in INI syntax (= ; [ ]), quotes, and spaces at both
    // ends, which a plain key=value line could cut short or trim.
    options.JournalAccounts = {
        {"12=34;5", "Assets:Bank=Main; old"}, {"\"q\"", " Liabilities:Card "}, {"[x]", "Assets:[Brackets]"}};
    options.Store(storage);

    TMainOptions restored;
    restored.Restore(storage);
    EXPECT_EQ(restored.Preset, CsvPreset::Xero);
    EXPECT_EQ(restored.Columns, options.Columns);
    // Columns are stored by name, so the text does not depend on the numbers behind the constants.
    EXPECT_EQ(storage.ReadString("columns", ""), "amount,date,category");
    EXPECT_TRUE(restored.Bom);
    EXPECT_TRUE(restored.TypedCells);
    EXPECT_EQ(restored.JournalAccounts, options.JournalAccounts);

    // The defaults are stored as such and read back.
    TMainOptions defaults;
    // Goes over the earlier choices in the same storage, and restored still holds them as well:
    // both Store and Restore must clear old values, or the three accounts would stay.
    defaults.Store(storage);
    restored.Restore(storage);
    EXPECT_EQ(restored.Preset, CsvPreset::None);
    EXPECT_TRUE(restored.Columns.empty());
    EXPECT_FALSE(restored.Bom);
    EXPECT_FALSE(restored.TypedCells);
    EXPECT_TRUE(restored.JournalAccounts.empty());
}

TEST(MainOptions, StoredOutputChoicesThatAreNotValidGiveTheDefaults)
{
    // clang-format off
    struct Case { const char* lines; CsvPreset preset; std::vector<int> columns; std::size_t accounts; };
    // One unknown or repeated name drops the whole column list, even the valid date beside it,
    // while spaces around names are ignored. Preset names are case-sensitive: QBO4 gives None,
    // qbo4 is accepted. In the last case A1 pairs with Assets:One, the empty id drops Assets:Two,
    // and c has no name to pair with, which leaves one account.
    const Case cases[] = {
        {"preset=sage\r\ncolumns=date,nonsense\r\n",                 CsvPreset::None, {},                    0},
        {"preset=QBO4\r\ncolumns=date,date\r\n",                      CsvPreset::None, {},                    0},
        {"preset=qbo4\r\ncolumns= payee , amount\r\n",                CsvPreset::Qbo4, {kColPayee, kColAmount}, 0},
        {"columns=,\r\n",                                             CsvPreset::None, {},                    0},
        // Lists of unequal length pair up as far as both go; an empty id or name is no entry.
        {"journalaccountids=3\r\njournalaccountnames=2\r\n[main_journalaccountids]\r\n0=A1\r\n1=\r\n2=c\r\n"
         "[main_journalaccountnames]\r\n0=Assets:One\r\n1=Assets:Two\r\n",  CsvPreset::None, {},              1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new folder for each case keeps the keys of the one before out of it.
        test::TempDir dir;
        test::WriteAll(dir / "Ledgerlift.ini", std::string("[main]\r\n") + c.lines);
        TStorage storage;
        storage.AssignFile((dir / "Ledgerlift.ini").string());
        TMainOptions options;
        options.Restore(storage);
        EXPECT_EQ(options.Preset, c.preset) << c.lines;
        EXPECT_EQ(options.Columns, c.columns) << c.lines;
        EXPECT_EQ(options.JournalAccounts.size(), c.accounts) << c.lines;
    }
}
