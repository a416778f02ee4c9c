// The parallel paths of a conversion (files read on worker threads, a large
// file read in two parts, CSV lines formatted on several) write the same bytes
// as the sequential ones.
#include <gtest/gtest.h>

#include <stdexcept>

#include "export/csv_writer.h"
#include "model/parsed_transaction.h"
#include "platform/locale_facts.h"
#include "readers/reader_threads.h"
#include "test_support.h"
#include "workspace/main_options.h"
#include "workspace/parallel_load.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;

namespace {

struct Messages : IMessageSink {
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon) override
    {
        shown.push_back(text + "|" + detail);
    }
    std::vector<std::string> shown;
};

// What a load leaves behind: every CSV file of the workspace, its load
// histories, the outcomes and the messages.
struct Converted {
    std::string transactions, categories, memorized;
    std::vector<std::string> loadList, categoriesLoadList, outcomes, messages;
};

enum class Path { OneByOne, Parallel };

Converted convert(const std::vector<std::string>& files, Path path, bool clean)
{
    // Securities accumulate across loads: each conversion starts from none.
    TSecurityRegistry::Discard();
    Messages messages;
    Converted out;
    {
        TParsedFilePresenter presenter;
        presenter.Init(nullptr, nullptr, &messages);
        TMainOptions options;
        options.Clean = clean;
        options.FirstRowColumnNames = true;
        options.ApplyPatterns(presenter);
        auto outcomeText = [](const std::string& file, LoadOutcome outcome) {
            return file.substr(file.rfind('/') + 1) + ":" + std::to_string(static_cast<int>(outcome));
        };
        FormattingThreads formatting{1};
        if (path == Path::OneByOne) {
            for (const std::string& file : files)
                out.outcomes.push_back(
                    outcomeText(file, presenter.ShowFile(file, "", options.QIFDateFormatIndex, {1})));
        } else {
            // Blocks of a few rows, so even a small statement is formatted
            // by both threads and joined from many blocks.
            formatting = {2, 3};
            ParallelLoadOptions load;
            load.threads = 2;
            // Every statement with a transaction after its middle is read in
            // two parts.
            load.splitting = {2, 1};
            load.onFile = [&](const std::string& file, LoadOutcome outcome) {
                out.outcomes.push_back(outcomeText(file, outcome));
            };
            LoadFilesInParallel(presenter, files, options.QIFDateFormatIndex, load);
        }
        test::TempDir dir;
        const std::string csv = (dir / "out.csv").string();
        EXPECT_TRUE(SaveCSVFile(presenter, options, csv, &messages, formatting));
        out.transactions = test::ReadAll(csv);
        EXPECT_TRUE(SaveCSVFileCategories(presenter, options, csv, &messages));
        out.categories = test::ReadAll(csv);
        EXPECT_TRUE(SaveCSVFileMemorized(presenter, options, csv, &messages));
        out.memorized = test::ReadAll(csv);
        out.loadList = presenter.LoadList();
        out.categoriesLoadList = presenter.CategoriesLoadList();
    }
    out.messages = messages.shown;
    return out;
}

void expectSame(const Converted& a, const Converted& b, const std::string& what)
{
    EXPECT_EQ(a.transactions, b.transactions) << what;
    EXPECT_EQ(a.categories, b.categories) << what;
    EXPECT_EQ(a.memorized, b.memorized) << what;
    EXPECT_EQ(a.loadList, b.loadList) << what;
    EXPECT_EQ(a.categoriesLoadList, b.categoriesLoadList) << what;
    EXPECT_EQ(a.outcomes, b.outcomes) << what;
    EXPECT_EQ(a.messages, b.messages) << what;
}

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    for (const char* sub : {"ofx", "qif"})
        for (const auto& file : test::CorpusFiles(sub))
            files.push_back(file.string());
    return files;
}

struct ParallelConversion : testing::Test {
    ScopedLocale locale{LocaleFacts::englishUS()};
};

TEST_F(ParallelConversion, EveryCorpusFileWritesTheSameBytesOnBothPaths)
{
    LL_REQUIRE_CORPUS();
    const std::vector<std::string> files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        const Converted sequential = convert({file}, Path::OneByOne, false);
        expectSame(sequential, convert({file}, Path::Parallel, false), file);
    }
}

TEST_F(ParallelConversion, BatchInParallelEqualsOneByOne)
{
    LL_REQUIRE_CORPUS();
    // The whole corpus as one batch, with files that cannot be read among
    // them (a missing one, a folder), cleaned and quoted: rows, row numbers,
    // securities, histories and messages come in the batch order.
    std::vector<std::string> files = corpusFiles();
    ASSERT_GT(files.size(), 4u);
    files.insert(files.begin() + 3, test::CorpusDir().string() + "/no-such-file.ofx");
    files.insert(files.begin() + 7, (test::CorpusDir() / "ofx").string());
    for (const bool clean : {false, true}) {
        const Converted sequential = convert(files, Path::OneByOne, clean);
        EXPECT_GT(sequential.transactions.size(), 10000u);
        expectSame(sequential, convert(files, Path::Parallel, clean), clean ? "cleaned" : "quoted");
    }
}

