#include "workspace/main_options.h"

#include <gtest/gtest.h>

#include "platform/locale_facts.h"
#include "settings/settings_helper.h"
#include "test_support.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;

TEST(MainOptions, FirstStartWithoutSettings)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    TStorage storage;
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
    options.CurrencyFormat.items.insert(options.CurrencyFormat.items.begin(), "0.000;-0.000");
    options.CurrencyFormat.text = "0.000;-0.000";
    options.Clean = true;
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
