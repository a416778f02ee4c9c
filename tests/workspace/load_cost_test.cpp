// What a large load costs the window: the host handles its events at most once
// per event interval, and the rows reach the view on those same ticks.
#include <chrono>

#include <gtest/gtest.h>

#include "statement_generator.h"
#include "test_support.h"
#include "workspace/import_loading.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;

namespace {

// Stands in for the window on both sides: the load calls it to handle events, and the row list
// tells it of rows. It only counts, so the checks are made after the load has ended and add
// nothing to the measured time.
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
        // Ranges are inclusive and must join up. After rows 0-2, `shown` is 3, so 3-5 fits and
        // moves it to 6, while a range starting at 7 would count as a gap.
        if (first != shown)
            ++gaps;
        shown = last + 1;
        ++appendEvents;
        if (presenter.IsLoading())
            ++appendedWhileLoading;
    }
    void RowsAboutToBeRemoved(std::size_t, std::size_t) override { }
    // Steps back to the first removed row, so rows appended again from there are not taken for a
    // gap.
    void RowsRemoved(std::size_t first, std::size_t) override { shown = first; }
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
