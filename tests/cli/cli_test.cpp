// The built program run as a user runs it, with its settings in a fresh folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ledgerlift::test::ReadAll;
using ledgerlift::test::TempDir;
using ledgerlift::test::WriteAll;

// What one run left behind. status is the exit code, or 128 plus the signal number when a signal
// ended the program (SIGTERM gives 143), and stays -1 when it could not be started. out stays
// empty when the options sent standard output to a place of their own.
struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// How a run differs from a plain one; the defaults change nothing. shellPrefix and wrapper do not
// combine: with a prefix the command line is built anew around /bin/sh and the wrapper is dropped.
struct RunOptions {
    std::string stdoutPath; // where standard output goes; a file in workDir when empty
    rlim_t fileSizeLimit = RLIM_INFINITY; // RLIMIT_FSIZE of the program (SIGXFSZ ignored)
    std::string shellPrefix; // shell commands run before the program, such as "ulimit -v 1000"
    std::string stdinPath = "/dev/null"; // what the program reads from standard input
    std::vector<std::string> env; // more NAME=value entries for the environment
    std::vector<std::string> wrapper; // a command that runs the program, such as setpriv with its options
};

// Starts the program without waiting for it, so a test can signal it or read its pipe while it
// runs; finishProgram must follow to collect it. The captured output has fixed names in workDir,
// so two runs in the same folder must not overlap. Returns -1 when the spawn fails.
pid_t spawnProgram(const std::vector<std::string>& args, const fs::path& configHome, const fs::path& workDir,
    const RunOptions& options = {})
{
    const fs::path outFile = options.stdoutPath.empty() ? workDir / ".stdout" : fs::path(options.stdoutPath);
    // Both captured files lie in workDir while the program runs. finishProgram removes them, which
    // is why tests can count the folder's entries afterwards.
    const fs::path errFile = workDir / ".stderr";
    // The environment is built from nothing instead of inherited, so a DISPLAY, TMPDIR or locale
    // of the person running the tests does not reach the program. Tests that need such a variable
    // pass it in options.env.
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + configHome.string(), "HOME=" + configHome.string(), "LANG=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    env.insert(env.end(), options.env.begin(), options.env.end());
    // Pointers are taken only once env is complete: a later insertion could move the strings and
    // leave these pointers dangling. The same holds for argvStrings and argv below.
    for (auto& e : env)
        envp.push_back(e.data());
    // posix_spawn finds the end of both arrays by a null pointer, not by a count.
    envp.push_back(nullptr);
    std::vector<std::string> argvStrings = options.wrapper;
    argvStrings.push_back(LEDGERLIFT_EXE);
    // With sh -c the word after the script becomes $0 and the rest "$@", so arguments with spaces,
    // wildcards or nothing in them arrive unchanged. exec puts the program in the shell's place:
    // the pid, the signals sent to it and the exit status are then the program's own. If a prefix
    // command fails, && keeps the program from starting.
    if (!options.shellPrefix.empty())
        argvStrings = {"/bin/sh", "-c", options.shellPrefix + " && exec \"$0\" \"$@\"", LEDGERLIFT_EXE};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.c_str(), O_RDONLY, 0);
    // The child carries out these actions in the order they were added. The three files are
    // therefore opened relative to the folder of the test process, and only the program itself
    // sees workDir as its current folder. A relative stdinPath would not be looked up in workDir.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // A size limit and an ignored SIGXFSZ are inherited through exec: writes past
    // the limit then fail as on a full disk.
    rlimit saved{};
    // posix_spawn has no setting for resource limits, so the limit is put on the test process
    // itself for the moment of the spawn. The old one must come back right after, or the tests'
    // own writes would be cut short too.
    getrlimit(RLIMIT_FSIZE, &saved);
    auto savedSignal = SIG_DFL;
    if (options.fileSizeLimit != RLIM_INFINITY) {
        rlimit limited = saved;
        // Only the soft limit is lowered. A lowered hard limit could not be raised again without
        // privileges, and the restore below would fail.
        limited.rlim_cur = options.fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
        savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    }
    pid_t pid = 0;
    // posix_spawn returns an error number, 0 for success, and leaves pid unspecified on failure.
    // The -1 tells finishProgram that there is no child.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    if (options.fileSizeLimit != RLIM_INFINITY) {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the program (ending it after a minute, so a hang fails the test
// instead of stalling the run) and collects what it printed.
ProgramRun finishProgram(pid_t pid, const fs::path& workDir, const RunOptions& options = {})
{
    ProgramRun run;
    // A pid of -1 must not get further: waitpid would take it for any child, and kill for every
    // process it may signal. The run then keeps its status of -1, which no test expects.
    if (pid > 0) {
        int status = 0;
        // With WNOHANG waitpid returns 0 as long as the child runs, so this polls every 10 ms;
        // 6000 rounds make up the minute.
        for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
            if (waited == 6000) {
                kill(pid, SIGKILL);
                // Collects the killed child, so that no zombie stays and status holds the SIGKILL,
                // which comes out as 137 (128 + 9).
                waitpid(pid, &status, 0);
                run.err = "(killed after a minute)\n";
                break;
            }
            usleep(10000);
        }
        // The shell's way of putting both endings into one number: a run ended by SIGINT gives
        // 130. A program that exits with 130 by itself looks the same here.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A file, FIFO or device that the test named is neither read nor removed; it belongs to the
    // test.
    if (options.stdoutPath.empty()) {
        run.out = ReadAll(workDir / ".stdout");
        fs::remove(workDir / ".stdout");
    }
    // Appended, so that the note about a killed run stays in front of what the program printed.
    run.err += ReadAll(workDir / ".stderr");
    fs::remove(workDir / ".stderr");
    return run;
}

// Runs the program with the given arguments; its settings live in configHome.
ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& configHome, const fs::path& workDir,
    const RunOptions& options = {})
{
    // Both halves must get the same options: stdoutPath tells the first where to send standard
    // output and the second whether there is a captured file to read.
    return finishProgram(spawnProgram(args, configHome, workDir, options), workDir, options);
}

// Builds an SGML bank statement in which transaction n has the FITID n and the name "Payee n", all
// posted on 2017-01-15. The numbers start at 1 in each statement, so two statements of the same
// account repeat each other's FITIDs, which the duplicate tests rely on. Amounts go in exactly as
// written. Without amounts the transaction list is empty, ready for rows to be inserted before
// "</BANKTRANLIST>".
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

// Splits at CRLF alone: a lone LF does not end a line, and text behind the last CRLF is dropped,
// so "a\r\nb\r\nc" gives "a" and "b". For a complete CSV output the size is the rows plus one for
// the header.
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
    // extra follows directly behind the [main] keys, so its lines belong to that section unless it
    // opens another one.
    return "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\n" + extra;
}

// GoogleTest makes a new fixture object for each test, so no test sees the files or settings of
// another. Programs run with work as their current folder, which lets the tests name inputs and
// outputs by bare relative names.
struct CliTest : testing::Test {
    void SetUp() override
    {
        // The settings file must be there before the first run, since it carries the address that
        // keeps the first-run notice on this machine.
        fs::create_directories(config / "Mirelda");
        WriteAll(config / "Mirelda" / "Ledgerlift.ini", settings());
    }
    ProgramRun run(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return runProgram(args, config.path(), work.path(), options);
    }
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
    // Standard output names the file written and holds nothing else.
    EXPECT_EQ(r.out, "out.csv\n");
    const auto rows = lines(ReadAll(work / "out.csv"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].rfind("Row #,Date,Payee,Amount", 0), 0u);
    // Behind the amount come the In and Out columns. The outflow of -10.00 leaves In empty and
    // stands without its sign in Out, while the 5.25 of row 3 fills In.
    EXPECT_EQ(rows[1].rfind("1,2017-01-15,Payee 1,-10.00,,10.00", 0), 0u) << rows[1];
    EXPECT_EQ(rows[3].rfind("3,2017-01-15,Payee 1,5.25,5.25", 0), 0u) << rows[3];
    EXPECT_NE(rows[3].find(",B2,"), std::string::npos);
    // The QIF date 01/02/2017 is read month first by default, so it is the second of January.
    EXPECT_EQ(rows[4].rfind("4,2017-01-02,Grocer,-3.50", 0), 0u) << rows[4];
}

TEST_F(CliTest, WildcardsIgnoreCaseTakeHiddenFilesSkipFoldersAndLoadInNameOrder)
{
    // A folder whose name fits the pattern: it has to be passed over, not opened as a statement.
    fs::create_directories(work / "in" / "folder.qbo");
    WriteAll(work / "in" / "b.QBO", statement("B", {"2"}));
    WriteAll(work / "in" / "a.qbo", statement("A", {"1"}));
    WriteAll(work / "in" / ".hidden.qbo", statement("H", {"3"}));
    WriteAll(work / "in" / "other.txt", "x");
    const ProgramRun r = run({"in/*.qbo", "OUT.CSV"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(ReadAll(work / "OUT.CSV"));
    // The header and three statements. The folder and other.txt add nothing, and b.QBO counts
    // although the pattern is written in lower case.
    ASSERT_EQ(rows.size(), 4u);
    // ".hidden.qbo", "a.qbo", "b.QBO": by name, whatever order the disk lists them in.
    EXPECT_NE(rows[1].find(",H,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find(",A,"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find(",B,"), std::string::npos) << rows[3];
}

// A run that cannot read everything it was asked to, or finds nothing to read,
// writes nothing: the old output stays, every failed input is named, exit 1.
TEST_F(CliTest, AFailedRunLeavesTheOldOutputAlone)
{
    WriteAll(work / "good.ofx", statement("1", {"1", "2"}));
    // The cases below use this folder twice, once as an input by itself and once to hold a pattern
    // that matches nothing. The FIFO has no writer, so a plain open of it for reading would block,
    // and /dev/zero has no end; finishProgram's time limit would turn either into a failure.
    fs::create_directories(work / "folder");
    ::mkfifo((work / "fifo.ofx").c_str(), 0644);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named; // what standard error must name
    };
    // clang-format off
    const Case cases[] = {
        {{"missing.ofx", "out.csv"},                         {"The file does not exist: missing.ofx"}},
        {{"good.ofx", "missing.ofx", "gone.qif", "out.csv"}, {"exist: missing.ofx", "exist: gone.qif"}},
        {{"folder/*.none", "out.csv"},                       {"No file matches: folder/*.none", "No input file"}},
        {{"folder", "out.csv"},                              {"Skipping a folder: folder", "No input file"}},
        {{"/dev/zero", "out.csv"},                           {"not a regular file: /dev/zero"}},
        {{"fifo.ofx", "good.ofx", "out.csv"},                {"not a regular file: fifo.ofx"}},
        {{"", "good.ofx", "out.csv"},                        {": empty file name"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Put back before each case, so the check after the run speaks of this run alone.
        WriteAll(work / "out.csv", "precious");
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& name : c.named)
            EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(work / "out.csv"), "precious");
    }
    // An input without transactions is no failure.
    WriteAll(work / "empty.qif", "!Type:Bank\n");
    EXPECT_EQ(run({"empty.qif", "out.csv"}).status, 0);
    // Here the old text is replaced: the header is written even when there are no rows.
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 1u);
}

// Exit status 2 stands for a command line that is refused, in contrast to 1 for a run that was
// tried and failed.
TEST_F(CliTest, TheOutputMayNotBeAnInput)
{
    fs::create_directories(work / "dir");
    WriteAll(work / "data.csv", "precious");
    WriteAll(work / "dir" / "o1.csv", "also precious");
    // Three ways to name one file twice: the same name, a wildcard that also matches the output,
    // and another spelling of the path. A comparison of the argument texts would catch only the
    // first.
    for (const auto& args : {std::vector<std::string>{"data.csv", "data.csv"},
             std::vector<std::string>{"dir/*.csv", "dir/o1.csv"}, std::vector<std::string>{"data.csv", "./data.csv"}}) {
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("The output file is also an input"), std::string::npos) << r.err;
    }
    // The inputs must survive, so the refusal has to come before the output is opened for writing.
    EXPECT_EQ(ReadAll(work / "data.csv"), "precious");
    EXPECT_EQ(ReadAll(work / "dir" / "o1.csv"), "also precious");
}

TEST_F(CliTest, ReadOnlyOutputIsRefusedAndReplacedFilesKeepModeAndOwner)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    WriteAll(work / "ro.csv", "precious");
    ::chmod((work / "ro.csv").c_str(), 0444);
    // Replacing a file by renaming another over it needs only a writable folder, so the read-only
    // mode of the file itself has to be respected on purpose. The same is expected when the tests
    // run as root, whom the mode alone would not stop.
    const ProgramRun refused = run({"a.ofx", "ro.csv"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Cannot save to this file: ro.csv (Permission denied)"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadAll(work / "ro.csv"), "precious");

    WriteAll(work / "kept.csv", "old");
    ::chmod((work / "kept.csv").c_str(), 0640);
    // Giving a file to another user takes root, so the owner is checked only in such a run; the
    // mode is checked in all of them.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((work / "kept.csv").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(run({"a.ofx", "kept.csv"}).status, 0);
    struct stat st { };
    ASSERT_EQ(::stat((work / "kept.csv").c_str(), &st), 0);
    // The mask takes the file type out of st_mode and leaves the permission, set-id and sticky
    // bits. A new file would usually get 0644, so 0640 shows that the mode was carried over from
    // the old one.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    EXPECT_EQ(lines(ReadAll(work / "kept.csv")).size(), 2u);
}

TEST_F(CliTest, ASymbolicLinkIsWrittenThrough)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    fs::create_directories(work / "real");
    WriteAll(work / "real" / "target.csv", "old");
    // The target of a relative link counts from the folder the link is in, so this leads to
    // work/real/target.csv.
    fs::create_symlink("real/target.csv", work / "link.csv");
    ASSERT_EQ(run({"a.ofx", "link.csv"}).status, 0);
    // Writing a new file and renaming it over link.csv would replace the link with a plain file
    // and leave the target old. This check and the next rule that out.
    EXPECT_TRUE(fs::is_symlink(work / "link.csv"));
    EXPECT_EQ(lines(ReadAll(work / "real" / "target.csv")).size(), 2u);
    // The single entry is the target itself, so no temporary file stayed behind in its folder
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "real"), {}), 1);
}

