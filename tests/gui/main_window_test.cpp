// The main window's commands and settings on the offscreen platform.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <QRadioButton>

#include "gui/row_table_view.h"
#include "gui/source_text_view.h"
#include "gui_fixture.h"
#include "online/shell_open.h"
#include "recording_system.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/captions.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift::test {
namespace {

using Main = GuiTest;

// Opens the main window, drives its widgets as a person would, and checks what the widgets, the
// parsed rows, the stored settings and the written files then show. Answers for the file dialogs
// are queued in Dialogs() before the step that may open one; a dialog that opens takes its answer
// away, so what is left in the queue tells whether it opened. Files come in through OpenWindow's
// arguments, BrowseAndLoad or Enter in the name box, and Convert writes to the queued save name.
// Restart tests close one window before opening the next. Several tests load these three
// transactions, so their row counts are multiples of three.
const std::vector<Txn> kThree{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Charlie"}};

TEST_F(Main, FirstStartShowsTheBuiltInStateAndOpensTheFileDialog)
{
    Dialogs().nextOpenFileNames.push_back({}); // the person cancels the dialog
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    EXPECT_TRUE(Dialogs().nextOpenFileNames.empty()) << "the file dialog did not open at the first idle moment";
    EXPECT_FALSE(window->FirstTime());
    EXPECT_EQ(ui.cbCurrencyFormat->currentText(), "0.00;-0.00");
    EXPECT_EQ(ui.cbSharesFormat->currentText(), "0.0000;-0.0000");
    EXPECT_EQ(ui.cbDateFormat->currentText(), "YYYY-MM-DD");
    EXPECT_EQ(ui.cbCurrencyFormat->count(), 7);
    EXPECT_TRUE(ui.rbCSVOUTCSV->isChecked());
    EXPECT_TRUE(ui.ckOpenAfterSave->isChecked());
    EXPECT_TRUE(ui.ckFirstRowColumnNames->isChecked());
    EXPECT_FALSE(ui.ckClean->isChecked());
    EXPECT_FALSE(ui.ckFixReferences->isChecked());
    EXPECT_TRUE(ui.ckSelectAll->isChecked());
    // isVisibleTo asks whether the box would show if the settings tab did. Plain isVisible would
    // be false here for as long as the tab itself is not on screen.
    EXPECT_TRUE(ui.grBoxInputSettings->isVisibleTo(ui.tsSettings));
    EXPECT_EQ(window->Section(), ActiveSection::Transactions);
    EXPECT_FALSE(ui.mnUndoLastLoad->isEnabled());
}

TEST_F(Main, CommandLineFilesLoadWithoutTheFileDialog)
{
    const std::string a = WriteFile("a.qbo", OfxStatement(kThree));
    const std::string b = WriteFile("b.qbo", OfxStatement(kThree));
    const std::string csv = WriteFile("out.csv", "Row #,Date\r\n1,2024-01-05\r\n");
    // This answer must stay unused through both windows below: a file dialog that opened by
    // mistake would take it and the size checks would fail.
    Dialogs().nextOpenFileNames.push_back({a});
    {
        auto window = OpenWindow({a, b});
        // The entries are running totals, one for each file: 3, then 3 + 3 = 6. Both files hold
        // the same three transactions, and the second set is kept.
        EXPECT_EQ(ParsedFilePresenter().LoadList(), (std::vector<std::string>{"3", "6"}));
        EXPECT_EQ(window->Form().edFileName->text().toStdString(), b);
        EXPECT_EQ(Dialogs().nextOpenFileNames.size(), 1u) << "the file dialog opened";
    }
    // A lone CSV argument is a file to load, not a conversion: it is no statement.
    auto window = OpenWindow({csv});
    EXPECT_EQ(window->ListView(ActiveSection::Transactions)->model()->rowCount(), 0);
    // The message ends with the bare file name, although the argument was a path with its folder.
    EXPECT_EQ(window->StatusText().toStdString(), WorkspaceMessages().NotAStatement + ": out.csv");
    EXPECT_EQ(Dialogs().nextOpenFileNames.size(), 1u) << "the file dialog opened";
}

TEST_F(Main, SampleLabelsAndRememberedPatternsSurviveARestart)
{
    {
        auto window = OpenWindow();
        Ui::TfmMain& ui = window->Form();
        // A text typed into a box and the sample its label must then show. The number boxes sample
        // 1234.56, its negative and zero, so "0.0;-0.0" gives "1234.6;-1234.6;0.0" with the
        // rounding visible.
        struct Case {
            QComboBox* box;
            QLabel* label;
            const char* text;
            const char* sample;
        };
        // Two of the texts open a quote and never close it; for these the label shows words in
        // place of a sample.
        for (const Case& c :
            {Case{ui.cbCurrencyFormat, ui.laCurrencyFormatTest, "0.00;(0.00)", "1234.56;(1234.56);0.00"},
                Case{ui.cbCurrencyFormat, ui.laCurrencyFormatTest, "\"0.00", "Format is invalid"},
                Case{ui.cbSharesFormat, ui.laSharesFormatTest, "0.0;-0.0", "1234.6;-1234.6;0.0"},
                Case{ui.cbDateFormat, ui.laDateFormatTest, "'yyyy", "Format is invalid"},
                Case{ui.cbDateFormat, ui.laDateFormatTest, "YYYY-MM-DD", "2010-01-25"}}) {
            // Setting the text is enough to refresh the label. Remembering a pattern takes a loss
            // of focus as well, which the next loop sends.
            c.box->setEditText(QString::fromUtf8(c.text));
            EXPECT_EQ(c.label->text().toStdString(), c.sample) << c.text;
        }
        // Leaving a box remembers a valid new pattern at the top, once.
        window->show();
        ui.pcMain->setCurrentWidget(ui.tsSettings);
        for (const char* text : {"0.00;(0.00)", "0.000;-0.000", "\"0.00"}) {
            ui.cbCurrencyFormat->setEditText(text);
            ui.cbCurrencyFormat->setFocus();
            QFocusEvent out(QEvent::FocusOut);
            // The event goes to the line edit inside the combo box, since that is where the typing
            // focus sits. sendEvent returns only after the handlers have run, so each text is
            // dealt with before the next one replaces it.
            QApplication::sendEvent(ui.cbCurrencyFormat->lineEdit(), &out);
        }
        // A first start has seven patterns, and three texts were left in the box. The count grows
        // by just one: the unclosed quote is refused, and of the two valid patterns one adds no
        // new entry.
        EXPECT_EQ(ui.cbCurrencyFormat->count(), 8);
        EXPECT_EQ(ui.cbCurrencyFormat->itemText(0), "0.000;-0.000");
        // The loop ended with the invalid text in the box. A valid one is put back before closing,
        // because the current pattern is stored too and the second window is checked for it.
        ui.cbCurrencyFormat->setEditText("0.000;-0.000");
        window->close();
    }
    auto again = OpenWindow();
    EXPECT_EQ(again->Form().cbCurrencyFormat->itemText(0), "0.000;-0.000");
    EXPECT_EQ(again->Form().cbCurrencyFormat->currentText(), "0.000;-0.000");
    EXPECT_EQ(again->Options().CurrentCurrencyFormat, "0.000;-0.000");
}

TEST_F(Main, ADatePatternIsTakenOverOnTabChangeAndUsedByConvert)
{
    const std::string file = WriteFile("may.ofx", OfxStatement(kThree));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    ASSERT_EQ(window->ListView(ActiveSection::Transactions)->model()->rowCount(), 3);
    EXPECT_EQ(Cell(*window, 0, "Date"), "2024-01-05");

    ui.pcMain->setCurrentWidget(ui.tsSettings);
    // Small letters work like the capitals of the built-in "YYYY-MM-DD": mm is the month here, so
    // 5 January becomes 05.01.2024.
    ui.cbDateFormat->setEditText(QStringLiteral("dd.mm.yyyy"));
    // No recorder stands in for the system in this test, so the conversion must not go on to open
    // the written file in another program.
    ui.ckOpenAfterSave->setChecked(false);
    // Leaving the settings tab is the step that takes the typed pattern over, so the cell is read
    // only after this switch.
    ui.pcMain->setCurrentWidget(ui.tsGrid);
    EXPECT_EQ(Cell(*window, 0, "Date"), "05.01.2024");

    const std::string out = (m_dir->path() / "out.csv").string();
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    EXPECT_NE(ReadAll(out).find("05.01.2024"), std::string::npos);
    // The proposal comes from the loaded file, may.ofx becoming may.csv in the same folder. The
    // queued answer out.csv decides where the text is written, and the two need not agree.
    EXPECT_EQ(Dialogs().lastProposedSaveName, (m_dir->path() / "may.csv").string());
}

TEST_F(Main, ConvertWritesEveryKindAndOpensTheFile)
{
    const std::string file = WriteFile("june.qfx", OfxStatement(kThree));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    RecordingSystem system;
    // Declared after the recorder, this object is destroyed before it. While it lives, a request
    // to open a file lands in system.started.
    ScopedSystemServices scoped(system);
    struct Case {
        QRadioButton* button;
        const char* proposal;
        // An empty start leaves only the check that the file has content, since substr(0, 0)
        // equals the empty string.
        std::string start; // the written file's first bytes
    };
    // Three kinds share the extension .csv, so two of them carry a suffix in the proposed name to
    // keep them apart.
    for (const Case& c : {Case{ui.rbCSVOUTCSV, "june.csv", "Row #"}, Case{ui.rbCSVOUTPOSH, "june-posh.csv", ""},
             Case{ui.rbCSVOUTCSVMint, "june-mint.csv", ""}, Case{ui.rbCSVOUTXLS, "june.xls", "\xD0\xCF\x11\xE0"},
             Case{ui.rbCSVOUTXLSX, "june.xlsx", "PK"}, Case{ui.rbCSVOUTPDF, "june.pdf", "%PDF"}}) {
        c.button->setChecked(true);
        // The "out-" prefix makes the answer differ from the proposal, so a file found under this
        // name shows that the dialog's answer was used.
        const std::string out = (m_dir->path() / ("out-" + std::string(c.proposal))).string();
        Dialogs().nextSaveFileNames.push_back(out);
        // Cleared for each kind, so that a size of 1 below counts the opening by this conversion
        // alone.
        system.started.clear();
        window->Convert();
        // Only the part after the last slash is compared. For a proposal without a folder rfind
        // gives npos, and npos + 1 wraps to 0, which takes the whole name.
        EXPECT_EQ(Dialogs().lastProposedSaveName.substr(Dialogs().lastProposedSaveName.rfind('/') + 1), c.proposal);
        const std::string written = ReadAll(out);
        EXPECT_FALSE(written.empty()) << c.proposal;
        EXPECT_EQ(written.substr(0, c.start.size()), c.start) << c.proposal;
        ASSERT_EQ(system.started.size(), 1u) << c.proposal;
        EXPECT_EQ(system.started[0].back(), out);
    }
    // Without "Open After Save" nothing is opened.
    ui.ckOpenAfterSave->setChecked(false);
    ui.rbCSVOUTCSV->setChecked(true);
    Dialogs().nextSaveFileNames.push_back((m_dir->path() / "quiet.csv").string());
    system.started.clear();
    window->Convert();
    EXPECT_TRUE(system.started.empty());
}

TEST_F(Main, BrowseReplacesEachFileIsOneLoadAndEnterAppends)
{
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(WriteFile("f" + std::to_string(i) + ".ofx", OfxStatement(kThree)));
    auto window = OpenWindow({files[0]});
    // The pointer is fetched once and used after every later load and undo, so the view has to
    // keep this same model while its rows change.
    QAbstractItemModel* model = window->ListView(ActiveSection::Transactions)->model();
    ASSERT_EQ(model->rowCount(), 3);

    // A browse replaces what was loaded; a missing file among those chosen is skipped.
    Dialogs().nextOpenFileNames.push_back({files[0], files[1], (m_dir->path() / "gone.ofx").string(), files[2]});
    window->BrowseAndLoad();
    // Three readable files give 9 rows. Had the browse appended to the first load, there would be
    // 12.
    EXPECT_EQ(model->rowCount(), 9);
    EXPECT_EQ(ParsedFilePresenter().LoadList(), (std::vector<std::string>{"3", "6", "9"}));
    EXPECT_EQ(window->SectionCaption(ActiveSection::Transactions), "Transactions (9)");
    EXPECT_TRUE(window->Form().mnUndoLastLoad->isEnabled());

    // Undo works by file, not by browse: the three files came in together, yet only the last one's
    // rows go, 9 - 3 = 6.
    window->UndoLastLoad();
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(Cell(*window, 5, "Row #"), "6");

    // Enter with an existing file appends it; with a misspelt name the dialog opens.
    window->Form().edFileName->setText(QString::fromStdString(files[2]));
    // Enter is the appending way in: 6 rows become 9, where a browse would have started again from
    // nothing.
    QTest::keyClick(window->Form().edFileName, Qt::Key_Return);
    EXPECT_EQ(model->rowCount(), 9);
    EXPECT_EQ(Cell(*window, 8, "Row #"), "9");
    window->Form().edFileName->setText(QString::fromStdString(files[2] + "x"));
    Dialogs().nextOpenFileNames.push_back({});
    QTest::keyClick(window->Form().edFileName, Qt::Key_Return);
    EXPECT_TRUE(Dialogs().nextOpenFileNames.empty());
    EXPECT_EQ(model->rowCount(), 9);

    // The source tab shows the last file's text.
    EXPECT_EQ(window->SourceView()->Line(0), "OFXHEADER:100");
}

TEST_F(Main, FilesWithoutTransactionsChooseTheirSection)
{
    // A line with ^ ends a record, so this text holds two categories and the list must show two
    // rows.
    const std::string categories = WriteFile("cats.qif", "!Type:Cat\nNFood\nDFood and drink\nE\n^\nNRent\nE\n^\n");
    const std::string memorized = WriteFile("memo.qif", "!Type:Memorized\nT-50.00\nPJoe Hayes\nMRent\nKC\n^\n");
    auto window = OpenWindow();
    window->Form().ckOpenAfterSave->setChecked(false);

    Dialogs().nextOpenFileNames.push_back({categories});
    window->BrowseAndLoad();
    EXPECT_EQ(window->ListView(ActiveSection::Transactions)->model()->rowCount(), 0);
    EXPECT_EQ(window->ListView(ActiveSection::Categories)->model()->rowCount(), 2);
    // With no transactions to show, the window moves to the section that has rows.
    EXPECT_EQ(window->Section(), ActiveSection::Categories);
    window->Form().rbCSVOUTXLS->setChecked(true);
    const std::string out = (m_dir->path() / "cats-Categories.xls").string();
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    // The section's name becomes part of the proposal, and the chosen kind still gives the
    // extension, whatever the content is.
    EXPECT_EQ(Dialogs().lastProposedSaveName, (m_dir->path() / "cats-Categories.xls").string());
    EXPECT_NE(ReadAll(out).find("Food"), std::string::npos); // plain category CSV

    Dialogs().nextOpenFileNames.push_back({memorized});
    window->BrowseAndLoad();
    EXPECT_EQ(window->ListView(ActiveSection::Memorized)->model()->rowCount(), 1);
    // The second browse replaced the categories, so the section has to move again and not stay
    // where the first load put it.
    EXPECT_EQ(window->Section(), ActiveSection::Memorized);
}

TEST_F(Main, FileNameProposals)
{
    // The inputs of one proposal and its result. Without a save name the folder of the box is
    // kept, as in "/bank/may-mint.csv"; with one only the name is proposed, as in "may.xlsx".
    struct Case {
        const char* box;
        bool haveSaveName;
        const char* section;
        const char* kind;
        const char* ext;
        const char* expected;
    };
    // A name is cut at its first dot, so "stmt.2017.qbo" gives "stmt.csv", even when a section and
    // a kind are passed. A dot in a folder does not count: "/a.b/stmt" becomes "/a.b/stmt.pdf".
    for (const Case& c : {
             Case{"/bank/may.qbo", false, "-Categories", "-posh", ".csv", "/bank/may-Categories-posh.csv"},
             Case{"/bank/may.qbo", true, "-Categories", "-posh", ".csv", "may-Categories-posh.csv"},
             Case{"/bank/may.qbo", true, "", "", ".xlsx", "may.xlsx"},
             Case{"/bank/may", false, "", "-mint", ".csv", "/bank/may-mint.csv"},
             Case{"stmt.2017.qbo", false, "", "", ".csv", "stmt.csv"},
             Case{"stmt.2017.qbo", true, "-Memorized", "-posh", ".csv", "stmt.csv"},
             Case{"/a.b/stmt", false, "", "", ".pdf", "/a.b/stmt.pdf"},
         }) {
        EXPECT_EQ(ProposeSaveFileName(c.box, c.haveSaveName, c.section, c.kind, c.ext), c.expected) << c.box;
    }
}

TEST_F(Main, SettingsAreStoredOnCloseAndReadOnTheNextStart)
{
    {
        auto window = OpenWindow();
        Ui::TfmMain& ui = window->Form();
        ui.ckClean->setChecked(true);
        ui.ckFixReferences->setChecked(true);
        ui.ckOpenAfterSave->setChecked(false);
        ui.cbQIFDateFormat->setCurrentIndex(2);
        ui.rbCSVOUTXLSX->setChecked(true);
        window->setGeometry(40, 50, 700, 500);
        window->close();
    }
    // Read after the first window has closed, as closing is what writes the settings.
    const TStorage& stored = AppStorage();
    for (const char* key : {"loadpath", "savepath", "inputdateformat", "CurrencyFormatList", "CurrencyFormat",
             "SharesFormatList", "SharesFormat", "DateFormatList", "DateFormat", "OpenAfterSave", "cleanforquotes",
             "fixreferences", "formtop", "formleft", "formwidth", "formheight", "Maximized"})
        EXPECT_TRUE(stored.ValueStored(key)) << key;
    EXPECT_EQ(stored.ReadInteger("formwidth", 0), 700);

    auto again = OpenWindow();
    Ui::TfmMain& ui = again->Form();
    EXPECT_TRUE(ui.ckClean->isChecked());
    EXPECT_TRUE(ui.ckFixReferences->isChecked());
    EXPECT_FALSE(ui.ckOpenAfterSave->isChecked());
    EXPECT_EQ(ui.cbQIFDateFormat->currentIndex(), 2);
    EXPECT_TRUE(ui.rbCSVOUTCSV->isChecked()); // the output kind is not stored
    // The size comes back as it was set. For the position only the stored keys are checked, not
    // where the new window stands.
    EXPECT_EQ(again->width(), 700);
    EXPECT_EQ(again->height(), 500);
}

TEST_F(Main, AStoredPlaceOffEveryScreenIsIgnored)
{
    // Together the screens cover x from 0 to 3199. The second accepted place, 600 by 400 at (2500,
    // 900), ends at y 1300, below the screen's 1080, so a partly visible window is good enough.
    const std::vector<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    EXPECT_FALSE(PlaceOnScreens(QRect(100, 100, 600, 400), screens).isEmpty());
    EXPECT_FALSE(PlaceOnScreens(QRect(2500, 900, 600, 400), screens).isEmpty());
    // An empty result means no screen shows the place. The first starts at x 4000, right of both
    // screens; the next ends at y -500 + 400 = -100, above them.
    EXPECT_TRUE(PlaceOnScreens(QRect(4000, 100, 600, 400), screens).isEmpty());
    EXPECT_TRUE(PlaceOnScreens(QRect(100, -500, 600, 400), screens).isEmpty());
}

TEST_F(Main, AmountAndInSortByValue)
{
    // The amounts load as 9, 100, 10, which is neither sort order, so a click that did nothing
    // would be noticed. Sorted as text, "9.00" would come last.
    const std::string file =
        WriteFile("s.ofx", OfxStatement({{"20240105", 9, "A"}, {"20240106", 100, "B"}, {"20240107", 10, "C"}}));
    auto window = OpenWindow({file});
    RowTableView* view = window->ListView(ActiveSection::Transactions);
    const auto amounts = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < 3; ++r)
            out.push_back(Cell(*window, r, "Amount"));
        return out;
    };
    // Emitting the signal runs the handler of a header click without needing mouse positions.
    emit view->horizontalHeader()->sectionClicked(Column(*window, "Amount"));
    EXPECT_EQ(amounts(), (std::vector<std::string>{"9.00", "10.00", "100.00"}));
    EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), Column(*window, "Amount"));
    // A second click on the same column turns the order round.
    emit view->horizontalHeader()->sectionClicked(Column(*window, "Amount"));
    EXPECT_EQ(amounts(), (std::vector<std::string>{"100.00", "10.00", "9.00"}));
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A click on another column starts ascending again, whatever the direction before.
    emit view->horizontalHeader()->sectionClicked(Column(*window, "In")); // by value, not "10.00" < "9.00"
    EXPECT_EQ(amounts(), (std::vector<std::string>{"9.00", "10.00", "100.00"}));
}

