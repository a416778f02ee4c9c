/*
 * Builds the surroundings each window test runs in and the statement text it loads. One
 * application object serves the whole process, while the dialogs, the folder and the settings
 * start afresh for each test. SetUp has to write the settings file before a test calls OpenWindow,
 * because the window is handed that folder as it is constructed. Files written through WriteFile
 * land in the same folder, which TearDown lets go after the test body has already destroyed its
 * windows.
 */
#include "gui_fixture.h"

#include "gui/desktop.h"

#include <QHeaderView>
#include <cstdio>
#include <cstdlib>

#include "gui/row_table_view.h"

namespace ledgerlift::test {

std::string OfxStatement(const std::vector<Txn>& transactions, const std::string& account)
{
    std::string s = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
                    "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
                    "<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STMTRS>\r\n<CURDEF>USD\r\n"
                    "<BANKACCTFROM>\r\n<BANKID>121000248\r\n<ACCTID>" +
        account +
        "\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>20240101\r\n<DTEND>20240131\r\n";
    // Ids follow position, so two statements that begin with the same transactions share those
    // FITIDs: the second entry has FITID 2 in both.
    int id = 0;
    for (const Txn& t : transactions) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%.2f", t.amount);
        s += "<STMTTRN>\r\n<TRNTYPE>" + std::string(t.amount < 0 ? "DEBIT" : "CREDIT") + "\r\n<DTPOSTED>" + t.date +
            "\r\n<TRNAMT>" + amount + "\r\n<FITID>" + std::to_string(++id) + "\r\n<NAME>" + t.payee +
            "\r\n</STMTTRN>\r\n";
    }
    // The closing balance is 100.00 whatever the transactions add up to, and the period above is
    // January 2024 even when a date lies outside it.
    s += "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>100.00\r\n<DTASOF>20240131\r\n</LEDGERBAL>\r\n</STMTRS>\r\n"
         "</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
    return s;
}

void GuiTest::SetUpTestSuite()
{
    if (QApplication::instance())
        return;
    // Qt reads the platform while the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life, hence static storage.
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    new LedgerliftApplication(argc, argv);
}

void GuiTest::SetUp()
{
    Dialogs().reset();
    Dialogs().testMode = true;
    m_dir = std::make_unique<TempDir>();
    m_settings = (m_dir->path() / "settings").string();
    // The first-run notice goes to a closed port on this machine: no test
    // talks to the network.
    std::filesystem::create_directories(m_settings + "/Mirelda");
    test::WriteAll(
        m_settings + "/Mirelda/Ledgerlift.ini", "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\n");
}

void GuiTest::TearDown()
{
    Dialogs().reset();
    m_dir.reset();
}

std::unique_ptr<TfmMain> GuiTest::OpenWindow(std::vector<std::string> args)
{
    auto window = std::make_unique<TfmMain>(std::move(args), m_settings);
    QCoreApplication::processEvents();
    return window;
}

std::string GuiTest::WriteFile(const std::string& name, const std::string& bytes)
{
    const auto path = m_dir->path() / name;
    test::WriteAll(path, bytes);
    return path.string();
}

int GuiTest::Column(TfmMain& window, const std::string& caption)
{
    QAbstractItemModel* model = window.ListView(ActiveSection::Transactions)->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().toStdString() == caption)
            return c;
    return -1;
}

std::string GuiTest::Cell(TfmMain& window, int row, const std::string& caption)
{
    QAbstractItemModel* model = window.ListView(ActiveSection::Transactions)->model();
    return model->index(row, Column(window, caption)).data().toString().toStdString();
}

} // namespace ledgerlift::test
