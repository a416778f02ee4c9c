/*
 * Feeds OFX texts to the statement parser, mostly through ReadOfx, and checks the records,
 * accounts and securities that come back. A load has two stages behind one progress callback: mode
 * 0 reports the start, mode 1 the steps of the scan and then of the handing over of finished
 * transactions, and mode 2 the end. Several tests compare two readings of one statement by turning
 * each transaction into a line of text with describe. Accounts and securities are kept in
 * registries outside a single load, so account checks compare with a count taken before it, and
 * the fixture clears the securities around a test. Amounts and balances depend on the number
 * format in force, hence the pinned locale.
 */
#include "readers/ofx_parser.h"

#include <chrono>
#include <cstring>

#include <ctime>
#include <gtest/gtest.h>

#include "ofx_test_support.h"
#include "platform/locale_facts.h"
#include "readers/reader_threads.h"

using namespace ledgerlift;
using ledgerlift::test::OfxLoad;
using ledgerlift::test::OfxOptions;
using ledgerlift::test::ReadOfx;

namespace {

// Securities outlive the load that read them. Without the discard on both sides, a list read by
// one test could supply names and tickers to transactions of the next.
class OfxReader : public ::testing::Test {
protected:
    void SetUp() override { TSecurityRegistry::Discard(); }
    void TearDown() override { TSecurityRegistry::Discard(); }
    // As a member this covers SetUp, the test body and TearDown. A test that needs German rules
    // puts a second ScopedLocale in its body, which ends before this one does.
    ScopedLocale pin{LocaleFacts::englishUS()};
};

// Builds an expected date. What is left out counts as zero, so at(2017, 1, 14) is midnight and
// at(2017, 1, 15, 12, 30) is half past twelve.
DateValue at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    return EncodeDateTime(y, m, d, hh, mm, ss, ms);
}

// A bank statement in the SGML form, with its header block.
const char* const kBankSgml = R"(OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>
<DTSERVER>20170120<LANGUAGE>ENG<FI><ORG>Sign-on Bank<FID>999</FI></SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1><STMTTRNRS><TRNUID>1
<STMTRS><CURDEF>USD
<BANKACCTFROM><BANKID>011000015<BRANCHID>22<ACCTID>1234<ACCTTYPE>CHECKING</BANKACCTFROM>
<BANKTRANLIST><DTSTART>20170101<DTEND>20170131
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20170115123000.000[-5:EST]<DTUSER>20170114<TRNAMT>-12.50
<FITID>F1<NAME>POS PURCHASE<MEMO>STARBUCKS 123<CHECKNUM>1001</STMTTRN>
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20170116<TRNAMT>100.00<FITID>F2<NAME>AT&amp;T REFUND</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>1234.56<DTASOF>20170131</LEDGERBAL>
<AVAILBAL><BALAMT>999.99<DTASOF>20170131</AVAILBAL>
</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>
)";

// The same statement in the XML form, with closing tags, laid out over many lines.
const char* const kBankXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<?OFX OFXHEADER="200" VERSION="211"?>
<OFX>
 <SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>
  <DTSERVER>20170120</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>
 <BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID>
  <STMTRS>
   <CURDEF>USD</CURDEF>
   <BANKACCTFROM>
    <BANKID>011000015</BANKID><BRANCHID>22</BRANCHID>
    <ACCTID>1234</ACCTID>
    <ACCTTYPE>CHECKING</ACCTTYPE>
   </BANKACCTFROM>
   <BANKTRANLIST>
    <DTSTART>20170101</DTSTART><DTEND>20170131</DTEND>
    <STMTTRN>
     <TRNTYPE>DEBIT</TRNTYPE>
     <DTPOSTED>20170115123000.000[-5:EST]</DTPOSTED>
     <DTUSER>20170114</DTUSER>
     <TRNAMT>-12.50</TRNAMT>
     <FITID>F1</FITID>
     <NAME>POS PURCHASE</NAME>
     <MEMO>STARBUCKS 123</MEMO>
     <CHECKNUM>1001</CHECKNUM>
    </STMTTRN>
    <STMTTRN>
     <TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20170116</DTPOSTED><TRNAMT>100.00</TRNAMT>
     <FITID>F2</FITID><NAME>AT&amp;T REFUND</NAME>
    </STMTTRN>
   </BANKTRANLIST>
   <LEDGERBAL><BALAMT>1234.56</BALAMT><DTASOF>20170131</DTASOF></LEDGERBAL>
   <AVAILBAL><BALAMT>999.99</BALAMT><DTASOF>20170131</DTASOF></AVAILBAL>
  </STMTRS>
 </STMTTRNRS></BANKMSGSRSV1>
</OFX>
)";

// Takes the leading spaces off each line and joins the lines with nothing between, as the parser
// itself joins a value that runs over lines. Spaces inside a line stay, so the content is the same
// and just the layout changes.
std::string oneLine(std::string_view text)
{
    std::string out;
    for (std::string_view line : SplitLines(text)) {
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        out += line;
    }
    return out;
}

// The fields that a writer would show, one text per transaction.
std::string describe(const TParsedTransaction& t)
{
    // Six significant digits keep 1234.56 whole but print 12345.67 as 12345.7. Equal texts
    // therefore mean equal numbers to that precision only, which also blurs the time of day in a
    // date; exact values need a check of their own.
    auto num = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return std::string(buf);
    };
    std::string s;
    // The row number is part of the text, so comparing two lists also catches records that are
    // right but numbered differently.
    s += "row=" + std::to_string(t.Row()) + " date=" + num(t.Date()) + " init=" + num(t.InitiatedDate());
    s += " settle=" + num(t.SettleDate()) + " trade=" + num(t.TradeDate());
    s += " in=" + num(t.AmountIn()) + " out=" + num(t.AmountOut()) + " bal=" + num(t.Balance());
    s += " payee=" + std::string(t.Payee()) + " memo=" + std::string(t.Memo()) + " ref=" + std::string(t.Reference());
    s += " chk=" + std::string(t.CheckNum()) + " type=" + std::string(t.TransType());
    s += " act=" + std::string(t.InvestmentAction()) + " sec=" + std::string(t.SecurityID()) + "/" +
        std::string(t.SecurityType()) + "/" + std::string(t.SecurityName()) + "/" + std::string(t.Ticker());
    s += " qty=" + num(t.Quantity()) + " price=" + num(t.StoredPrice()) + " comm=" + num(t.Commission());
    // The institution and the branch are not in the text. LayoutsReadTheSame relies on the first:
    // its SGML statement has a sign-on institution and its XML statement has none, yet their
    // descriptions must be equal.
    s += " fees=" + num(t.Fees()) + " acct=" + t.AccountID() + "/" + std::string(t.AccountRawType());
    return s;
}