namespace {
// A statement of count transactions with long payee names.
std::string bigStatement(int count)
{
    // Starts from a statement without transactions and puts all rows in front of the closing list
    // tag in one step. A row takes at least 130 bytes, which the tests use to reach a given size:
    // 60000 rows are more than 7 MB.
    std::string ofx = statement("1", {});
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20170115<TRNAMT>-1.00<FITID>" + std::to_string(i) +
            "<NAME>A payee with a name long enough to fill the file " + std::to_string(i) + "</STMTTRN>\r\n";
    ofx.insert(ofx.find("</BANKTRANLIST>"), rows);
    return ofx;
}
} // namespace

// Writes that fail half-way (a full disk, here a file-size limit) leave the old
// file and no temporary file, and say why in our words only.
TEST_F(CliTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    WriteAll(work / "big.ofx", bigStatement(3000));
    for (const char* name : {"out.csv", "out.xlsx", "out.xls"}) {
        SCOPED_TRACE(name);
        WriteAll(work / name, "precious");
        RunOptions limited;
        // The 3000 payee names alone come to about 150,000 bytes of CSV, more than twice this
        // limit of 65,536, so the write breaks off after part of the data has gone out.
        // spawnProgram has SIGXFSZ ignored, so the program sees an error instead of being killed.
        limited.fileSizeLimit = 64 * 1024;
        const ProgramRun r = run({"big.ofx", name}, limited);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("Cannot save to this file: ") + name + " ("), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("[ERROR]"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(work / name), "precious");
    }
    // The captured output is removed by now, so a fifth entry would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), {}), 4); // big.ofx and the three outputs
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT during a conversion leave no temporary
// file behind, and the program ends as the signal ends it.
TEST_F(CliTest, AnInterruptedConversionLeavesNoTemporaryFile)
{
    // Large enough that writing the workbook takes a while, so that the signal finds the temporary
    // file still there.
    WriteAll(work / "big.ofx", bigStatement(60000));
    // The temporary file is a hidden one in the output's own folder. It is looked up by the start
    // of its name, since the rest is not known to the test.
    auto temporaryBesideOutput = [&] {
        for (const auto& entry : fs::directory_iterator(work.path()))
            if (entry.path().filename().string().starts_with(".out.xlsx.tmp-"))
                return true;
        return false;
    };
    // All four passes use the same folder. That works because each has to end without a temporary
    // file and without out.xlsx, so the next cannot take an old file for its own.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const pid_t pid = spawnProgram({"big.ofx", "out.xlsx"}, config.path(), work.path());
        bool seen = false;
        // Waits for the temporary file instead of a fixed time, so the signal comes during the
        // write on fast and slow machines alike. 60000 rounds of a millisecond allow for about a
        // minute.
        for (int i = 0; i < 60000 && !seen; ++i) {
            seen = temporaryBesideOutput();
            if (!seen)
                usleep(1000);
        }
        ASSERT_TRUE(seen) << "the conversion never started writing";
        kill(pid, signal);
        const ProgramRun r = finishProgram(pid, work.path());
        // Cleaning up must not hide the cause: whoever started the program still has to see the
        // signal, for example 130 for SIGINT and 143 for SIGTERM.
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_FALSE(temporaryBesideOutput());
        EXPECT_FALSE(fs::exists(work / "out.xlsx"));
    }
}

// Running out of memory ends the program with its reason, not an abort.
TEST_F(CliTest, WhatEscapesEndsWithItsReason)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    // 300000 rows of at least 130 bytes are over 39 MB of input before anything is parsed from it.
    WriteAll(work / "big.ofx", bigStatement(300000));
    WriteAll(work / "out.csv", "precious");
    RunOptions limited;
    // ulimit -v counts in KiB, so this leaves 128 MiB of address space. The limit is set in the
    // shell and stays in force when the shell becomes the program.
    limited.shellPrefix = "ulimit -v 131072";
    const ProgramRun r = run({"big.ofx", "out.csv"}, limited);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ledgerlift: out of memory"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(work / "out.csv"), "precious");

    // Wherever memory runs out (reading, starting a thread, formatting,
    // writing), the run ends the same way, never with an abort.
    WriteAll(work / "mid.ofx", bigStatement(100000));
    // 32 runs, from 90 to 400 MiB in steps of 10, so that the memory gives out at different points
    // of the work and, with enough of it, not at all.
    for (int megabytes = 90; megabytes <= 400; megabytes += 10) {
        SCOPED_TRACE(megabytes);
        limited.shellPrefix = "ulimit -v " + std::to_string(megabytes * 1024);
        const ProgramRun sweep = run({"mid.ofx", "out.csv"}, limited);
        // The shell gives 127 for a command it cannot run, and the dynamic loader ends with 127 as
        // well when it cannot load a library. In both cases the program's own code was not
        // reached, so there is nothing to judge.
        if (sweep.status == 127)
            continue; // too little for the program to start at all
        // With enough memory the output must be complete: 100000 rows and the header. The old text
        // is then put back, because a later round that fails compares against it.
        if (sweep.status == 0) {
            EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 100001u);
            WriteAll(work / "out.csv", "precious");
            continue;
        }
        EXPECT_EQ(sweep.status, 1);
        // The whole of standard error is compared, so a second message or a line from the runtime
        // library fails the round.
        EXPECT_EQ(sweep.err, "ledgerlift: out of memory\n");
        EXPECT_EQ(ReadAll(work / "out.csv"), "precious");
    }
#endif
}

