// The Settings tab, the open dialog, the window's bounds between runs and the
// undo key of the file-name box, on the offscreen platform.
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

#include "gui/form_self_translate.h"
#include "gui/open_dialog.h"
#include "gui/row_table_view.h"
#include "gui/window_geometry.h"
#include "gui_fixture.h"
#include "i18n/translator.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/captions.h"
#include "workspace/parsed_file_presenter.h"
#include "workspace/settings_choices.h"

namespace ledgerlift::test {
namespace {

using Settings = GuiTest;

// 05/02/2024 is the 2nd of May month first, the 5th of February day first.
const char* const kDayFirstQif = "!Type:Bank\r\nD05/02/2024\r\nT-12.50\r\nPCoffee\r\n^\r\n";

const std::vector<Txn> kTwo{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}};

void leave(QWidget* box)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
}

TEST_F(Settings, QifDatesBoxIsShownAndSetsTheOrderOfTheWindowsLoads)
{
    const std::string qif = WriteFile("dayfirst.qif", kDayFirstQif);
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    EXPECT_TRUE(ui.grBoxInputSettings->isVisibleTo(ui.tsSettings));
    EXPECT_TRUE(ui.cbQIFDateFormat->isVisibleTo(ui.tsSettings));
    struct Case {
        int order;
        const char* date;
    };
    for (const Case& c : {Case{0, "2024-05-02"}, Case{1, "2024-02-05"}}) {
        ui.cbQIFDateFormat->setCurrentIndex(c.order);
        Dialogs().nextOpenFileNames.push_back({qif});
        window->BrowseAndLoad();
        ASSERT_EQ(window->ListView(ActiveSection::Transactions)->model()->rowCount(), 1) << c.order;
        EXPECT_EQ(Cell(*window, 0, "Date"), c.date) << "order " << c.order;
    }
}

