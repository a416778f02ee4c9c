// The account summary: counts and totals without the duplicates, opening and
// closing balances, and whether the statements of an account follow.
#include "workspace/account_summary.h"

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include "test_support.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;
using namespace ledgerlift::test;

namespace {

// Describes one statement to be written as OFX. Dates are yyyymmdd text and amounts are text too,
// so they reach the file exactly as given here.
struct Stmt {
    const char* start;
    const char* end;
    std::vector<std::tuple<const char*, const char*, const char*>> transactions; // date, amount, FITID
    const char* closing; // null: none
    const char* asOf = nullptr; // the closing balance's day; null: the end
};

std::string ofx(const Stmt& s)
{
    // The file states no opening balance, so the expected ones have to be worked back from the
    // closing balance and the transactions. The account number begins with zeros, which would be
    // lost if it were treated as a number.
    std::string text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                       "<CURDEF>EUR<BANKACCTFROM><BANKID>111<ACCTID>000111222<ACCTTYPE>CHECKING</BANKACCTFROM>"
                       "<BANKTRANLIST><DTSTART>" +
        std::string(s.start) + "<DTEND>" + s.end + "\n";
    for (const auto& [date, amount, fitid] : s.transactions)
        text += std::string("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>") + date + "<TRNAMT>" + amount + "<FITID>" + fitid +
            "<NAME>Shop</STMTTRN>\n";
    text += "</BANKTRANLIST>";
    // Without a closing balance the whole LEDGERBAL element is left out rather than written empty.
    // Its day is the end of the statement unless asOf names another.
    if (s.closing)
        text +=
            std::string("<LEDGERBAL><BALAMT>") + s.closing + "<DTASOF>" + (s.asOf ? s.asOf : s.end) + "</LEDGERBAL>";
    return text + "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// A known balance with two decimals, else empty.
std::string balanceText(bool known, double value)
{
    // Starts out as an empty string, so an unknown balance gives "" and can't be confused with a
    // known zero, which gives "0.00".
    char text[32] = "";
    if (known)
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::vector<std::string> gapTexts(const AccountSummary& s)
{
    std::vector<std::string> texts;
    for (const SummaryGap& gap : s.gaps)
        texts.push_back(GapText(s, gap));
    return texts;
}

// The opening balance follows from the rest: 105.00 - (-5.00 + 10.00) = 100.00. The statement is
// shared by several tests, whose expected figures rest on it.
const Stmt kJan{"20240101", "20240131", {{"20240105", "-5.00", "A"}, {"20240106", "10.00", "B"}}, "105.00"};

// The statements are loaded in the order given, and the remaining fields describe the one account
// summary that must result from them.
struct Case {
    const char* name;
    std::vector<Stmt> statements;
    Continuity continuity;
    std::vector<std::string> gaps;
    const char* opening; // "" none
    const char* closing;
    std::size_t duplicates;
};

} // namespace

TEST(SummaryTest, ContinuityOfTheStatementsOfAnAccount)
{
    // Opens at 98.00 + 7.00 = 105.00, which is where kJan closes, so the two follow each other.
    const Stmt feb{"20240201", "20240229", {{"20240203", "-7.00", "C"}}, "98.00"};
    // Opens at 80.00 + 20.00 = 100.00. Together with april, which opens at 15.00 - 5.00 = 10.00,
    // it makes a gap of 80.00 - 10.00 = 70.00.
    const Stmt janTo80{"20240101", "20240131", {{"20240105", "-20.00", "A"}}, "80.00"};
    const Stmt april{"20240401", "20240430", {{"20240403", "5.00", "D"}}, "15.00"};
    // Covers kJan's month again with the same FITIDs A and B, so loading both gives two
    // duplicates. Without them the -7.00 is left, and it leads from 105.00 to 98.00.
    const Stmt janfeb{"20240101", "20240229",
        {{"20240105", "-5.00", "A"}, {"20240106", "10.00", "B"}, {"20240203", "-7.00", "C"}}, "98.00"};
    // With no closing balance there is nothing to work an opening balance back from, so continuity
    // stays unknown. The account then keeps kJan's figures, 100.00 and 105.00.
    const Stmt febOpen{"20240201", "20240229", {{"20240203", "-7.00", "C"}}, nullptr};
    // Some banks give the day of the download as the start and end of every
    // statement: the closing balance's own day tells where each one ends.
    const Stmt janDownloaded{"20240315", "20240315", kJan.transactions, "105.00", "20240131"};
    const Stmt janfebDownloaded{"20240315", "20240315", janfeb.transactions, "98.00", "20240229"};
    const Case cases[] = {
        {"a continuous pair", {kJan, feb}, Continuity::Continuous, {}, "100.00", "98.00", 0},
        {"a gap with its difference", {janTo80, april}, Continuity::Gaps,
            {"000111222: 70.00 missing between 2024-01-31 and 2024-04-01 (closing 80.00, next opening 10.00)"},
            "100.00", "15.00", 0},
        {"an overlap that follows once the duplicates are gone", {kJan, janfeb}, Continuity::Continuous, {}, "100.00",
            "98.00", 2},
        {"the statements in date order, whatever the load order", {feb, kJan}, Continuity::Continuous, {}, "100.00",
            "98.00", 0},
        {"a statement without a closing balance gives no verdict", {kJan, febOpen}, Continuity::Unknown, {}, "100.00",
            "105.00", 0},
        {"ranges of the download day end at the balances' days", {janDownloaded, janfebDownloaded},
            Continuity::Continuous, {}, "100.00", "98.00", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory and a new presenter for each case, so no file or row of one case can be
        // counted in the next.
        TempDir dir;
        TParsedFilePresenter presenter;
        for (std::size_t i = 0; i < c.statements.size(); ++i) {
            const auto file = dir / (std::to_string(i) + ".ofx");
            WriteAll(file, ofx(c.statements[i]));
            presenter.ShowFile(file.string(), "", 0);
        }
        const std::vector<AccountSummary> summaries = SummarizeAccounts(presenter);
        // Several files of one account must merge into a single summary. The ASSERT also protects
        // the access to summaries[0] below.
        ASSERT_EQ(summaries.size(), 1u);
        const AccountSummary& s = summaries[0];
        EXPECT_EQ(s.continuity, c.continuity);
        EXPECT_EQ(gapTexts(s), c.gaps);
        // The balance line breaks after each gap.
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                      s.balances.begin(), s.balances.end(), [](const BalancePoint& p) { return p.afterGap; })),
            c.gaps.size());
        EXPECT_EQ(balanceText(s.hasOpening, s.opening), c.opening);
        EXPECT_EQ(balanceText(s.hasClosing, s.closing), c.closing);
        EXPECT_EQ(s.duplicates, c.duplicates);
        // Takes the rows out, and with them their accounts in the shared registry, before the next
        // case loads the same account number.
        presenter.ClearListView(nullptr);
    }
}

