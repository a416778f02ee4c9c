// Every OFX-family file of the statement corpus reads without error and gives
// as many transactions as the corpus list counts transaction tags (opening
// STMTTRN and investment transaction aggregates), except where this reader's
// own rules count otherwise (listed below with the reason).
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "ofx_test_support.h"
#include "platform/locale_facts.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// file -> the ofx_txn_tags column of the corpus list.
std::map<std::string, int> expectedCounts()
{
    std::map<std::string, int> counts;
    for (const auto& [file, cell] : test::CorpusExpectations("ofx", "ofx_txn_tags"))
        if (!cell.empty())
            counts[file] = std::stoi(cell);
    return counts;
}

// Where this reader's rules give another count than the tag tally, with why.
// (Every file of the visible corpus agrees at present.)
const std::map<std::string, std::pair<int, const char*>> kOwnCounts = {};

} // namespace

TEST(OfxCorpus, TransactionCountsOfEveryFile)
{
    LL_REQUIRE_CORPUS();
    ScopedLocale pin(LocaleFacts::englishUS());
    const auto expected = expectedCounts();
    const auto files = test::CorpusFiles("ofx");
    ASSERT_FALSE(files.empty());
    int checked = 0;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const TextDocument doc = MakeTextDocument(test::ReadAll(file));
        const test::OfxLoad load = test::ReadOfxLines(doc.lines, {.fileName = file.string()});
        EXPECT_EQ(static_cast<int>(load.items.size()), load.result) << name << ": every transaction is delivered";
        for (const auto& t : load.items) {
            EXPECT_EQ(t->FileName(), name);
            EXPECT_GE(t->AmountIn(), 0) << name;
            EXPECT_GE(t->AmountOut(), 0) << name;
        }
        const auto own = kOwnCounts.find(name);
        if (own != kOwnCounts.end()) {
            EXPECT_EQ(load.result, own->second.first) << name << ": " << own->second.second;
        } else {
            const auto it = expected.find(name);
            if (it == expected.end())
                continue; // not in the list: read without error is all we know
            EXPECT_EQ(load.result, it->second) << name;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
