/*
 * Builds an OFX statement in one string: GenerateStatement sets the form flags of a Writer, then
 * bankStatement or investmentStatement writes the header, the account, the transactions and the
 * closing parts. The flags turn the same calls into SGML, indented XML or one-line XML, and the
 * nesting depth needs each open matched by a close. One mt19937 is passed by reference through the
 * helpers, so an added or moved draw changes what follows for the same seed.
 */
#include "statement_generator.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>

namespace ledgerlift::bench {

namespace {

constexpr std::array<std::string_view, 16> kPayees = {"STARBUCKS STORE 00421", "POS PURCHASE", "SHELL OIL 5744",
    "AMAZON.COM*MK1AB2CD3", "DEBIT CARD PURCHASE 4411", "PAYROLL ACME CORP", "AT&amp;T MOBILITY", "WHOLE FOODS MKT",
    "BILL PAYMENT", "CITY OF SPRINGFIELD UTIL", "TRANSFER TO SAVINGS", "NETFLIX.COM", "CHECK 1042",
    "UBER TRIP HELP.UBER.COM", "ATM WITHDRAWAL 000123", "INTEREST PAYMENT"};
constexpr std::array<std::string_view, 8> kMemos = {"", "STARBUCKS 123 SPRINGFIELD", "ONLINE TRANSFER REF 77",
    "RECURRING PAYMENT", "", "CARD 4411 GROCERIES", "", "PPD ID: 1234567890"};
constexpr std::array<std::string_view, 6> kTypes = {"DEBIT", "CREDIT", "POS", "CHECK", "ATM", "XFER"};

// closing and newlines have no default and must be set before the first write. In the SGML form
// only elements go without an end tag; aggregates are closed in each form.
struct Writer {
    std::string out;
    bool closing; // XML form
    bool newlines;
    int depth = 0;

    void open(std::string_view tag)
    {
        indent();
        out += '<';
        out += tag;
        out += '>';
        ++depth;
        end();
    }
    void close(std::string_view tag)
    {
        // Stepping back first puts the end tag level with its start tag. A close without an open
        // would make depth negative, which indent would turn into a huge length.
        --depth;
        indent();
        out += "</";
        out += tag;
        out += '>';
        end();
    }
    // The value is written as it stands, so callers pass text whose special characters are already
    // entities, as the ampersand in kPayees is.
    void element(std::string_view tag, std::string_view value)
    {
        indent();
        out += '<';
        out += tag;
        out += '>';
        out += value;
        if (closing) {
            out += "</";
            out += tag;
            out += '>';
        }
        end();
    }
    void indent()
    {
        if (newlines && closing)
            out.append(static_cast<std::size_t>(depth), ' ');
    }
    void end()
    {
        if (newlines)
            out += "\r\n";
    }
};

std::string date(std::mt19937& rng, std::size_t i, std::size_t n)
{
    // Oldest first, spread over about three years from 2015.
    const int day = static_cast<int>(i * 1000 / (n ? n : 1));
    // A year counts as twelve months of 30 days: i = 500 of n = 1000 gives day 500, so year 2016,
    // month 140 / 30 + 1 = 5 and dom 21. As i is below n, day stays below 1000 and the last dates
    // fall in October 2017.
    const int year = 2015 + day / 360;
    const int month = (day % 360) / 30 + 1;
    const int dom = day % 30 + 1;
    char buf[40];
    // With 30-day months February would get days 29 and 30, so both are written as 28.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02u%02u00.000[-5:EST]", year, month > 12 ? 12 : month,
        month == 2 && dom > 28 ? 28 : dom, static_cast<unsigned>(rng() % 24), static_cast<unsigned>(rng() % 60));
    return buf;
}

// From 0.00 to 1999.99 in size; the caller chooses the sign.
std::string money(std::mt19937& rng, bool negative)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%u.%02u", negative ? "-" : "", static_cast<unsigned>(rng() % 2000),
        static_cast<unsigned>(rng() % 100));
    return buf;
}