TEST(SummaryTest, CountsAndTotalsLeaveTheDuplicatesOut)
{
    TempDir dir;
    TParsedFilePresenter presenter;
    // The same text under two names makes the second file a complete copy, so both of its
    // transactions are duplicates. It still counts as a statement of its own: 2 statements, 2
    // duplicates.
    WriteAll(dir / "jan.qfx", ofx(kJan));
    WriteAll(dir / "again.qfx", ofx(kJan));
    presenter.ShowFile((dir / "jan.qfx").string(), "", 0);
    presenter.ShowFile((dir / "again.qfx").string(), "", 0);
    const auto summaries = SummarizeAccounts(presenter);
    ASSERT_EQ(summaries.size(), 1u);
    const AccountSummary& s = summaries[0];
    EXPECT_EQ(s.account, "000111222");
    EXPECT_EQ(s.type, "CHECKING");
    EXPECT_EQ(s.currency, "EUR");
    // First and last date are those of the transactions, not of the statement's range, which runs
    // from 2024-01-01 to 2024-01-31.
    EXPECT_EQ(SummaryDate(s.firstDate), "2024-01-05");
    EXPECT_EQ(SummaryDate(s.lastDate), "2024-01-06");
    EXPECT_EQ(s.countIn, 1u);
    EXPECT_EQ(s.countOut, 1u);
    EXPECT_DOUBLE_EQ(s.totalIn, 10);
    // Money out is totalled as a positive figure: the -5.00 counts as 5, and once, although it was
    // loaded twice.
    EXPECT_DOUBLE_EQ(s.totalOut, 5);
    EXPECT_EQ(s.statements, 2u);
    EXPECT_EQ(s.duplicates, 2u);
    EXPECT_EQ(s.continuity, Continuity::Continuous);
    // The account number is written as a string, which keeps its leading zeros, while amounts are
    // bare numbers with two decimals. The comparison covers the whole text, so key order and the
    // final line break are fixed as well.
    EXPECT_EQ(SummaryJson(summaries),
        "{\"account\":\"000111222\",\"type\":\"CHECKING\",\"currency\":\"EUR\",\"first_date\":\"2024-01-05\","
        "\"last_date\":\"2024-01-06\",\"count_in\":1,\"total_in\":10.00,\"count_out\":1,\"total_out\":5.00,"
        "\"opening\":100.00,\"closing\":105.00,\"continuity\":\"continuous\",\"gaps\":[],\"statements\":2,"
        "\"duplicates\":2,\"months\":[{\"month\":\"2024-01\",\"in\":10.00,\"out\":5.00,\"balance\":105.00}]}\n");
    // Counts and amounts are aligned to the right and the other columns to the left, with two
    // spaces between columns. A wider value or heading would shift the expected spacing.
    EXPECT_EQ(SummaryTable(summaries),
        "Account    Type      Currency  First       Last        In  Total in  Out  Total out  Opening  Closing  "
        "Continuity  Duplicates\n"
        "000111222  CHECKING  EUR       2024-01-05  2024-01-06   1     10.00    1       5.00   100.00   105.00  "
        "continuous           2\n");
    presenter.ClearListView(nullptr);
}

