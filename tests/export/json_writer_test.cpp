#include "export/json_writer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/locale_facts.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// The text of a field of a JSON line as it stands, up to the next ',' or '}'.
std::string rawField(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return "(none)";
    const std::size_t from = at + key.size() + 3;
    return line.substr(from, line.find_first_of(",}", from) - from);
}

// A CSV cell of the German locale ("1.234,50") as the decimal it shows, in its
// shortest form ("1234.5").
std::string shownDecimal(std::string cell)
{
    std::erase(cell, '.');
    std::replace(cell.begin(), cell.end(), ',', '.');
    if (cell.find('.') != std::string::npos) {
        cell.erase(cell.find_last_not_of('0') + 1);
        if (cell.back() == '.')
            cell.pop_back();
    }
    return cell == "-0" ? "0" : cell;
}

double centsAddedUp(int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += 0.01;
    return sum; // 1000.0000000001588 for 100000
}

} // namespace

// Every money and share figure of a line is the value the CSV file shows for
// it, rounded as its pattern rounds, in its shortest exact form: no binary
// residue of a running balance, no digits the CSV file does not have.
TEST(JsonLines, FiguresAreTheCsvsValuesInTheirShortestForm)
{
    struct Case {
        const char* money;
        const char* shares;
        double value;
        const char* moneyJson;
        const char* sharesJson;
    };
    // clang-format off
    const Case cases[] = {
        {"0.00;-0.00",             "0.0000", 0.1 + 0.2,            "0.3",             "0.3"},
        {"0.00;-0.00",             "0.0000", 3089.1600000000003,   "3089.16",         "3089.16"},
        {"0.00;-0.00",             "0.0000", 3287.9999999999995,   "3288",            "3288"},
        {"0.00;-0.00",             "0.0000", centsAddedUp(100000), "1000",            "1000"},
        {"0.00;-0.00",             "0.0000", 50089208.56999917,    "50089208.57",     "50089208.57"},
        {"0.00;-0.00",             "0.0000", -25716712.82000025,   "-25716712.82",    "-25716712.82"},
        {"0.00;-0.00",             "0.0000", 123456789012.345,     "123456789012.35", "123456789012.345"},
        {"0.00;-0.00",             "0.0000", 1.005,                "1.01",            "1.005"},
        {"0.00;-0.00",             "0.0000", 2.675,                "2.68",            "2.675"},
        {"0.00;-0.00",             "0.0000", -0.005,               "-0.01",           "-0.005"},
        {"0.00;-0.00",             "0.0000", -0.004,               "0",               "-0.004"},
        {"0.00;-0.00",             "0.0000", 1.23456,              "1.23",            "1.2346"},
        {"0.00;-0.00",             "0.0000", 0.00005,              "0",               "0.0001"},
        {"0",                      "0",      2.5,                  "3",               "3"},
        {"0",                      "0",      -2.5,                 "-3",              "-3"},
        {"0",                      "0",      1234.4999,            "1234",            "1234"},
        {",0.0000;-,0.0000",       "0.00",   1234567.00005,        "1234567.0001",    "1234567"},
        {",0.0000;-,0.0000",       "0.00",   -9999.99995,          "-10000",          "-10000"},
        {"0.0#",                   "0.0#",   7,                    "7",               "7"},
        {"0.0#",                   "0.0#",   1.5,                  "1.5",             "1.5"},
        {"0.00;-0.0",              "0.00",   -1.25,                "-1.3",            "-1.25"},
        {"0.00;-0.0",              "0.00",   1.25,                 "1.25",            "1.25"},
        {"0.00 \"EUR\";(0.00 EUR)", "0.00",  -12.345,              "-12.35",          "-12.35"},
    };
    // clang-format on
    ScopedLocale pin(LocaleFacts::germanDE()); // the CSV file's 1.234,50 is 1234.5 in JSON
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.money) + " / " + c.shares + " with " + std::to_string(c.value));
        TParsedFilePresenter presenter;
        TMainOptions options;
        options.CurrentCurrencyFormat = c.money;
        options.CurrentSharesFormat = c.shares;
        options.ApplyPatterns(presenter);
        auto T = std::make_unique<TParsedTransaction>();
        T->SetAmount(c.value);
        T->SetBalance(c.value);
        T->SetQuantity(c.value);
        presenter.TryImportCallback(std::move(T));

        const std::string line = JsonLines(presenter, ActiveSection::Transactions);
        EXPECT_EQ(rawField(line, "amount"), c.moneyJson) << line;
        EXPECT_EQ(rawField(line, "balance"), c.moneyJson) << line;
        EXPECT_EQ(rawField(line, "quantity"), c.sharesJson) << line;

        // The same figures as the CSV file's cells, where the pattern's own
        // texts leave a plain number.
        ASSERT_TRUE(SaveCSVFile(presenter, options, (dir / "out.csv").string(), nullptr));
        const std::string csv = test::ReadAll(dir / "out.csv");
        const std::size_t begin = csv.find("\r\n") + 2;
        std::vector<std::string> cells;
        std::stringstream row(csv.substr(begin, csv.find("\r\n", begin) - begin));
        for (std::string cell; std::getline(row, cell, ';');)
            cells.push_back(cell);
        ASSERT_GT(cells.size(), std::size_t{kColQuantity});
        for (const auto& [column, json] : {std::pair{kColAmount, c.moneyJson}, std::pair{kColBalance, c.moneyJson},
                 std::pair{kColQuantity, c.sharesJson}}) {
            const std::string& cell = cells[column];
            if (cell.find_first_not_of("0123456789.,-") == std::string::npos) {
                EXPECT_EQ(shownDecimal(cell), json) << cell;
            }
        }
    }
}

