// The sections above the table, undo after a sort, a cancelled load, the
// status of each load and the removal of many rows, on the offscreen platform.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "gui/form_import_loading.h"
#include "gui/row_table_view.h"
#include "gui_fixture.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift::test {
namespace {

using Sections = GuiTest;

const std::vector<Txn> kThree{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Charlie"}};
const char* const kCategories = "!Type:Cat\nNFood\nDFood and drink\nE\n^\nNRent\nE\n^\n";
const char* const kMemorized = "!Type:Memorized\nT-50.00\nPJoe Hayes\nMRent\nKC\n^\n";

QTabWidget* sectionTabs(TfmMain& window)
{
    return window.findChild<QTabWidget*>(QStringLiteral("pcContents"));
}

// The captions of the tabs a person can see.
std::vector<std::string> visibleTabs(TfmMain& window)
{
    std::vector<std::string> out;
    QTabWidget* tabs = sectionTabs(window);
    if (!tabs->tabBar()->isVisibleTo(&window))
        return out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out.push_back(tabs->tabText(i).toStdString());
    return out;
}

std::vector<std::string> payees(TfmMain& window, int column)
{
    QAbstractItemModel* model = window.ListView(ActiveSection::Transactions)->model();
    std::vector<std::string> out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.push_back(model->index(r, column).data().toString().toStdString());
    return out;
}

using Texts = std::vector<std::string>;

// A category list chosen through the dialog, then an OFX appended by Enter
// and by a drop: the section on screen follows the rows that came, and
// Convert, Copy and Print write what is on screen.
TEST_F(Sections, TheSectionOnScreenIsTheOneWritten)
{
    const std::string cats = WriteFile("cats.qif", kCategories);
    const std::string ofx = WriteFile("june.ofx", OfxStatement(kThree));
    const std::string memo = WriteFile("memo.qif", kMemorized);
    auto window = OpenWindow();
    window->show();
    Ui::TfmMain& ui = window->Form();
    ui.ckOpenAfterSave->setChecked(false);
    QTabWidget* tabs = sectionTabs(*window);
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisible()) << "the sections are on a page of their own";
    EXPECT_EQ(visibleTabs(*window), Texts{}) << "no switch while there is nothing but transactions";

    Dialogs().nextOpenFileNames.push_back({cats});
    window->BrowseAndLoad();
    EXPECT_EQ(window->Section(), ActiveSection::Categories);
    EXPECT_EQ(visibleTabs(*window), (Texts{"Transactions (0)", "Categories (2)"}));
    EXPECT_TRUE(window->ListView(ActiveSection::Categories)->isVisible());
    EXPECT_FALSE(ui.btPrint->isEnabled()) << "the report is of transactions";

    // Enter in the file-name box appends the statement: its rows are shown.
    ui.edFileName->setText(QString::fromStdString(ofx));
    QTest::keyClick(ui.edFileName, Qt::Key_Return);
    EXPECT_EQ(window->Section(), ActiveSection::Transactions);
    EXPECT_TRUE(window->ListView(ActiveSection::Transactions)->isVisible());
    EXPECT_EQ(visibleTabs(*window), (Texts{"Transactions (3)", "Categories (2)"}));
    EXPECT_TRUE(ui.btPrint->isEnabled());
    const std::string out = (m_dir->path() / "june.csv").string();
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    EXPECT_EQ(Dialogs().lastProposedSaveName, out);
    EXPECT_NE(ReadAll(out).find("Charlie"), std::string::npos);
    EXPECT_EQ(ReadAll(out).find("Food"), std::string::npos);
    window->CopyToClipboard();
    EXPECT_NE(QApplication::clipboard()->text().indexOf(u"Charlie"), -1);

    // The person switches to the categories: they are what is written now.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(window->Section(), ActiveSection::Categories);
    EXPECT_FALSE(ui.btPrint->isEnabled());
    window->CopyToClipboard();
    EXPECT_NE(QApplication::clipboard()->text().indexOf(u"Food and drink"), -1);
    EXPECT_EQ(QApplication::clipboard()->text().indexOf(u"Charlie"), -1);
    const std::string categoriesOut = (m_dir->path() / "june-Categories.csv").string();
    Dialogs().nextSaveFileNames.push_back(categoriesOut);
    window->Convert();
    EXPECT_EQ(Dialogs().lastProposedSaveName, categoriesOut);
    EXPECT_NE(ReadAll(categoriesOut).find("Food"), std::string::npos);

    // Undo with one load in the history takes every row: no switch is left.
    window->UndoLastLoad();
    EXPECT_EQ(window->Section(), ActiveSection::Transactions);
    EXPECT_EQ(visibleTabs(*window), Texts{});
    // A drop of memorized transactions shows them.
    window->LoadFiles({memo});
    EXPECT_EQ(window->Section(), ActiveSection::Memorized);
    EXPECT_EQ(visibleTabs(*window), (Texts{"Transactions (0)", "Memorized (1)"}));
    // A browse replaces everything: a statement alone has no switch.
    Dialogs().nextOpenFileNames.push_back({ofx});
    window->BrowseAndLoad();
    EXPECT_EQ(window->Section(), ActiveSection::Transactions);
    EXPECT_EQ(visibleTabs(*window), Texts{});
}

TEST_F(Sections, TheSectionsSpeakTheLanguageOfTheWindow)
{
    test::WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
        "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nlanguage=de\r\n");
    const std::string cats = WriteFile("cats.qif", kCategories);
    const std::string ofx = WriteFile("june.ofx", OfxStatement(kThree));
    auto window = OpenWindow({cats, ofx});
    EXPECT_EQ(visibleTabs(*window), (Texts{"Buchungen (3)", "Kategorien (2)"}));
    window->ChooseLanguage("en");
    EXPECT_EQ(visibleTabs(*window), (Texts{"Transactions (3)", "Categories (2)"}));
}

