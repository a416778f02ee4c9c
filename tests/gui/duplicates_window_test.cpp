// Transactions an earlier load already held, in the window: loaded unchecked
// and greyed, with the earlier file and row as tooltip, counted in the status
// bar, and gone with the load that brought them.
#include <QAbstractItemModel>
#include <QPalette>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include "gui/account_summary_view.h"
#include "gui/main_window_features.h"
#include "gui/row_table_view.h"
#include "gui/table_menu.h"
#include "gui_fixture.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift::test {
namespace {

class DuplicatesWindow : public GuiTest { };

const std::vector<Txn> kJan{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Alpha"}};
// The same account downloaded again over a longer range: FITIDs 1 to 3 again, and a fourth.
const std::vector<Txn> kJanFeb{
    {"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Alpha"}, {"20240203", -7, "Coffee"}};

} // namespace

TEST_F(DuplicatesWindow, CopiesAreUncheckedGreyedAndNameTheirOriginal)
{
    const std::string jan = WriteFile("jan.qfx", OfxStatement(kJan));
    const std::string janfeb = WriteFile("janfeb.qfx", OfxStatement(kJanFeb));
    auto window = OpenWindow({jan});
    window->LoadFiles({janfeb});
    const RowList& list = ParsedFilePresenter().ListView();
    ASSERT_EQ(list.Count(), 7u);
    QAbstractItemModel* model = window->ListView(ActiveSection::Transactions)->model();
    const QColor greyed = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        const bool copy = row >= 3 && row < 6;
        EXPECT_EQ(list[static_cast<std::size_t>(row)].IsChecked(), !copy);
        EXPECT_EQ(model->data(model->index(row, 0), Qt::CheckStateRole).toInt(), copy ? Qt::Unchecked : Qt::Checked);
        const QVariant colour = model->data(model->index(row, 2), Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid() && colour.value<QColor>() == greyed, copy);
        const QString tip = model->data(model->index(row, 2), Qt::ToolTipRole).toString();
        EXPECT_EQ(tip, copy ? QStringLiteral("Already read from jan.qfx, row %1").arg(row - 2) : QString());
    }
    EXPECT_NE(window->StatusText().toStdString().find("Already read from an earlier file, left unchecked: 3"),
        std::string::npos)
        << window->StatusText().toStdString();
    const auto& notes = ParsedFilePresenter().Notes().All();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(NoteLine(notes.back()), janfeb + ": 3 transactions already read from " + jan + ", left out");

    // The context menu of a copy leads to its original.
    TableMenu& menu = window->Features().Menu(ActiveSection::Transactions);
    RowTableView* view = window->ListView(ActiveSection::Transactions);
    // Whether the menu of row offers Show the Original; chosen when choose.
    const auto showOriginal = [&](int row, bool choose) {
        view->selectionModel()->clearSelection();
        view->selectRow(row);
        const std::unique_ptr<QMenu> built = menu.BuildMenu();
        for (QAction* action : built->actions())
            if (action->objectName() == QLatin1String("mnShowOriginal")) {
                if (choose)
                    action->trigger();
                return true;
            }
        return false;
    };
    EXPECT_FALSE(showOriginal(6, false)); // the fourth is no copy
    ASSERT_TRUE(showOriginal(4, true));
    EXPECT_EQ(view->currentIndex().row(), 1); // Bravo of jan.qfx

    // The person may take a copy after all.
    model->setData(model->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(list[3].IsChecked());

    // Undoing the later load leaves the originals as they were; loaded again,
    // its rows are copies again. Without the first load they are originals.
    window->UndoLastLoad();
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(ParsedFilePresenter().DuplicateCount(), 0u);
    window->LoadFiles({janfeb});
    EXPECT_EQ(ParsedFilePresenter().DuplicateCount(), 3u);
    window->UndoLastLoad();
    window->UndoLastLoad();
    window->LoadFiles({janfeb});
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(ParsedFilePresenter().DuplicateCount(), 0u);
    for (std::size_t i = 0; i < list.Count(); ++i)
        EXPECT_TRUE(list[i].IsChecked());
    EXPECT_EQ(window->StatusText().toStdString().find("Already read"), std::string::npos);
}

TEST_F(DuplicatesWindow, TheAccountSummaryCountsWithoutTheCopies)
{
    const std::string jan = WriteFile("jan.qfx", OfxStatement(kJan));
    const std::string other = WriteFile("other.qfx", OfxStatement({{"20240110", 3, "Gamma"}}, "999"));
    const std::string janfeb = WriteFile("janfeb.qfx", OfxStatement(kJanFeb));
    auto window = OpenWindow({jan, other, janfeb});
    auto* command = window->findChild<QAction*>(QStringLiteral("mnAccountSummary"));
    ASSERT_NE(command, nullptr);
    command->trigger();
    auto* view = window->findChild<AccountSummaryView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    const QTableWidget* table = view->Table();
    ASSERT_EQ(table->rowCount(), 2);
    auto cell = [&](int row, int column) { return table->item(row, column)->text().toStdString(); };
    EXPECT_EQ(cell(0, 0), "123456");
    EXPECT_EQ(cell(0, 3), "2024-01-05");
    EXPECT_EQ(cell(0, 4), "2024-02-03");
    EXPECT_EQ(cell(0, 5), "2"); // in: 10 and 100, once each
    EXPECT_EQ(cell(0, 7), "2"); // out: -5 and -7
    EXPECT_EQ(cell(0, 12), "3");
    EXPECT_EQ(cell(1, 0), "999");
    EXPECT_EQ(cell(1, 12), "0");
    EXPECT_EQ(table->horizontalHeaderItem(12)->text(), QStringLiteral("Duplicates"));
}

// A month missing between two statements is named below the table, in the
// window's language.
TEST_F(DuplicatesWindow, TheAccountSummaryNamesAGapInTheWindowsLanguage)
{
    std::string march = OfxStatement({{"20240305", 20, "Delta"}});
    for (const auto& [from, to] : {std::pair{"<FITID>1", "<FITID>M1"}, {"<DTSTART>20240101", "<DTSTART>20240301"},
             {"<DTEND>20240131", "<DTEND>20240331"}, {"<DTASOF>20240131", "<DTASOF>20240331"}})
        march.replace(march.find(from), std::string_view(from).size(), to);
    auto window = OpenWindow({WriteFile("jan.qfx", OfxStatement(kJan)), WriteFile("march.qfx", march)});
    window->findChild<QAction*>(QStringLiteral("mnAccountSummary"))->trigger();
    auto* view = window->findChild<AccountSummaryView*>();
    ASSERT_NE(view, nullptr);
    const QLabel* gaps = view->findChild<QLabel*>(QStringLiteral("laSummaryGaps"));
    ASSERT_NE(gaps, nullptr);
    EXPECT_EQ(gaps->text().toStdString(),
        "123456: 20.00 missing between 2024-01-31 and 2024-03-01 (closing 100.00, next opening 80.00)");
    window->ChooseLanguage("de");
    EXPECT_EQ(gaps->text().toStdString(),
        "123456: 20.00 fehlen zwischen 2024-01-31 und 2024-03-01 (Endsaldo 100.00, nächster Anfangssaldo 80.00)");
    window->ChooseLanguage("en");
}

} // namespace ledgerlift::test