namespace {

// A QIF bank statement of the account "Checking": an "Opening Balance" record
// first when opening is given, then the transactions (date, amount).
std::string qif(
    const char* openingDate, const char* opening, const std::vector<std::pair<const char*, const char*>>& transactions)
{
    // The account section names "Checking". The opening record's L field refers to that same name
    // in brackets, so the two must stay alike if either is changed.
    std::string text = "!Account\nNChecking\nTBank\n^\n!Type:Bank\n";
    // When opening is null, openingDate isn't looked at and may be null too.
    if (opening)
        text += std::string("D") + openingDate + "\nT" + opening + "\nCX\nPOpening Balance\nL[Checking]\n^\n";
    for (const auto& [date, amount] : transactions)
        text += std::string("D") + date + "\nT" + amount + "\nPShop\n^\n";
    return text;
}

} // namespace

TEST(SummaryTest, QifStatementsFollowFromTheirOpeningBalanceRecords)
{
    // No closing balance is written to these files; it has to be the opening plus the
    // transactions. Here that is 100.00 - 5.00 + 10.00 = 105.00, which is also the opening of feb.
    const std::string jan = qif("01/01/2024", "100.00", {{"01/05/2024", "-5.00"}, {"01/06/2024", "10.00"}});
    const std::string feb = qif("02/01/2024", "105.00", {{"02/03/2024", "-7.00"}});
    const std::string janTo80 = qif("01/01/2024", "100.00", {{"01/05/2024", "-20.00"}});
    // Opens at 10.00 where janTo80 ends at 100.00 - 20.00 = 80.00, so 70.00 is missing. The gap
    // runs from the last transaction, 2024-01-05, to this opening record, as a QIF file states no
    // range.
    const std::string april = qif("04/01/2024", "10.00", {{"04/03/2024", "5.00"}});
    const std::string janfeb =
        qif("01/01/2024", "100.00", {{"01/05/2024", "-5.00"}, {"01/06/2024", "10.00"}, {"02/03/2024", "-7.00"}});
    const std::string febWithout = qif(nullptr, nullptr, {{"02/03/2024", "-7.00"}});
    // note is the sentence expected from ContinuityNote. It is empty for gaps, for an unknown
    // verdict and for a single statement, which has nothing to follow.
    struct QifCase {
        const char* name;
        std::vector<std::string> files;
        Continuity continuity;
        std::vector<std::string> gaps;
        const char* opening; // "" none
        const char* closing;
        std::size_t countIn, duplicates;
        std::string note;
    };
    // The overlap has three duplicates where the same months in OFX have two, because the repeated
    // opening balance record counts as a copy as well.
    const QifCase cases[] = {
        {"a continuous pair", {jan, feb}, Continuity::Continuous, {}, "100.00", "98.00", 1, 0,
            "Checking: 2 statements follow each other from 2024-01-01 to 2024-02-03"},
        {"a gap with its difference", {janTo80, april}, Continuity::Gaps,
            {"Checking: 70.00 missing between 2024-01-05 and 2024-04-01 (closing 80.00, next opening 10.00)"}, "100.00",
            "15.00", 1, 0, ""},
        {"an overlap that follows once the duplicates are gone", {jan, janfeb}, Continuity::Continuous, {}, "100.00",
            "98.00", 1, 3, "Checking: 2 statements follow each other from 2024-01-01 to 2024-02-03"},
        {"one statement with an opening balance", {jan}, Continuity::Continuous, {}, "100.00", "105.00", 1, 0, ""},
        {"a file without an opening balance gives no verdict", {jan, febWithout}, Continuity::Unknown, {}, "100.00",
            "105.00", 1, 0, ""},
        {"nor does one alone", {febWithout}, Continuity::Unknown, {}, "", "", 0, 0, ""},
    };
    for (const QifCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TParsedFilePresenter presenter;
        // The file name comes from the position in the list, so the load order is the order in
        // which the case lists its files.
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const auto file = dir / (std::to_string(i) + ".qif");
            WriteAll(file, c.files[i]);
            presenter.ShowFile(file.string(), "", 0);
        }
        const std::vector<AccountSummary> summaries = SummarizeAccounts(presenter);
        ASSERT_EQ(summaries.size(), 1u);
        const AccountSummary& s = summaries[0];
        EXPECT_EQ(s.continuity, c.continuity);
        EXPECT_EQ(gapTexts(s), c.gaps);
        EXPECT_EQ(balanceText(s.hasOpening, s.opening), c.opening);
        EXPECT_EQ(balanceText(s.hasClosing, s.closing), c.closing);
        // The opening balance is no money in.
        EXPECT_EQ(s.countIn, c.countIn);
        EXPECT_EQ(s.duplicates, c.duplicates);
        EXPECT_EQ(ContinuityNote(s), c.note);
        presenter.ClearListView(nullptr);
    }
}