TEST_F(Main, CheckBoxesAndSelectAllChangeTheRows)
{
    const std::string file = WriteFile("s.ofx", OfxStatement(kThree));
    auto window = OpenWindow({file});
    QAbstractItemModel* model = window->ListView(ActiveSection::Transactions)->model();
    // Set through the model, as a click in the view would do it; the change must reach the
    // presenter's row as well as the model's own answer.
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(ParsedFilePresenter().ListView()[1].IsChecked());
    EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The box starts checked, so the first click turns it off. Row 1 is unchecked already and must
    // stay so, not flip; the second click brings it back with the others.
    window->Form().ckSelectAll->click(); // unchecks every row
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(ParsedFilePresenter().ListView()[static_cast<std::size_t>(r)].IsChecked());
    window->Form().ckSelectAll->click();
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(ParsedFilePresenter().ListView()[static_cast<std::size_t>(r)].IsChecked());
}

TEST_F(Main, LanguageMenuShowsOneEntryPerLanguageWithData)
{
    auto window = OpenWindow();
    window->RebuildLanguageMenu();
    QStringList english;
    QStringList all;
    for (QAction* action : window->Form().mnLanguage->actions()) {
        // Entries without this property stand for no language and are left out of the comparison.
        if (!action->property("languageCode").isValid())
            continue;
        all << action->text();
        if (action->property("languageCode").toString().startsWith(u"en"))
            english << action->text();
    }
    // The size of 2 together with the two names below leaves no room for a further or repeated
    // English entry.
    EXPECT_EQ(english.size(), 2) << english.join(u" | ").toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("en - English"))) << english.join(u" | ").toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("en - English ( Canada )"))) << english.join(u" | ").toStdString();
    QStringList sorted = all;
    // Compared without regard to case, which is the order the menu must have; a plain sort would
    // put capitals first.
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(all, sorted);

    // Choosing German translates the window at once and stores the choice.
    window->ChooseLanguage("de");
    EXPECT_EQ(AppStorage().ReadString("language", ""), "de");
    EXPECT_NE(window->Form().btSave->text(), "Convert");
    // The entries are built anew and fetched again, so the check mark is read from actions made
    // after the choice.
    window->RebuildLanguageMenu();
    for (QAction* action : window->Form().mnLanguage->actions()) {
        if (action->property("languageCode").toString() == u"de") {
            EXPECT_TRUE(action->isChecked());
        }
    }
    // Going back to English shows that a translated window can return to its first texts.
    window->ChooseLanguage("en");
    EXPECT_EQ(window->Form().btSave->text(), "Convert");
}

} // namespace
} // namespace ledgerlift::test