// Keeps the order of delivery, so one comparison of the lists covers count, order and fields.
std::vector<std::string> describeAll(const OfxLoad& load)
{
    std::vector<std::string> out;
    for (const auto& t : load.items)
        out.push_back(describe(*t));
    return out;
}

} // namespace

TEST_F(OfxReader, BankStatementInSgmlForm)
{
    // The registry may hold accounts from elsewhere, so the test looks at the difference and not
    // at the total.
    const std::size_t accountsBefore = AccountRegistry().Count();
    const OfxLoad load = ReadOfx(kBankSgml);
    EXPECT_EQ(load.result, 2);
    ASSERT_EQ(load.items.size(), 2u);
    // The calls are written as mode and position: "L0,0" is the start report and "L2,0" the end
    // report, which come first and last whatever the file holds.
    EXPECT_EQ(load.calls.front(), "L0,0");
    EXPECT_EQ(load.calls.back(), "L2,0");
    EXPECT_EQ(AccountRegistry().Count(), accountsBefore + 1);

    const TParsedTransaction& t1 = *load.items[0];
    EXPECT_EQ(t1.Row(), 1);
    // DTPOSTED carries [-5:EST], but the time stays 12:30 as written: the zone is cut off and not
    // applied.
    EXPECT_EQ(t1.Date(), at(2017, 1, 15, 12, 30));
    EXPECT_EQ(t1.InitiatedDate(), at(2017, 1, 14));
    // This transaction has neither DTSETTLE nor DTTRADE, so both dates fall back to the posted
    // one.
    EXPECT_EQ(t1.SettleDate(), t1.Date());
    EXPECT_EQ(t1.TradeDate(), t1.Date());
    // The sign of TRNAMT chooses the side and the stored amount is positive: -12.50 gives 12.5 out
    // and 0 in.
    EXPECT_EQ(t1.AmountOut(), 12.5);
    EXPECT_EQ(t1.AmountIn(), 0);
    EXPECT_EQ(t1.Payee(), "STARBUCKS 123") << "the generic payee gives way to the memo";
    EXPECT_EQ(t1.Memo(), "STARBUCKS 123");
    EXPECT_EQ(t1.Reference(), "F1");
    EXPECT_EQ(t1.CheckNum(), "1001");
    EXPECT_EQ(t1.TransType(), "DEBIT");
    EXPECT_EQ(t1.InvestmentAction(), "");
    EXPECT_TRUE(t1.HasMemo());

    const TParsedTransaction& t2 = *load.items[1];
    EXPECT_EQ(t2.Payee(), "AT&T REFUND");
    EXPECT_FALSE(t2.HasMemo()) << "an absent memo is not set";
    EXPECT_EQ(t2.InitiatedDate(), at(2017, 1, 16)) << "not the previous transaction's DTUSER";
    // Oldest first: the closing balance goes to the last one.
    EXPECT_DOUBLE_EQ(t2.Balance(), 1234.56);
    // The balance after t1 is the one after t2 less t2's amount: 1234.56 - 100.00 = 1134.56. The
    // 12.50 of t1 itself plays no part here.
    EXPECT_DOUBLE_EQ(t1.Balance(), 1134.56);

    const TParsedAccount& account = *t1.Account();
    EXPECT_EQ(t2.Account(), &account);
    EXPECT_EQ(account.FileName, "statement.qfx");
    EXPECT_EQ(account.AccountID, "1234");
    EXPECT_EQ(account.BankID, "011000015");
    EXPECT_EQ(account.BranchID, "22");
    // The file gives no name for the account, so its type text serves as the name.
    EXPECT_EQ(account.AccountName, "CHECKING");
    EXPECT_EQ(account.AccountRawType, "CHECKING");
    // The kind of statement as a number: these tests expect 1 for STMTRS, 2 for CCSTMTRS and 4 for
    // INVSTMTRS.
    EXPECT_EQ(account.AccountType, 1);
    EXPECT_EQ(account.Currency, "USD");
    EXPECT_EQ(account.RawBalance, "1234.56") << "the available balance is not kept";
    EXPECT_EQ(account.FinancialOrganization, "Sign-on Bank") << "the sign-on block fills what the statement leaves";
}

TEST_F(OfxReader, LayoutsReadTheSame)
{
    // The reading that the other layouts are held against. The size check comes first, since a
    // parser that read nothing from any layout would otherwise pass every comparison.
    const auto sgml = describeAll(ReadOfx(kBankSgml));
    ASSERT_EQ(sgml.size(), 2u);
    // A value broken over two lines is joined without a space.
    std::string broken = kBankSgml;
    // The 13 is the length of "STARBUCKS 123". The new line end falls inside a word and the next
    // line is indented, so the value comes out whole only if lines are trimmed and joined
    // directly.
    broken.replace(broken.find("STARBUCKS 123"), 13, "STARB\n  UCKS 123");
    std::string crlf;
    for (char c : std::string(kBankSgml)) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string lowerTags = kBankSgml;
    // <OFX> is left in upper case on purpose: FilesWithoutData shows that a lower-case opening tag
    // makes the parser find no data. Tags that are not in this list also stay as they were, so the
    // text mixes both cases.
    for (const char* tag : {"<stmttrn>", "<trnamt>", "<name>", "<memo>", "</stmttrn>", "<balamt>", "<ledgerbal>"}) {
        std::string upper = tag;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Upper and lower case have the same length, so positions hold after a replacement. The
        // search minds case and so does not find a replaced tag again.
        for (std::size_t p = lowerTags.find(upper); p != std::string::npos; p = lowerTags.find(upper, p + 1))
            lowerTags.replace(p, upper.size(), tag);
    }
    const struct {
        const char* what;
        std::string text;
    } layouts[] = {
        {"xml", kBankXml},
        {"xml on one line", oneLine(kBankXml)},
        {"sgml on one line", oneLine(kBankSgml)},
        {"value over two lines", broken},
        {"CR LF", crlf},
        {"lower-case tags", lowerTags},
    };
    for (const auto& layout : layouts)
        EXPECT_EQ(describeAll(ReadOfx(layout.text)), sgml) << layout.what;
}