namespace {

// "2024-01-05 115.00, ..." for the balance points; "2024-01 in/out/balance"
// ("-" for none) for the months.
std::string pointsOf(const AccountSummary& s)
{
    // The separator goes before each point but the first, so no points at all give "", which is
    // what the cases without a known balance expect.
    std::string text;
    for (const BalancePoint& p : s.balances)
        text += (text.empty() ? "" : ", ") + SummaryDate(p.date) + " " + SummaryMoney(p.balance);
    return text;
}

std::string monthsOf(const AccountSummary& s)
{
    // A month without a known balance ends in "-", which keeps it apart from a month that ends at
    // 0.00.
    std::string text;
    for (const MonthTotals& m : s.months)
        text += (text.empty() ? "" : ", ") + SummaryMonth(m) + " " + SummaryMoney(m.in) + "/" + SummaryMoney(m.out) +
            "/" + (m.hasBalance ? SummaryMoney(m.balance) : "-");
    return text;
}

} // namespace

TEST(SummaryTest, BalanceAfterEachDayAndMoneyInAndOutPerMonth)
{
    // The closing balance of 118.00 less the sum of 18.00 gives an opening of 100.00. Two
    // transactions share January 5, so that day has one point, 100.00 - 5.00 + 20.00 = 115.00,
    // whichever of them is listed first.
    const std::tuple<const char*, const char*, const char*> t1{"20240105", "-5.00", "A"}, t2{"20240105", "20.00", "B"},
        t3{"20240120", "10.00", "C"}, t4{"20240203", "-7.00", "D"};
    const char* const points = "2024-01-05 115.00, 2024-01-20 125.00, 2024-02-03 118.00";
    // January takes in 20.00 + 10.00 = 30.00, pays out 5.00 and ends at its last point, 125.00.
    // February pays out 7.00 and ends at 118.00.
    const char* const months = "2024-01 30.00/5.00/125.00, 2024-02 0.00/7.00/118.00";
    const Stmt janfeb{"20240101", "20240229",
        {{"20240105", "-5.00", "A"}, {"20240106", "10.00", "B"}, {"20240203", "-7.00", "C"}}, "98.00"};
    // Paired with april to leave February and March empty. Those months are still listed, with
    // zero totals and no balance, because none is known across the gap.
    const Stmt janTo80{"20240101", "20240131", {{"20240105", "-20.00", "A"}}, "80.00"};
    const Stmt april{"20240401", "20240430", {{"20240403", "5.00", "D"}}, "15.00"};
    // Without a closing balance no day's balance can be worked out, so there are no points. The
    // month's money in and out needs none and is still given.
    const Stmt febOpen{"20240201", "20240229", {{"20240203", "-7.00", "C"}}, nullptr};
    // The extension is stored with the text because the table mixes OFX and QIF files and the loop
    // builds each file name from it.
    struct File {
        const char* extension;
        std::string text;
    };
    struct OverTimeCase {
        const char* name;
        std::vector<File> files;
        const char* points;
        const char* months;
    };
    // clang-format off
    const OverTimeCase cases[] = {
        {"oldest first, two on a day", {{".ofx", ofx({"20240101", "20240229", {t1, t2, t3, t4}, "118.00"})}}, points, months},
        {"newest first", {{".ofx", ofx({"20240101", "20240229", {t4, t3, t2, t1}, "118.00"})}}, points, months},
        {"in no order", {{".ofx", ofx({"20240101", "20240229", {t3, t4, t1, t2}, "118.00"})}}, points, months},
        {"overlapping downloads count once", {{".ofx", ofx(kJan)}, {".ofx", ofx(janfeb)}},
            "2024-01-05 95.00, 2024-01-06 105.00, 2024-02-03 98.00", "2024-01 10.00/5.00/105.00, 2024-02 0.00/7.00/98.00"},
        {"the same download twice", {{".ofx", ofx(kJan)}, {".ofx", ofx(kJan)}},
            "2024-01-05 95.00, 2024-01-06 105.00", "2024-01 10.00/5.00/105.00"},
        {"months without transactions between", {{".ofx", ofx(janTo80)}, {".ofx", ofx(april)}},
            "2024-01-05 80.00, 2024-04-03 15.00", "2024-01 0.00/20.00/80.00, 2024-02 0.00/0.00/-, 2024-03 0.00/0.00/-, "
            "2024-04 5.00/0.00/15.00"},
        {"no closing balance: the months only", {{".ofx", ofx(febOpen)}}, "", "2024-02 0.00/7.00/-"},
        {"a QIF opening balance is a point but no money in",
            {{".qif", qif("01/01/2024", "100.00", {{"01/05/2024", "-5.00"}, {"01/06/2024", "10.00"}})}},
            "2024-01-01 100.00, 2024-01-05 95.00, 2024-01-06 105.00", "2024-01 10.00/5.00/105.00"},
        {"a QIF file without one: the months only", {{".qif", qif(nullptr, nullptr, {{"02/03/2024", "-7.00"}})}}, "",
            "2024-02 0.00/7.00/-"},
    };
    // clang-format on
    for (const OverTimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TParsedFilePresenter presenter;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const auto file = dir / (std::to_string(i) + c.files[i].extension);
            WriteAll(file, c.files[i].text);
            presenter.ShowFile(file.string(), "", 0);
        }
        // Points and months are read from the summary taken after the last file is loaded, so
        // overlapping files have been merged by then: kJan with janfeb gives January 5 once, at
        // 95.00.
        const std::vector<AccountSummary> summaries = SummarizeAccounts(presenter);
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(pointsOf(summaries[0]), c.points);
        EXPECT_EQ(monthsOf(summaries[0]), c.months);
        presenter.ClearListView(nullptr);
    }
}
