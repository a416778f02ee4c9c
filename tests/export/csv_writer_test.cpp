#include "export/csv_writer.h"

#include <functional>
#include <gtest/gtest.h>

#include "platform/locale_facts.h"
#include "test_support.h"
#include "workspace/column_sets.h"

using namespace ledgerlift;

namespace {

struct Messages : IMessageSink, IStatusBar {
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
    {
        shown.push_back(text + "|" + detail);
        icons.push_back(icon);
    }
    void SetStatusText(const std::string& text) override { status = text; }
    std::vector<std::string> shown;
    std::vector<MessageIcon> icons;
    std::string status;
};

struct CsvTest : testing::Test {
    void SetUp() override
    {
        presenter.Init(nullptr, &messages, &messages);
        options.ApplyPatterns(presenter); // yyyy-mm-dd, 0.00;-0.00
    }

    TParsedTransaction& add(double amount, const char* payee, const char* reference = "", const char* memo = "")
    {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetDate(EncodeDate(2017, 1, 5));
        T->SetAmount(amount);
        T->SetPayee(payee);
        T->SetReference(reference);
        T->SetMemo(memo);
        // The reference is taken before ownership moves to the presenter, because T can be empty
        // afterwards. It is good only as long as the presenter keeps the record.
        TParsedTransaction& ref = *T;
        presenter.TryImportCallback(std::move(T));
        return ref;
    }
    std::string save()
    {
        EXPECT_TRUE(SaveCSVFile(presenter, options, out.string(), &messages));
        return test::ReadAll(out);
    }
    // Field i of line n of the written file (splitting at commas outside quotes is
    // not needed: the tests pick values without them).
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
            result.push_back(text.substr(start, pos - start));
        // What follows the last CR LF must be empty: for "a\r\nb\r\n" start goes 0, 3, 6, and 6 is
        // the size. Empty text gives no lines and passes too.
        EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
        return result;
    }

    // Members are built in this order and destroyed in reverse: the locale is pinned before
    // options and presenter exist, out needs dir, and messages outlives the presenter that was
    // given its address.
    ScopedLocale pin{LocaleFacts::englishUS()};
    test::TempDir dir;
    std::filesystem::path out = dir / "out.csv";
    Messages messages;
    TMainOptions options;
    TParsedFilePresenter presenter;
};

} // namespace

TEST_F(CsvTest, PlainLayoutWithHeaderQuotingAndReferences)
{
    options.FixReferences = true;
    add(-25, "Smith, John", "12345");
    add(100, "Shop", "R777", "12\" pipe");
    add(3, "Unchecked", "5");
    add(4, "Long ref", "123456789012");
    // Rows count from zero, so this unchecks the third record and leaves the header and three
    // rows.
    presenter.ListView().SetChecked(2, false);

    const auto text = lines(save());
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text[0].substr(0, 26), "Row #,Date,Payee,Amount,In");
    // The two cells after the amount split it by sign: -25.00 leaves the first empty and puts
    // 25.00 in the second.
    EXPECT_EQ(text[1].rfind("1,2017-01-05,\"Smith, John\",-25.00,,25.00,", 0), 0u) << text[1];
    EXPECT_NE(text[1].find(",R12345,"), std::string::npos);
    // Only a reference made up of digits gets the prefix, so R777 does not become RR777.
    EXPECT_NE(text[2].find(",R777,"), std::string::npos);
    EXPECT_NE(text[2].find("\"12\"\" pipe\""), std::string::npos);
    EXPECT_NE(text[3].find(",R123456789012,"), std::string::npos); // no longer only digits
    // The prefix stays in the record and is never added twice.
    EXPECT_EQ(presenter.ListView()[0].transaction->Reference(), "R12345");
    save();
    EXPECT_EQ(presenter.ListView()[0].transaction->Reference(), "R12345");
}