TEST_F(Settings, PatternBoxesDoNotCompleteAndTakeEffectOnEnterOrLeaving)
{
    const std::string file = WriteFile("jan.ofx", OfxStatement(kTwo));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui.pcMain->setCurrentWidget(ui.tsSettings);
    for (QComboBox* box : {ui.cbCurrencyFormat, ui.cbSharesFormat, ui.cbDateFormat})
        EXPECT_EQ(box->completer(), nullptr) << box->objectName().toStdString();

    // "0.000" begins "0.0000;-0.0000" of the shares box; typing and Tab keep it.
    ui.cbSharesFormat->lineEdit()->setFocus();
    ui.cbSharesFormat->lineEdit()->clear();
    QTest::keyClicks(ui.cbSharesFormat->lineEdit(), QStringLiteral("0.000"));
    EXPECT_EQ(ui.cbSharesFormat->currentText(), "0.000");
    QTest::keyClick(ui.cbSharesFormat->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(ui.cbSharesFormat->currentText(), "0.000");
    EXPECT_EQ(window->Options().CurrentSharesFormat, "0.000") << "leaving the box did not take the pattern over";

    // Enter takes a pattern over without a tab change: the table follows.
    ui.cbDateFormat->lineEdit()->setFocus();
    ui.cbDateFormat->setEditText(QStringLiteral("dd.mm.yyyy"));
    QTest::keyClick(ui.cbDateFormat->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(ui.pcMain->currentWidget(), ui.tsSettings);
    EXPECT_EQ(Cell(*window, 0, "Date"), "05.01.2024");

    // Choosing an item of the list takes it over at once.
    QTest::keyClick(ui.cbDateFormat->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(ui.cbDateFormat->currentText(), "YYYY-MM-DD");
    EXPECT_EQ(Cell(*window, 0, "Date"), "2024-01-05");

    // Leaving takes the currency pattern over.
    ui.cbCurrencyFormat->setEditText(QStringLiteral("0.00;(0.00)"));
    leave(ui.cbCurrencyFormat->lineEdit());
    EXPECT_EQ(Cell(*window, 0, "Amount"), "(5.00)");
}

TEST_F(Settings, AnInvalidPatternIsRefusedWithTheReasonAndNeverStored)
{
    {
        auto window = OpenWindow();
        Ui::TfmMain& ui = window->Form();
        window->show();
        ui.pcMain->setCurrentWidget(ui.tsSettings);
        struct Case {
            QComboBox* box;
            const char* refused;
            const char* kept;
            bool enter; // Enter, else leaving the box
        };
        for (const Case& c : {Case{ui.cbCurrencyFormat, "abc", "0.00;-0.00", true},
                 Case{ui.cbSharesFormat, "\"0.00", "0.0000;-0.0000", false},
                 Case{ui.cbDateFormat, "'yyyy", "YYYY-MM-DD", false}}) {
            c.box->lineEdit()->setFocus();
            c.box->setEditText(QString::fromUtf8(c.refused));
            if (c.enter)
                QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
            else
                leave(c.box->lineEdit());
            EXPECT_EQ(c.box->currentText().toStdString(), c.kept) << c.refused;
            EXPECT_EQ(window->StatusText().toStdString(),
                "The pattern \"" + std::string(c.refused) + "\" is refused (Format is invalid); \"" + c.kept +
                    "\" stays in use.");
        }
        // A valid pattern taken over ends the refusal's message.
        ui.cbDateFormat->setEditText(QStringLiteral("dd.mm.yyyy"));
        leave(ui.cbDateFormat->lineEdit());
        EXPECT_EQ(window->StatusText().toStdString(), "");
        // Typed and not left: the tab change refuses it as well.
        ui.cbCurrencyFormat->setEditText(QStringLiteral("abc"));
        ui.pcMain->setCurrentWidget(ui.tsGrid);
        EXPECT_EQ(ui.cbCurrencyFormat->currentText(), "0.00;-0.00");
        EXPECT_NE(window->StatusText().toStdString().find("\"abc\""), std::string::npos);
        // Typed and closed at once: the pattern in use is stored.
        ui.cbCurrencyFormat->setEditText(QStringLiteral("abc"));
        window->close();
    }
    EXPECT_EQ(AppStorage().ReadString("CurrencyFormat", ""), "0.00;-0.00");
    EXPECT_EQ(AppStorage().ReadString("DateFormat", ""), "dd.mm.yyyy");
}

TEST_F(Settings, SampleLabelsShowTheStoredPatternsAtStart)
{
    WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
        "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nCurrencyFormat=#,##0.00\r\n");
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    EXPECT_EQ(ui.laCurrencyFormatTest->text(), "1,234.56;-1,234.56;0.00");
    EXPECT_EQ(ui.laSharesFormatTest->text(), "1234.5612;-1234.5612;0.0000");
    EXPECT_EQ(ui.laDateFormatTest->text(), "2010-01-25");
}

TEST_F(Settings, AnInvalidStoredPatternWarnsOnceAndIsReplacedOnClosing)
{
    WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
        "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nCurrencyFormat=abc\r\n");
    {
        auto window = OpenWindow();
        EXPECT_EQ(window->Form().cbCurrencyFormat->currentText(), "0.00;-0.00");
        window->close();
    }
    const auto warnings = [] {
        return std::count_if(Dialogs().messages.begin(), Dialogs().messages.end(),
            [](const RecordedMessage& m) { return m.detail == "CurrencyFormat=abc"; });
    };
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(AppStorage().ReadString("CurrencyFormat", ""), "0.00;-0.00");
    auto again = OpenWindow();
    EXPECT_EQ(warnings(), 1) << "the refused pattern was stored again";
}

// Qt's own dialog on a folder of statements named in every letter case.
class OpenDialog : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_folder = (m_dir->path() / "statements").string();
        std::filesystem::create_directories(m_folder);
        for (const char* name :
            {"a.QBO", "b.qbo", "c.Qfx", "d.ofx", "e.OFC", "f.aso", "g.QIF", "h.qmtf", "notes.txt", "i.csv"})
            WriteAll(m_folder + "/" + name, "x");
    }

    // The names the dialog's list shows under the filter at index.
    static QStringList shown(QFileDialog& dialog, int index)
    {
        dialog.selectNameFilter(dialog.nameFilters().at(index));
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        // The folder is read on a thread of the model; wait until the list
        // stops changing.
        int stable = 0;
        for (int i = 0; i < 200 && stable < 5; ++i) {
            QTest::qWait(10);
            QStringList now;
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                now.push_back(list->model()->index(row, 0, root).data().toString());
            stable = now == names && !now.isEmpty() ? stable + 1 : 0;
            names = now;
        }
        names.sort();
        return names;
    }

    std::string m_folder;
};