// Inputs that must give no transaction and no account. The cases differ in what is lacking: the
// opening tag, the statement around a transaction, the transactions, or the end of the one that
// was begun.
TEST_F(OfxReader, FilesWithoutData)
{
    std::string lowerOfx = kBankSgml;
    lowerOfx.replace(lowerOfx.find("<OFX>"), 5, "<ofx>");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"lower-case opening ofx tag", lowerOfx},
        {"no opening tag", "<STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS>"},
        {"statement without transactions", "<OFX><STMTRS><ACCTID>1<LEDGERBAL><BALAMT>5</LEDGERBAL></STMTRS></OFX>"},
        {"transaction outside a statement", "<OFX><STMTTRN><TRNAMT>1</STMTTRN></OFX>"},
        {"transaction open at the end", "<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>x"},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so that an account left by one case is reported there and does
        // not upset the next.
        const std::size_t accountsBefore = AccountRegistry().Count();
        const OfxLoad load = ReadOfx(c.text);
        EXPECT_EQ(load.result, 0) << c.what;
        EXPECT_TRUE(load.items.empty()) << c.what;
        EXPECT_EQ(AccountRegistry().Count(), accountsBefore) << c.what << ": no account is left behind";
        // Callers can count on both reports even for an empty input, for instance to open and
        // close a progress display.
        EXPECT_EQ(load.calls.front(), "L0,0");
        EXPECT_EQ(load.calls.back(), "L2,0");
    }
}