// Sorted by payee, the second file's rows stand among the first's: undo
// removes them, not the rows that happen to be last.
TEST_F(Sections, UndoAfterASortRemovesTheLastLoadsRows)
{
    const std::string a = WriteFile("a.ofx", OfxStatement({{"20240105", -5, "Bravo"}, {"20240106", 10, "Delta"}}));
    const std::string b = WriteFile("b.ofx", OfxStatement({{"20240107", 1, "Alpha"}, {"20240108", 2, "Charlie"}}));
    auto window = OpenWindow({a, b});
    const int payee = Column(*window, "Payee");
    RowTableView* view = window->ListView(ActiveSection::Transactions);
    emit view->columnClicked(payee);
    ASSERT_EQ(payees(*window, payee), (Texts{"Alpha", "Bravo", "Charlie", "Delta"}));
    window->UndoLastLoad();
    EXPECT_EQ(payees(*window, payee), (Texts{"Bravo", "Delta"}));
    EXPECT_EQ(window->SectionCaption(ActiveSection::Transactions), "Transactions (2)");
}

// The table hears of a removal of many rows, or of rows from several places,
// as a reset: one signal whatever a view or an accessibility client makes of
// it. A few rows at the end go as one removal, keeping the selection.
TEST_F(Sections, ManyRowsGoInOneStep)
{
    std::vector<Txn> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({"20240105", i % 2 ? 1.0 : -1.0, i % 2 ? "Odd" : "Even"});
    const std::string small = WriteFile("small.ofx", OfxStatement(kThree));
    const std::string big = WriteFile("big.ofx", OfxStatement(many));
    auto window = OpenWindow({small, big, small});
    QAbstractItemModel* model = window->ListView(ActiveSection::Transactions)->model();
    ASSERT_EQ(model->rowCount(), 5006);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    window->ListView(ActiveSection::Transactions)->selectRow(1);
    window->UndoLastLoad();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(window->ListView(ActiveSection::Transactions)->currentIndex().row(), 1);

    window->UndoLastLoad();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->rowCount(), 3);

    // Sorted, the big file's rows stand between the small one's.
    window->LoadFiles({big});
    emit window->ListView(ActiveSection::Transactions)->columnClicked(Column(*window, "Payee"));
    window->UndoLastLoad();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(payees(*window, Column(*window, "Payee")), (Texts{"Alpha", "Bravo", "Charlie"}));
}