TEST_F(ParallelConversion, LaterFilesSeeTheSecuritiesOfEarlierOnes)
{
    // The second and fourth files use securities that only the first and
    // third define: in a batch they must still find them, as one by one.
    const std::string trade = "<INVSTMTRS><INVACCTFROM><ACCTID>9</INVACCTFROM><INVTRANLIST><BUYSTOCK><INVBUY>"
                              "<INVTRAN><FITID>1<DTTRADE>20200102</INVTRAN><SECID><UNIQUEID>111"
                              "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>2<UNITPRICE>3<TOTAL>-6</INVBUY></BUYSTOCK>"
                              "</INVTRANLIST></INVSTMTRS>";
    const std::string securities = "<SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>111<UNIQUEIDTYPE>CUSIP</SECID>"
                                   "<SECNAME>Acme &amp; Co<TICKER>ACM</SECINFO></STOCKINFO></SECLIST>";
    test::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> contents = {
        {"a.ofx", "<OFX>" + securities + trade + "</OFX>"},
        {"b.ofx", "<OFX>" + trade + "</OFX>"},
        {"c.qif", "!Type:Security\nNWidget Inc\nSWDG\nTStock\n^\n"},
        {"d.qif", "!Type:Invst\nD01/02/2020\nNBuy\nYWidget Inc\nI10\nQ2\nT20\n^\n"},
    };
    std::vector<std::string> files;
    for (const auto& [name, text] : contents) {
        test::WriteAll(dir / name, text);
        files.push_back((dir / name).string());
    }
    const Converted sequential = convert(files, Path::OneByOne, false);
    EXPECT_NE(sequential.transactions.find("ACM"), std::string::npos);
    expectSame(sequential, convert(files, Path::Parallel, false), "securities");
}

TEST_F(ParallelConversion, ValuesBrokenOverIndentedLinesReadAlikeOnBothPaths)
{
    // The OFX reader joins a value's lines without their indentation; a
    // batch, which joins the data into one line before the reader sees it,
    // must join them the same way, or the id misses its security.
    const std::string text = "OFXHEADER:100\r\n\r\n<OFX>\r\n"
                             "  <SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>111222<UNIQUEIDTYPE>CUSIP</SECID>\r\n"
                             "  <SECNAME>Acme<TICKER>ACM</SECINFO></STOCKINFO></SECLIST>\r\n"
                             "  <INVSTMTRS><INVACCTFROM><ACCTID>9</INVACCTFROM><INVTRANLIST><BUYSTOCK><INVBUY>\r\n"
                             "    <INVTRAN><FITID>\r\n\t\tAB \r\n\t\tCD\r\n<DTTRADE>20200102</INVTRAN>\r\n"
                             "    <SECID><UNIQUEID>\r\n\t\t111\r\n\t\t222\r\n<UNIQUEIDTYPE>CUSIP</SECID>\r\n"
                             "    <UNITS>2<UNITPRICE>3<TOTAL>-6</INVBUY></BUYSTOCK>\r\n"
                             "  </INVTRANLIST></INVSTMTRS>\r\n</OFX>\r\n";
    test::TempDir dir;
    test::WriteAll(dir / "broken.ofx", text);
    const std::vector<std::string> files = {(dir / "broken.ofx").string()};
    const Converted sequential = convert(files, Path::OneByOne, false);
    EXPECT_NE(sequential.transactions.find(",ABCD,,BUYSTOCK,111222,Acme,ACM,"), std::string::npos)
        << sequential.transactions;
    expectSame(sequential, convert(files, Path::Parallel, false), "broken values");
}

} // namespace

TEST_F(ParallelConversion, AFailureKeepsTheFilesBeforeItAndDropsTheRest)
{
    // The failure comes while the third file is being appended (its outcome
    // cannot be told): it is thrown again on the calling thread, the three
    // files read so far stay and the rest are dropped, as one by one.
    test::TempDir dir;
    std::vector<std::string> files;
    for (int i = 1; i <= 8; ++i) {
        std::string text = "!Type:Bank\n";
        for (int t = 0; t < 20 * i; ++t)
            text += "D01/0" + std::to_string(1 + t % 9) + "/2020\nT-" + std::to_string(i) + "." +
                std::to_string(t % 100) + "\nPShop " + std::to_string(i) + "\n^\n";
        const std::string name = "f" + std::to_string(i) + ".qif";
        test::WriteAll(dir / name, text);
        files.push_back((dir / name).string());
    }
    TParsedFilePresenter expected;
    expected.Init(nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < 3; ++i)
        expected.ShowFile(files[i], "", 0);

    TParsedFilePresenter presenter;
    presenter.Init(nullptr, nullptr, nullptr);
    ParallelLoadOptions load;
    load.threads = 2;
    std::vector<std::string> told;
    load.onFile = [&](const std::string& file, LoadOutcome) {
        told.push_back(file);
        if (told.size() == 3)
            throw std::runtime_error("the third file");
    };
    EXPECT_THROW(LoadFilesInParallel(presenter, files, 0, load), std::runtime_error);
    EXPECT_EQ(told, std::vector<std::string>(files.begin(), files.begin() + 3));
    EXPECT_EQ(presenter.ListView().Count(), expected.ListView().Count());
    EXPECT_EQ(presenter.LoadList(), expected.LoadList());
}