// What ends a transaction when its closing tag is lacking: the next transaction, the next
// statement or the statement's closing tag, but not the end of the input. In "statements without
// closing tags" the second <STMTRS> completes transaction 1, while transaction 2 is still open at
// the end and is dropped together with account B, hence {1}.
TEST_F(OfxReader, StatementsAndTransactionBoundaries)
{
    // clang-format off
    const struct { const char* what; const char* text; std::vector<int> perAccount; } cases[] = {
        {"two bank statements",
         "<OFX><STMTRS><ACCTID>A<STMTTRN><FITID>1</STMTTRN><STMTTRN><FITID>2</STMTTRN></STMTRS>"
         "<STMTRS><ACCTID>B<STMTTRN><FITID>3</STMTTRN></STMTRS></OFX>", {2, 1}},
        {"statements without closing tags",
         "<OFX><STMTRS><ACCTID>A<STMTTRN><FITID>1<STMTRS><ACCTID>B<STMTTRN><FITID>2", {1}},
        {"transactions without closing tags",
         "<OFX><STMTRS><STMTTRN><FITID>1<STMTTRN><FITID>2<STMTTRN><FITID>3</STMTRS>", {3}},
        {"empty statement between two",
         "<OFX><CCSTMTRS><STMTTRN><FITID>1</STMTTRN></CCSTMTRS><STMTRS></STMTRS>"
         "<INVSTMTRS><STMTTRN><FITID>2</STMTTRN></INVSTMTRS>", {1, 1}},
        {"stray closing statement tag opens one",
         "<OFC></STMTRS><STMTTRN><FITID>1</STMTTRN>", {1}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const OfxLoad load = ReadOfx(c.text);
        // Counts per account, in the order of the accounts. An empty statement would show up as a
        // 0, so {1, 1} for "empty statement between two" also says that it left no account.
        std::vector<int> perAccount;
        for (TParsedAccount* a : load.accounts())
            perAccount.push_back(static_cast<int>(a->Transactions().size()));
        EXPECT_EQ(perAccount, c.perAccount) << c.what;
        // Rows are numbered from 1 through the whole file and do not start again with a new
        // account: the two statements of the first case give 1, 2 and 3.
        for (std::size_t i = 0; i < load.items.size(); ++i)
            EXPECT_EQ(load.items[i]->Row(), static_cast<int>(i + 1)) << c.what;
    }

    // This and the next block pick their texts by position in the table, so a row added in front
    // of them shifts the indexes 0 and 3.
    const OfxLoad two = ReadOfx(cases[0].text);
    ASSERT_EQ(two.items.size(), 3u);
    EXPECT_EQ(two.items[2]->Reference(), "3") << "no empty transaction at a statement boundary";
    EXPECT_EQ(two.items[2]->AccountID(), "B");

    const OfxLoad types = ReadOfx(cases[3].text);
    ASSERT_EQ(types.items.size(), 2u);
    EXPECT_EQ(types.items[0]->Account()->AccountType, 2);
    // Neither statement has an ACCTTYPE, so the text comes from the kind of statement, CCSTMTRS or
    // INVSTMTRS.
    EXPECT_EQ(types.items[0]->AccountRawType(), "Credit Card");
    EXPECT_EQ(types.items[1]->Account()->AccountType, 4);
    EXPECT_EQ(types.items[1]->AccountRawType(), "Investment");
}

// How the four dates stand in for one another. Without DTPOSTED, the main date comes from DTSETTLE
// or DTUSER before DTTRADE, and dates not given take the main date. A DTPOSTED that is there but
// unreadable, such as "2017-01-05", gives 0 and is not replaced by DTUSER; just the initiated
// date, which has DTUSER as its own source, is filled.
TEST_F(OfxReader, TransactionDates)
{
    // clang-format off
    const struct { const char* tags; DateValue date, init, settle, trade; } cases[] = {
        {"<DTSETTLE>20170103<DTTRADE>20170102",
         at(2017, 1, 3), at(2017, 1, 3), at(2017, 1, 3), at(2017, 1, 2)},
        {"<DTUSER>20170105<DTTRADE>20170102",
         at(2017, 1, 5), at(2017, 1, 5), at(2017, 1, 5), at(2017, 1, 2)},
        {"<DTPOSTED>2017-01-05<DTUSER>20170105",
         0, at(2017, 1, 5), 0, 0},
        {"<TRNAMT>1", 0, 0, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const OfxLoad load = ReadOfx(std::string("<OFX><STMTRS><STMTTRN>") + c.tags + "</STMTTRN></STMTRS>");
        ASSERT_EQ(load.items.size(), 1u) << c.tags;
        const TParsedTransaction& t = *load.items[0];
        EXPECT_EQ(t.Date(), c.date) << c.tags;
        EXPECT_EQ(t.InitiatedDate(), c.init) << c.tags;
        EXPECT_EQ(t.SettleDate(), c.settle) << c.tags;
        EXPECT_EQ(t.TradeDate(), c.trade) << c.tags;
    }
}

TEST_F(OfxReader, InvestmentStatementWithSecurityListAfterIt)
{
    const char* text = R"(<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS>
<CURDEF>USD<INVACCTFROM><BROKERID>fidelity.com<ACCTID>X0000001</INVACCTFROM>
<INVTRANLIST>
<BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20170110<DTSETTLE>20170113</INVTRAN>
<SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID>
<UNITS>10<UNITPRICE>120.50<COMMISSION>4.95<FEES>0.05<TOTAL>-1210.00
<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>
<INCOME><INVTRAN><FITID>D1<DTTRADE>20170115</INVTRAN><SECID><UNIQUEID>922908363<UNIQUEIDTYPE>CUSIP</SECID>
<INCOMETYPE>DIV<TOTAL>12.34<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INCOME>
<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20170120<TRNAMT>500<FITID>T1<NAME>Transfer in</STMTTRN>
<SUBACCTFUND>CASH</INVBANKTRAN>
</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
<SECLISTMSGSRSV1><SECLIST>
<STOCKINFO><SECINFO><SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Apple Inc.<TICKER>AAPL</SECINFO></STOCKINFO>
<MFINFO><SECINFO><SECID><UNIQUEID>922908363<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Vanguard S&amp;P 500<TICKER>VFINX</SECINFO></MFINFO>
</SECLIST></SECLISTMSGSRSV1></OFX>)";
    const OfxLoad load = ReadOfx(text);
    // The nested aggregates must not count as transactions of their own: INVBUY and INVTRAN belong
    // to the BUYSTOCK, and INVBANKTRAN merely wraps its STMTTRN.
    ASSERT_EQ(load.result, 3);
    ASSERT_EQ(load.items.size(), 3u);

    const TParsedTransaction& buy = *load.items[0];
    EXPECT_EQ(buy.InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(buy.Quantity(), 10);
    EXPECT_EQ(buy.StoredPrice(), 120.5);
    EXPECT_EQ(buy.Commission(), 4.95);
    EXPECT_EQ(buy.Fees(), 0.05);
    // The amount comes from TOTAL, there being no TRNAMT. It agrees with the other fields: 10 *
    // 120.50 + 4.95 + 0.05 = 1210.
    EXPECT_EQ(buy.AmountOut(), 1210);
    EXPECT_EQ(buy.Date(), at(2017, 1, 13)) << "DTSETTLE comes before DTTRADE";
    EXPECT_EQ(buy.TradeDate(), at(2017, 1, 10));
    EXPECT_EQ(buy.SecurityID(), "037833100");
    EXPECT_EQ(buy.SecurityType(), "CUSIP");
    EXPECT_EQ(buy.SecurityName(), "Apple Inc.") << "from the security list read after the statement";
    EXPECT_EQ(buy.Ticker(), "AAPL");
    EXPECT_EQ(buy.Account()->AccountType, 4);

    const TParsedTransaction& income = *load.items[1];
    EXPECT_EQ(income.InvestmentAction(), "INCOME") << "INCOMETYPE does not start another transaction";
    EXPECT_EQ(income.AmountIn(), 12.34);
    EXPECT_EQ(income.Ticker(), "VFINX");
    EXPECT_EQ(income.SecurityName(), "Vanguard S&P 500") << "decoded like a payee";

    const TParsedTransaction& cash = *load.items[2];
    // The action and security of the INCOME just before must not carry over into a plain bank
    // transaction of the same statement.
    EXPECT_EQ(cash.InvestmentAction(), "");
    EXPECT_EQ(cash.AmountIn(), 500);
    EXPECT_EQ(cash.SecurityID(), "");

    const TSecurityRegistry* registry = SecurityRegistry();
    ASSERT_NE(registry, nullptr);
    // Each security is named twice in the text, once by a transaction and once by the list, but is
    // registered once. The key is the id's type and the id, as in "CUSIP:922908363".
    EXPECT_EQ(registry->Count(), 2u);
    ASSERT_NE(registry->Find("CUSIP:922908363"), nullptr);
    EXPECT_EQ(registry->Find("CUSIP:922908363")->Name, "Vanguard S&P 500");
}

// A card statement can name a card for each transaction in CCACCTTO. A new sub-account starts
// where the card differs from that of the transaction before: A, A, B gives two accounts, but A,
// B, A gives three, since the parser does not go back to the first A.
TEST_F(OfxReader, CreditCardSubAccounts)
{
    // Builds one statement of the account MAIN with a transaction per card, with FITIDs counted
    // from 1. The balance follows the list, when the last card is the current one.
    auto statement = [](std::initializer_list<const char*> cards) {
        std::string s = "<OFX><CCSTMTRS><CURDEF>CAD<CCACCTFROM><ACCTID>MAIN</CCACCTFROM><BANKTRANLIST>";
        int n = 0;
        for (const char* card : cards)
            s += std::string("<STMTTRN><FITID>") + std::to_string(++n) + "<CCACCTTO><ACCTID>" + card +
                "</CCACCTTO></STMTTRN>";
        return s + "</BANKTRANLIST><LEDGERBAL><BALAMT>-50.00</LEDGERBAL></CCSTMTRS></OFX>";
    };
    // clang-format off
    const struct { std::initializer_list<const char*> cards; std::vector<std::string> subs; std::vector<int> sizes; } cases[] = {
        {{"A", "A", "B"}, {"A", "B"},      {2, 1}},
        {{"A", "B", "A"}, {"A", "B", "A"}, {1, 1, 1}},
        {{"A"},           {"A"},           {1}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const OfxLoad load = ReadOfx(statement(c.cards));
        std::vector<std::string> subs;
        std::vector<int> sizes;
        for (TParsedAccount* a : load.accounts()) {
            subs.push_back(a->SubAccountID);
            sizes.push_back(static_cast<int>(a->Transactions().size()));
            // What the statement says once, in front of its transactions, has to be copied to each
            // sub-account it is split into.
            EXPECT_EQ(a->AccountID, "MAIN");
            EXPECT_EQ(a->Currency, "CAD");
            EXPECT_EQ(a->AccountType, 2);
        }
        EXPECT_EQ(subs, c.subs);
        EXPECT_EQ(sizes, c.sizes);
        // A transaction's account id joins both parts, while the account keeps "MAIN" and "A" in
        // separate fields.
        EXPECT_EQ(load.items.front()->AccountID(), "MAIN-A");
        // The closing balance read after the transactions goes to the account current then.
        EXPECT_EQ(load.accounts().back()->RawBalance, "-50.00");
        // With a single sub-account the first is also the last and rightly holds "-50.00", so the
        // check for an empty balance applies from two on.
        if (load.accounts().size() > 1) {
            EXPECT_EQ(load.accounts().front()->RawBalance, "");
        }
    }
}

TEST_F(OfxReader, BalanceUnderADecimalComma)
{
    // Overrides the fixture's English format for the rest of this test.
    ScopedLocale german(LocaleFacts::germanDE());
    const OfxLoad load = ReadOfx("<OFX><STMTRS><STMTTRN><DTPOSTED>20170102<TRNAMT>-10,00</STMTTRN>"
                                 "<STMTTRN><DTPOSTED>20170101<TRNAMT>5,00</STMTTRN>"
                                 "<LEDGERBAL><BALAMT>1234.56</LEDGERBAL><AVAILBAL><BALAMT>1.00</AVAILBAL></STMTRS>");
    ASSERT_EQ(load.items.size(), 2u);
    // The stored text is rewritten with the locale's decimal separator: "1234.56" in the file
    // becomes "1234,56". The 1.00 of AVAILBAL, which comes later, must not replace it.
    EXPECT_EQ(load.items[0]->Account()->RawBalance, "1234,56");
    // Newest first: the newest gets the closing balance, the older one the balance after it.
    EXPECT_DOUBLE_EQ(load.items[0]->Balance(), 1234.56);
    // Going back past the newest transaction takes its amount off: 1234.56 - (-10.00) = 1244.56.
    EXPECT_DOUBLE_EQ(load.items[1]->Balance(), 1244.56);
}

// A closing balance is read like a transaction amount: a decimal comma, as
// some banks write it, no longer loses the balance (every running balance of
// the statement started from 0), and a plain number reads as before.
TEST_F(OfxReader, BalanceReadLikeAnAmount)
{
    struct Case {
        const char* balance;
        bool german;
        double newest; // the balance of the newer transaction (the last one)
    };
    const Case cases[] = {
        {"524,10", false, 524.10},
        {"-1.234,56", false, -1234.56},
        {"1,234.56", false, 1234.56},
        {"1234.56", false, 1234.56},
        {"1234.56", true, 1234.56},
        {"524,10", true, 524.10},
        {"no number", false, 0},
    };
    // The rows cross both separators with both locales. With two different separators, the last
    // one marks the decimals: "-1.234,56" is -1234.56 even under English rules. A text without a
    // number counts as a closing balance of 0 and does not stop the load.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.balance) + (c.german ? " (de-DE)" : " (en-US)"));
        ScopedLocale locale(c.german ? LocaleFacts::germanDE() : LocaleFacts::englishUS());
        const OfxLoad load = ReadOfx(std::string("<OFX><STMTRS><STMTTRN><DTPOSTED>20170101<TRNAMT>5.00</STMTTRN>"
                                                 "<STMTTRN><DTPOSTED>20170102<TRNAMT>-10.00</STMTTRN>"
                                                 "<LEDGERBAL><BALAMT>") +
            c.balance + "</LEDGERBAL></STMTRS></OFX>");
        ASSERT_EQ(load.items.size(), 2u);
        EXPECT_NEAR(load.items[1]->Balance(), c.newest, 1e-9);
        // The older balance is the newest less the -10.00 of the newer transaction, so 10 more:
        // 524.10 gives 534.10. The subtraction works on binary fractions, hence the small
        // tolerance.
        EXPECT_NEAR(load.items[0]->Balance(), c.newest + 10, 1e-9);
    }
}

// A text written as a CDATA section is the section's content, "<" and ">"
// included, in either form of the file and over several lines.
TEST_F(OfxReader, CdataSectionsAreTheirContent)
{
    // Each row holds two whole elements as they stand in the file, and the payee and memo that
    // must come of them.
    struct Case {
        const char* name;
        const char* memo;
        const char* expectedPayee;
        const char* expectedMemo;
    };
    // A section ends at the first "]]>". In the last row the content before it is "]]" for the
    // name, and for the memo a second "<![CDATA[", which is plain text there. Spaces around the
    // section and at the edges of its content go, as with other values.
    const Case cases[] = {
        {"<NAME><![CDATA[Rent <May>]]></NAME>", "<MEMO><![CDATA[a > b]]></MEMO>", "Rent <May>", "a > b"},
        {"<NAME> <![CDATA[ Shop ]]> </NAME>", "<MEMO><![CDATA[]]></MEMO>", "Shop", ""},
        // Over lines, joined as the reader joins any value (lines trimmed, nothing between).
        {"<NAME><![CDATA[Shop\n <3>]]></NAME>", "<MEMO><![CDATA[x]]>\n</MEMO>", "Shop<3>", "x"},
        {"<NAME><![CDATA[AT&amp;T]]>", "<MEMO>plain", "AT&T", "plain"}, // SGML form, usual clean-up
        {"<NAME><![CDATA[]]]]></NAME>", "<MEMO><![CDATA[<![CDATA[]]></MEMO>", "]]", "<![CDATA["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the CDATA rule the value ended at the section's "<": the text was lost.
        const std::string text = std::string("<OFX><STMTRS><STMTTRN><DTPOSTED>20170101<TRNAMT>-1.00\n") + c.name +
            "\n" + c.memo + "\n<FITID>7</STMTTRN></STMTRS></OFX>";
        const OfxLoad load = ReadOfx(text);
        ASSERT_EQ(load.items.size(), 1u);
        EXPECT_EQ(load.items[0]->Payee(), c.expectedPayee);
        EXPECT_EQ(load.items[0]->Memo(), c.expectedMemo);
        // The FITID stands behind both sections, so reading it shows that the scan goes on at the
        // right place after them.
        EXPECT_EQ(load.items[0]->Reference(), "7");
    }
    // A section the input cuts off takes the rest of it, and the open
    // transaction is not completed.
    EXPECT_EQ(ReadOfx("<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME><![CDATA[cut <FITID>1</STMTTRN>").items.size(), 0u);
}

// A large statement is read in two parts on two threads; wherever the later
// part starts, the records are those of a reading in one go, also where the
// part boundary falls in a text, a second statement, a card's sub-account or
// a security list, or a transaction is left open at the join.
TEST_F(OfxReader, ReadingInPartsGivesTheSameRecords)
{
    // Makes records that can be told apart: number 7 has the amount -7.25, the FITID F7 and the
    // memo "Shop & 7", so a lost, doubled or misplaced one shows. 10 + i % 20 keeps the day within
    // 10 to 29, two digits and valid in January. With closed false, a record ends where the next
    // one begins; extra goes behind the memo text.
    auto transactions = [](int first, int count, bool closed, const std::string& extra = "") {
        std::string s;
        for (int i = first; i < first + count; ++i) {
            s += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>201701" + std::to_string(10 + i % 20) + "<TRNAMT>-" +
                std::to_string(i) + ".25<FITID>F" + std::to_string(i) + "<NAME>POS PURCHASE<MEMO>Shop &amp; " +
                std::to_string(i) + extra;
            s += closed ? "</MEMO></STMTTRN>\n" : "\n";
        }
        return s;
    };
    const std::string bank = "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>1234</BANKACCTFROM><BANKTRANLIST>";
    const std::string balance = "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00</LEDGERBAL></STMTRS>";
    // The text of the memo looks like the start of a transaction. A part that began at this inner
    // <STMTTRN> would invent a record, so the case places two such sections between two runs of
    // twenty records.
    const std::string cdata = "<STMTTRN><FITID>C<MEMO><![CDATA[<STMTTRN><FITID>inside]]></MEMO></STMTTRN>";
    // Brings a card into the middle of the statement. The twenty transactions after it name no
    // card of their own, so their account depends on text that may lie in the other part.
    const std::string card = "<STMTTRN><FITID>K1<CCACCTTO><ACCTID>B</CCACCTTO></STMTTRN>";
    const std::string seclist = "<SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>9<UNIQUEIDTYPE>CUSIP</SECID>"
                                "<SECNAME>S</SECINFO></STOCKINFO></SECLIST>";
    const std::string invest = "<INVSTMTRS><CURDEF>USD<INVACCTFROM><ACCTID>X</INVACCTFROM><INVTRANLIST>"
                               "<BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20170110</INVTRAN><SECID><UNIQUEID>9"
                               "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>2<TOTAL>-6</INVBUY></BUYSTOCK>";
    // clang-format off
    const std::pair<const char*, std::string> cases[] = {
        {"open tags, one statement", "<OFX>" + bank + transactions(1, 40, false) + balance + "</OFX>"},
        {"closed tags",              "<OFX>" + bank + transactions(1, 40, true) + balance + "</OFX>"},
        {"left open at the end",     "<OFX>" + bank + transactions(1, 40, false) + "<LEDGERBAL><BALAMT>5</OFX>"},
        {"second statement",         "<OFX>" + bank + transactions(1, 30, false) + balance + bank +
                                     transactions(31, 10, true) + balance + "</OFX>"},
        {"text in a CDATA section",  "<OFX>" + bank + transactions(1, 20, true) + cdata + cdata +
                                     transactions(21, 20, true) + balance + "</OFX>"},
        {"card sub-accounts",        "<OFX><CCSTMTRS><CCACCTFROM><ACCTID>M</CCACCTFROM><BANKTRANLIST>" +
                                     transactions(1, 20, true) + card + transactions(21, 20, true) +
                                     "</BANKTRANLIST></CCSTMTRS></OFX>"},
        {"security list at the join", "<OFX>" + seclist + invest + "<INVBANKTRAN>" + transactions(1, 20, false) +
                                     seclist + transactions(21, 20, false) + "</INVTRANLIST></INVSTMTRS></OFX>"},
        {"inside a security list",   "<OFX>" + invest + "<SECLIST>" +
                                     transactions(1, 40, false, "<SECID><UNIQUEID>7<UNIQUEIDTYPE>CUSIP") + "</OFX>"},
        {"no transaction after the middle", "<OFX>" + bank + transactions(1, 40, true) + balance +
                                     std::string(4000, ' ') + "</OFX>"},
    };
    // clang-format on
    for (const auto& [what, text] : cases) {
        // Each text is read both with a line per record and as one long line, which offers no line
        // end to divide it at.
        for (const bool lines : {false, true}) {
            const std::string input = lines ? text : oneLine(text);
            // Discarded before each of the two readings; otherwise names registered by the first
            // could hide that the second failed to find them.
            TSecurityRegistry::Discard();
            // The first value of the splitting is the number of threads: 1 is the plain reading, 2
            // forces two parts and the 0 further down leaves the choice to the reader.
            const OfxLoad whole = ReadOfx(input, {.splitting = {1}});
            TSecurityRegistry::Discard();
            const OfxLoad parts = ReadOfx(input, {.splitting = {2, 1}});
            // Guards against two readings that agree because both found next to nothing.
            ASSERT_GT(whole.items.size(), 10u) << what;
            EXPECT_EQ(describeAll(parts), describeAll(whole)) << what << (lines ? " (lines)" : "");
            EXPECT_EQ(parts.calls, whole.calls) << what;
            // The descriptions show an account's id but not how many account objects carry it, so
            // a statement broken into two accounts at the join would show up just here.
            EXPECT_EQ(parts.accounts().size(), whole.accounts().size()) << what;
        }
    }
    // Unforced, the reader and the second thread share the parts out as they
    // go: a statement long enough for both to be busy meets somewhere between
    // the parts, wherever that is, with the same records.
    const std::string input = "<OFX>" + bank + transactions(1, 20000, false) + balance + "</OFX>";
    const std::vector<std::string> whole = describeAll(ReadOfx(input, {.splitting = {1}}));
    // Where the two threads meet depends on their timing, so the same reading is repeated a few
    // times.
    for (int round = 0; round < 3; ++round) {
        TSecurityRegistry::Discard();
        // Compares with == inside EXPECT_TRUE, so that a failure does not print 20000 long
        // descriptions twice.
        EXPECT_TRUE(describeAll(ReadOfx(input, {.splitting = {0, 1}})) == whole) << round;
    }
}

TEST_F(OfxReader, CancelDuringTheScanDeliversWhatWasRead)
{
    // Count the steps of a full read, then stop at each one in turn.
    OfxOptions counting;
    const OfxLoad full = ReadOfx(kBankSgml, counting);
    // The handing over makes one progress call for each transaction, so taking those off leaves
    // the calls of the scan.
    const int steps = full.progressCalls - static_cast<int>(full.items.size());
    ASSERT_GT(steps, 20);
    int previous = 0;
    for (int stop = 1; stop <= steps; ++stop) {
        OfxOptions options;
        options.cancelAtProgress = stop;
        const std::size_t accountsBefore = AccountRegistry().Count();
        const OfxLoad load = ReadOfx(kBankSgml, options);
        // Stopping later may not give fewer transactions than stopping earlier, because one that
        // is complete stays complete.
        EXPECT_GE(load.result, previous) << stop;
        // Cancelling the scan does not throw away its results: the transactions completed so far
        // are still handed to the receiver.
        EXPECT_EQ(static_cast<int>(load.items.size()), load.result) << stop;
        EXPECT_EQ(load.calls.back(), "L2,0");
        // The statement's account may have been begun before the stop; without a complete
        // transaction it has to be gone again.
        if (load.result == 0) {
            EXPECT_EQ(AccountRegistry().Count(), accountsBefore) << stop;
        }
        previous = load.result;
    }
    // Stopping at the last step of the scan already gives both transactions, so the loop has
    // covered the whole range from none to two.
    EXPECT_EQ(previous, 2);
}

// Returning false from progress during delivery ends the account at hand, not the load: the
// transactions of the next account still arrive.
TEST_F(OfxReader, CancelDuringDeliverySkipsTheRestOfThatAccount)
{
    const char* text = "<OFX><STMTRS><ACCTID>A<STMTTRN><FITID>1</STMTTRN><STMTTRN><FITID>2</STMTTRN>"
                       "<STMTTRN><FITID>3</STMTTRN></STMTRS><STMTRS><ACCTID>B<STMTTRN><FITID>4</STMTTRN></STMTRS>";
    OfxOptions probe;
    probe.noteProgress = true;
    // Nine entries are four deliveries with a progress call each, plus the end report. The
    // position restarts with account B, so T4 is followed by "L1,0".
    const OfxLoad full = ReadOfx(text, probe);
    // The delivery reports each transaction's position in its account.
    const std::vector<std::string> tail(full.calls.end() - 9, full.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"T1", "L1,0", "T2", "L1,1", "T3", "L1,2", "T4", "L1,0", "L2,0"}));

    OfxOptions options;
    // The last four progress calls are those after T1, T2, T3 and T4, so three before the last is
    // the one after T1. Transactions 2 and 3 are then left out, and 4 is delivered.
    options.cancelAtProgress = full.progressCalls - 3; // the call after the first delivery
    const OfxLoad load = ReadOfx(text, options);
    EXPECT_EQ(load.result, 4) << "the count includes undelivered transactions";
    ASSERT_EQ(load.items.size(), 2u);
    EXPECT_EQ(load.items[0]->Reference(), "1");
    EXPECT_EQ(load.items[1]->Reference(), "4");
    // The skipped ones stay with their account, which owns them now.
    TParsedAccount* a = load.items[0]->Account();
    // The account lists delivered and skipped transactions alike, so all three are found here,
    // with number 2 at index 1.
    ASSERT_EQ(a->Transactions().size(), 3u);
    EXPECT_EQ(a->Transactions()[1]->Reference(), "2");
}

// An exception from either callback reaches the caller of ParseStrings. One from the receiver lets
// the end report go out first, so a progress display is closed even then.
TEST_F(OfxReader, ReceiverErrorsPassOnAfterTheEndReport)
{
    std::vector<std::string> calls;
    const std::vector<std::string_view> lines = SplitLines(kBankSgml);
    std::vector<std::unique_ptr<TParsedTransaction>> got;
    int delivered = 0;
    EXPECT_THROW(TOFXParser::ParseStrings(
                     lines, "x.ofx",
                     [&](int mode, int) {
                         // Keeps the start and end reports and drops the steps, whose number does
                         // not matter here.
                         if (mode != 1)
                             calls.push_back("L" + std::to_string(mode));
                         return true;
                     },
                     [&](std::unique_ptr<TParsedTransaction> t) {
                         // Throws before the transaction is moved into the list, so the parameter
                         // still owns it and destroys it as the exception leaves. That also takes
                         // it off its account, whose list then holds one transaction instead of
                         // two.
                         if (++delivered == 2)
                             throw std::runtime_error("full");
                         got.push_back(std::move(t));
                     }),
        std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"L0", "L2"}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->Account()->Transactions().size(), 1u) << "the refused transaction went with the receiver";

    // A progress callback that throws during the scan: nothing leaks, no account is left empty.
    const std::size_t accountsBefore = AccountRegistry().Count();
    int step = 0;
    EXPECT_THROW(TOFXParser::ParseStrings(
                     lines, "x.ofx",
                     [&](int mode, int) {
                         if (mode == 1 && ++step == 60)
                             throw std::runtime_error("stop");
                         return true;
                     },
                     [&](std::unique_ptr<TParsedTransaction>) {}),
        std::runtime_error);
    // An upper bound and not an exact number: the text has one statement, so at most one account
    // may have been added when the callback threw.
    EXPECT_LE(AccountRegistry().Count(), accountsBefore + 1);
}

