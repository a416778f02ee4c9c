// The PDF report of a big statement never freezes the window: it is written on
// a worker while the ping timer keeps firing, its progress window shows how far
// it is, and Cancel leaves no file behind.
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "gui/background_task.h"
#include "gui/report_tasks.h"
#include "gui_fixture.h"
#include "online/shell_open.h"
#include "ping_monitor.h"
#include "recording_system.h"
#include "report/report_dataset.h"
#include "ui_form_main.h"

using namespace ledgerlift;
using test::RecordingSystem;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Records what "Open after conversion" would start.
class ReportFreezeTest : public test::GuiTest {
protected:
    void TearDown() override
    {
        // The hook is set outside the fixture and may hold a pointer to a local variable of the
        // test body, so it is cleared here, also after a failed test.
        SetBackgroundTaskHook(nullptr);
        GuiTest::TearDown();
    }

    // A report table of count rows, as a long statement gives them.
    static void fill(TReportDataset& table, std::size_t count)
    {
        table.Open();
        const std::string payees[] = {
            "PAYROLL ACME CORP", "CITY OF SPRINGFIELD UTIL", "WHOLE FOODS MKT #1042", "TRANSFER TO SAVINGS"};
        double balance = 1000;
        for (std::size_t i = 0; i < count; ++i) {
            TReportDataset::Values v;
            // The division is done in integers, so 50 rows share a day: rows 0 to 49 get 42000,
            // row 50 gets 42001.
            v.date = 42000 + static_cast<double>(i / 50);
            // Every third row is money in, the others money out: row 0 gives 12.5 and row 1 gives
            // -13.5, which takes the balance from 1000 to 1012.5 and then to 999.
            v.amount = (i % 3 == 0 ? 1 : -1) * (12.5 + static_cast<double>(i % 997));
            (v.amount > 0 ? v.inflow : v.outflow) = std::abs(v.amount);
            balance += v.amount;
            v.balance = balance;
            v.payee = payees[i % 4];
            v.memo = "POS PURCHASE";
            v.checknum = i % 10 == 0 ? "1042" : "";
            v.fileName = "big.ofx";
            table.Append(v);
        }
    }

    // Clicks the progress window's Cancel after ms (0: before the work starts).
    static void cancelAfter(int ms, int* percentAtCancel = nullptr)
    {
        // The pointer is captured as it is, so the variable behind it has to live until the task
        // has ended.
        SetBackgroundTaskHook([ms, percentAtCancel](QProgressDialog& window) {
            const auto press = [&window, percentAtCancel] {
                // Read before the click, because cancelling a QProgressDialog resets its value.
                if (percentAtCancel)
                    *percentAtCancel = window.value();
                for (QPushButton* button : window.findChildren<QPushButton*>())
                    button->click();
            };
            // With 0 the click happens inside the hook itself. Otherwise the timer has the window
            // as its context, so nothing is pressed if the window is destroyed before the time is
            // up.
            if (ms == 0)
                press();
            else
                QTimer::singleShot(ms, &window, press);
        });
    }

    // The names come in no fixed order; sort them before comparing with a list of more than one.
    std::vector<std::string> filesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(ReportFreezeTest, BigPdfKeepsTheWindowResponsiveAndCancelLeavesNoFile)
{
    TReportDataset table;
    // The writing has to last longer than the 2500 ms before the click, otherwise there is nothing
    // left to cancel. Lower the row count only together with that delay.
    fill(table, 200000);
    // A folder of its own, so that whatever is found in it afterwards was left by the report.
    const fs::path folder = m_dir->path() / "out";
    fs::create_directories(folder);
    const std::string path = (folder / "big.pdf").string();
    int percent = -1;
    cancelAfter(2500, &percent);
    // Started after the table is filled, as filling it blocks this thread and would count as a
    // gap.
    const test::PingMonitor ping;
    const auto start = Clock::now();
    EXPECT_FALSE(WriteDatasetPdfWithProgress(nullptr, table, path));
    // Read once, straight after the call: no events are handled from here on, so the open gap
    // grows with each further statement.
    const qint64 longest = ping.LongestGapMs();
    RecordProperty("longestGapMs", static_cast<int>(longest));
    EXPECT_LT(longest, test::kFreezeMs);
    RecordProperty("percentAtCancel", percent);
    // The start value -1 also fails here, so a Cancel that was never pressed does not pass
    // unnoticed.
    EXPECT_GT(percent, 0) << "the progress window showed the progress";
    EXPECT_LT(percent, 100);
    // The click comes at about 2500 ms, which leaves the worker roughly one second to stop and
    // clean up.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500)) << "Cancel stopped the work at once";
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{}) << "neither the file nor its temporary file is left";
}