TEST_F(OpenDialog, FiltersMatchEveryStatementKindInAnyLetterCase)
{
    const std::vector<FileFilter> filters = OpenFileFilters("All Files");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].caption + " (" + filters[0].patterns + ")",
        "Statement files (*.qbo *.qfx *.ofx *.ofc *.aso *.qif *.qmtf)");
    EXPECT_EQ(filters[1].caption, "QuickBooks (Web Connect)");
    EXPECT_EQ(filters[2].caption, "All Files");

    QFileDialog dialog(nullptr, QStringLiteral("Open"), QString::fromStdString(m_folder));
    ConfigureOpenDialog(dialog, filters, 0);
    EXPECT_EQ(
        dialog.selectedNameFilter().toStdString(), "Statement files (*.qbo *.qfx *.ofx *.ofc *.aso *.qif *.qmtf)");
    dialog.show();
    const QStringList statements{"a.QBO", "b.qbo", "c.Qfx", "d.ofx", "e.OFC", "f.aso", "g.QIF", "h.qmtf"};
    EXPECT_EQ(shown(dialog, 0), statements);
    EXPECT_EQ(shown(dialog, 1), (QStringList{"a.QBO", "b.qbo"}));
    EXPECT_EQ(shown(dialog, 2).size(), 10);
    EXPECT_EQ(ChosenFilterIndex(dialog, filters), 2);

    // A remembered filter is chosen again; one out of range gives the first.
    QFileDialog again(nullptr, QStringLiteral("Open"), QString::fromStdString(m_folder));
    ConfigureOpenDialog(again, filters, 1);
    EXPECT_EQ(ChosenFilterIndex(again, filters), 1);
    ConfigureOpenDialog(again, filters, 7);
    EXPECT_EQ(ChosenFilterIndex(again, filters), 0);
}

TEST_F(OpenDialog, TypedNamesAreTakenWhateverTheFilterShows)
{
    const std::vector<FileFilter> filters = OpenFileFilters("All Files");
    QFileDialog dialog(nullptr, QStringLiteral("Open"), QString::fromStdString(m_folder));
    ConfigureOpenDialog(dialog, filters, 1); // Web Connect: only a.QBO and b.qbo show
    dialog.show();
    (void)shown(dialog, 1);
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("\"b.qbo\" \"g.QIF\" \"d.ofx\""));
    EXPECT_EQ(ChosenOpenFiles(dialog),
        (std::vector<std::string>{m_folder + "/b.qbo", m_folder + "/g.QIF", m_folder + "/d.ofx"}));

    // clang-format off
    struct Case { const char* typed; std::vector<std::string> names; };
    const Case cases[] = {
        {"one.qif",                {"/s/one.qif"}},
        {"  \"a b.qfx\"  \"c.ofx\"", {"/s/a b.qfx", "/s/c.ofx"}},
        {"/elsewhere/x.qbo",       {"/elsewhere/x.qbo"}},
        {"\"../up.qif\"",          {"/up.qif"}},
        {"",                       {}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(TypedFileNames(c.typed, "/s"), c.names) << c.typed;
}

TEST_F(Settings, TheOpenDialogRemembersItsFilterAndFolder)
{
    const std::string file = WriteFile("one.qbo", OfxStatement(kTwo));
    {
        auto window = OpenWindow();
        Dialogs().nextOpenFilterIndex = 2; // the person picks All Files
        Dialogs().nextOpenFileNames.push_back({file});
        window->BrowseAndLoad();
        EXPECT_EQ(Dialogs().lastOpenFilterIndex, 0) << "a first start offers the statement files";
        ASSERT_EQ(Dialogs().lastOpenFilters.size(), 3u);
        EXPECT_EQ(Dialogs().lastOpenFilters[0].caption, "Statement files");
        window->close();
    }
    auto again = OpenWindow();
    again->Form().edFileName->clear();
    Dialogs().nextOpenFileNames.push_back({});
    again->BrowseAndLoad();
    EXPECT_EQ(Dialogs().lastOpenFilterIndex, 2);
    EXPECT_EQ(Dialogs().lastOpenFolder, file);
}

TEST_F(Settings, FitToScreenCutsWhatIsLargerAndMovesItOn)
{
    const QRect screen(0, 0, 1280, 800);
    // clang-format off
    struct Case { QRect stored; QRect fitted; };
    const Case cases[] = {
        {{100, 100, 600, 400},   {100, 100, 600, 400}},  // fits: as stored
        {{100, 50, 3000, 2000},  {0, 0, 1280, 800}},     // larger both ways
        {{900, 500, 600, 400},   {680, 400, 600, 400}},  // hangs over: moved on
        {{-50, 20, 1400, 300},   {0, 20, 1280, 300}},    // too wide only
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FitToScreen(c.stored, screen), c.fitted) << c.stored.x() << "," << c.stored.y();
    EXPECT_EQ(FitToScreen(QRect(1400, 100, 3000, 900), QRect(1280, 0, 1920, 1080)), QRect(1280, 100, 1920, 900));
}

TEST_F(Settings, AStoredSizeLargerThanTheScreenIsFittedToIt)
{
    WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
        "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nformleft=10\r\nformtop=10\r\n"
        "formwidth=9000\r\nformheight=7000\r\n");
    auto window = OpenWindow();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), available.width());
    EXPECT_LE(window->height(), available.height());
    EXPECT_TRUE(available.contains(window->geometry())) << window->x() << "," << window->y();
}

