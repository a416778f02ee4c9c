// The built program run as a user runs it, with its settings in a fresh folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ledgerlift::test::ReadAll;
using ledgerlift::test::TempDir;
using ledgerlift::test::WriteAll;

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs the program with the given arguments; its settings live in configHome.
ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& configHome, const fs::path& workDir)
{
    const fs::path outFile = workDir / ".stdout", errFile = workDir / ".stderr";
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + configHome.string(), "HOME=" + configHome.string(), "LANG=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvStrings = {LEDGERLIFT_EXE};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

std::string statement(const std::string& account, std::initializer_list<const char*> amounts)
{
    std::string ofx = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>" +
        account + "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\r\n";
    int id = 1;
    for (const char* amount : amounts) {
        ofx += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20170115<TRNAMT>" + std::string(amount) + "<FITID>" +
            std::to_string(id) + "<NAME>Payee " + std::to_string(id) + "</STMTTRN>\r\n";
        ++id;
    }
    ofx += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    return ofx;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        result.push_back(text.substr(start, pos - start));
    return result;
}

// Settings for a test run. The first-run notice goes to a closed port on this
// machine, so no test talks to the network.
std::string settings(const std::string& extra = "")
{
    return "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\n" + extra;
}

struct CliTest : testing::Test {
    void SetUp() override
    {
        fs::create_directories(config / "Mirelda");
        WriteAll(config / "Mirelda" / "Ledgerlift.ini", settings());
    }
    ProgramRun run(const std::vector<std::string>& args) { return runProgram(args, config.path(), work.path()); }
    TempDir config, work;
};

} // namespace

TEST_F(CliTest, SeveralInputsIntoOneCsvInLoadOrder)
{
    WriteAll(work / "a.qbo", statement("A1", {"-10.00", "20.00"}));
    WriteAll(work / "b.QFX", statement("B2", {"5.25"}));
    WriteAll(work / "c.qif", "!Type:Bank\nD01/02/2017\nT-3.50\nPGrocer\n^\n");
    const ProgramRun r = run({"a.qbo", "b.QFX", "c.qif", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "out.csv\n");
    const auto rows = lines(ReadAll(work / "out.csv"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].rfind("Row #,Date,Payee,Amount", 0), 0u);
    EXPECT_EQ(rows[1].rfind("1,2017-01-15,Payee 1,-10.00,,10.00", 0), 0u) << rows[1];
    EXPECT_EQ(rows[3].rfind("3,2017-01-15,Payee 1,5.25,5.25", 0), 0u) << rows[3];
    EXPECT_NE(rows[3].find(",B2,"), std::string::npos);
    EXPECT_EQ(rows[4].rfind("4,2017-01-02,Grocer,-3.50", 0), 0u) << rows[4];
}

TEST_F(CliTest, WildcardsTakeHiddenFilesAndSkipFolders)
{
    fs::create_directories(work / "in" / "folder.qbo");
    WriteAll(work / "in" / "one.qbo", statement("1", {"1"}));
    WriteAll(work / "in" / ".hidden.qbo", statement("2", {"2"}));
    WriteAll(work / "in" / "other.txt", "x");
    const ProgramRun r = run({"in/*.qbo", "OUT.CSV"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(ReadAll(work / "OUT.CSV")).size(), 3u);

    const ProgramRun none = run({"in/*.nothing", "out2.csv"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.err.find("No file matches: in/*.nothing"), std::string::npos);
    EXPECT_EQ(lines(ReadAll(work / "out2.csv")).size(), 1u);
}

TEST_F(CliTest, MissingInputFailsButTheOthersAreConverted)
{
    WriteAll(work / "a.ofx", statement("1", {"1", "2"}));
    const ProgramRun r = run({"missing.ofx", "a.ofx", "out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Cannot open the file", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("try again: missing.ofx\n"), std::string::npos) << r.err;
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 3u);
}

TEST_F(CliTest, UnwritableOutputFailsAndKeepsNothing)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    const ProgramRun r = run({"a.ofx", "no-such-folder/out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot save to this file: no-such-folder/out.csv"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "no-such-folder"));
}

TEST_F(CliTest, SettingsOfThePreparedFileApply)
{
    fs::create_directories(config / "Mirelda");
    WriteAll(config / "Mirelda" / "Ledgerlift.ini",
        "[main]\r\nDateFormat=dd.mm.yyyy\r\nCurrencyFormat=0.00;(0.00)\r\ncleanforquotes=1\r\n"
        "fixreferences=1\r\n");
    std::string ofx = statement("1", {"-1234.5"});
    ofx.replace(ofx.find("<NAME>Payee 1"), 13, "<NAME>Smith, John");
    WriteAll(work / "a.ofx", ofx);
    const ProgramRun r = run({"a.ofx", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(ReadAll(work / "out.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].rfind("1,15.01.2017,Smith. John,(1234.50),,1234.50", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find(",R1,"), std::string::npos) << rows[1];
    // The quiet conversion writes no settings of its own beyond the first-run mark.
    const std::string ini = ReadAll(config / "Mirelda" / "Ledgerlift.ini");
    EXPECT_EQ(ini.find("savepath"), std::string::npos);
    EXPECT_NE(ini.find("installed="), std::string::npos);
}

TEST_F(CliTest, UsageHelpAndVersion)
{
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ledgerlift"), std::string::npos);
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("Ledgerlift ", 0), 0u);
    const ProgramRun nothing = run({});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.err.find("Usage:"), std::string::npos);
}

TEST_F(CliTest, EveryCorpusStatementConverts)
{
    LL_REQUIRE_CORPUS();
    for (const char* kind : {"ofx", "qif"}) {
        for (const auto& file : ledgerlift::test::CorpusFiles(kind)) {
            SCOPED_TRACE(file.string());
            const ProgramRun r = run({file.string(), "out.csv"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::exists(work / "out.csv"));
            fs::remove(work / "out.csv");
        }
    }
}

TEST_F(CliTest, MessagesComeInTheStoredLanguage)
{
    WriteAll(config / "Mirelda" / "Ledgerlift.ini", settings("language=de\r\n"));
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    const ProgramRun r = run({"missing.ofx", "a.ofx", "out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("Cannot open the file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": missing.ofx"), std::string::npos) << r.err;
    // Column captions follow the language as well.
    EXPECT_EQ(lines(ReadAll(work / "out.csv"))[0].find("Payee"), std::string::npos);
}

namespace {
// The rows of a workbook as comma-joined lines, read by an independent reader.
std::string dumpWorkbook(const fs::path& book)
{
    const std::string command =
        "/usr/bin/python3 " LEDGERLIFT_SOURCE_DIR "/tests/cli/dump_workbook.py '" + book.string() + "'";
    return ledgerlift::test::CommandOutput(command);
}
} // namespace

TEST_F(CliTest, WorkbooksHoldTheSameTextsAsTheCsv)
{
    WriteAll(work / "a.ofx", ReadAll(fs::path(LEDGERLIFT_SOURCE_DIR) / "examples" / "checking.ofx"));
    ASSERT_EQ(run({"a.ofx", "out.csv"}).status, 0);
    std::string expected;
    for (const auto& line : lines(ReadAll(work / "out.csv")))
        expected += line + "\n";
    ASSERT_NE(expected.find("7700123456"), std::string::npos);

    for (const char* name : {"out.xlsx", "OUT.XLS"}) {
        SCOPED_TRACE(name);
        const ProgramRun r = run({"a.ofx", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dumpWorkbook(work / name), expected);
    }
}