// A cell is looked at eight bytes at a time: a character that needs quoting
// is found at every place in a long text, and bytes of other characters
// (UTF-8 included) are not taken for one.
TEST_F(CsvTest, EveryCharacterToQuoteIsFoundWhereverItStands)
{
    const std::string plain = "Caf\xC3\xA9 du coin \xE2\x82\xAC 19 ok"; // 24 bytes, none to quote
    std::vector<std::string> payees{plain};
    // None of these is CR or LF, so each payee stays on one line and lines can still cut the file.
    for (const char special : {',', '"', '\t', '\x7F', '\x01'})
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string payee = plain;
            payee[at] = special;
            payees.push_back(payee);
        }
    for (const std::string& payee : payees)
        add(1, payee.c_str());
    const auto text = lines(save());
    ASSERT_EQ(text.size(), payees.size() + 1);
    for (std::size_t i = 0; i < payees.size(); ++i) {
        const std::string cell = PrepareCSVValue(payees[i]);
        // Index 0 is the plain text, the only one that must stay unquoted. The next check then
        // ties the written cell to what PrepareCSVValue gives for the same payee.
        EXPECT_EQ(cell.front() == '"', i > 0) << testing::PrintToString(payees[i]);
        EXPECT_EQ(text[i + 1].rfind(std::to_string(i + 1) + ",2017-01-05," + cell + ",1.00,", 0), 0u) << text[i + 1];
    }
}

TEST_F(CsvTest, DatesOfOneDayAtDifferentTimesFollowThePattern)
{
    // The same day at 09:30, at 23:59:59.9996 (the next day once rounded to
    // the millisecond) and at 10:00; each line shows what its own value
    // reads as, with and without the time of day in the pattern.
    const DateValue day = EncodeDate(2017, 1, 5);
    // The fraction is the part of the day gone by. 0.39583333 is 34,199,999.712 ms, just short of
    // 09:30, so without rounding to the millisecond it would read 09:29.
    for (const double time : {0.39583333, 0.9999999954, 0.41666667})
        add(-1, "Shop").SetDate(day + time);
    struct Case {
        const char* pattern;
        std::vector<std::string> dates;
    };
    const std::vector<Case> cases = {
        {"yyyy-mm-dd", {"2017-01-05", "2017-01-06", "2017-01-05"}},
        {"yyyy-mm-dd hh:nn", {"2017-01-05 09:30", "2017-01-06 00:00", "2017-01-05 10:00"}},
    };
    for (const Case& c : cases) {
        presenter.SetDateFormat(c.pattern);
        const auto text = lines(save());
        ASSERT_EQ(text.size(), 4u);
        // Row numbers have one digit here, so the date starts at position 2, after the number and
        // the comma.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(text[i + 1].substr(2, c.dates[i].size()), c.dates[i]) << c.pattern << " " << i;
    }
}

TEST_F(CsvTest, CleaningAndSemicolonLocale)
{
    LocaleFacts german = LocaleFacts::englishUS();
    german.listSeparator = ";";
    ScopedLocale semicolon(german);
    // CleanForQuotes stays clear, so the cleaning seen below comes from this option.
    options.Clean = true;
    options.FirstRowColumnNames = false;
    add(-1234.5, "Smith; \"John\"", "", "two\r\nlines");
    presenter.SetCurrencyFormat(",0.00;-,0.00");
    const auto text = lines(save());
    ASSERT_EQ(text.size(), 1u);
    // The semicolon and both quotes in the payee become points, but the grouping comma in
    // -1,234.50 stays because it does not separate cells in this locale.
    EXPECT_EQ(text[0].rfind("1;2017-01-05;Smith. .John.;-1,234.50;;1,234.50;", 0), 0u) << text[0];
    EXPECT_NE(text[0].find(";two  lines;"), std::string::npos);
    EXPECT_EQ(text[0].find('"'), std::string::npos);
}

TEST_F(CsvTest, PoshLayoutAlwaysHasItsHeaderAndCommas)
{
    LocaleFacts german = LocaleFacts::germanDE();
    ScopedLocale de(german);
    options.FirstRowColumnNames = false;
    add(-25.5, "Payee", "", "the memo");
    ASSERT_TRUE(SaveCSVPoshFile(presenter, out.string(), &messages));
    const auto text = lines(test::ReadAll(out));
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0], "tran_date,tran_amount,description");
    EXPECT_EQ(text[1], "05.01.2017,-25,50,the memo");
}

TEST_F(CsvTest, MintLayout)
{
    LocaleFacts german = LocaleFacts::germanDE();
    german.dateSeparator = "/";
    ScopedLocale de(german); // decimal comma, but Mint wants a point
    add(-25, "  ", "", " memo only ");
    add(1234.5, "Deposit");
    add(0, "Zero");
    // Split parts, as the QIF reader makes them, carry their own amounts.
    for (const double part : {-10.25, 3.5}) {
        TParsedTransaction& T = add(0, "Part");
        T.SetSplitPart(true);
        T.SetSplitAmount(part);
    }
    ASSERT_TRUE(SaveCSVMintFile(presenter, options, out.string(), &messages));
    const auto text = lines(test::ReadAll(out));
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(
        text[0], "Date;Description;Original Description;Amount;Transaction Type;Category;Account Name;Labels;Notes");
    EXPECT_EQ(text[1], "1/05/2017;memo only;memo only;25.00;debit;;;; memo only ");
    EXPECT_EQ(text[2], "1/05/2017;Deposit;Deposit;1234.50;credit;;;;");
    EXPECT_EQ(text[3], "1/05/2017;Zero;Zero;0.00;debit;;;;");
    EXPECT_EQ(text[4], "1/05/2017;Part;Part;10.25;debit;;;;");
    EXPECT_EQ(text[5], "1/05/2017;Part;Part;3.50;credit;;;;");
    EXPECT_EQ(messages.status, "CSV Mint file is saved");
}