// Leaves the OFX aggregate open: the caller adds its message sets and must close it last.
void header(Writer& w)
{
    if (w.closing) {
        w.out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";
        w.end();
        w.out += "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>";
        w.end();
    } else {
        // The empty last entry gives the blank line that parts this header from the data.
        for (const char* line : {"OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE", "ENCODING:USASCII",
                 "CHARSET:1252", "COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", ""}) {
            w.out += line;
            w.out += "\r\n";
        }
    }
    w.open("OFX");
    w.open("SIGNONMSGSRSV1");
    w.open("SONRS");
    w.open("STATUS");
    w.element("CODE", "0");
    w.element("SEVERITY", "INFO");
    w.close("STATUS");
    w.element("DTSERVER", "20180101120000.000[-5:EST]");
    w.element("LANGUAGE", "ENG");
    w.open("FI");
    w.element("ORG", "Example Bank");
    w.element("FID", "1234");
    w.close("FI");
    w.element("INTU.BID", "1234");
    w.close("SONRS");
    w.close("SIGNONMSGSRSV1");
}

void bankStatement(Writer& w, std::size_t n, std::mt19937& rng)
{
    header(w);
    w.open("BANKMSGSRSV1");
    w.open("STMTTRNRS");
    w.element("TRNUID", "1");
    w.open("STMTRS");
    w.element("CURDEF", "USD");
    w.open("BANKACCTFROM");
    w.element("BANKID", "011000015");
    w.element("ACCTID", "000123456789");
    w.element("ACCTTYPE", "CHECKING");
    w.close("BANKACCTFROM");
    w.open("BANKTRANLIST");
    w.element("DTSTART", "20150101");
    w.element("DTEND", "20180101");
    char fitid[32];
    for (std::size_t i = 0; i < n; ++i) {
        const bool credit = rng() % 4 == 0;
        w.open("STMTTRN");
        w.element("TRNTYPE", kTypes[rng() % kTypes.size()]);
        w.element("DTPOSTED", date(rng, i, n));
        w.element("TRNAMT", money(rng, !credit));
        // The index makes the id unique within the statement: i = 7 gives 20150000000007.
        std::snprintf(fitid, sizeof fitid, "2015%010zu", i);
        w.element("FITID", fitid);
        if (rng() % 10 == 0)
            w.element("CHECKNUM", std::to_string(1000 + i % 9000));
        w.element("NAME", kPayees[rng() % kPayees.size()]);
        // The memo is drawn even when none is written: three of the eight entries are empty, and
        // for those the element is left out.
        const std::string_view memo = kMemos[rng() % kMemos.size()];
        if (!memo.empty())
            w.element("MEMO", memo);
        w.close("STMTTRN");
    }
    w.close("BANKTRANLIST");
    // The balances are fixed figures, not sums of the transactions above.
    w.open("LEDGERBAL");
    w.element("BALAMT", "12345.67");
    w.element("DTASOF", "20180101");
    w.close("LEDGERBAL");
    w.open("AVAILBAL");
    w.element("BALAMT", "12000.00");
    w.element("DTASOF", "20180101");
    w.close("AVAILBAL");
    w.close("STMTRS");
    w.close("STMTTRNRS");
    w.close("BANKMSGSRSV1");
    w.close("OFX");
}

struct Security {
    const char* cusip;
    const char* name;
    const char* ticker;
};
// Trades and income draw from this table and the security list writes all of it, so each CUSIP
// used in a transaction is also described there.
constexpr Security kSecurities[] = {{"037833100", "Apple Inc.", "AAPL"}, {"594918104", "Microsoft Corp.", "MSFT"},
    {"922908363", "Vanguard 500 Index Admiral", "VFIAX"}, {"464287200", "iShares Core S&amp;P 500 ETF", "IVV"},
    {"31617E620", "Fidelity Contrafund", "FCNTX"}};

void secId(Writer& w, const Security& s)
{
    w.open("SECID");
    w.element("UNIQUEID", s.cusip);
    w.element("UNIQUEIDTYPE", "CUSIP");
    w.close("SECID");
}