TEST_F(Settings, TheMaximizedStateIsRestoredAndThePlaceStaysPut)
{
    {
        auto window = OpenWindow();
        window->setGeometry(60, 70, 640, 520);
        window->show();
        QTest::qWait(20);
        window->showMaximized();
        QTest::qWait(20);
        ASSERT_TRUE(window->isMaximized());
        window->close();
    }
    EXPECT_TRUE(AppStorage().ReadBoolean("Maximized", false));
    const int top = AppStorage().ReadInteger("formtop", -1);
    const int left = AppStorage().ReadInteger("formleft", -1);
    for (int start = 0; start < 3; ++start) {
        auto window = OpenWindow();
        window->show();
        QTest::qWait(20);
        EXPECT_TRUE(window->isMaximized()) << "start " << start;
        window->close();
        EXPECT_EQ(AppStorage().ReadInteger("formtop", -1), top) << "the place moved at start " << start;
        EXPECT_EQ(AppStorage().ReadInteger("formleft", -1), left) << "start " << start;
        EXPECT_EQ(AppStorage().ReadInteger("formwidth", -1), 640);
        EXPECT_EQ(AppStorage().ReadInteger("formheight", -1), 520);
    }
    // Back to normal, the window comes back where and as large as it was.
    {
        auto window = OpenWindow();
        window->show();
        window->showNormal();
        QTest::qWait(20);
        window->close();
    }
    EXPECT_FALSE(AppStorage().ReadBoolean("Maximized", true));
    auto window = OpenWindow();
    EXPECT_EQ(window->size(), QSize(640, 520));
}

TEST_F(Settings, UndoKeyInTheFileBoxUndoesTheLoadWhileItHoldsTheLoadedName)
{
    const std::string a = WriteFile("a.ofx", OfxStatement(kTwo));
    const std::string b = WriteFile("b.ofx", OfxStatement(kTwo));
    auto window = OpenWindow({a});
    Ui::TfmMain& ui = window->Form();
    window->show();
    QApplication::setActiveWindow(window.get());
    QAbstractItemModel* rows = window->ListView(ActiveSection::Transactions)->model();
    ui.edFileName->setFocus();
    ui.edFileName->setText(QString::fromStdString(b));
    QTest::keyClick(ui.edFileName, Qt::Key_Return);
    ASSERT_EQ(rows->rowCount(), 4);

    QTest::keyClick(ui.edFileName, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rows->rowCount(), 2) << "Ctrl+Z did not undo the last load";
    EXPECT_EQ(ui.edFileName->text().toStdString(), b);

    // Once the name is edited, the key is the box's text undo again.
    QTest::keyClicks(ui.edFileName, QStringLiteral("xyz"));
    QTest::keyClick(ui.edFileName, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rows->rowCount(), 2) << "a load was undone while the box held other text";
    EXPECT_NE(ui.edFileName->text().toStdString(), b + "xyz") << "the box did not undo its typing";
}

TEST_F(Settings, AFailedSubmissionSaysWhereTheLanguageFileIs)
{
    const std::string file = WriteFile("de-at.lng", "[TfmMain]\r\n10039=Über\r\n");
    struct Case {
        const char* language;
        std::string detail;
    };
    for (const Case& c :
        {Case{"en", "The language file is here: " + file}, Case{"de", "Die Sprachdatei liegt hier: " + file}}) {
        Translator().SetLanguage(c.language);
        Dialogs().messages.clear();
        // A closed port on this machine: sending fails at once.
        EXPECT_FALSE(TfmSelfTranslate::SendLanguageFile("de-at", file, "Ledgerlift", "1.0", "http://127.0.0.1:9/"));
        ASSERT_EQ(Dialogs().messages.size(), 1u) << c.language;
        EXPECT_EQ(Dialogs().messages[0].detail, c.detail);
    }
    Translator().SetLanguage("en");
}

} // namespace
} // namespace ledgerlift::test
