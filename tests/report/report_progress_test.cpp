// The renderer's progress and its stop: the share of the work rises to the
// end, and a report stopped half-way throws ReportCancelled and leaves no file
// beside the old one.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "offscreen_environment.h"
#include "report/report_renderer.h"
#include "report/report_template.h"
#include "report/transaction_printer.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new test::OffscreenEnvironment("report_progress_tests"));

void fill(TReportDataset& table, int count)
{
    table.Open();
    for (int i = 0; i < count; ++i) {
        TReportDataset::Values v;
        v.date = 45000 + i / 20;
        v.amount = -10.0 - i % 50;
        v.outflow = -v.amount;
        v.payee = "SHELL OIL 5744";
        table.Append(v);
    }
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ReportProgress, RisesToTheEndAndAStopLeavesNoFile)
{
    TReportDataset table;
    fill(table, 3000);
    const ReportTemplate report = ReportTemplate::FromResource(kTransactionReport);
    test::TempDir dir;
    const std::string path = (dir / "report.pdf").string();

    std::vector<double> told;
    const ReportProgress all{[&told](double done) {
        told.push_back(done);
        return true;
    }};
    WriteReportPdf(report, table, path, "", EncodeDate(2026, 1, 2), &all);
    ASSERT_GT(told.size(), 10u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.front(), 0.0);
    EXPECT_GT(told.back(), 0.9);
    EXPECT_LE(told.back(), 1.0);
    const std::string whole = test::ReadAll(path);
    EXPECT_EQ(whole.substr(0, 5), "%PDF-");

    // Stopped while its pages are painted: the old file stays, nothing beside it.
    const ReportProgress halfWay{[](double done) { return done < 0.5; }};
    EXPECT_THROW(WriteReportPdf(report, table, path, "", EncodeDate(2026, 1, 2), &halfWay), ReportCancelled);
    EXPECT_EQ(test::ReadAll(path), whole);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"report.pdf"});
    // Stopped while it is laid out, with no file there before.
    fs::remove(path);
    const ReportProgress atOnce{[](double done) { return done < 0.1; }};
    EXPECT_THROW(WriteReportPdf(report, table, path, "", EncodeDate(2026, 1, 2), &atOnce), ReportCancelled);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

} // namespace