// Texts are written as nlohmann-json writes them (UTF-8 kept, controls
// escaped, invalid bytes replaced), whatever bytes they hold, and the lines of
// many rows, formatted in blocks on several threads, come in row order.
TEST(JsonLines, TextsAsTheLibraryWritesThemInRowOrder)
{
    // clang-format off
    const std::string texts[] = {
        "plain",
        "quote \" and backslash \\",
        std::string("controls \x01\x08\t\n\x0b\x0c\r\x1f\x7f end"),
        "accents \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80",
        "overlong \xC0\xAF, surrogate \xED\xA0\x80, too high \xF4\x90\x80\x80",
        "cut \xE2\x82",
        "lone \x80 continuation, \xFF",
        "\xC3",
    };
    // clang-format on
    ScopedLocale pin(LocaleFacts::englishUS());
    TParsedFilePresenter presenter;
    TMainOptions options;
    options.ApplyPatterns(presenter);
    constexpr int kRows = 20000; // several blocks
    for (int i = 0; i < kRows; ++i) {
        auto T = std::make_unique<TParsedTransaction>();
        const std::string& text = texts[static_cast<std::size_t>(i) % std::size(texts)];
        T->SetPayee(text);
        T->SetMemo(text + std::to_string(i));
        T->SetAmount(i + 1);
        presenter.TryImportCallback(std::move(T));
    }
    const std::string lines = JsonLines(presenter, ActiveSection::Transactions);
    std::size_t at = 0;
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        const std::size_t end = lines.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = lines.substr(at, end - at);
        at = end + 1;
        const std::string& text = texts[static_cast<std::size_t>(i) % std::size(texts)];
        const auto dumped = [](const std::string& value) {
            return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        EXPECT_NE(line.find("\"payee\":" + dumped(text) + ","), std::string::npos) << line;
        EXPECT_NE(line.find("\"memo\":" + dumped(text + std::to_string(i)) + ","), std::string::npos) << line;
        EXPECT_EQ(rawField(line, "amount"), std::to_string(i + 1));
    }
    EXPECT_EQ(at, lines.size());
}

// A transaction's own currency is its "currency" (the account's is not
// reused for it, nor its for the account's other rows); one converted into
// the account's currency tells from what and at which rate, in key order; a
// statement without a closing balance leaves "balance" out.
TEST(JsonLines, OwnAndOriginalCurrenciesAndNoBalance)
{
    TParsedFilePresenter presenter; // releases the account with its last row
    TParsedAccount* account = TParsedAccount::Create("statement.ofx");
    account->Currency = "USD";
    account->HasBalance = false;
    {
        TMainOptions options;
        options.ApplyPatterns(presenter);
        auto own = TParsedTransaction::Make(account);
        own->SetAmount(-12.5);
        own->SetCurrency("GBP");
        auto converted = TParsedTransaction::Make(account);
        converted->SetAmount(-22);
        converted->SetOriginalCurrency("EUR");
        converted->SetCurrencyRate(1.0925);
        auto plain = TParsedTransaction::Make(account);
        plain->SetAmount(40);
        for (auto* t : {own.get(), converted.get(), plain.get()})
            t->SetBalance(100);
        presenter.TryImportCallback(std::move(own));
        presenter.TryImportCallback(std::move(converted));
        presenter.TryImportCallback(std::move(plain));

        std::vector<std::string> lines;
        std::stringstream text(JsonLines(presenter, ActiveSection::Transactions));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(rawField(lines[0], "currency"), "\"GBP\"");
        EXPECT_EQ(rawField(lines[1], "currency"), "\"USD\"");
        EXPECT_EQ(rawField(lines[2], "currency"), "\"USD\"");
        EXPECT_NE(lines[1].find("\"currency\":\"USD\",\"currency_rate\":1.0925,"), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("\"original_currency\":\"EUR\",\"out\":22"), std::string::npos) << lines[1];
        for (const std::string& line : lines) {
            EXPECT_EQ(rawField(line, "balance"), "(none)") << line;
            EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        }
        EXPECT_EQ(rawField(lines[0], "original_currency"), "(none)");
        EXPECT_EQ(rawField(lines[2], "currency_rate"), "(none)");
    }
}
