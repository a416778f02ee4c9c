// Every QIF file of the statement corpus reads without error, and delivers as
// many records as the corpus list counts "^" record ends in sections that hold
// transactions, except where this reader's own rules count otherwise (listed
// below with the reason).
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/unicode_case.h"
#include "qif_test_support.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// The sections whose records are not transactions: account blocks, lists of
// categories, classes, tags, budgets, prices, securities and templates.
bool holdsTransactions(const std::string& section)
{
    for (const char* other : {"Account", "Type:Cat", "Type:Class", "Type:Tag", "Type:Budget", "Type:Prices",
             "Type:Security", "Type:InvItem", "Type:Template"})
        if (EqualsIgnoreCaseAscii(section, other))
            return false;
    return true;
}

// file -> records delivered, from the qif_records column ("Account=1;Type:Bank=3").
std::map<std::string, int> expectedCounts()
{
    std::map<std::string, int> counts;
    for (const auto& [file, cell] : test::CorpusExpectations("qif", "qif_records")) {
        int total = 0;
        std::stringstream sections(cell);
        for (std::string entry; std::getline(sections, entry, ';');) {
            const auto eq = entry.find('=');
            if (eq != std::string::npos && holdsTransactions(entry.substr(0, eq)))
                total += std::stoi(entry.substr(eq + 1));
        }
        counts[file] = total;
    }
    return counts;
}

// clang-format off
// Where this reader's rules give another count than the "^" tally, with why.
const std::map<std::string, std::pair<int, const char*>> kOwnCounts = {
    {"qif2json-utf8.qif", {1, "its only record has no closing ^; the last record is delivered all the same"}},
    {"quiffen-test_transaction_before_account_definition_1.qif",
                          {2, "the first ^ follows the header at once: a record that is only ^ delivers nothing"}},
};
// clang-format on

} // namespace

TEST(QifCorpus, RecordCountsOfEveryFile)
{
    LL_REQUIRE_CORPUS();
    test::PinnedDates pin;
    const auto expected = expectedCounts();
    const auto files = test::CorpusFiles("qif");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const TextDocument doc = MakeTextDocument(test::ReadAll(file));
        std::string text;
        for (auto l : doc.lines) {
            text.append(l);
            text.push_back('\n');
        }
        const auto load = test::ReadQif(text, {.fileName = file.string()});
        EXPECT_EQ(load.result, static_cast<int>(load.items.size() + load.memorized.size()));
        for (const auto& t : load.items)
            EXPECT_NE(t->Account(), nullptr);
        int want = 0;
        if (const auto own = kOwnCounts.find(name); own != kOwnCounts.end())
            want = own->second.first;
        else if (const auto listed = expected.find(name); listed != expected.end())
            want = listed->second;
        else
            ADD_FAILURE() << "not in EXPECTED.tsv";
        EXPECT_EQ(load.result, want);
    }
}
