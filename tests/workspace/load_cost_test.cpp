// What a large load costs the window: the host handles its events at most once
// per event interval, and the rows reach the view on those same ticks. And
// what many small loads cost: each the same, however many came before.
#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "model/parsed_transaction.h"
#include "statement_generator.h"
#include "test_support.h"
#include "workspace/import_loading.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;

namespace {

struct CountingHost : ILoadProgressHost, IRowListObserver {
    explicit CountingHost(const TParsedFilePresenter& p) : presenter(p) { }
    std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() override { return nullptr; }
    void ProcessMessages() override
    {
        ++calls;
        if (!presenter.IsLoading())
            ++callsOutsideLoad;
    }
    void RowsAppended(std::size_t first, std::size_t last) override
    {
        if (first != shown)
            ++gaps;
        shown = last + 1;
        ++appendEvents;
        if (presenter.IsLoading())
            ++appendedWhileLoading;
    }
    void RowsAboutToBeRemoved(std::size_t, std::size_t) override { }
    void RowsRemoved(std::size_t first, std::size_t) override { shown = first; }
    void RunsAboutToBeRemoved(const std::vector<RowRun>&) override { }
    void RunsRemoved(const std::vector<RowRun>&) override { }
    void RowsReordered(const std::vector<std::size_t>&) override { }
    void RowsChanged(std::size_t, std::size_t) override { }
    void ColumnsChanged() override { }
    void SortIndicatorChanged(int, SortDirection) override { }
    void FitColumns(int) override { }

    const TParsedFilePresenter& presenter;
    long calls = 0, callsOutsideLoad = 0, appendEvents = 0, appendedWhileLoading = 0, gaps = 0;
    std::size_t shown = 0;
};

} // namespace

TEST(LoadCost, MillionTransactionsHandleEventsAtMostEveryInterval)
{
    constexpr std::size_t kTransactions = 1000000;
    test::TempDir dir;
    const std::string path = (dir / "big.qbo").string();
    test::WriteAll(dir / "big.qbo", bench::GenerateStatement(bench::StatementForm::Sgml, kTransactions));

    TParsedFilePresenter presenter;
    CountingHost host(presenter);
    presenter.ListView().SetObserver(&host);
    // The host is set for the whole class and points to a local, so it is cleared below before the
    // first ASSERT can leave the test.
    TfmImportLoading::SetHost(&host);
    const auto start = std::chrono::steady_clock::now();
    const LoadOutcome outcome = presenter.ShowFile(path, "", 0);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    TfmImportLoading::SetHost(nullptr);
    presenter.ListView().SetObserver(nullptr);

    ASSERT_EQ(outcome, LoadOutcome::Loaded);
    ASSERT_EQ(presenter.ListView().Count(), kTransactions);
    std::cout << "load " << elapsedMs << " ms, " << host.calls << " event turns, " << host.appendEvents
              << " append events\n";
    // The extra one covers a turn at the very start: with an interval of 100 ms, say, 250 ms has
    // room for turns at 0, 100 and 200, which is 250 / 100 + 1 = 3.
    EXPECT_LE(host.calls, elapsedMs / static_cast<long>(TfmImportLoading::kEventInterval) + 1);
    EXPECT_EQ(host.callsOutsideLoad, 0);
    // The view heard of every row, in order, with no gap, and (on a load this
    // long) already while the file was still loading.
    EXPECT_EQ(host.shown, kTransactions);
    EXPECT_EQ(host.gaps, 0);
    if (elapsedMs > 4 * static_cast<long>(TfmImportLoading::kEventInterval)) {
        EXPECT_GT(host.calls, 0);
        EXPECT_GT(host.appendedWhileLoading, 1);
    }
    // Each turn brings at most one append event, and one more may report the rows read after the
    // last turn.
    EXPECT_LE(host.appendEvents, host.calls + 1);
}

// Loading files one after the other costs each file the same, however many
// rows the files before it left waiting for a security: a file's securities
// send the workspace to the rows waiting on them, not through every row.
TEST(LoadCost, FilesWithSecuritiesCostTheSameHoweverManyCameBefore)
{
    constexpr int kFiles = 3000, kBlock = 150, kBlocks = kFiles / kBlock;
    test::TempDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < kFiles; ++k) {
        const std::string own = std::to_string(k);
        std::string text = "!Type:Security\nNSecurity " + own + "\nSS" + own + "\nTStock\n^\n!Type:Invst\n";
        for (const std::string& security :
            {"Security " + own, "Unknown " + own, std::string("Unknown"), "Other " + own})
            text += "D1/15/17\nNBuy\nY" + security + "\nI1\nQ1\nT1\n^\n";
        files.push_back((dir / (own + ".qif")).string());
        test::WriteAll(files.back(), text);
    }
    TSecurityRegistry::Discard();
    TParsedFilePresenter presenter;
    std::vector<double> blocks; // seconds per block of files, in load order
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kFiles; ++k) {
        ASSERT_EQ(presenter.ShowFile(files[static_cast<std::size_t>(k)], "", 0), LoadOutcome::Loaded);
        if ((k + 1) % kBlock == 0) {
            const auto now = std::chrono::steady_clock::now();
            blocks.push_back(std::chrono::duration<double>(now - start).count());
            start = now;
        }
    }
    ASSERT_EQ(presenter.ListView().Count(), 4u * kFiles);
    EXPECT_EQ(presenter.CellText(presenter.ListView(), 4 * kFiles - 4, kColTicker), "S" + std::to_string(kFiles - 1));
    TSecurityRegistry::Discard();
    // Medians of the first and the last quarter, against a moment's noise:
    // a cost that grew with the rows before would make the last many times
    // the first (some six times here).
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double first = median({blocks.begin(), blocks.begin() + kBlocks / 4});
    const double last = median({blocks.end() - kBlocks / 4, blocks.end()});
    std::cout << "blocks of " << kBlock << " files: first " << first * 1000 << " ms, last " << last * 1000 << " ms\n";
    EXPECT_LT(last, 3 * first);
}
