// The chart below the account summary: it shows the account of the table's
// current row, names what it shows for a screen reader beside a table of the
// months, tells the day and balance under the pointer, and reads on a light
// and a dark palette.
#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QTableWidget>

#include "gui/account_summary_view.h"
#include "gui/balance_chart.h"
#include "gui_fixture.h"

namespace ledgerlift::test {
namespace {

using BalanceChartTest = GuiTest;

// Closing 100.00 after the last: the days end at -10.00, 0.00 and 100.00.
const std::vector<Txn> kJan{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Alpha"}};

AccountSummaryView& openSummary(TfmMain& window)
{
    window.findChild<QAction*>(QStringLiteral("mnAccountSummary"))->trigger();
    return *window.findChild<AccountSummaryView*>();
}

std::vector<std::string> rowOf(const QTableWidget& table, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells.push_back(table.item(row, column) ? table.item(row, column)->text().toStdString() : "");
    return cells;
}

void moveTo(QWidget& widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

} // namespace

TEST_F(BalanceChartTest, FollowsTheSummaryTableAndNamesWhatItShows)
{
    const std::string jan = WriteFile("jan.qfx", OfxStatement(kJan));
    // No closing balance: months only.
    std::string open = OfxStatement({{"20240110", 3, "Gamma"}, {"20240212", -2, "Delta"}}, "999");
    open.replace(open.find("<LEDGERBAL>"), open.find("</LEDGERBAL>") + 12 - open.find("<LEDGERBAL>"), "");
    auto window = OpenWindow({jan, WriteFile("open.qfx", open)});
    AccountSummaryView& view = openSummary(*window);
    BalanceChart& chart = *view.Chart();
    const QTableWidget& months = *view.MonthTable();

    // The first account at the start.
    ASSERT_EQ(view.Table()->rowCount(), 2);
    ASSERT_TRUE(chart.Account());
    EXPECT_EQ(chart.Account()->account, "123456");
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("Balance of 123456"));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Chart);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Balance of 123456"));
    EXPECT_EQ(chart.accessibleDescription(),
        QStringLiteral("Balance of 123456 from 2024-01-05 to 2024-01-07: first -10.00, last 100.00; money in and out "
                       "per month below"));
    ASSERT_EQ(months.rowCount(), 1);
    EXPECT_EQ(rowOf(months, 0), (std::vector<std::string>{"2024-01", "110.00", "5.00", "100.00"}));
    EXPECT_EQ(months.accessibleName(), QStringLiteral("Months of 123456"));

    // The pointer at a point: its day and balance; over a month's bars: its in and out.
    chart.resize(600, 400);
    moveTo(chart, chart.PointPosition(1) + QPointF(3, -20));
    EXPECT_EQ(chart.HoverText(), QStringLiteral("2024-01-06: balance 0.00"));
    moveTo(chart, chart.PointPosition(2) + QPointF(-2, 15));
    EXPECT_EQ(chart.HoverText(), QStringLiteral("2024-01-07: balance 100.00"));
    moveTo(chart, chart.MonthPosition(0));
    EXPECT_EQ(chart.HoverText(), QStringLiteral("2024-01: in 110.00, out 5.00"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.HoverText(), QString());

    // Another row, another account: this one has no balance, so no line.
    view.Table()->setCurrentCell(1, 3);
    ASSERT_TRUE(chart.Account());
    EXPECT_EQ(chart.Account()->account, "999");
    EXPECT_TRUE(chart.Account()->balances.empty());
    EXPECT_EQ(chart.accessibleDescription(),
        QStringLiteral("No balance known for 999; money in and out per month from 2024-01 to 2024-02"));
    ASSERT_EQ(months.rowCount(), 2);
    EXPECT_EQ(rowOf(months, 1), (std::vector<std::string>{"2024-02", "0.00", "2.00", ""}));
    moveTo(chart, chart.PointPosition(0));
    EXPECT_EQ(chart.HoverText(), QString());

    // The selection stays over a refresh; without rows the chart is empty.
    view.Refresh();
    EXPECT_EQ(chart.Account()->account, "999");
    window->UndoLastLoad();
    window->UndoLastLoad();
    view.Refresh();
    EXPECT_FALSE(chart.Account());
    EXPECT_EQ(months.rowCount(), 0);
    EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("No statement loaded"));
}

TEST_F(BalanceChartTest, ReadsOnALightAndADarkPalette)
{
    AccountSummary account;
    account.account = "123456";
    account.balances = {{EncodeDate(2024, 1, 5), 40}, {EncodeDate(2024, 1, 20), 160}, {EncodeDate(2024, 2, 3), 90}};
    account.months = {{2024, 1, 150, 10, true, 160}, {2024, 2, 0, 70, true, 90}};
    struct Palette {
        const char* name;
        QColor base, text;
        bool dark;
    };
    const Palette palettes[] = {
        {"light", QColor(255, 255, 255), QColor(0, 0, 0), false},
        {"dark", QColor(30, 30, 30), QColor(230, 230, 230), true},
    };
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (const Palette& p : palettes) {
        SCOPED_TRACE(p.name);
        QPalette palette;
        palette.setColor(QPalette::Window, p.base);
        palette.setColor(QPalette::Base, p.base);
        palette.setColor(QPalette::Text, p.text);
        palette.setColor(QPalette::WindowText, p.text);
        palette.setColor(QPalette::PlaceholderText, p.dark ? QColor(150, 150, 150) : QColor(110, 110, 110));
        palette.setColor(QPalette::Highlight, p.dark ? QColor(42, 130, 218) : QColor(48, 140, 198));
        BalanceChart chart;
        chart.setPalette(palette);
        chart.resize(600, 400);
        chart.SetAccount(account);
        const QImage image = chart.grab().toImage();
        const QColor background = image.pixelColor(2, 2);
        EXPECT_EQ(background.lightness() < 128, p.dark) << background.name().toStdString();
        // The line halfway between two points stands out from the background
        // (at the pixel nearest to it of the few that the 2-pixel line covers).
        const QPoint middle = ((chart.PointPosition(0) + chart.PointPosition(1)) / 2).toPoint();
        int line = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                line = std::max(line, distance(image.pixelColor(middle + QPoint(dx, dy)), background));
        EXPECT_GT(line, 150);
        // So do the bars of money in and out.
        const QPointF bars = chart.MonthPosition(0);
        EXPECT_GT(distance(image.pixelColor((bars + QPointF(0, -8)).toPoint()), background), 150);
        EXPECT_GT(distance(image.pixelColor((bars + QPointF(0, 3)).toPoint()), background), 150);
        // And the axes' labels: some pixel left of the plot is in the text's colour.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < static_cast<int>(chart.PointPosition(0).x()) - 20; ++x)
                inked += distance(image.pixelColor(x, y), p.text) < 120;
        EXPECT_GT(inked, 20);

        // Without an account a short text in the middle, nothing else.
        chart.SetAccount(std::nullopt);
        const QImage empty = chart.grab().toImage();
        int marked = 0;
        for (int y = 0; y < empty.height(); ++y)
            for (int x = 0; x < empty.width(); ++x)
                if (distance(empty.pixelColor(x, y), background) > 60)
                    marked += std::abs(y - empty.height() / 2) < 30 ? 1 : 1000;
        EXPECT_GT(marked, 0);
        EXPECT_LT(marked, 1000);
    }
}

} // namespace ledgerlift::test