// The text is read by position: year, month, day, then as much of the time as is there.
// "2017011512" is twelve o'clock, and "2017011" ends in a one-digit day, the 1st. The fraction is
// a decimal one, so ".5" is 500 milliseconds and ".050" is 50. A date or time that does not exist,
// such as 30 February, 24 hours or 60 minutes, gives 0 as a whole.
TEST(OFXStrToDate, Conversions)
{
    // This test does not use the fixture, so it has to pin the number format itself.
    ScopedLocale pin(LocaleFacts::englishUS());
    // Despite its name this is 12:30.
    const DateValue noon = EncodeDateTime(2017, 1, 15, 12, 30, 0);
    // clang-format off
    const struct { const char* text; DateValue value; } cases[] = {
        {"20170115",                   EncodeDate(2017, 1, 15)},
        {"20170115123000.000[-5:EST]", noon},
        {"20170115123000[-5:EST]",     noon},
        {"201701151230",               noon},
        {"20170115123000.123",         EncodeDateTime(2017, 1, 15, 12, 30, 0, 123)},
        {"20170115123000.5",           EncodeDateTime(2017, 1, 15, 12, 30, 0, 500)},
        {"20170115123000.050",         EncodeDateTime(2017, 1, 15, 12, 30, 0, 50)},
        {"20170115123000.",            noon},
        {"2017011512",                 EncodeDateTime(2017, 1, 15, 12, 0, 0)},
        {"2017011",                    EncodeDate(2017, 1, 1)},
        {"2017-01-15",                 0},
        {"20170230",                   0},
        {"20171315",                   0},
        {"20170115240000",             0},
        {"20170115236000",             0},
        {"00000115",                   0},
        {"",                           0},
        {"[0:GMT]",                    0},
        {"20160229",                   EncodeDate(2016, 2, 29)},
        {"99991231235959",             EncodeDateTime(9999, 12, 31, 23, 59, 59)},
        {"2017O115",                   0},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TOFXParser::OFXStrToDate(c.text), c.value) << c.text;

    ScopedLocale german(LocaleFacts::germanDE());
    EXPECT_EQ(TOFXParser::OFXStrToDate("20170115123000.500"), noon) << "the fraction does not read under a comma";
    // A fraction of zeros, or a bare point, adds nothing, so these read the same under a decimal
    // comma.
    for (const char* zeros : {"20170115123000.000[-5:EST]", "20170115123000.0", "20170115123000."})
        EXPECT_EQ(TOFXParser::OFXStrToDate(zeros), noon) << zeros;
}