// Cancel in the progress window: nothing of that file stays, the files after
// it in the same drop are not read, the earlier load stays the last one, and
// the status bar says what was kept.
TEST_F(Sections, CancelKeepsNothingOfTheFileAndSaysSo)
{
    std::vector<Txn> many;
    for (int i = 0; i < 4000; ++i)
        many.push_back({"20240105", 1.5, "Many"});
    const std::string first = WriteFile("first.ofx", OfxStatement(kThree));
    const std::string big = WriteFile("big.ofx", OfxStatement(many));
    const std::string after = WriteFile("after.ofx", OfxStatement(kThree));
    auto window = OpenWindow({first});
    window->show();
    QAbstractItemModel* model = window->ListView(ActiveSection::Transactions)->model();

    std::uint32_t now = 1000;
    TfmImportLoading::SetTickSource([&now] { return now += 60; });
    int rowsSeen = 0;
    window->ProgressHost().onEvents = [&] {
        rowsSeen = std::max(rowsSeen, model->rowCount());
        TfmImportLoadingWindow* progress = window->ProgressHost().CurrentWindow();
        if (progress && rowsSeen > 3)
            progress->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    };
    window->LoadFiles({big, after});
    window->ProgressHost().onEvents = nullptr;
    TfmImportLoading::SetTickSource(nullptr);

    EXPECT_GT(rowsSeen, 3) << "the cancel came before any row was shown";
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(ParsedFilePresenter().LoadList(), Texts{"3"});
    EXPECT_EQ(window->StatusText().toStdString(), "Loading was cancelled: nothing of big.ofx was kept.");
    EXPECT_TRUE(window->CommandsEnabled());
    window->UndoLastLoad();
    EXPECT_EQ(model->rowCount(), 0);
}

// The message of a load that found nothing goes with the next load that
// finds something, and bytes that are no statement fail with a message.
TEST_F(Sections, MessagesAreOfTheLastLoad)
{
    const std::string empty = WriteFile("empty.qif", "!Type:Bank\n");
    const std::string good = WriteFile("good.ofx", OfxStatement(kThree));
    std::string noiseBytes;
    for (int i = 0; i < 3000; ++i)
        noiseBytes += static_cast<char>((i * 7919 + 13) % 251);
    const std::string noise = WriteFile("noise.qbo", noiseBytes);
    auto window = OpenWindow({empty});
    EXPECT_EQ(window->StatusText().toStdString(), WorkspaceMessages().NoTransactionsFound);
    window->LoadFiles({good});
    EXPECT_EQ(window->StatusText().toStdString(), "3 transactions from 1 file"); // not the earlier message

    Dialogs().messages.clear();
    window->LoadFiles({noise});
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    EXPECT_EQ(Dialogs().messages[0].text, WorkspaceMessages().NotAStatement);
    EXPECT_EQ(Dialogs().messages[0].detail, noise);
    EXPECT_EQ(Dialogs().messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(window->StatusText().toStdString(), WorkspaceMessages().NotAStatement + ": noise.qbo");
    EXPECT_EQ(ParsedFilePresenter().LoadList().size(), 1u);
}

TEST_F(Sections, ABanksErrorAnswerIsShownInItsWords)
{
    const std::string answer = WriteFile("answer.ofx",
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1\n"
        "<STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>Account temporarily unavailable</STATUS>\n"
        "</STMTTRNRS></BANKMSGSRSV1></OFX>\n");
    auto window = OpenWindow();
    Dialogs().messages.clear();
    window->LoadFiles({answer});
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    EXPECT_NE(Dialogs().messages[0].text.find("Account temporarily unavailable"), std::string::npos)
        << Dialogs().messages[0].text;
    EXPECT_EQ(Dialogs().messages[0].icon, MessageIcon::Error);
    EXPECT_NE(window->StatusText().toStdString().find("2000"), std::string::npos);
    EXPECT_TRUE(ParsedFilePresenter().LoadList().empty()); // not counted as a load
}

} // namespace
} // namespace ledgerlift::test