TEST_F(CliTest, AStatementNamedSetupIsNoInstallerHandOver)
{
    // A first argument that is the bare word "setup", without an extension, still has to be taken
    // as the name of an input, and out.csv as the output.
    WriteAll(work / "setup", statement("1", {"1"}));
    const ProgramRun r = run({"setup", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 2u);
    EXPECT_FALSE(fs::exists(work / "out.csv_previous"));
}

TEST_F(CliTest, StrayBytesAndNulsReadRight)
{
    // One stray byte in UTF-8 text keeps the other characters; NUL bytes are dropped.
    std::string ofx = statement("1", {"1", "2"});
    // The 13 characters replaced are "<NAME>Payee 1". The new name has a valid two-byte character
    // (C3 BC), a lone FF, which can occur nowhere in UTF-8, and a valid three-byte character (E2
    // 82 AC).
    ofx.replace(ofx.find("<NAME>Payee 1"), 13, "<NAME>M\xC3\xBCller \xFF\xE2\x82\xAC");
    // The length of 14 is given because the text holds a NUL: built from the literal alone, the
    // string would end after "To".
    ofx.replace(ofx.find("<NAME>Payee 2"), 13, std::string("<NAME>To\0Share", 14));
    WriteAll(work / "a.ofx", ofx);
    ASSERT_EQ(run({"a.ofx", "out.csv"}).status, 0);
    const auto rows = lines(ReadAll(work / "out.csv"));
    ASSERT_EQ(rows.size(), 3u);
    // The lone FF is read as the Latin-1 character with that number, U+00FF, which is C3 BF in
    // UTF-8. Its valid neighbours come out byte for byte as they went in; reading the whole file
    // as Latin-1 would have garbled them.
    EXPECT_NE(rows[1].find(",M\xC3\xBCller \xC3\xBF\xE2\x82\xAC,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find(",ToShare,"), std::string::npos) << rows[2];
}

TEST_F(CliTest, UnwritableOutputFailsAndKeepsNothing)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    // The missing folder is an ordinary write failure with status 1, and the program does not
    // create the folder to get around it.
    const ProgramRun r = run({"a.ofx", "no-such-folder/out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot save to this file: no-such-folder/out.csv"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "no-such-folder"));
}

TEST_F(CliTest, SettingsOfThePreparedFileApply)
{
    fs::create_directories(config / "Mirelda");
    // Written over the fixture's file, so these four keys are the only settings stored for this
    // run.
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
    // Three settings show in one row. The date follows dd.mm.yyyy, the part of the currency
    // pattern behind the semicolon puts the negative amount in parentheses, and cleanforquotes
    // turns the comma in "Smith, John" into a point, so that the cell needs no quotes.
    EXPECT_EQ(rows[1].rfind("1,15.01.2017,Smith. John,(1234.50),,1234.50", 0), 0u) << rows[1];
    // fixreferences puts an R in front of the reference, which is the FITID 1 here.
    EXPECT_NE(rows[1].find(",R1,"), std::string::npos) << rows[1];
    // The quiet conversion writes no settings of its own, and has no first run:
    // no first-run mark, no install notice.
    const std::string ini = ReadAll(config / "Mirelda" / "Ledgerlift.ini");
    EXPECT_EQ(ini.find("savepath"), std::string::npos);
    EXPECT_EQ(ini.find("installed="), std::string::npos);
}

TEST_F(CliTest, UsageHelpAndVersion)
{
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ledgerlift"), std::string::npos);
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("Ledgerlift ", 0), 0u);
    // Text that cannot reach standard output is a failure.
    RunOptions toFull;
    // Each write to /dev/full fails as on a full disk. The error may show only when buffered text
    // is flushed, so the program has to check its output at the end and not just after printing.
    toFull.stdoutPath = "/dev/full";
    for (const char* option : {"--help", "--version"})
        EXPECT_NE(run({option}, toFull).status, 0) << option;

    WriteAll(work / "a.ofx", statement("1", {"1"}));
    WriteAll(work / "out.csv", "precious");
    // clang-format off
    const std::pair<std::vector<std::string>, std::string> usageErrors[] = {
        {{"--bogus", "a.ofx", "out.csv"}, "ledgerlift: unknown option '--bogus'\nTry 'ledgerlift --help'.\n"},
        {{"a.ofx", "-x", "out.csv"},      "ledgerlift: unknown option '-x'\nTry 'ledgerlift --help'.\n"},
        {{"--help", "a.ofx"},             "ledgerlift: '--help' stands alone\nTry 'ledgerlift --help'.\n"},
    };
    // clang-format on
    for (const auto& [args, message] : usageErrors) {
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2);
        // Compared as a whole: one line for the cause, one for the help, nothing more.
        EXPECT_EQ(r.err, message);
    }
    // None of the refused command lines may have touched the output that two of them name.
    EXPECT_EQ(ReadAll(work / "out.csv"), "precious");

    // "--" ends the options, so a file whose name starts with a dash converts.
    WriteAll(work / "-x.qif", "!Type:Bank\nD01/02/2017\nT-3.50\nPGrocer\n^\n");
    // Without the "--" this name would be refused like the "-x" among the cases above.
    const ProgramRun dashed = run({"--", "-x.qif", "out.csv"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 2u);
}

TEST_F(CliTest, AnInvalidStoredPatternIsReplacedWithAWarning)
{
    WriteAll(config / "Mirelda" / "Ledgerlift.ini", settings("CurrencyFormat=abc\r\nDateFormat=zzz\r\n"));
    WriteAll(work / "a.ofx", statement("1", {"-1234.5"}));
    const ProgramRun r = run({"a.ofx", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each warning quotes the key with the refused text, so the reader can find the line in the
    // settings. The run still succeeds, and the row checked last shows the patterns used instead:
    // 2017-01-15 and -1234.50.
    EXPECT_NE(r.err.find("CurrencyFormat=abc"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DateFormat=zzz"), std::string::npos) << r.err;
    EXPECT_EQ(lines(ReadAll(work / "out.csv"))[1].rfind("1,2017-01-15,Payee 1,-1234.50", 0), 0u);
}

// Every corpus statement converts, but for the bank's error responses, which
// fail with the bank's answer and write nothing.
TEST_F(CliTest, EveryCorpusStatementConverts)
{
    LL_REQUIRE_CORPUS();
    int bankErrors = 0;
    for (const char* kind : {"ofx", "qif"}) {
        for (const auto& file : ledgerlift::test::CorpusFiles(kind)) {
            SCOPED_TRACE(file.string());
            const ProgramRun r = run({file.string(), "out.csv"});
            // A bank's error response is recognised by the program's own message with the full
            // path in it. A file that fails for another reason does not pass here and breaks the
            // status check below.
            if (r.err.find("from the bank in " + file.string()) != std::string::npos) {
                ++bankErrors;
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_FALSE(fs::exists(work / "out.csv"));
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::exists(work / "out.csv"));
            // Removed after each file, so that the next one cannot pass on an output left by this
            // one, and an error response can be seen to write nothing.
            fs::remove(work / "out.csv");
        }
    }
    // The exact count guards the branch above: a good statement taken for an error response, or an
    // error response read as an empty statement, changes it.
    EXPECT_EQ(bankErrors, 3);
}

// ----- the readers' notes -----

namespace {
std::string readerFixture(const char* name)
{
    // The source folder is compiled in, so the samples are found whatever folder the tests are
    // started from.
    return ReadAll(fs::path(LEDGERLIFT_SOURCE_DIR) / "tests" / "readers" / "data" / name);
}
} // namespace

// Failures fail the input whatever -q says; warnings and information go to
// standard error as FILE:LINE: text unless -q; --strict makes warnings fail.
TEST_F(CliTest, NotesGoToStandardErrorAndDecideTheExitStatus)
{
    // The samples are copied under short names because the notes repeat the input name as it was
    // given, and the expected texts below are compared in full.
    WriteAll(work / "bank.ofx", readerFixture("bank-error-response.ofx"));
    WriteAll(work / "page.qfx", readerFixture("html-sign-in-page-saved-as.qfx"));
    WriteAll(work / "cut.ofx", readerFixture("truncated-inside-transaction.ofx"));
    WriteAll(work / "dates.qif", readerFixture("unreadable-dates.qif"));
    WriteAll(work / "good.ofx", statement("1", {"1"}));
    // A note that concerns no particular line has the form FILE: text, as here; the one for
    // dates.qif carries the line of the first bad date.
    const std::string cut = "cut.ofx: the file ends inside a transaction; the last transaction read: 2024-01-06, "
                            "40.00, Salary\n";
    const std::string dates = "dates.qif:6: 2 dates could not be read and are left blank (the first: "
                              "\"31/31/2024\")\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // all of standard error
        std::size_t rows; // of out.csv with its header; 0: left as it was
    };
    // clang-format off
    const Case cases[] = {
        {{"bank.ofx", "out.csv"}, 1,
            "error response from the bank in bank.ofx: code 2000 (Account temporarily unavailable)\n", 0},
        {{"-q", "good.ofx", "bank.ofx", "out.csv"}, 1,
            "error response from the bank in bank.ofx: code 2000 (Account temporarily unavailable)\n", 0},
        {{"page.qfx", "good.ofx", "out.csv"}, 1,
            "not an OFX statement: page.qfx (it looks like an HTML page)\n", 0},
        {{"cut.ofx", "out.csv"}, 0, cut, 3},
        {{"-q", "cut.ofx", "out.csv"}, 0, "", 3},
        {{"--strict", "cut.ofx", "out.csv"}, 1, cut, 0},
        {{"--strict", "-q", "good.ofx", "cut.ofx", "out.csv"}, 1, cut, 0},
        {{"dates.qif", "out.csv"}, 0, dates, 4},
        {{"--strict", "dates.qif", "out.csv"}, 1, dates, 0},
        {{"--notes-json", "cut.ofx", "dates.qif", "out.csv"}, 0,
            "{\"file\":\"cut.ofx\",\"line\":0,\"kind\":\"warning\",\"text\":\"the file ends inside a "
            "transaction; the last transaction read: 2024-01-06, 40.00, Salary\",\"count\":1}\n"
            "{\"file\":\"dates.qif\",\"line\":6,\"kind\":\"warning\",\"text\":\"2 dates could not be read "
            "and are left blank (the first: \\\"31/31/2024\\\")\",\"count\":2}\n", 6},
        {{"--notes-json", "--strict", "-q", "cut.ofx", "out.csv"}, 1,
            "{\"file\":\"cut.ofx\",\"line\":0,\"kind\":\"failure\",\"text\":\"the file ends inside a "
            "transaction; the last transaction read: 2024-01-06, 40.00, Salary\",\"count\":1}\n", 0},
        {{"good.ofx", "out.csv"}, 0, "", 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The old text makes the two outcomes distinct: with rows 0 it must still be there, and
        // otherwise it must be replaced by the header and the rows.
        WriteAll(work / "out.csv", "precious");
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.rows == 0)
            EXPECT_EQ(ReadAll(work / "out.csv"), "precious");
        else
            EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), c.rows);
    }
    // A statement on standard input is named so.
    RunOptions fromStandardInput;
    // The path has to be absolute, because spawnProgram opens standard input before it changes to
    // the work folder.
    fromStandardInput.stdinPath = (work / "cut.ofx").string();
    const ProgramRun r = run({"-", "out.csv"}, fromStandardInput);
    EXPECT_EQ(r.status, 0);
    // The part of cut from its first colon on is the note without "cut.ofx", so the message must
    // be the same but for the name.
    EXPECT_EQ(r.err, "standard input" + cut.substr(cut.find(':')));
}

// A day-first QIF read under the default month-first order is read day-first
// as a whole, with a warning; the order chosen on the command line that reads
// every date says nothing.
TEST_F(CliTest, ADayFirstQifIsReadInOneOrder)
{
    WriteAll(work / "uk.qif", readerFixture("day-first-dates.qif"));
    WriteAll(work / "mixed.qif", "!Type:Bank\nD03/07/2024\nT-1\n^\nD15/07/2024\nT-2\n^\nD07/16/2024\nT-3\n^\n");
    const std::string warning = "uk.qif: dates read as day/month/year\n";
    // What the dates of uk.qif mean when the day comes first; the option and the automatic choice
    // must lead to the same list.
    const std::vector<std::string> dayFirst = {"2024-07-03", "2024-07-15", "2024-08-01"};
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::string> dates; // of out.csv; none: left as it was
    };
    // clang-format off
    const Case cases[] = {
        {{"uk.qif", "out.csv"}, 0, warning, dayFirst},
        {{"--qif-dates", "dmy", "uk.qif", "out.csv"}, 0, "", dayFirst},
        {{"--strict", "uk.qif", "out.csv"}, 1, warning, {}},
        {{"mixed.qif", "out.csv"}, 0,
            "mixed.qif:5: no one date order reads every date; read otherwise than month/day/year: 15/07/2024\n",
            {"2024-03-07", "2024-07-15", "2024-07-16"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        WriteAll(work / "out.csv", "precious");
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.dates.empty()) {
            EXPECT_EQ(ReadAll(work / "out.csv"), "precious");
            continue;
        }
        std::vector<std::string> dates;
        // Takes the ten characters behind the first comma, which are the date as yyyy-mm-dd
        // because the row number in front holds no comma. The header line is told apart by its
        // first word.
        for (const std::string& line : lines(ReadAll(work / "out.csv")))
            if (line.rfind("Row", 0) != 0)
                dates.push_back(line.substr(line.find(',') + 1, 10));
        EXPECT_EQ(dates, c.dates);
    }
}

// A QIF record's category and its split parts' categories reach the JSON
// lines, each part with its own amount in the Mint layout too; the plain CSV
// keeps its columns.
TEST_F(CliTest, QifCategoriesAndSplitPartsReachTheOutputs)
{
    // A plain record with a category, and a split one whose parts, Food with -10.00 and Fuel with
    // -5.00, add up to its -15.00.
    WriteAll(work / "split.qif",
        "!Type:Bank\nD01/05/2024\nT-7.25\nPCafe\nLFood:Dining\n^\n"
        "D01/06/2024\nT-15.00\nPMarket\nLHousehold\nSFood\n$-10.00\nSFuel\nEtrip\n$-5.00\n^\n");
    const ProgramRun json = run({"-q", "-f", "json", "-o", "-", "split.qif"});
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<std::string> rows;
    // JSON lines end in a bare LF, so lines(), which splits at CRLF, would find none here.
    for (std::size_t at = 0, end; (end = json.out.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(json.out.substr(at, end - at));
    // One line for the plain record, one for the split record as a whole and one for each of its
    // two parts, in this order.
    ASSERT_EQ(rows.size(), 4u) << json.out;
    const std::string categories[] = {"Food:Dining", "Household", "Food", "Fuel"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find("\"category\":\"" + categories[i] + "\""), std::string::npos) << rows[i];

    const ProgramRun mint = run({"-q", "-f", "mint", "-o", "-", "split.qif"});
    ASSERT_EQ(mint.status, 0) << mint.err;
    const std::vector<std::string> mintRows = lines(mint.out);
    ASSERT_EQ(mintRows.size(), 5u) << mint.out;
    // The Mint layout gives amounts without a sign and names the direction in the next column, so
    // the part of -10.00 reads 10.00,debit. Rows 3 and 4 behind the header are the two parts.
    EXPECT_NE(mintRows[3].find(",10.00,debit,Food,"), std::string::npos) << mintRows[3];
    EXPECT_NE(mintRows[4].find(",5.00,debit,Fuel,"), std::string::npos) << mintRows[4];

    const ProgramRun csv = run({"-q", "-o", "-", "split.qif"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::string header = lines(csv.out).at(0);
    // 31 commas separate 32 columns, so no category column was added to the plain CSV.
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 31) << header;
}

TEST_F(CliTest, MessagesComeInTheStoredLanguage)
{
    WriteAll(config / "Mirelda" / "Ledgerlift.ini", settings("language=de\r\n"));
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    // One missing input is enough to get a message. The checks below look for the absence of the
    // English words and for the path, which no translation may change, so they do not depend on
    // the German wording.
    const ProgramRun failed = run({"missing.ofx", "a.ofx", "out.csv"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.find("Cannot open the file"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(": missing.ofx"), std::string::npos) << failed.err;
    // Column captions follow the language as well.
    ASSERT_EQ(run({"a.ofx", "out.csv"}).status, 0);
    EXPECT_EQ(lines(ReadAll(work / "out.csv"))[0].find("Payee"), std::string::npos);
}

namespace {
// The rows of a workbook as comma-joined lines, read by an independent reader.
std::string dumpWorkbook(const fs::path& book)
{
    // The single quotes keep the path one word for the shell, which holds as long as the path has
    // no single quote in it.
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
    // The dump puts a plain LF behind each row and joins cells with commas but without quotes. The
    // texts can therefore be equal only for a sample in which no cell needs quotes in the CSV.
    for (const auto& line : lines(ReadAll(work / "out.csv")))
        expected += line + "\n";
    // Makes sure that content of the sample arrived, since two empty texts would be equal too.
    ASSERT_NE(expected.find("7700123456"), std::string::npos);

    // The upper-case name also shows that the output format is chosen by the extension in any
    // letter case.
    for (const char* name : {"out.xlsx", "OUT.XLS"}) {
        SCOPED_TRACE(name);
        const ProgramRun r = run({"a.ofx", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dumpWorkbook(work / name), expected);
    }
}

// --columns chooses and orders the columns of the CSV file, the workbooks
// and JSON lines alike; the QIF category is a column of its own there.
TEST_F(CliTest, ChosenColumnsInEveryTableOutput)
{
    // The first record has a comma in its payee and a check number with a leading zero; the second
    // has neither a number nor a category. Together they test quoting, zeros and empty cells.
    WriteAll(work / "s.qif",
        "!Type:Bank\nD01/04/2024\nPGas, Station\nT-35.25\nLAuto:Fuel\nN0102\n^\nD01/05/2024\nPPay\nT10\n^\n");
    const std::string list = "category,date,amount,check_number,payee";
    ASSERT_EQ(run({"--columns", list, "s.qif", "out.csv"}).status, 0);
    const std::string csv = ReadAll(work / "out.csv");
    // The columns come in the order asked for, which is not the default one. Only the cell with
    // the comma is quoted, and missing values leave their cell empty so that the columns stay
    // aligned.
    EXPECT_EQ(csv,
        "Category,Date,Amount,Check #,Payee\r\n"
        "Auto:Fuel,2024-01-04,-35.25,0102,\"Gas, Station\"\r\n"
        ",2024-01-05,10.00,,Pay\r\n");
    ASSERT_EQ(run({"--columns=" + list, "-f", "json", "s.qif", "-o", "out.json"}).status, 0);
    // In JSON a missing value has no key at all instead of an empty one. Amounts are numbers, so
    // the CSV's 10.00 is 10 here, while the check number is a text and keeps its zero.
    EXPECT_EQ(ReadAll(work / "out.json"),
        "{\"category\":\"Auto:Fuel\",\"date\":\"2024-01-04\",\"amount\":-35.25,\"check_number\":\"0102\","
        "\"payee\":\"Gas, Station\"}\n"
        "{\"date\":\"2024-01-05\",\"amount\":10,\"payee\":\"Pay\"}\n");
    for (const char* name : {"out.xlsx", "out.xls"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run({"--columns", list, "s.qif", name}).status, 0);
        EXPECT_EQ(dumpWorkbook(work / name),
            "Category,Date,Amount,Check #,Payee\nAuto:Fuel,2024-01-04,-35.25,0102,Gas, "
            "Station\n,2024-01-05,10.00,,Pay\n");
    }
    // The names, and lists that name none, one unknown or one twice.
    const ProgramRun names = run({"--columns", "help"});
    EXPECT_EQ(names.status, 0);
    // The names are listed one on a line, from the row number at the start to category at the end,
    // the column that the default table does not have.
    EXPECT_EQ(names.out.rfind("row\ndate\npayee\namount\n", 0), 0u) << names.out;
    EXPECT_TRUE(names.out.ends_with("\nfile_name\ncategory\n")) << names.out;
    // An empty entry, an unknown name, a name given twice and an empty list. All are refused as
    // usage errors, and the message points to the command that lists the names.
    for (const char* bad : {"date,,amount", "date,colour", "date,date", ""}) {
        SCOPED_TRACE(bad);
        const ProgramRun r = run({"--columns", bad, "s.qif", "out.csv"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--columns help"), std::string::npos) << r.err;
    }
}

// The window's layout choices in the settings (a preset, columns, the UTF-8
// mark, typed cells, account names) leave a conversion's output as the
// command line alone makes it; the command line's own options still apply.
TEST_F(CliTest, TheWindowsLayoutChoicesDoNotChangeAConversion)
{
    WriteAll(work / "a.ofx", statement("1", {"-5", "20"}));
    // The same four command lines run twice, first under the fixture's settings and then with the
    // window's choices stored, and each pair of outputs must be equal.
    const std::vector<std::vector<std::string>> runs = {{"a.ofx", "plain.csv"}, {"a.ofx", "plain.xlsx"},
        {"a.ofx", "plain.ledger"}, {"--columns", "payee,date", "--bom", "a.ofx", "chosen.csv"}};
    // A workbook by its cells (its properties hold the time it was written);
    // the dump fails on any cell that is not text.
    const auto written = [this](const std::string& name) {
        return name.ends_with(".xlsx") ? dumpWorkbook(work / name) : ReadAll(work / name);
    };
    std::vector<std::string> before;
    for (const auto& args : runs) {
        ASSERT_EQ(run(args).status, 0) << args.back();
        before.push_back(written(args.back()));
    }
    // Values that would show at once if a conversion took them over: another preset, a single
    // column, a byte-order mark, typed cells and a mapped account name.
    WriteAll(config / "Mirelda" / "Ledgerlift.ini",
        settings("preset=xero\r\ncolumns=amount\r\nbom=1\r\ntypedcells=1\r\njournalaccountids=1\r\n"
                 "journalaccountnames=1\r\n[main_journalaccountids]\r\n0=1\r\n[main_journalaccountnames]\r\n"
                 "0=Assets:Mapped\r\n"));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(run(runs[i]).status, 0) << runs[i].back();
        EXPECT_EQ(written(runs[i].back()), before[i]) << runs[i].back();
    }
    // The mark (EF BB BF) and the two columns come from --bom and --columns in this command line,
    // which asks for them itself in both rounds.
    EXPECT_TRUE(before[3].starts_with("\xEF\xBB\xBFPayee,Date\r\n")) << before[3];
    EXPECT_NE(before[1].find("Payee 2"), std::string::npos) << before[1];
    // Looked up in the first round's text, which the loop has just compared with the second, so
    // the mapped name is in neither.
    EXPECT_EQ(before[2].find("Assets:Mapped"), std::string::npos);
}

// Each preset writes its program's header and rows exactly; Xero's files hold
// at most 1,000 lines, so a longer output goes to numbered files.
TEST_F(CliTest, PresetsForAccountingPrograms)
{
    std::string ofx = statement("1", {"-1234.5", "20"});
    // Adds a memo and a check number to the first transaction alone, so that each layout shows
    // what it does with and without them.
    ofx.replace(ofx.find("<NAME>Payee 1"), 13, "<NAME>Smith, John<MEMO>rent<CHECKNUM>0042");
    WriteAll(work / "a.ofx", ofx);
    // The expected texts are complete files. They differ in date order, in whether one signed
    // amount or two unsigned columns are written, and in the reference: Xero's row takes the check
    // number 0042 where there is one and the FITID 2 where there is none.
    struct Case {
        const char* preset;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"qbo3", "Date,Description,Amount\r\n01/15/2017,\"Smith, John\",-1234.50\r\n01/15/2017,Payee 2,20.00\r\n"},
        {"qbo4", "Date,Description,Credit,Debit\r\n01/15/2017,\"Smith, John\",,1234.50\r\n01/15/2017,Payee 2,20.00,\r\n"},
        {"xero", "Date,Amount,Payee,Description,Reference\r\n15/01/2017,-1234.50,\"Smith, John\",rent,0042\r\n"
                 "15/01/2017,20.00,Payee 2,,2\r\n"},
        {"wave", "Date,Description,Amount\r\n2017-01-15,\"Smith, John\",-1234.50\r\n2017-01-15,Payee 2,20.00\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // The date pattern of the other outputs changes nothing.
        const ProgramRun r = run({"--preset", c.preset, "--date-format", "dd.mm.yyyy", "a.ofx", "out.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(work / "out.csv"), c.expected);
    }
    // A preset fixes a CSV layout, so another output format is refused, and so is a preset name
    // the program does not know.
    EXPECT_EQ(run({"--preset", "xero", "-f", "json", "a.ofx", "-o", "out.json"}).status, 2);
    EXPECT_EQ(run({"--preset", "sage", "a.ofx", "out.csv"}).status, 2);

    // 999 rows and the header fit one file; 1,000 rows take two.
    for (const std::size_t count : {std::size_t{999}, std::size_t{1000}, std::size_t{2000}}) {
        // The header takes one of the 1,000 lines, so a file holds at most 999 rows. Two files
        // hold up to 1,998, and 2000 rows need a third.
        SCOPED_TRACE(count);
        std::string many = statement("1", {});
        std::string rows;
        for (std::size_t i = 0; i < count; ++i)
            rows += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20170115<TRNAMT>1.00<FITID>" + std::to_string(i) +
                "<NAME>P</STMTTRN>\r\n";
        many.insert(many.find("</BANKTRANLIST>"), rows);
        // Each count gets a folder of its own, or the numbered files of one round would be counted
        // in the next.
        const TempDir folder;
        WriteAll(folder / "m.ofx", many);
        const ProgramRun r = run({"--preset", "xero", (folder / "m.ofx").string(), (folder / "x.csv").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names;
        std::size_t lineCount = 0;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().extension() != ".csv")
                continue;
            names.push_back(entry.path().filename().string());
            const auto fileLines = lines(ReadAll(entry.path()));
            EXPECT_LE(fileLines.size(), 1000u);
            EXPECT_EQ(fileLines.front(), "Date,Amount,Payee,Description,Reference");
            // The header is left out of the sum, so the total shows that no row was lost or
            // written twice at the borders between files.
            lineCount += fileLines.size() - 1;
        }
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(lineCount, count);
        if (count == 999) {
            EXPECT_EQ(names, std::vector<std::string>{"x.csv"});
        } else {
            // When the output is split, no file has the plain name x.csv; the numbering starts
            // with the first part.
            const std::vector<std::string> parts = count == 1000
                ? std::vector<std::string>{"x-1.csv", "x-2.csv"}
                : std::vector<std::string>{"x-1.csv", "x-2.csv", "x-3.csv"};
            EXPECT_EQ(names, parts);
            EXPECT_NE(r.err.find("Xero takes at most 1000 rows a file"), std::string::npos) << r.err;
        }
    }
}

// --split-by writes one output per account or per input into a folder, each
// with the rows of its own group, named after the account or the input.
TEST_F(CliTest, SplitByAccountOrFileIntoAFolder)
{
    WriteAll(work / "a.ofx", statement("A1", {"-10.00", "20.00"}));
    // The slash in this account number cannot stand in a file name and would otherwise lead into
    // another folder. It becomes an underscore: B_2-CHECKING.csv.
    WriteAll(work / "b.ofx", statement("B/2", {"5.25"}));
    // A QIF file without an account name; its group takes the name of the list type, Bank.
    WriteAll(work / "c.qif", "!Type:Bank\nD01/02/2017\nT-3.50\nPGrocer\n^\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::size_t>> files; // name, rows
    };
    const Case cases[] = {
        {{"--split-by", "account", "-o", "out/"}, {{"A1-CHECKING.csv", 2}, {"B_2-CHECKING.csv", 1}, {"Bank.csv", 1}}},
        {{"--split-by=file", "-f", "json", "-o", "out/"}, {{"a.json", 2}, {"b.json", 1}, {"c.json", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The folder is made anew by each run, so the count of its entries at the end covers this
        // case alone.
        fs::remove_all(work / "out");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"a.ofx", "b.ofx", "c.qif"});
        const ProgramRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string named;
        for (const auto& [name, count] : c.files) {
            named += "out/" + name + "\n";
            std::string text = ReadAll(work / "out" / name);
            const bool json = name.ends_with(".json");
            const auto n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            // CSV files have one line more than rows because each gets its own header; JSON lines
            // have none.
            EXPECT_EQ(n, json ? count : count + 1) << name << "\n" << text;
        }
        // Standard output names the files one on a line, in the order in which their accounts or
        // inputs first came up.
        EXPECT_EQ(r.out, named);
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(work / "out"), {})), c.files.size());
    }
    // The two halves of the rule: splitting needs a folder as its output, and a folder as the
    // output needs splitting. The second refusal must not leave the folder behind.
    EXPECT_EQ(run({"--split-by", "account", "a.ofx", "out.csv"}).status, 2);
    EXPECT_EQ(run({"a.ofx", "-o", "other/"}).status, 2);
    EXPECT_FALSE(fs::exists(work / "other"));
}

// --typed-cells: numbers and dates read back as numbers and dates with the
// patterns' formats, the running balance as its pattern rounds it (-0.3, not
// the sum's -0.30000000000000004), references and account numbers as texts
// with their zeros.
TEST_F(CliTest, TypedCellsHoldNumbersAndDates)
{
    // Counted back from a closing balance of 0, the balance is 0 after the third row, -0.2 after
    // the second and -0.3 after the first. In binary floating point -0.2 less 0.1 misses -0.3 by a
    // little, which makes a missing rounding visible.
    std::string ofx = statement("000777", {"-1234.5", "0.1", "0.2"});
    ofx.replace(ofx.find("<NAME>Payee 1"), 13, "<NAME>Rent<CHECKNUM>0042");
    // A closing balance of 0, which the running balances count back from.
    ofx.insert(ofx.find("</STMTRS>"), "<LEDGERBAL><BALAMT>0.00<DTASOF>20170131</LEDGERBAL>");
    WriteAll(work / "a.ofx", ofx);
    const ProgramRun r =
        run({"--typed-cells", "--currency-format", ",0.00;-,0.00", "--date-format", "dd.mm.yyyy", "a.ofx", "out.xlsx"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Prints type, value and number format of seven cells in each row behind the header. The
    // indices count from 0: row number, date, amount, balance, check number, reference and account
    // number.
    const std::string script = "import openpyxl, sys\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                               "for row in list(ws.iter_rows())[1:]:\n"
                               "    print('|'.join(f'{type(c.value).__name__}:{c.value}:{c.number_format}'\n"
                               "        for c in [row[0], row[1], row[3], row[6], row[9], row[10], row[24]]))\n";
    WriteAll(work / "read.py", script);
    const std::string out = ledgerlift::test::CommandOutput(
        "/usr/bin/python3 '" + (work / "read.py").string() + "' '" + (work / "out.xlsx").string() + "'");
    // The pattern ",0.00;-,0.00" has become the workbook format "#,##0.00;-#,##0.00". Row numbers
    // are numbers, the reference 1 is a text, and a missing check number leaves a truly empty cell
    // (NoneType), not an empty text.
    EXPECT_EQ(out,
        "int:1:0|datetime:2017-01-15 00:00:00:dd.mm.yyyy|float:-1234.5:#,##0.00;-#,##0.00|"
        "float:-0.3:#,##0.00;-#,##0.00|str:0042:General|str:1:General|str:000777:General\n"
        "int:2:0|datetime:2017-01-15 00:00:00:dd.mm.yyyy|float:0.1:#,##0.00;-#,##0.00|"
        "float:-0.2:#,##0.00;-#,##0.00|NoneType:None:General|str:2:General|str:000777:General\n"
        "int:3:0|datetime:2017-01-15 00:00:00:dd.mm.yyyy|float:0.2:#,##0.00;-#,##0.00|"
        "int:0:#,##0.00;-#,##0.00|NoneType:None:General|str:3:General|str:000777:General\n");
    // An XLS workbook holds the same, read by xlrd (number cells, date cells
    // by their format, texts) and shown by Gnumeric as the patterns show it.
    ASSERT_EQ(
        run({"--typed-cells", "--currency-format", ",0.00;-,0.00", "--date-format", "dd.mm.yyyy", "a.ofx", "out.xls"})
            .status,
        0);
    // Prints the same seven columns. An XLS file stores dates as plain numbers, so xlrd tells a
    // date cell only by its format, which is why the workbook is opened with formatting_info.
    const std::string xlsScript =
        "import xlrd, sys\n"
        "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "ws = book.sheet_by_index(0)\n"
        "kinds = {xlrd.XL_CELL_NUMBER: 'number', xlrd.XL_CELL_DATE: 'date', xlrd.XL_CELL_TEXT: 'text',\n"
        "    xlrd.XL_CELL_EMPTY: 'empty'}\n"
        "for r in range(1, ws.nrows):\n"
        "    cells = [ws.cell(r, c) for c in (0, 1, 3, 6, 9, 10, 24)]\n"
        "    print('|'.join(f'{kinds.get(c.ctype, c.ctype)}:{c.value}:'\n"
        "        f'{book.format_map[book.xf_list[c.xf_index].format_key].format_str}' for c in cells))\n";
    WriteAll(work / "read_xls.py", xlsScript);
    // 42750 is the day number of 2017-01-15 in the workbook's 1900 calendar. XLS knows one kind of
    // number, so the row numbers read back as 1.0, 2.0 and 3.0.
    EXPECT_EQ(ledgerlift::test::CommandOutput(
                  "/usr/bin/python3 '" + (work / "read_xls.py").string() + "' '" + (work / "out.xls").string() + "'"),
        "number:1.0:0|date:42750.0:dd.mm.yyyy|number:-1234.5:#,##0.00;-#,##0.00|number:-0.3:#,##0.00;-#,##0.00|"
        "text:0042:General|text:1:General|text:000777:General\n"
        "number:2.0:0|date:42750.0:dd.mm.yyyy|number:0.1:#,##0.00;-#,##0.00|number:-0.2:#,##0.00;-#,##0.00|"
        "text::General|text:2:General|text:000777:General\n"
        "number:3.0:0|date:42750.0:dd.mm.yyyy|number:0.2:#,##0.00;-#,##0.00|number:0.0:#,##0.00;-#,##0.00|"
        "text::General|text:3:General|text:000777:General\n");
    // format=preserve makes ssconvert print the cells as a person sees them, not their stored
    // values. The semicolon is the separator because the amounts contain commas.
    const std::string shown = ledgerlift::test::CommandOutput("ssconvert --export-type=Gnumeric_stf:stf_assistant "
                                                              "-O 'format=preserve separator=;' '" +
        (work / "out.xls").string() + "' fd://1 2>/dev/null");
    EXPECT_NE(shown.find("1;15.01.2017;Rent;\"-1,234.50\";;\"1,234.50\";-0.30;USD;;0042;"), std::string::npos) << shown;
    // LibreOffice Calc reads both workbooks alike: numbers, dates and texts.
    for (const char* book : {"out.xlsx", "out.xls"}) {
        SCOPED_TRACE(book);
        // The numbers behind the path choose the same seven columns as the scripts above.
        EXPECT_EQ(
            ledgerlift::test::CommandOutput("/usr/bin/python3 " LEDGERLIFT_SOURCE_DIR "/tests/cli/calc_cells.py '" +
                (work / book).string() + "' 0 1 3 6 9 10 24"),
            "float:1|date:2017-01-15|float:-1234.5|float:-0.3|string:0042|string:1|string:000777\n"
            "float:2|date:2017-01-15|float:0.1|float:-0.2|empty|string:2|string:000777\n"
            "float:3|date:2017-01-15|float:0.2|float:0|empty|string:3|string:000777\n");
    }
    // Without the option every cell stays text; with another format it is refused.
    ASSERT_EQ(run({"a.ofx", "plain.xlsx"}).status, 0);
    EXPECT_NE(dumpWorkbook(work / "plain.xlsx").find("0042"), std::string::npos);
    // A CSV file has no cell types, so the option is refused there instead of being ignored.
    EXPECT_EQ(run({"--typed-cells", "a.ofx", "out.csv"}).status, 2);
}

// ----- options for scripts -----

namespace {
// A QIF statement whose date reads differently by date order.
const char* kQif = "!Type:Bank\nD02/01/2017\nT-3.50\nPGrocer\n^\n";
} // namespace

// Each override changes what it names, for this run only.
TEST_F(CliTest, OptionsOverrideTheSettingsForOneRun)
{
    std::string ofx = statement("1", {"-1234.5"});
    ofx.replace(ofx.find("<NAME>Payee 1"), 13, "<NAME>Smith, John");
    WriteAll(work / "a.ofx", ofx);
    WriteAll(work / "b.qif", kQif);
    ASSERT_EQ(run({"a.ofx", "first.csv"}).status, 0); // the first run stores its mark
    // Kept to be compared with the file after all overrides have run: a value written back by any
    // of them would show.
    const std::string ini = ReadAll(config / "Mirelda" / "Ledgerlift.ini");
    struct Case {
        std::vector<std::string> args;
        std::string expected; // a text the second line (or the first, with --no-header) holds
    };
    // clang-format off
    const Case cases[] = {
        {{},                                               "1,2017-01-15,\"Smith, John\",-1234.50,"},
        {{"--date-format", "dd.mm.yyyy"},                  "1,15.01.2017,"},
        {{"--currency-format=0.00;(0.00)"},                ",(1234.50),,1234.50,"},
        {{"--shares-format", "0.0"},                       ",-1234.50,"},
        {{"--no-header"},                                  "1,2017-01-15,"},
        {{"--clean"},                                      ",Smith. John,"},
        {{"--fix-references"},                             ",R1,"},
        {{"--bom"},                                        "1,2017-01-15,"},
        {{"--language", "de"},                             "1,2017-01-15,"},
        {{"-q", "--section", "transactions"},              "1,2017-01-15,"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"a.ofx", "-o", "out.csv"});
        // For the case without options this is the input name, since the arguments have been
        // completed by now.
        SCOPED_TRACE(args.front());
        const ProgramRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = lines(ReadAll(work / "out.csv"));
        // Without the header one line is left. rows.back() is the data row either way, so the
        // expected texts need not care.
        const bool noHeader = c.args.size() == 1 && c.args[0] == "--no-header";
        ASSERT_EQ(rows.size(), noHeader ? 1u : 2u);
        EXPECT_NE(rows.back().find(c.expected), std::string::npos) << rows.back();
        // Checked in both directions: the mark must be there with --bom and must be missing in all
        // the other cases.
        EXPECT_EQ(rows[0].starts_with("\xEF\xBB\xBF"), !c.args.empty() && c.args[0] == "--bom") << rows[0];
        if (!c.args.empty() && c.args[0] == "--language") {
            EXPECT_EQ(rows[0].find("Payee"), std::string::npos) << rows[0];
        }
    }
    // QIF dates in the order asked for.
    for (const auto& [order, date] : {std::pair{"mdy", "2017-02-01"}, std::pair{"dmy", "2017-01-02"}}) {
        // 02/01/2017 is the first of February when the month comes first and the second of January
        // when the day does.
        ASSERT_EQ(run({"--qif-dates", order, "-o", "out.csv", "b.qif"}).status, 0);
        EXPECT_NE(lines(ReadAll(work / "out.csv"))[1].find(date), std::string::npos) << order;
    }
    // Nothing was written back.
    EXPECT_EQ(ReadAll(config / "Mirelda" / "Ledgerlift.ini"), ini);

    // --config reads another settings file.
    // The file is only read: it gains no first-run mark, and no first-run
    // notice is sent.
    const std::string other = "[main]\r\nDateFormat=yyyy/mm/dd\r\nInstallNotifyURL=http://127.0.0.1:9/x\r\n";
    WriteAll(work / "other.ini", other);
    // The stored settings of the fixture have no date pattern, so the slashes in the row below can
    // only come from other.ini.
    ASSERT_EQ(run({"--config", "other.ini", "a.ofx", "-o", "out.csv"}).status, 0);
    EXPECT_EQ(ReadAll(work / "other.ini"), other);
    EXPECT_NE(lines(ReadAll(work / "out.csv"))[1].find("1,2017/01/15,"), std::string::npos);
}

TEST_F(CliTest, StandardInputAndOutput)
{
    WriteAll(work / "a.ofx", statement("1", {"1", "-2"}));
    ASSERT_EQ(run({"a.ofx", "file.csv"}).status, 0);
    // Standard output gets exactly the bytes of the file, and nothing else.
    const ProgramRun piped = run({"-o", "-", "a.ofx"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Equality with the file also rules out that the name of the output or a note is mixed into
    // the data.
    EXPECT_EQ(piped.out, ReadAll(work / "file.csv"));
    // A workbook to standard output is written whole.
    const ProgramRun book = run({"-f", "xlsx", "-o", "-", "a.ofx"});
    EXPECT_EQ(book.status, 0) << book.err;
    // An XLSX workbook is a ZIP archive, and these four bytes open its first entry.
    EXPECT_EQ(book.out.rfind("PK\x03\x04", 0), 0u);
    // A statement on standard input, its kind recognised or named.
    for (const auto& [path, args] : {std::pair{"a.ofx", std::vector<std::string>{"-", "-o", "in.csv"}},
             std::pair{"b.qif", std::vector<std::string>{"--input-kind", "qif", "-", "-o", "in.csv"}}}) {
        // a.ofx has been there since the start of the test; the QIF statement is written when its
        // turn comes.
        if (std::string(path) == "b.qif")
            WriteAll(work / path, kQif);
        RunOptions fromFile;
        fromFile.stdinPath = (work / path).string();
        const ProgramRun r = run(args, fromFile);
        EXPECT_EQ(r.status, 0) << r.err;
        // The header and two transactions for a.ofx, the header and one for b.qif.
        EXPECT_EQ(lines(ReadAll(work / "in.csv")).size(), std::string(path) == "a.ofx" ? 3u : 2u) << path;
    }
}

TEST_F(CliTest, JsonLinesCarryTheValuesOfTheCsv)
{
    WriteAll(work / "a.ofx", ReadAll(fs::path(LEDGERLIFT_SOURCE_DIR) / "examples" / "checking.ofx"));
    // One file with a category list and a memorized list, so that --section has to pick the right
    // one from the same input.
    WriteAll(work / "c.qif",
        "!Type:Cat\nNGroceries\nDFood\nE\nB120.50\n^\nNSalary\nI\nT\n^\n!Type:Memorized\nKC\nPRent\nT-1200\n^\n");
    const std::string keysByList[3][2] = {{"a.ofx", "transactions"}, {"c.qif", "categories"}, {"c.qif", "memorized"}};
    // The JSON keys of each list in the order of its CSV columns. The key list is also where the
    // 32 columns of the transaction table can be counted.
    const char* keys[3] = {"row date payee amount in out balance currency memo check_number reference "
                           "transaction_type investment_action security_id security_name ticker price quantity "
                           "commission trade_date sell_type buy_type initiated_date settle_date account_id "
                           "account_type bank_id branch_id financial_organization financial_organization_id "
                           "intu_bid file_name",
        "row name description type budget tax tax_schedule", "row payee memo amount type"};
    for (int i = 0; i < 3; ++i) {
        const auto& [input, section] = keysByList[i];
        SCOPED_TRACE(section);
        ASSERT_EQ(run({"--section", section, input, "out.csv"}).status, 0);
        const ProgramRun r = run({"--section", section, "-f", "json", "-o", "out.json", input});
        ASSERT_EQ(r.status, 0) << r.err;
        // Keeps the comparison below from passing on an output that is as good as empty.
        EXPECT_GT(ReadAll(work / "out.json").size(), 10u);
        // The two paths are quoted, but the keys are not: the shell splits them at the spaces, and
        // the script receives each key as an argument of its own.
        const std::string check = "/usr/bin/python3 " LEDGERLIFT_SOURCE_DIR "/tests/cli/check_json.py '" +
            (work / "out.json").string() + "' '" + (work / "out.csv").string() + "' " + keys[i];
        EXPECT_EQ(ledgerlift::test::CommandOutput(check), "ok\n");
    }
}

TEST_F(CliTest, UsageErrorsSayWhatIsWrong)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    // clang-format off
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-f", "docx", "a.ofx", "-o", "x"},            "unknown format 'docx' for '-f'"},
        {{"a.ofx", "-o"},                               "option '-o' needs a file name"},
        {{"--currency-format", "abc", "a.ofx", "x.csv"}, "--currency-format 'abc' is not a valid pattern"},
        {{"--no-header", "a.ofx"},                      "no output: name one with -o FILE"},
        {{"--section", "all", "a.ofx", "x.csv"},        "unknown section 'all'"},
        {{"--qif-dates", "mm", "a.ofx", "x.csv"},       "unknown date order 'mm'"},
        {{"a.ofx", "-o", "x.txt"},                      "cannot tell the format of 'x.txt'"},
        {{"--clean=yes", "a.ofx", "x.csv"},             "option '--clean' takes no value"},
        {{"--language", "xx", "a.ofx", "x.csv"},        "no language 'xx'"},
        {{"--config", "none.ini", "a.ofx", "x.csv"},    "cannot read the settings file 'none.ini'"},
        {{"-f", "xlsx", "a.ofx", "-o", "x.xls"},        "'-f xlsx' does not go with the output 'x.xls', whose extension names xls"},
        {{"-f", "xls", "a.ofx", "-o", "x.XLSX"},        "'-f xls' does not go with the output 'x.XLSX', whose extension names xlsx"},
        {{"-f", "json", "a.ofx", "x.csv"},              "'-f json' does not go with the output 'x.csv'"},
        {{"-f", "ledger", "a.ofx", "-o", "x.journal"},  "'-f ledger' does not go with the output 'x.journal', whose extension names hledger"},
        {{"--section", "categories", "a.ofx", "x.beancount"}, "a journal holds transactions"},
        {{"--accounts", "none.ini", "a.ofx", "x.ledger"}, "cannot read the account names 'none.ini'"},
        {{"--accounts", "a.ofx", "a.ofx", "x.ledger"},  "have no [Accounts] section"},
        {{"--preset", "xero", "a.ofx", "x.xlsx"},       "'--preset' writes CSV files, not xlsx"},
        {{"--typed-cells", "a.ofx", "x.csv"},           "'--typed-cells' is for workbooks (XLS, XLSX), not csv"},
        {{"--split-by", "account", "a.ofx", "x.csv"},   "'--split-by' writes into a folder"},
        {{"--columns", "date,ammount", "a.ofx", "x.csv"}, "unknown column 'ammount'"},
    };
    // clang-format on
    for (const auto& [args, message] : cases) {
        // Each case must end with the status for usage errors, its own message and the pointer to
        // the help. Most of the cases name x.csv, and its absence after each run shows that the
        // refusal comes before any writing.
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'ledgerlift --help'."), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(work / "x.csv"));
    }
}

TEST_F(CliTest, AReportWithoutADisplay)
{
    WriteAll(work / "a.ofx", statement("1", {"10.00", "5.50", "-2.25"}));
    // The upper-case extension alone selects the report.
    const ProgramRun r = run({"a.ofx", "report.PDF"}); // the environment has no DISPLAY
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // pdftotext finds only real text, so this also shows that the page is not just a picture. The
    // dash at the end sends the text to standard output.
    const std::string text =
        ledgerlift::test::CommandOutput("pdftotext -layout '" + (work / "report.PDF").string() + "' -");
    EXPECT_NE(text.find("3 transaction(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
}

// ----- hostile use -----

namespace {
bool isEmptyFolder(const fs::path& folder)
{
    // A default-made iterator marks the end, so a folder whose first iterator equals it has no
    // entries. The test for a folder comes first because opening a missing one throws; a missing
    // folder counts as not empty.
    return fs::is_directory(folder) && fs::directory_iterator(folder) == fs::directory_iterator();
}

// The same statement as UTF-16 (little-endian, with its byte-order mark).
std::string utf16(const std::string& ascii)
{
    // FF FE is the byte-order mark. Each character is followed by a zero as its high byte, so "A"
    // becomes 41 00; that is right for ASCII only.
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}
} // namespace

TEST_F(CliTest, StandardInputIsCheckedAgainstTheOutput)
{
    const std::string ofx = statement("1", {"1"});
    WriteAll(work / "a.ofx", ofx);
    fs::create_symlink("a.ofx", work / "link.ofx");
    for (const char* output : {"a.ofx", "link.ofx"}) {
        SCOPED_TRACE(output);
        RunOptions fromStatement;
        // The program gets this file as an open descriptor and is not told its name. It therefore
        // has to compare the files themselves, also when the output is a symbolic link to the
        // input.
        fromStatement.stdinPath = (work / "a.ofx").string();
        // -f csv settles the format, since the extension .ofx names no output format, and leaves
        // the clash of input and output as the reason to refuse.
        const ProgramRun r = run({"-", "-f", "csv", "-o", output}, fromStatement);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("The output file is also an input"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(work / "a.ofx"), ofx);
    }
}

// Standard input and standard output never pass through a named file: the
// temporary folder stays empty whatever the run does, a missing one is not
// used, and reading and writing problems are failures.
TEST_F(CliTest, StandardStreamsLeaveNothingBehind)
{
    TempDir tmp;
    WriteAll(work / "a.ofx", statement("1", {"1", "-2"}));
    ASSERT_EQ(run({"a.ofx", "file.csv"}).status, 0);
    // Rows from standard input show the file name stdin.ofx.
    std::string byName = ReadAll(work / "file.csv");
    // Changes the last cell of each row. The search begins anew each time and still ends, because
    // the new text no longer contains ",a.ofx".
    for (std::size_t at; (at = byName.find(",a.ofx\r\n")) != std::string::npos;)
        byName.replace(at, 8, ",stdin.ofx\r\n");
    RunOptions piped;
    piped.stdinPath = (work / "a.ofx").string();
    // Points the program's temporary files at a folder of the test's own, where anything left
    // behind can be seen.
    piped.env = {"TMPDIR=" + tmp.path().string()};
    struct Case {
        std::vector<std::string> args;
        std::string starts; // what standard output starts with
    };
    // clang-format off
    const Case cases[] = {
        {{"-q", "-o", "-", "-"},                byName},
        {{"-f", "xlsx", "-o", "-", "-"},        "PK\x03\x04"},
        {{"-f", "xls", "-o", "-", "-"},         "\xD0\xCF\x11\xE0"},
        {{"-f", "mint", "-q", "-o", "-", "-"},  "Date,"},
        {{"-f", "pdf", "-o", "-", "a.ofx"},     "%PDF"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ProgramRun r = run(c.args, piped);
        EXPECT_EQ(r.status, 0) << r.err;
        // Cut to the length of the expected start. For a workbook or a PDF that is its signature;
        // for the first case it is the whole CSV text.
        EXPECT_EQ(r.out.substr(0, c.starts.size()), c.starts);
        EXPECT_TRUE(isEmptyFolder(tmp.path()));
        if (std::find(c.args.begin(), c.args.end(), "-q") != c.args.end()) {
            EXPECT_EQ(r.err, ""); // the Mint layout's note too
        }
    }

    // A TMPDIR that is not there is not used: nothing beside the root either.
    RunOptions missingTmp = piped;
    missingTmp.env = {"TMPDIR=" + (work / "missing").string()};
    const ProgramRun r = run({"-q", "-o", "-", "-"}, missingTmp);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, byName);
    EXPECT_FALSE(fs::exists(work / "missing"));
    EXPECT_FALSE(fs::exists("/stdin.ofx"));

    // Standard input that cannot be read, or a closed standard output, fail.
    RunOptions folderIn = piped;
    // A folder can be opened for reading, so the spawn succeeds and the error appears only when
    // the program reads from it.
    folderIn.stdinPath = "/";
    RunOptions closedIn = piped, closedOut = piped;
    // These close the descriptor in the shell, and the program that takes its place starts with it
    // closed. The spawn itself still opens both files, so there is an output file to check.
    closedIn.shellPrefix = "exec <&-";
    closedOut.shellPrefix = "exec >&-";
    const std::pair<RunOptions, std::string> failures[] = {
        {folderIn, "standard input (Is a directory)"},
        {closedIn, "standard input (Bad file descriptor)"},
        {closedOut, "standard output (Bad file descriptor)"},
    };
    for (const auto& [options, message] : failures) {
        SCOPED_TRACE(message);
        const ProgramRun failed = run({"-o", "-", "-"}, options);
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find(message), std::string::npos) << failed.err;
        // Holds for the failing inputs as well: not even a header may go out before the input has
        // been read.
        EXPECT_EQ(failed.out, "");
    }

    // A statement without transactions on standard input is named so.
    WriteAll(work / "empty.qif", "!Type:Bank\n");
    RunOptions empty = piped;
    empty.stdinPath = (work / "empty.qif").string();
    const ProgramRun none = run({"-", "out.csv"}, empty);
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.err.find("standard input: "), std::string::npos) << none.err;
    // The message must speak of standard input and not give away a path in the temporary folder.
    EXPECT_EQ(none.err.find(tmp.path().string()), std::string::npos) << none.err;

    // A UTF-16 statement on standard input reads as it does by name.
    WriteAll(work / "u16.ofx", utf16(statement("1", {"1", "-2"})));
    RunOptions wide = piped;
    wide.stdinPath = (work / "u16.ofx").string();
    // The same rows as from the UTF-8 file, down to the file name column.
    EXPECT_EQ(run({"-q", "-o", "-", "-"}, wide).out, byName);
}

// A run that ends early leaves nothing: a reader that stops reading ends it
// as SIGPIPE does, and the signals that end a conversion leave no copy of a
// statement read from standard input.
TEST_F(CliTest, ClosedPipesAndSignalsLeaveNothingBehind)
{
    TempDir tmp;
    WriteAll(work / "big.ofx", bigStatement(60000));
    RunOptions options;
    options.env = {"TMPDIR=" + tmp.path().string()};
    options.stdinPath = (work / "big.ofx").string();

    const fs::path fifo = work / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets this open return although nobody writes yet, and with a reader in place the
    // child's opening of the FIFO for writing does not block either. O_CLOEXEC keeps this end out
    // of the child: if the program held a reading end itself, the pipe would stay open and SIGPIPE
    // would not come.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    RunOptions toPipe = options;
    toPipe.stdoutPath = fifo.string();
    const pid_t pid = spawnProgram({"-q", "-o", "-", "-"}, config.path(), work.path(), toPipe);
    // Read the first bytes, then go away as `head -c 100` does.
    char first[100];
    std::size_t got = 0;
    // Until the program has opened the pipe read returns 0, and while the pipe is empty it returns
    // -1; both just mean waiting a millisecond more. The loop gives up after about a minute.
    for (int i = 0; i < 60000 && got < sizeof first; ++i) {
        const ssize_t n = ::read(reader, first + got, sizeof first - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else
            usleep(1000);
    }
    ::close(reader);
    const ProgramRun closed = finishProgram(pid, work.path(), toPipe);
    EXPECT_EQ(got, sizeof first);
    // With the reader gone, the next write raises SIGPIPE (13), so the status is 141. The 60000
    // rows are megabytes, far more than a pipe holds, so the program must still have been writing
    // when the reader left.
    EXPECT_EQ(closed.status, 128 + SIGPIPE) << closed.err;
    EXPECT_EQ(closed.err, "");
    EXPECT_TRUE(isEmptyFolder(tmp.path()));

    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const pid_t running = spawnProgram({"-f", "xlsx", "-o", "-", "-"}, config.path(), work.path(), options);
        // There is no file here whose appearance shows that the work has begun, so the signal goes
        // out after a fixed time.
        usleep(150000);
        kill(running, signal);
        const ProgramRun r = finishProgram(running, work.path(), options);
        // On a fast machine the program may have finished before the signal, so 0 is accepted too.
        // The empty folder is required in both cases.
        EXPECT_TRUE(r.status == 128 + signal || r.status == 0) << r.status;
        EXPECT_TRUE(isEmptyFolder(tmp.path()));
    }
}

// Signals that were ignored when the program started stay ignored: a run
// under nohup goes on when its terminal hangs up.
TEST_F(CliTest, IgnoredSignalsStayIgnored)
{
    WriteAll(work / "big.ofx", bigStatement(60000));
    RunOptions ignoring;
    // An empty trap makes the shell ignore the signals, and ignored signals stay ignored through
    // exec, as they do under nohup. The program must not put its own handlers in their place.
    ignoring.shellPrefix = "trap '' HUP INT";
    const pid_t pid = spawnProgram({"big.ofx", "out.xlsx"}, config.path(), work.path(), ignoring);
    bool writing = false;
    // Waits for the temporary file, so that the signals arrive in the middle of the write and not
    // before the program has dealt with its signal handling.
    for (int i = 0; i < 60000 && !writing; ++i) {
        for (const auto& entry : fs::directory_iterator(work.path()))
            writing = writing || entry.path().filename().string().starts_with(".out.xlsx.tmp-");
        if (!writing)
            usleep(1000);
    }
    ASSERT_TRUE(writing) << "the conversion never started writing";
    kill(pid, SIGHUP);
    kill(pid, SIGINT);
    const ProgramRun r = finishProgram(pid, work.path(), ignoring);
    EXPECT_EQ(r.status, 0) << r.err;
    // Finished output, not just a status of 0: the workbook has been moved to its final name.
    EXPECT_EQ(ReadAll(work / "out.xlsx").substr(0, 4), "PK\x03\x04");
}

// On Linux "?" and "*" are ordinary in names: an argument that names a file is
// that file (the shell has expanded the user's pattern already); only one that
// names nothing is a pattern. A pattern whose folder cannot be listed fails.
TEST_F(CliTest, ANameThatExistsIsNoPattern)
{
    // Taken as a pattern, this name would match ab.ofx too. Read as a name it gives one statement,
    // so account Q comes first and B follows from the second argument.
    WriteAll(work / "a?.ofx", statement("Q", {"1"}));
    WriteAll(work / "ab.ofx", statement("B", {"2"}));
    const ProgramRun r = run({"a?.ofx", "ab.ofx", "out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = lines(ReadAll(work / "out.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1].find(",Q,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find(",B,"), std::string::npos) << rows[2];
    // Still a pattern when nothing has that name.
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 3u);
    // x?.ofx matches nothing here, yet the run succeeds: a pattern without a match does not fail
    // it as long as another argument brings input. A plain name that is missing does.
    ASSERT_EQ(run({"a[?].ofx", "x?.ofx", "a*.ofx", "out.csv"}).status, 0);
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 3u);

    fs::create_directories(work / "locked");
    WriteAll(work / "locked" / "c.ofx", statement("C", {"3"}));
    ::chmod((work / "locked").c_str(), 0);
    WriteAll(work / "out.csv", "precious");
    RunOptions unprivileged;
    if (::geteuid() == 0) {
        // Root lists any folder: the program runs as nobody instead.
        unprivileged.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // The other user has to reach the settings and create files in the work folder, which its
        // owner's rights may forbid. Without this the run could fail for a reason that has nothing
        // to do with the locked folder.
        for (const fs::path& p : {work.path(), config.path(), config / "Mirelda"})
            ::chmod(p.c_str(), 0777);
        ::chmod((config / "Mirelda" / "Ledgerlift.ini").c_str(), 0666);
        ::chmod((work / "out.csv").c_str(), 0666);
        ::chmod((work / "ab.ofx").c_str(), 0644);
    }
    const ProgramRun locked = run({"ab.ofx", "locked/*.ofx", "out.csv"}, unprivileged);
    ::chmod((work / "locked").c_str(), 0755);
    EXPECT_EQ(locked.status, 1) << locked.err;
    // ab.ofx could be read, so the folder alone is to blame. The output stays as it was although
    // part of the input was there.
    EXPECT_NE(locked.err.find("Cannot open the folder: locked/ (Permission denied)"), std::string::npos) << locked.err;
    EXPECT_EQ(ReadAll(work / "out.csv"), "precious");
}

// -f decides what is written; an extension of another known format is refused
// (see UsageErrorsSayWhatIsWrong), any other extension is fine, and .json and
// .jsonl outputs are JSON lines without -f.
TEST_F(CliTest, TheFormatOptionDecides)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    // clang-format off
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-f", "xlsx", "a.ofx", "-o", "out.dat"},  "PK\x03\x04"},
        {{"-f", "xls", "a.ofx", "-o", "out.dat"},   "\xD0\xCF\x11\xE0"},
        {{"-f", "posh", "a.ofx", "-o", "out.CSV"},  "tran_date,"},
        {{"a.ofx", "-o", "out.json"},               "{\""},
        {{"a.ofx", "out.jsonl"},                    "{\""},
    };
    // clang-format on
    for (const auto& [args, starts] : cases) {
        // The output is the last argument in each case, which is also where the result is read
        // from below.
        SCOPED_TRACE(args.back());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The first bytes tell the formats apart: the signatures of the two workbook kinds, the
        // first column of the posh header, or the opening of a JSON object.
        EXPECT_EQ(ReadAll(work / args.back()).substr(0, starts.size()), starts);
    }
}

// A size limit on files makes the write fail (SIGXFSZ does not kill the
// program), and a name as long as the system allows is written.
TEST_F(CliTest, FileSizeLimitsAndLongNames)
{
    WriteAll(work / "big.ofx", bigStatement(3000));
    WriteAll(work / "out.csv", "precious");
    RunOptions limited;
    // The same 65,536 bytes as in AFailedWriteKeepsTheOldFileAndSaysWhy, but there the signal was
    // ignored from outside. Here SIGXFSZ has its default action, which would kill the program
    // unless it takes care of that itself.
    limited.shellPrefix = "ulimit -f 128"; // 128 blocks of 512 bytes; SIGXFSZ as the shell had it
    const ProgramRun r = run({"big.ofx", "out.csv"}, limited);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot save to this file: out.csv (File too large)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(work / "out.csv"), "precious");
    // big.ofx and the old out.csv; a third entry would be the unfinished temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), {}), 2);

    WriteAll(work / "a.ofx", statement("1", {"1"}));
    // 255 bytes are the most that common Linux file systems allow in a name. The temporary names
    // seen above add a dot in front and ".tmp-" with more behind, so for 251 characters such a
    // name would already be 257 long and has to be shortened.
    for (const std::size_t length : {240, 251, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".csv";
        const ProgramRun longName = run({"a.ofx", name});
        EXPECT_EQ(longName.status, 0) << length << longName.err;
        EXPECT_EQ(lines(ReadAll(work / name)).size(), 2u);
    }
}

TEST_F(CliTest, WithoutADisplayTheWindowSaysHowToConvert)
{
    WriteAll(work / "a.ofx", statement("1", {"1"}));
    // The default environment has no DISPLAY at all. This one names a display on which no server
    // is expected to answer, so that the attempt to connect fails later and in another way.
    RunOptions deadDisplay;
    deadDisplay.env = {"DISPLAY=:97"};
    for (const RunOptions& options : {RunOptions{}, deadDisplay}) {
        const ProgramRun r = run({"a.ofx"}, options);
#ifdef LEDGERLIFT_HAS_GUI
        // An input without an output asks for the window. The program has to say in its own words
        // that it cannot open one and how to convert instead, without an abort or a message of
        // Qt's.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("ledgerlift FILES... OUTPUT.csv"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Aborted"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("qt."), std::string::npos) << r.err;
#else
        // A build without the window has nothing to open, so a missing output is a usage error.
        EXPECT_EQ(r.status, 2) << r.err;
#endif
    }
}

// A date the file does not give is a blank cell in every output, not the
// first day of the calendar, and no key in JSON.
TEST_F(CliTest, AnUnreadableDateIsBlankInEveryOutput)
{
    // "soon" is no date in any order, while the rest of the record is sound and must still be
    // converted.
    WriteAll(work / "a.qif", "!Type:Bank\nDsoon\nT-3.50\nPGrocer\n^\n");
    for (const char* format : {"csv", "posh", "mint", "json"}) {
        SCOPED_TRACE(format);
        const ProgramRun r = run({"-q", "-f", format, "-o", "-", "a.qif"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The day number zero of many date types is 1899-12-30. These three searches would find it
        // written with the year, the month or the day in front.
        EXPECT_EQ(r.out.find("1899"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("12/30"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("30/12"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\"date\""), std::string::npos) << r.out;
    }
    ASSERT_EQ(run({"-q", "a.qif", "out.csv"}).status, 0);
    // The date cell is empty but still there, so payee and amount keep their columns.
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).at(1).rfind("1,,Grocer,-3.50", 0), 0u);
    std::string expected;
    for (const auto& line : lines(ReadAll(work / "out.csv")))
        expected += line + "\n";
    for (const char* name : {"out.xlsx", "out.xls"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run({"-q", "a.qif", name}).status, 0);
        EXPECT_EQ(dumpWorkbook(work / name), expected);
    }
}

TEST_F(CliTest, DuplicatesOfAnEarlierInputAreLeftOutWithANote)
{
    // statement() numbers the FITIDs from 1, so janfeb.qfx repeats transactions 1 and 2 of jan.qfx
    // and adds a third. other.qfx has the FITID 1 and the amount -10.00 too, but under another
    // account, so it must not count as a duplicate.
    WriteAll(work / "jan.qfx", statement("A1", {"-10.00", "20.00"}));
    WriteAll(work / "janfeb.qfx", statement("A1", {"-10.00", "20.00", "5.00"}));
    WriteAll(work / "other.qfx", statement("B2", {"-10.00"}));
    struct Case {
        std::vector<std::string> args;
        std::string err;
        // Worked out for the cases below: two rows of jan.qfx, the new one of janfeb.qfx and the
        // header make 4. Kept duplicates make it 6, and the row of the other account makes it 5.
        std::size_t rows; // with the header
    };
    // clang-format off
    const Case cases[] = {
        {{"jan.qfx", "janfeb.qfx", "out.csv"}, "janfeb.qfx: 2 transactions already read from jan.qfx, left out\n", 4},
        {{"--keep-duplicates", "jan.qfx", "janfeb.qfx", "out.csv"},
            "janfeb.qfx: 2 transactions already read from jan.qfx, kept\n", 6},
        {{"-q", "jan.qfx", "janfeb.qfx", "out.csv"}, "", 4},
        {{"janfeb.qfx", "jan.qfx", "out.csv"}, "jan.qfx: 2 transactions already read from janfeb.qfx, left out\n", 4},
        {{"jan.qfx", "other.qfx", "janfeb.qfx", "out.csv"},
            "janfeb.qfx: 2 transactions already read from jan.qfx, left out\n", 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun r = run(c.args);
        // Duplicates are reported for information and do not make the run fail.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), c.rows);
    }
    // The same statement twice: the second copy is all duplicates.
    fs::copy_file(work / "jan.qfx", work / "again.qfx");
    const ProgramRun r = run({"-f", "json", "jan.qfx", "again.qfx", "-o", "out.json"});
    EXPECT_EQ(r.err, "again.qfx: 2 transactions already read from jan.qfx, left out\n");
    const std::string json = ReadAll(work / "out.json");
    // JSON lines have no header, so the count is just the two transactions of the first copy.
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2) << json;
}

// An OFX statement of the account 000111222 with one transaction and a
// closing balance.
std::string withBalance(
    const char* start, const char* end, const char* date, const char* amount, const char* fitid, const char* closing)
{
    // closing is the balance on the day end. The statement holds no opening balance; it follows
    // from the closing one less the amount, so -20.00 with a closing 80.00 means an opening of
    // 100.00.
    return std::string("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                       "<CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>000111222<ACCTTYPE>CHECKING"
                       "</BANKACCTFROM><BANKTRANLIST><DTSTART>") +
        start + "<DTEND>" + end + "\n<STMTTRN><TRNTYPE>OTHER<DTPOSTED>" + date + "<TRNAMT>" + amount + "<FITID>" +
        fitid + "<NAME>Shop</STMTTRN>\n</BANKTRANLIST><LEDGERBAL><BALAMT>" + closing + "<DTASOF>" + end +
        "</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

TEST_F(CliTest, SummaryAndGapsBetweenStatements)
{
    // January closes at 80.00. April opens at 15.00 - 5.00 = 10.00, so 70.00 are missing between
    // the two, while February opens at 75.00 + 5.00 = 80.00 and follows on without a gap.
    WriteAll(work / "jan.ofx", withBalance("20240101", "20240131", "20240105", "-20.00", "A", "80.00"));
    WriteAll(work / "apr.ofx", withBalance("20240401", "20240430", "20240403", "5.00", "D", "15.00"));
    WriteAll(work / "feb.ofx", withBalance("20240201", "20240229", "20240203", "-5.00", "C", "75.00"));
    const std::string gap =
        "000111222: 70.00 missing between 2024-01-31 and 2024-04-01 (closing 80.00, next opening 10.00)\n";

    // The gap is told on every run; the rows are written all the same.
    ProgramRun r = run({"jan.ofx", "apr.ofx", "out.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, gap);
    EXPECT_EQ(lines(ReadAll(work / "out.csv")).size(), 3u);
    // Statements that follow say nothing.
    r = run({"jan.ofx", "feb.ofx", "out.csv"});
    EXPECT_EQ(r.err, "");

    r = run({"--summary", "jan.ofx", "apr.ofx", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    // In a summary the gap is part of the result and goes to standard output. The opening of
    // 100.00 belongs to the first statement and the closing of 15.00 to the last.
    EXPECT_EQ(r.out,
        "Account    Type      Currency  First       Last        In  Total in  Out  Total out  Opening  Closing  "
        "Continuity  Duplicates\n"
        "000111222  CHECKING  USD       2024-01-05  2024-04-03   1      5.00    1      20.00   100.00    15.00  "
        "gaps                 0\n" +
            gap);
    // jan.ofx is given twice. Its transaction counts once in the totals and once under duplicates,
    // but the file still counts as a statement, which makes three.
    r = run({"-f", "json", "--summary", "jan.ofx", "feb.ofx", "jan.ofx", "-o", "summary.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "jan.ofx: 1 transaction already read from jan.ofx, left out\n");
    EXPECT_EQ(ReadAll(work / "summary.json"),
        "{\"account\":\"000111222\",\"type\":\"CHECKING\",\"currency\":\"USD\",\"first_date\":\"2024-01-05\","
        "\"last_date\":\"2024-02-03\",\"count_in\":0,\"total_in\":0.00,\"count_out\":2,\"total_out\":25.00,"
        "\"opening\":100.00,\"closing\":75.00,\"continuity\":\"continuous\",\"gaps\":[],\"statements\":3,"
        "\"duplicates\":1,\"months\":[{\"month\":\"2024-01\",\"in\":0.00,\"out\":20.00,\"balance\":80.00},"
        "{\"month\":\"2024-02\",\"in\":0.00,\"out\":5.00,\"balance\":75.00}]}\n");
    // A summary is text or JSON.
    r = run({"--summary", "jan.ofx", "out.xlsx"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(CliTest, VerboseSaysWhichStatementsFollowEachOther)
{
    WriteAll(work / "jan.ofx", withBalance("20240101", "20240131", "20240105", "-20.00", "A", "80.00"));
    WriteAll(work / "feb.ofx", withBalance("20240201", "20240229", "20240203", "-5.00", "C", "75.00"));
    WriteAll(work / "mar.ofx", withBalance("20240301", "20240331", "20240303", "10.00", "E", "85.00"));
    // Opens at 15.00 - 5.00 = 10.00, while March closes at 85.00: the 75.00 missing in the case
    // with these two.
    WriteAll(work / "may.ofx", withBalance("20240501", "20240531", "20240503", "5.00", "F", "15.00"));
    // A QIF file has no closing balance. Its "Opening Balance" record starts the count instead:
    // 100.00 less 20.00 leaves 80.00, which is the opening balance of feb.qif.
    WriteAll(work / "jan.qif",
        "!Type:Bank\nD01/01/2024\nT100.00\nPOpening Balance\nL[Bank]\n^\nD01/05/2024\nT-20.00\nPShop\n^\n");
    WriteAll(work / "feb.qif",
        "!Type:Bank\nD02/01/2024\nT80.00\nPOpening Balance\nL[Bank]\n^\nD02/03/2024\nT-5.00\nPShop\n^\n");
    // Without an opening balance there is nothing to compare, so neither a gap nor a connection
    // may be claimed for this file.
    WriteAll(work / "nobalance.qif", "!Type:Bank\nD03/03/2024\nT-5.00\nPShop\n^\n");
    // The cases also show that the statements are put in order by date, not by argument, that a
    // single statement gives no message, and that -q silences --verbose.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {{"--verbose", "feb.ofx", "jan.ofx", "mar.ofx", "out.csv"},
            "000111222: 3 statements follow each other from 2024-01-01 to 2024-03-31\n"},
        {{"feb.ofx", "jan.ofx", "mar.ofx", "out.csv"}, ""},
        {{"-q", "--verbose", "jan.ofx", "feb.ofx", "out.csv"}, ""},
        {{"--verbose", "jan.ofx", "out.csv"}, ""},
        {{"--verbose", "mar.ofx", "may.ofx", "out.csv"},
            "000111222: 75.00 missing between 2024-03-31 and 2024-05-01 (closing 85.00, next opening 10.00)\n"},
        {{"--verbose", "jan.qif", "feb.qif", "out.csv"}, "Bank: 2 statements follow each other from 2024-01-01 to 2024-02-03\n"},
        {{"--verbose", "jan.qif", "nobalance.qif", "out.csv"}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
    // The rows are written as without it.
    ASSERT_EQ(run({"jan.ofx", "feb.ofx", "plain.csv"}).status, 0);
    ASSERT_EQ(run({"--verbose", "jan.ofx", "feb.ofx", "told.csv"}).status, 0);
    // The option adds to what is told, not to what is written.
    EXPECT_EQ(ReadAll(work / "told.csv"), ReadAll(work / "plain.csv"));
    EXPECT_EQ(run({"--verbose=yes", "jan.ofx", "out.csv"}).status, 2);
}