// The hint about Quicken for Mac is information for the caller's sink (which a
// quiet command line leaves out), naming the file as the caller names it: a
// caller writing to a scratch file names none.
TEST_F(CsvTest, MintHintNamesTheFileAsTheCallerDoes)
{
    add(-25, "Payee");
    const std::string hint = WorkspaceMessages().MintHint + "|";
    // clang-format off
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt,    hint + out.string()},
        {"statement.csv", hint + "statement.csv"},
        {"",              hint},
    };
    // clang-format on
    for (const auto& [shownName, expected] : cases) {
        messages.shown.clear();
        messages.icons.clear();
        ASSERT_TRUE(SaveCSVMintFile(presenter, options, out.string(), &messages, shownName));
        EXPECT_EQ(messages.shown, std::vector<std::string>{expected});
        EXPECT_EQ(messages.icons, std::vector<MessageIcon>{MessageIcon::Information});
    }
}

TEST_F(CsvTest, ClipboardText)
{
    add(-1, "A");
    add(2, "B\tC");
    const std::string text = ClipboardText(presenter, options, ActiveSection::Transactions);
    const auto rows = lines(text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 11), "Row #\tDate\t");
    // A tab also separates the cells here, so this row splits into one more cell than the header
    // when pasted.
    EXPECT_NE(rows[2].find("B\tC"), std::string::npos); // values go as they are
}

// "UTF-8 mark for Excel" puts the byte-order mark before the first byte of
// every CSV layout and of the clipboard text, and nowhere else; without it
// nothing comes before the first line.
TEST_F(CsvTest, TheByteOrderMarkOpensEveryCsvLayoutWhenAsked)
{
    add(-1, "Café €");
    const std::string mark = "\xEF\xBB\xBF";
    using Writer = std::function<std::string()>;
    const auto file = [&](auto write) {
        return [&, write]() -> std::string {
            EXPECT_TRUE(write());
            return test::ReadAll(out);
        };
    };
    const std::pair<const char*, Writer> writers[] = {
        {"plain", file([&] { return SaveCSVFile(presenter, options, out.string(), &messages); })},
        {"posh", file([&] { return SaveCSVPoshFile(presenter, out.string(), &messages, options.Bom); })},
        {"mint", file([&] { return SaveCSVMintFile(presenter, options, out.string(), nullptr); })},
        {"categories", file([&] { return SaveCSVFileCategories(presenter, options, out.string(), &messages); })},
        {"memorized", file([&] { return SaveCSVFileMemorized(presenter, options, out.string(), &messages); })},
        {"clipboard", [&] { return ClipboardText(presenter, options, ActiveSection::Transactions); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        options.Bom = false;
        const std::string without = write();
        options.Bom = true;
        const std::string with = write();
        EXPECT_FALSE(without.starts_with(mark));
        EXPECT_EQ(with, mark + without);
    }
}

TEST_F(CsvTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    for (int i = 0; i < 2000; ++i)
        add(i, "A payee with a name that fills the file");
    test::WriteAll(out, "old");
    {
        test::FileSizeLimit limit(16 * 1024); // the disk fills up half-way
        EXPECT_FALSE(SaveCSVFile(presenter, options, out.string(), &messages));
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Cannot save to this file|" + out.string() + " (File too large)");
    EXPECT_EQ(messages.icons[0], MessageIcon::Error); // shown however quiet the caller is
    EXPECT_EQ(test::ReadAll(out), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(CsvTest, UncheckedEverythingLeavesOnlyTheHeader)
{
    add(1, "A");
    presenter.ListView().SetAllChecked(false);
    EXPECT_EQ(lines(save()).size(), 1u);
    options.FirstRowColumnNames = false;
    // With no header and no checked rows the save still succeeds and the file is empty.
    EXPECT_EQ(save(), "");
}
