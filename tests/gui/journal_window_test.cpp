// The window's Journal output kind and its dialect in Settings, on the
// offscreen platform: what Convert and Copy to Clipboard write, checked by the
// accounting programs themselves where they are installed.
#include <QClipboard>
#include <QComboBox>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

#include "gui_fixture.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"

namespace ledgerlift::test {
namespace {

using JournalWindow = GuiTest;

// The last amount has one decimal here but reaches the statement as 100.10, the text the first
// test looks for in each journal.
const std::vector<Txn> kThree{{"20240105", -5.25, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100.1, "Charlie"}};

struct Dialect {
    int item; // of the dialect box
    const char* name; // as stored
    const char* proposal; // the save dialog's file name
    const char* program;
    // Joined with the path at the end: the ledger row runs as ledger bal -f followed by the file,
    // while bean-check gets the path alone.
    QStringList arguments; // before the journal's path
};

// The item numbers are positions in the dialect box, and the beancount row comes last, with item
// 2.
const Dialect kDialects[] = {
    {0, "ledger", "june.ledger", "ledger", {QStringLiteral("bal"), QStringLiteral("-f")}},
    {1, "hledger", "june.journal", "hledger", {QStringLiteral("check"), QStringLiteral("-f")}},
    {2, "beancount", "june.beancount", "bean-check", {}},
};

// The program's verdict on a journal: empty when it accepts it.
std::string verdict(const Dialect& d, const std::string& path)
{
    QProcess process;
    // Complaints written to standard error join standard output, so that readAll returns both in
    // the message below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(d.program), QStringList(d.arguments) << QString::fromStdString(path));
    // False also comes back when the program could not be started, not only after the 60 seconds
    // are over.
    if (!process.waitForFinished(60000))
        return "did not finish";
    // An exit code means nothing after a crash, so both the kind of exit and the code must be
    // right.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    return "exit " + std::to_string(process.exitCode()) + ": " + process.readAll().toStdString();
}

// Each dialect goes through one Convert in the same window; the file's text is checked first, then
// the accounting program judges it if it is present.
TEST_F(JournalWindow, ConvertWritesTheChosenDialectWithItsExtensionAndTheProgramAcceptsIt)
{
    const std::string file = WriteFile("june.qfx", OfxStatement(kThree));
    auto window = OpenWindow({file});
    Ui::TfmMain& ui = window->Form();
    ui.ckOpenAfterSave->setChecked(false);
    EXPECT_EQ(ui.cbJournalDialect->currentText(), "hledger") << "the dialect of a first start";
    ui.rbCSVOUTJournal->setChecked(true);
    for (const Dialect& d : kDialects) {
        ui.cbJournalDialect->setCurrentIndex(d.item);
        const std::string out = (m_dir->path() / ("out-" + std::string(d.proposal))).string();
        // The answer must be queued before Convert, which asks for a file name while it runs.
        Dialogs().nextSaveFileNames.push_back(out);
        window->Convert();
        const std::string& proposed = Dialogs().lastProposedSaveName;
        // Only the part after the last slash counts. Without a slash rfind gives npos, and adding
        // 1 wraps to 0, which compares the whole name.
        EXPECT_EQ(proposed.substr(proposed.rfind('/') + 1), d.proposal);
        const std::string written = ReadAll(out);
        ASSERT_FALSE(written.empty()) << d.name;
        for (const char* payee : {"Alpha", "Bravo", "Charlie"})
            EXPECT_NE(written.find(payee), std::string::npos) << d.name << ": " << payee;
        EXPECT_NE(written.find("ofxid"), std::string::npos) << d.name;
        EXPECT_NE(written.find("100.10"), std::string::npos) << d.name;
        // A missing program skips only its own verdict; the text checks above have already run for
        // this dialect.
        if (QStandardPaths::findExecutable(QString::fromUtf8(d.program)).isEmpty())
            continue;
        EXPECT_EQ(verdict(d, out), "") << d.program << " refused:\n" << written;
    }

    // Copy to Clipboard with Journal copies the journal of the chosen dialect.
    ui.cbJournalDialect->setCurrentIndex(2);
    window->CopyToClipboard();
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_NE(copied.find("ofxid: \""), std::string::npos) << copied;
    // The file is the one the loop's last round wrote, so clipboard and saved journal must agree
    // to the byte.
    EXPECT_EQ(copied, ReadAll((m_dir->path() / "out-june.beancount").string()));

    // The other kinds write as before.
    ui.rbCSVOUTCSV->setChecked(true);
    const std::string csv = (m_dir->path() / "out.csv").string();
    Dialogs().nextSaveFileNames.push_back(csv);
    window->Convert();
    EXPECT_EQ(ReadAll(csv).substr(0, 5), "Row #");
}

// The rounds share one settings folder, and each picks an item other than the one in force: 0
// after the first start's hledger, then 1, then 2. A choice that was not stored would therefore
// show up as the previous one.
TEST_F(JournalWindow, TheDialectIsStoredOnCloseAndRestored)
{
    for (const Dialect& d : kDialects) {
        {
            auto window = OpenWindow();
            window->Form().cbJournalDialect->setCurrentIndex(d.item);
            // The block ends right after this, so the first window is gone before the second opens
            // and the choice can reach it only through the settings.
            window->close();
        }
        EXPECT_EQ(AppStorage().ReadString("journaldialect", ""), d.name);
        auto again = OpenWindow();
        EXPECT_EQ(again->Form().cbJournalDialect->currentIndex(), d.item) << d.name;
        EXPECT_TRUE(again->Form().rbCSVOUTCSV->isChecked()) << "the output kind is not stored";
    }
}

TEST_F(JournalWindow, CategoriesOnScreenAreNotWrittenAsAJournalAndTheStatusBarSaysWhy)
{
    // A QIF category list with two entries and no transactions, which makes the window open on the
    // Categories section.
    const std::string cats = WriteFile("cats.qif", "!Type:Cat\nNFood\nE\n^\nNRent\nE\n^\n");
    auto window = OpenWindow({cats});
    Ui::TfmMain& ui = window->Form();
    ASSERT_EQ(window->Section(), ActiveSection::Categories);
    ui.rbCSVOUTJournal->setChecked(true);
    // A marker: finding it unchanged after CopyToClipboard shows that the refused copy neither
    // replaced nor cleared the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    const std::size_t dialogs = Dialogs().nextSaveFileNames.size();
    window->Convert();
    EXPECT_EQ(Dialogs().nextSaveFileNames.size(), dialogs) << "no save dialog was due";
    EXPECT_EQ(window->StatusText(), "Journals hold transactions only: show the transactions to write a journal.");
    window->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // The categories still convert as CSV.
    ui.rbCSVOUTCSV->setChecked(true);
    // The same window is used on purpose: the refusal above must not keep a later Convert from
    // writing once another output kind is chosen.
    const std::string out = (m_dir->path() / "cats.csv").string();
    Dialogs().nextSaveFileNames.push_back(out);
    ui.ckOpenAfterSave->setChecked(false);
    window->Convert();
    EXPECT_NE(ReadAll(out).find("Food"), std::string::npos);
}

} // namespace
} // namespace ledgerlift::test