// Every prefix of a good file reads without fault, each line in an allocation
// of its own size so that the sanitizers see any read past a line's end.
TEST_F(OfxReader, EveryPrefixReadsCleanly)
{
    for (const std::string& text : {std::string(kBankSgml), oneLine(kBankXml)}) {
        int previous = 0;
        // Runs up to and including the full length, so the last round reads the complete text.
        for (std::size_t n = 0; n <= text.size(); ++n) {
            std::vector<std::unique_ptr<char[]>> storage;
            std::vector<std::string_view> lines;
            for (std::string_view line : SplitLines(std::string_view(text).substr(0, n))) {
                // The views in lines point into these buffers, so storage has to live as long as
                // they do. Growing the vector moves the pointers and not the buffers, so earlier
                // views stay valid.
                storage.push_back(std::make_unique<char[]>(line.size()));
                std::memcpy(storage.back().get(), line.data(), line.size());
                lines.emplace_back(storage.back().get(), line.size());
            }
            const OfxLoad load = test::ReadOfxLines(lines);
            // One more character may complete a transaction but must not lose one that a shorter
            // prefix already gave.
            ASSERT_GE(load.result, previous) << n;
            ASSERT_LE(load.result, 2) << n;
            previous = load.result;
        }
        // The full text gives both transactions, which shows that the rounds before it really read
        // the statement.
        EXPECT_EQ(previous, 2);
    }
}