void investmentStatement(Writer& w, std::size_t n, std::mt19937& rng)
{
    header(w);
    w.open("INVSTMTMSGSRSV1");
    w.open("INVSTMTTRNRS");
    w.element("TRNUID", "1");
    w.open("INVSTMTRS");
    w.element("DTASOF", "20180101");
    w.element("CURDEF", "USD");
    w.open("INVACCTFROM");
    w.element("BROKERID", "example.com");
    w.element("ACCTID", "X12345678");
    w.close("INVACCTFROM");
    w.open("INVTRANLIST");
    w.element("DTSTART", "20150101");
    w.element("DTEND", "20180101");
    char fitid[32];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(fitid, sizeof fitid, "INV%012zu", i);
        const Security& s = kSecurities[rng() % std::size(kSecurities)];
        // 0 is a buy, 1 a sale, 2 a dividend and 3 a cash movement, each about a quarter of the
        // records.
        const unsigned kind = rng() % 4;
        auto invtran = [&] {
            w.open("INVTRAN");
            w.element("FITID", fitid);
            // One drawn date serves both elements, since a second call would draw another hour and
            // minute.
            const std::string d = date(rng, i, n);
            w.element("DTTRADE", d);
            w.element("DTSETTLE", d);
            w.close("INVTRAN");
        };
        if (kind <= 1) {
            const bool buy = kind == 0;
            const char* aggregate = buy ? "BUYSTOCK" : "SELLSTOCK";
            w.open(aggregate);
            w.open(buy ? "INVBUY" : "INVSELL");
            invtran();
            secId(w, s);
            const unsigned units = 1 + rng() % 200;
            // Units and total take opposite signs: a buy adds units and takes money, a sale the
            // reverse. TOTAL is drawn by itself and is not units times price.
            w.element("UNITS", (buy ? "" : "-") + std::to_string(units));
            w.element("UNITPRICE", money(rng, false));
            w.element("COMMISSION", "4.95");
            w.element("TOTAL", money(rng, buy));
            w.element("SUBACCTSEC", "CASH");
            w.element("SUBACCTFUND", "CASH");
            w.close(buy ? "INVBUY" : "INVSELL");
            w.element(buy ? "BUYTYPE" : "SELLTYPE", buy ? "BUY" : "SELL");
            w.close(aggregate);
        } else if (kind == 2) {
            w.open("INCOME");
            invtran();
            secId(w, s);
            w.element("INCOMETYPE", "DIV");
            w.element("TOTAL", money(rng, false));
            w.element("SUBACCTSEC", "CASH");
            w.element("SUBACCTFUND", "CASH");
            w.close("INCOME");
        } else {
            w.open("INVBANKTRAN");
            w.open("STMTTRN");
            w.element("TRNTYPE", "CREDIT");
            w.element("DTPOSTED", date(rng, i, n));
            w.element("TRNAMT", money(rng, rng() % 2 == 0));
            w.element("FITID", fitid);
            w.element("NAME", "ELECTRONIC FUNDS TRANSFER");
            w.close("STMTTRN");
            w.element("SUBACCTFUND", "CASH");
            w.close("INVBANKTRAN");
        }
    }
    w.close("INVTRANLIST");
    w.close("INVSTMTRS");
    w.close("INVSTMTTRNRS");
    w.close("INVSTMTMSGSRSV1");
    w.open("SECLISTMSGSRSV1");
    w.open("SECLIST");
    for (const Security& s : kSecurities) {
        w.open("STOCKINFO");
        w.open("SECINFO");
        secId(w, s);
        w.element("SECNAME", s.name);
        w.element("TICKER", s.ticker);
        w.close("SECINFO");
        w.close("STOCKINFO");
    }
    w.close("SECLIST");
    w.close("SECLISTMSGSRSV1");
    w.close("OFX");
}

} // namespace

const char* FormName(StatementForm form)
{
    switch (form) {
    case StatementForm::Sgml: return "sgml";
    case StatementForm::Xml: return "xml";
    case StatementForm::XmlOneLine: return "xml-one-line";
    case StatementForm::Investment: return "investment";
    }
    // Reached only by a value that is none of the four forms.
    return "?";
}

std::string GenerateStatement(StatementForm form, std::size_t transactions, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Writer w;
    // The SGML and investment forms leave this false, so they share the plain-text header and the
    // elements without end tags.
    w.closing = form == StatementForm::Xml || form == StatementForm::XmlOneLine;
    w.newlines = form != StatementForm::XmlOneLine;
    // An estimate of the bytes per transaction, larger for XML with its end tags; a low one costs
    // only reallocations.
    w.out.reserve(transactions * (w.closing ? 330 : 200) + 4096);
    if (form == StatementForm::Investment)
        investmentStatement(w, transactions, rng);
    else
        bankStatement(w, transactions, rng);
    // out is a member of w, so without the move the return would copy the whole text.
    return std::move(w.out);
}

} // namespace ledgerlift::bench