TEST_F(ReportFreezeTest, PdfWrittenOnTheWorkerIsComplete)
{
    TReportDataset table;
    fill(table, 3000);
    const std::string path = (m_dir->path() / "small.pdf").string();
    const test::PingMonitor ping;
    EXPECT_TRUE(WriteDatasetPdfWithProgress(nullptr, table, path));
    EXPECT_LT(ping.LongestGapMs(), test::kFreezeMs);
    const std::string pdf = test::ReadAll(path);
    // The header is written first and the end marker last, so finding both shows that the file was
    // not cut short.
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST_F(ReportFreezeTest, ConvertToPdfCancelledSaysSoAndKeepsTheOldFile)
{
    const std::string file = WriteFile("june.qfx",
        test::OfxStatement({{"20250601", -12.5, "COFFEE"}, {"20250602", 100, "REFUND"}, {"20250603", -40, "BOOKS"}}));
    auto window = OpenWindow({file});
    // Takes the place of the system services and records what would be started. It is declared
    // before the scope object, so it is destroyed after it.
    RecordingSystem system;
    ScopedSystemServices scoped(system);
    window->Form().rbCSVOUTPDF->setChecked(true);
    // The target exists beforehand, so the test can tell an untouched file from one that was
    // emptied or replaced.
    const std::string out = WriteFile("june.pdf", "the old report");
    cancelAfter(0);
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    EXPECT_EQ(window->StatusText().toStdString(), "Cancelled: the PDF file was not written");
    EXPECT_EQ(test::ReadAll(out), "the old report");
    EXPECT_TRUE(Dialogs().messages.empty());
    EXPECT_TRUE(system.started.empty()) << "nothing to open";

    // Not cancelled, the same command writes the report.
    SetBackgroundTaskHook(nullptr);
    // Each conversion gets its own queued file name, here the same path, so this run has to
    // replace the old report.
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    EXPECT_EQ(test::ReadAll(out).substr(0, 5), "%PDF-");
    // The cancelled run started nothing, so the one entry comes from this run.
    EXPECT_EQ(system.started.size(), 1u);
}

TEST_F(ReportFreezeTest, PrintPreviewIsPaintedOnTheWorkerAndCancelClosesIt)
{
    const std::string file = WriteFile("june.qfx",
        test::OfxStatement({{"20250601", -12.5, "COFFEE"}, {"20250602", 100, "REFUND"}, {"20250603", -40, "BOOKS"}}));
    auto window = OpenWindow({file});
    int pages = -1;
    // Set before Print, which is still busy with the modal preview when the timer fires. If no
    // preview is up after 400 ms, pages stays -1 and the check below fails.
    QTimer::singleShot(400, [&pages] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            if (auto* view = preview->findChild<QPrintPreviewWidget*>())
                pages = view->pageCount();
            preview->reject();
        }
    });
    const test::PingMonitor ping;
    window->Print();
    EXPECT_EQ(pages, 1);
    EXPECT_LT(ping.LongestGapMs(), test::kFreezeMs);

    // Cancel while the preview's pages are painted (the second task: the first
    // copies the rows) closes the preview.
    int tasks = 0;
    SetBackgroundTaskHook([&tasks](QProgressDialog& progress) {
        EXPECT_EQ(progress.labelText(), QStringLiteral("Preparing the pages..."));
        // Both tasks show the same label, so they are told apart by counting: the first runs to
        // its end, the second is cancelled.
        if (++tasks == 2)
            for (QPushButton* button : progress.findChildren<QPushButton*>())
                button->click();
    });
    bool previewLeftOpen = false;
    // A way out for the failing case: a preview still up after 1500 ms is noted and closed, so
    // that the test reports it instead of waiting for a user.
    QTimer::singleShot(1500, [&previewLeftOpen] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            previewLeftOpen = true;
            preview->reject();
        }
    });
    window->Print();
    EXPECT_EQ(tasks, 2);
    EXPECT_FALSE(previewLeftOpen);
    EXPECT_EQ(window->StatusText().toStdString(), "Cancelled: nothing was printed");
}

} // namespace