// Inputs of about four million characters that would take a parser very long if it searched the
// rest of the text again at each character, tag or line.
TEST_F(OfxReader, HostileInputsEndQuickly)
{
    const std::size_t big = 4 << 20;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"only '>'", "<OFX>" + std::string(big, '>') + "<STMTRS><STMTTRN><FITID>1</STMTTRN>"},
        {"only '<'", "<OFX><STMTRS>" + std::string(big, '<')},
        {"'<>' pairs", "<OFX><STMTRS>" + std::string(big, '<') + std::string(big, '>')},
        {"one giant value", "<OFX><STMTRS><STMTTRN><NAME>" + std::string(big, 'x') + "</STMTTRN>"},
        {"one giant tag", "<OFX><STMTRS><" + std::string(big, 'A') + "><STMTTRN><FITID>1</STMTTRN>"},
        {"binary", std::string("<OFX>\0\x01\xff<\xfe>\x80", 11) + std::string(big, '\0')},
        {"many empty lines", "<OFX><STMTRS><STMTTRN><NAME>a" + std::string(big / 8, '\n') + "b</STMTTRN>"},
    };
    for (const auto& c : cases) {
        // Processor time, so a busy machine does not count; linear work takes a
        // fraction of a second even under the sanitizers, quadratic work hours.
        const std::clock_t start = std::clock();
        const OfxLoad load = ReadOfx(c.text);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        // The limit tells linear from quadratic work and is no measure of speed, so it is
        // generous.
        EXPECT_LT(seconds, 20.0) << c.what;
        EXPECT_LE(load.result, 1) << c.what;
    }
    const OfxLoad name = ReadOfx(cases[3].text);
    ASSERT_EQ(name.items.size(), 1u);
    // The value arrives at full length; the parser does not cut long texts.
    EXPECT_EQ(name.items[0]->Payee().size(), big);
    const OfxLoad lines = ReadOfx(cases[6].text);
    ASSERT_EQ(lines.items.size(), 1u);
    // The 524288 line ends between "a" and "b" add nothing to the value. As above, the text is
    // picked by its position in the table.
    EXPECT_EQ(lines.items[0]->Payee(), "ab");
}
