// The output choices of the Settings tab on the offscreen platform: the CSV
// preset, the UTF-8 mark, typed cells, the column choice and the journal
// account names, between runs and in what Convert and Copy to Clipboard write.
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "gui_fixture.h"
#include "ui_form_main.h"
#include "workspace/column_names.h"

namespace ledgerlift::test {
namespace {

using OutputChoices = GuiTest;
namespace fs = std::filesystem;

// Sets the output choices through their widgets and compares them with CurrentOptions(), with a
// second window opened after the first has closed, and with the exact text that Convert and
// CopyToClipboard produce. The helpers below work on the column list by name: each item carries an
// index into ChoosableColumnNames(), so a column is found wherever it has been moved. Tests that
// write a file queue a save name or folder before they call Convert, and switch off opening the
// result first. These two transactions give the dates and amounts expected in the written files.
const std::vector<Txn> kTwo{{"20240105", -5.25, "Alpha"}, {"20240106", 10, "Bravo"}};

// The list's columns by name, in the order shown, with "+" before a checked one.
std::string shownColumns(const QListWidget& list)
{
    std::string shown;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        // The item's data, not its row, identifies the column; the row changes as soon as the list
        // is reordered.
        const auto column = static_cast<std::size_t>(item->data(Qt::UserRole).toInt());
        // For a list with payee unchecked this gives "+row +date payee", so the state and the
        // order can be compared as one string.
        shown += (shown.empty() ? "" : " ") + std::string(item->checkState() == Qt::Checked ? "+" : "") +
            ChoosableColumnNames()[column];
    }
    return shown;
}

// Gives null for a name that is not in the list, and the callers use the result without a check,
// so pass only names from ChoosableColumnNames(). The list keeps ownership of the item.
QListWidgetItem* columnItem(const QListWidget& list, const std::string& name)
{
    for (int row = 0; row < list.count(); ++row)
        if (ChoosableColumnNames()[static_cast<std::size_t>(list.item(row)->data(Qt::UserRole).toInt())] == name)
            return list.item(row);
    return nullptr;
}

// Checks only the named columns.
void checkOnly(QListWidget& list, const std::vector<std::string>& names)
{
    // The wanted columns are checked before the others are unchecked, because the window puts back
    // the check of the last checked column. With only date checked and memo wanted, the other
    // order would find date the last one and keep it.
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem* item = list.item(row);
        const std::string& name = ChoosableColumnNames()[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
        if (std::find(names.begin(), names.end(), name) != names.end())
            item->setCheckState(Qt::Checked);
    }
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem* item = list.item(row);
        const std::string& name = ChoosableColumnNames()[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
        if (std::find(names.begin(), names.end(), name) == names.end())
            item->setCheckState(Qt::Unchecked);
    }
}

// Adds a row of the account table through its Add button.
void addAccount(Ui::TfmMain& ui, const QString& id, const QString& name)
{
    ui.btAccountAdd->click();
    // The button adds the new row at the end, with items in both cells, so they can be written to
    // at once.
    const int row = ui.sgJournalAccounts->rowCount() - 1;
    ui.sgJournalAccounts->item(row, 0)->setText(id);
    ui.sgJournalAccounts->item(row, 1)->setText(name);
}

TEST_F(OutputChoices, TheChoicesSurviveARestart)
{
    {
        auto window = OpenWindow();
        Ui::TfmMain& ui = window->Form();
        EXPECT_EQ(ui.cbPreset->count(), 5);
        EXPECT_EQ(ui.cbPreset->currentIndex(), 0) << "no preset at a first start";
        EXPECT_EQ(shownColumns(*ui.lbColumns).substr(0, 17), "+row +date +payee");
        EXPECT_TRUE(window->CurrentOptions().Columns.empty()) << "all columns in order are the full layout";
        // Looked up by its text, so the test does not depend on the order of the presets.
        ui.cbPreset->setCurrentIndex(ui.cbPreset->findText(QStringLiteral("QuickBooks Online (4 columns)")));
        ui.ckBom->setChecked(true);
        ui.ckTypedCells->setChecked(true);
        checkOnly(*ui.lbColumns, {"date", "amount", "category"});
        // The id and the name contain =, ; and quotes, characters that a stored list of pairs
        // could mistake for its own separators.
        addAccount(ui, QStringLiteral("Acc=1;2"), QStringLiteral("Assets:Bank; \"main\""));
        addAccount(ui, QStringLiteral("77"), QStringLiteral("Liabilities:Card"));
        window->close();
    }
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    EXPECT_EQ(ui.cbPreset->currentText(), "QuickBooks Online (4 columns)");
    EXPECT_TRUE(ui.ckBom->isChecked());
    EXPECT_TRUE(ui.ckTypedCells->isChecked());
    // After a restart the chosen columns stand first, in their order, and the unchecked ones
    // follow; row led the list before and now comes fourth.
    EXPECT_EQ(shownColumns(*ui.lbColumns).substr(0, 27), "+date +amount +category row");
    const TMainOptions options = window->CurrentOptions();
    EXPECT_EQ(options.Preset, CsvPreset::Qbo4);
    EXPECT_EQ(options.Columns, (std::vector<int>{kColDate, kColAmount, kColCategory}));
    // Account ids come back in small letters, "Acc=1;2" as "acc=1;2", while the names keep their
    // case.
    EXPECT_EQ(options.JournalAccounts,
        (std::map<std::string, std::string>{{"77", "Liabilities:Card"}, {"acc=1;2", "Assets:Bank; \"main\""}}));
    ASSERT_EQ(ui.sgJournalAccounts->rowCount(), 2);
}

TEST_F(OutputChoices, UpDownAndTheKeyboardReorderAndOneColumnStaysChecked)
{
    auto window = OpenWindow();
    Ui::TfmMain& ui = window->Form();
    QListWidget& list = *ui.lbColumns;
    window->show();
    ui.pcMain->setCurrentWidget(ui.tsSettings);
    // payee starts third, so two clicks bring it to the front and the third has nowhere to move
    // it.
    list.setCurrentItem(columnItem(list, "payee"));
    ui.btColumnUp->click();
    ui.btColumnUp->click();
    ui.btColumnUp->click(); // already first: stays
    EXPECT_EQ(shownColumns(list).substr(0, 17), "+payee +row +date");
    ui.btColumnDown->click();
    EXPECT_EQ(shownColumns(list).substr(0, 17), "+row +payee +date");
    // All 32 columns are still checked, but their order is no longer the built-in one, so the
    // option lists them where the full layout would leave it empty.
    EXPECT_EQ(window->CurrentOptions().Columns.size(), 32u) << "an order of its own is a choice";

    // In the list: Ctrl+Down moves the current column, Space unchecks it.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(shownColumns(list).substr(0, 17), "+row +date +payee");
    // The moved column is still the current one, so Space acts on payee.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(columnItem(list, "payee")->checkState(), Qt::Unchecked);
    // Without Ctrl the key only moves the current item, here from payee to date. The next key then
    // carries date above row.
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(shownColumns(list).substr(0, 16), "+date +row payee");

    // Unchecking the last checked column keeps it, and the status bar says why.
    checkOnly(list, {"memo"});
    columnItem(list, "memo")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(columnItem(list, "memo")->checkState(), Qt::Checked);
    EXPECT_EQ(window->StatusText(), "At least one column stays checked.");
    // The option must agree with the restored check: an empty list here would mean the full
    // layout, not no columns.
    EXPECT_EQ(window->CurrentOptions().Columns, std::vector<int>{kColMemo});

    // Default gives back the full layout.
    ui.btColumnsReset->click();
    // Reset restores both the checks and the order, and only with both does the option become
    // empty again.
    EXPECT_TRUE(window->CurrentOptions().Columns.empty());
    EXPECT_EQ(shownColumns(list).substr(0, 17), "+row +date +payee");
}

TEST_F(OutputChoices, ConvertAndCopyWriteTheChosenLayout)
{
    const std::string file = WriteFile("jan.qfx", OfxStatement(kTwo));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    ui.ckOpenAfterSave->setChecked(false);
    checkOnly(*ui.lbColumns, {"date", "payee"});
    // The button moves the current item, so payee is made current first. One step puts it before
    // date, which is why the expected header reads Payee,Date.
    ui.lbColumns->setCurrentItem(columnItem(*ui.lbColumns, "payee"));
    ui.btColumnUp->click();

    // One conversion and the whole file it must give.
    struct Case {
        const char* preset; // the box's item
        bool bom;
        const char* csv;
    };
    // clang-format off
    const Case cases[] = {
        {"None (the chosen columns)",     false, "Payee,Date\r\nAlpha,2024-01-05\r\nBravo,2024-01-06\r\n"},
        {"None (the chosen columns)",     true,  "\xEF\xBB\xBFPayee,Date\r\nAlpha,2024-01-05\r\nBravo,2024-01-06\r\n"},
        {"QuickBooks Online (3 columns)", true,  "\xEF\xBB\xBF" "Date,Description,Amount\r\n01/05/2024,Alpha,-5.25\r\n"
                                                 "01/06/2024,Bravo,10.00\r\n"},
        {"Xero",                          false, "Date,Amount,Payee,Description,Reference\r\n05/01/2024,-5.25,Alpha,,1\r\n"
                                                 "06/01/2024,10.00,Bravo,,2\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A preset brings its own columns and date order and sets the chosen columns aside: 5
        // January is 01/05/2024 in the QuickBooks layout and 05/01/2024 in the Xero one.
        ui.cbPreset->setCurrentIndex(ui.cbPreset->findText(QString::fromUtf8(c.preset)));
        // Set in each round, since the box would otherwise keep the state of the case before.
        ui.ckBom->setChecked(c.bom);
        const std::string out = (m_dir->path() / "out.csv").string();
        Dialogs().nextSaveFileNames.push_back(out);
        window->Convert();
        // Every round writes the same path, so comparing the full content also shows that nothing
        // of the longer file before is left.
        EXPECT_EQ(ReadAll(out), c.csv) << c.preset << (c.bom ? " with the mark" : "");
    }

    // The clipboard has the chosen columns and the mark, tab-separated.
    ui.cbPreset->setCurrentIndex(0);
    ui.ckBom->setChecked(true);
    window->CopyToClipboard();
    // toStdString gives UTF-8, in which the mark at the start of the clipboard text becomes the
    // three bytes EF BB BF.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
        "\xEF\xBB\xBFPayee\tDate\r\nAlpha\t2024-01-05\r\nBravo\t2024-01-06\r\n");
}

// "One file per" account: Convert asks for a folder and writes a file for
// each account there, named after it, with that account's rows; the choice
// is kept for the next start. Categories stay one file.
TEST_F(OutputChoices, OneFilePerAccountGoesIntoAChosenFolder)
{
    // The second argument is the account id, so the two files hold different accounts and their
    // rows must end up apart.
    const std::string a = WriteFile("a.qfx", OfxStatement(kTwo, "111"));
    const std::string b = WriteFile("b.qfx", OfxStatement({{"20240110", 3, "Gamma"}}, "222"));
    const fs::path folder = m_dir->path() / "split";
    {
        auto window = OpenWindow({a, b});
        Ui::TfmMain& ui = window->Form();
        ui.ckOpenAfterSave->setChecked(false);
        ui.cbSplitBy->setCurrentIndex(1);
        EXPECT_EQ(ui.cbSplitBy->currentText(), "Account");
        Dialogs().nextFolderNames.push_back({}); // the person cancels
        window->Convert();
        // The folder does not exist yet. Cancelling must not create it, while the next conversion
        // has to.
        EXPECT_FALSE(fs::exists(folder));
        Dialogs().nextFolderNames.push_back(folder.string());
        window->Convert();
        const fs::path first = folder / "111-CHECKING.csv", second = folder / "222-CHECKING.csv";
        ASSERT_TRUE(fs::exists(first) && fs::exists(second)) << window->StatusText().toStdString();
        // A default-made iterator marks the end, so the distance is the number of entries: the two
        // files and nothing else.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
        EXPECT_NE(ReadAll(first.string()).find("Bravo"), std::string::npos);
        // Gamma belongs to account 222; finding it here would mean that the rows were not divided.
        EXPECT_EQ(ReadAll(first.string()).find("Gamma"), std::string::npos);
        EXPECT_NE(ReadAll(second.string()).find("Gamma"), std::string::npos);
        EXPECT_EQ(window->StatusText().toStdString(), "Wrote 2 files into " + folder.string() + "/");
        window->close();
    }
    auto window = OpenWindow();
    EXPECT_EQ(window->Form().cbSplitBy->currentIndex(), 1);
    EXPECT_EQ(window->CurrentOptions().Split, SplitBy::Account);
}

TEST_F(OutputChoices, TypedCellsGiveTheWorkbookNumbers)
{
    // Reading the workbook back takes Python with openpyxl, and without them the test is skipped,
    // not failed.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 with openpyxl is needed to read the workbook";
    const std::string file = WriteFile("jan.qfx", OfxStatement(kTwo));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    ui.ckOpenAfterSave->setChecked(false);
    ui.rbCSVOUTXLSX->setChecked(true);
    // One column for each outcome: a date, a number, and an id that is made of digits but has to
    // stay text.
    checkOnly(*ui.lbColumns, {"date", "amount", "account_id"});
    // Prints type and value of each cell in the second row, the first transaction below the
    // header, joined with |.
    const std::string script = WriteFile("read.py",
        "import openpyxl, sys\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print('|'.join(f'{type(c.value).__name__}:{c.value}' for c in list(ws.iter_rows())[1]))\n");
    for (const bool typed : {false, true}) {
        ui.ckTypedCells->setChecked(typed);
        const std::string out = (m_dir->path() / (typed ? "typed.xlsx" : "text.xlsx")).string();
        Dialogs().nextSaveFileNames.push_back(out);
        window->Convert();
        // Typed, the date arrives as a datetime at midnight and the amount as a float; untyped,
        // both are strings. The account id 123456 is a string either way, so leading zeros in such
        // ids would not be lost to a number.
        EXPECT_EQ(CommandOutput("/usr/bin/python3 '" + script + "' '" + out + "'"),
            typed ? "datetime:2024-01-05 00:00:00|float:-5.25|str:123456\n" : "str:2024-01-05|str:-5.25|str:123456\n")
            << (typed ? "typed" : "text");
    }
}

TEST_F(OutputChoices, AJournalNamesTheMappedAccountAndARewrittenNameGetsAWord)
{
    const std::string file = WriteFile("jan.qfx", OfxStatement(kTwo));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    ui.ckOpenAfterSave->setChecked(false);
    ui.rbCSVOUTJournal->setChecked(true);
    addAccount(ui, QStringLiteral("123456"), QStringLiteral("Assets:Checking:Main"));
    // The account name is fit for a journal as it stands, so there is nothing to say and the label
    // is hidden.
    EXPECT_TRUE(ui.laAccountWord->isHidden()) << ui.laAccountWord->text().toStdString();

    struct Case {
        const char* name; // given for account 123456
        // As the expected words show, 1 is hledger and 2 is beancount; 0 takes "Assets:my bank"
        // unchanged.
        int dialect; // item of the dialect box
        const char* written; // in the journal
        const char* word; // below the table
    };
    // clang-format off
    const Case cases[] = {
        {"Assets:Checking:Main", 1, "Assets:Checking:Main", ""},
        {"Assets:[Main]",        1, "Assets:Main",          "\"Assets:[Main]\" is written as \"Assets:Main\" in hledger journals."},
        {"Assets:my bank",       2, "Assets:My-bank",       "\"Assets:my bank\" is written as \"Assets:My-bank\" in beancount journals."},
        {"Assets:my bank",       0, "Assets:my bank",       ""},
        {"Checking",             2, "Assets:Checking",      "\"Checking\" is written as \"Assets:Checking\" in beancount journals."},
        {"Liabilities",          2, "Liabilities:Unknown",  "\"Liabilities\" is written as \"Liabilities:Unknown\" in beancount journals."},
        {"Checking",             1, "Checking",             ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        ui.sgJournalAccounts->item(0, 1)->setText(QString::fromUtf8(c.name));
        ui.cbJournalDialect->setCurrentIndex(c.dialect);
        // A hidden label counts as no word, whatever text it still holds. isHidden is true only
        // when the label itself was hidden, so it answers properly even if the window is not on
        // screen.
        EXPECT_EQ(ui.laAccountWord->isHidden() ? std::string() : ui.laAccountWord->text().toStdString(), c.word)
            << c.name;
        const std::string out = (m_dir->path() / "out.journal").string();
        Dialogs().nextSaveFileNames.push_back(out);
        window->Convert();
        // The four spaces before the name and the two after it bound the match: "Checking" is not
        // found inside "Assets:Checking", nor "Assets:Main" inside a longer name.
        EXPECT_NE(ReadAll(out).find(std::string("    ") + c.written + "  "), std::string::npos) << c.name << ":\n"
                                                                                                << ReadAll(out);
    }

    // A row without a name, and an id given twice, are named too.
    ui.cbJournalDialect->setCurrentIndex(1);
    ui.sgJournalAccounts->item(0, 1)->setText(QStringLiteral("Assets:Main"));
    addAccount(ui, QStringLiteral("123456"), QStringLiteral("Assets:Other"));
    EXPECT_EQ(ui.laAccountWord->text(), "The account id \"123456\" is in more than one row; the first is used.");
    // The later row with the same id does not overwrite the earlier one.
    EXPECT_EQ(window->CurrentOptions().JournalAccounts.at("123456"), "Assets:Main");
    ui.sgJournalAccounts->item(1, 1)->setText(QString());
    // Rows are counted from 1 in the message, so the table's row 1 is "Row 2". Having no name, it
    // is not used, and the message about the repeated id gives way to this one.
    EXPECT_EQ(ui.laAccountWord->text(), "Row 2 needs both an account id and a name; it is not used.");
    ui.sgJournalAccounts->selectRow(1);
    // Remove takes the selected row. With the incomplete row gone no message is left, and the
    // label hides again.
    ui.btAccountRemove->click();
    EXPECT_EQ(ui.sgJournalAccounts->rowCount(), 1);
    EXPECT_TRUE(ui.laAccountWord->isHidden());
}

} // namespace
} // namespace ledgerlift::test
