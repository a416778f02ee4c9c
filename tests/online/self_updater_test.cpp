/*
 * Runs the self updater through whole update rounds against a local HTTP server, with real zip
 * packages and signatures made by libsodium at run time. A test puts v.inf and a package into
 * serverDir, then update() joins a fresh updater to a FakeWindow, whose callback either declines
 * or calls proceed to download, unpack, verify and start the setup program. Process starts,
 * elevation and waits go to the shared FakeSystem, so the tests judge an update by what was
 * recorded there, by the files left in tempDir and by the termination count. The records pile up
 * over a test, so a loop that compares them exactly has to clear them first.
 */
#include "online/self_updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sodium.h>

#include "online/shell_open.h"
#include "online_test_support.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

using test::FakeSystem;

// Behaves like the update window: "Update Now" runs the proceed callback with
// the window's progress, cancel and failure handlers; "Later" is pressed when
// the progress reaches cancelAtPercent.
struct FakeWindow {
    bool pressUpdate = true;
    // A negative value means the download is never cancelled. Otherwise the first position at or
    // above it counts as the press, since progress may jump over the exact number.
    int cancelAtPercent = -1;

    // From here on the fields are results, written by the callbacks and read by the test
    // afterwards. A FakeWindow serves one update: nothing resets them.
    bool offered = false;
    std::string version, description, linkLabel, linkTarget;
    std::vector<int> progress;
    int failures = 0;
    TModalResult modal = TModalResult::mrNone;

    // The returned callback holds a pointer to this window, so the window must stay in place for
    // as long as the updater may call it.
    TShowUpdateProc proc()
    {
        return [this](const std::string& aVersion, const std::string& Description, const TUpdateProceedProc& proceed,
                   const std::string& label, const std::string& target) {
            offered = true;
            version = aVersion;
            description = Description;
            linkLabel = label;
            linkTarget = target;
            // Declining returns before proceed is called, so progress stays empty and modal keeps
            // mrNone.
            if (!pressUpdate)
                return TModalResult::mrCancel;
            // The three handlers are, in order, progress, cancel query and failure. They talk
            // through modal: the progress handler sets mrCancel and the cancel query reports it on
            // its next call, so a press takes effect when the updater asks, not at once.
            const bool started = proceed(
                [this](int position) {
                    progress.push_back(position);
                    if (cancelAtPercent >= 0 && position >= cancelAtPercent)
                        modal = TModalResult::mrCancel;
                },
                [this] { return modal == TModalResult::mrCancel; },
                [this] {
                    ++failures;
                    modal = TModalResult::mrAbort;
                });
            // When proceed returns false, modal is left as the handlers set it, so the caller can
            // tell a cancelled download (mrCancel) from a reported failure (mrAbort).
            if (started)
                modal = TModalResult::mrOk;
            return modal;
        };
    }
};

std::string randomBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    randombytes_buf(bytes.data(), n);
    return bytes;
}

// A signing key pair made anew for each object. Two objects therefore never vouch for each other's
// signatures, which the "other signer" case relies on.
struct KeyPair {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    KeyPair() { crypto_sign_keypair(pk, sk); }
    std::string publicHex() const
    {
        // Two hex digits for each key byte and one place for the terminating zero that
        // sodium_bin2hex writes: 32 bytes need 65 characters.
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
        return hex;
    }
    std::string sign(const std::string& data) const
    {
        // A detached signature has the fixed length crypto_sign_BYTES, so the string is sized
        // beforehand and the length output is passed as nullptr. The result is raw bytes, not hex,
        // and goes into the package like that.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
        return signature;
    }
};

class SelfUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on
        // failure. The fixture is set up for each test, so 1 has to pass as well.
        ASSERT_GE(sodium_init(), 0);
        program = randomBytes(60000); // incompressible, so it arrives in several pieces
        fs::create_directories(installDir);
        test::WriteAll(programFile, "old program");
        // Plays the elevated run. The arguments are {"pkexec", setup program, "setup", installed
        // program}, so at(1) is the file to copy and back() is its target. Without the copy the
        // installed file would stay "old program" after a successful update.
        fakeSystem.onRun = [this](const std::vector<std::string>& argv) {
            // The new program's setup mode puts itself in place of the old one.
            fs::copy_file(argv.at(1), argv.back(), fs::copy_options::overwrite_existing);
            // Exit code 0 tells the updater that the setup run succeeded. Tests for a refused run
            // replace the whole callback.
            return 0;
        };
    }

    // An update package on the server with the given program and signature
    // entries (an empty text leaves the entry out).
    void makePackage(
        const std::string& programEntry, const std::string& signatureEntry, const std::string& entryName = "Ledgerlift")
    {
        // The arguments are the mode, the archive to write and then one "entry=source file" pair
        // for each entry. The archive name is fixed, so each call replaces the package the server
        // hands out.
        std::vector<std::string> args{"package", (serverDir / "ledgerlift.zip").string()};
        if (!programEntry.empty()) {
            test::WriteAll(workDir / "prog", programEntry);
            args.push_back(entryName + "=" + (workDir / "prog").string());
        }
        // The signature entry is named after the program entry with ".sig" added, so a different
        // entryName renames both together.
        if (!signatureEntry.empty()) {
            test::WriteAll(workDir / "sig", signatureEntry);
            args.push_back(entryName + ".sig=" + (workDir / "sig").string());
        }
        ASSERT_TRUE(test::RunMakeZips(args));
    }

    // Runs one complete update as version 3.0.0.2. The caller must have written v.inf and, if the
    // window accepts, the package. The updater is local, so nothing but its static state carries
    // over to the next call.
    std::uint16_t update(FakeWindow& window, const std::string& packagePath = "/files/ledgerlift.zip")
    {
        TSelfUpdater updater(window.proc());
        updater.setPublicKey(keys.publicHex());
        // The folder is given with its closing slash, so that package and setup program land
        // directly in tempDir, where packagePath() and setupPath() look for them.
        updater.setTempFolder(tempDir.path().string() + "/");
        // Short limits keep the stalled download within the five seconds that its test allows.
        updater.setDownloadTimeouts(HttpTimeouts{2000, 1000});
        // Counts the request to end the program instead of ending the test process.
        updater.setTerminateProc([this] { ++terminations; });
        return updater.DoUpdate("3.0.0.2", server.url("/files/v.inf?version=3.0.0.2"), server.url(packagePath),
            SetupParameters(programFile.string()), "Ledgerlift.zip", "https://example.invalid/download");
    }

    fs::path packagePath() const { return tempDir / "Ledgerlift.zip"; }
    fs::path setupPath() const { return tempDir / "Ledgerlift"; }

    // The order of the members matters, because they are initialised from top to bottom: server
    // needs serverDir, installDir needs workDir, programFile needs installDir, and useFake needs
    // fakeSystem. Destruction runs the other way, so useFake is gone before the FakeSystem it
    // refers to.
    test::TempDir serverDir, tempDir, workDir;
    test::TestServer server{serverDir.path()};
    fs::path installDir = workDir / "install";
    fs::path programFile = installDir / "Ledgerlift";
    std::string program;
    KeyPair keys;
    FakeSystem fakeSystem;
    ScopedSystemServices useFake{fakeSystem};
    int terminations = 0;
};

// Exact halves go to the even neighbour: 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2, 5/200
// is 2.5 and gives 2, 199/200 is 99.5 and gives 100. A length of zero or less, or one already
// exceeded, gives 100. The last case needs 64-bit arithmetic.
TEST(DownloadPercent, NearestWholeHalvesToEven)
{
    // clang-format off
    const struct { std::int64_t received, expected; int percent; } cases[] = {
        {0, 200, 0},    {1, 200, 0},     {3, 200, 2},    {5, 200, 2},    {7, 200, 4},
        {1, 3, 33},     {2, 3, 67},      {199, 200, 100}, {200, 200, 100},
        {50, 0, 100},   {50, -1, 100},   {300, 200, 100}, // no usable length
        {std::int64_t{1} << 40, std::int64_t{1} << 41, 50},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(DownloadPercent(c.received, c.expected), c.percent) << c.received << "/" << c.expected;
}

// The table fixes how v.inf is read: keys compare without case, a lone carriage return ends a
// line, the value starts after the first "=" and so may contain more of them, and the first of two
// version lines counts. A missing, equal or ordinally older version makes no offer.
TEST_F(SelfUpdaterTest, VersionFileDecidesTheOffer)
{
    // clang-format off
    const struct { const char* file; const char* offered; const char* description; } cases[] = {
        {"version=3.0.0.3\r\ndescription=Faster loading\r\n", "3.0.0.3", "Faster loading"},
        {"description=A=B\rVERSION=3.0.0.3\r",                "3.0.0.3", "A=B"},
        {"version=3.0.0.4\nversion=3.0.0.9\n",                "3.0.0.4", ""},   // first line counts, no description
        {"version=3.0.0.2\r\n",                               nullptr,   nullptr}, // equal
        {"version=3.0.0.10\r\n",                              nullptr,   nullptr}, // ordinal: older than 3.0.0.2? no: "1" < "2"
        {"version = 3.0.0.5\r\n",                             nullptr,   nullptr}, // blanks around "=": no version
        {"description=only\r\n",                              nullptr,   nullptr},
        {"",                                                  nullptr,   nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::WriteAll(serverDir / "v.inf", c.file);
        FakeWindow window;
        window.pressUpdate = false; // "Later"
        const std::uint16_t result = update(window);
        EXPECT_EQ(window.offered, c.offered != nullptr);
        if (c.offered) {
            // Declining gives the same result as an unreachable host, so the return value alone
            // does not tell them apart; window.offered does.
            EXPECT_EQ(result, kUpdateNoAnswer); // declined
            EXPECT_EQ(window.version, c.offered);
            EXPECT_EQ(window.description, c.description);
            EXPECT_EQ(window.linkLabel, "https://example.invalid/download");
            EXPECT_EQ(window.linkTarget, "https://example.invalid/download");
        } else {
            EXPECT_EQ(result, kUpdateUpToDate);
        }
    }
    EXPECT_TRUE(fakeSystem.ran.empty());
}

TEST(VersionComparison, IsOrdinal)
{
    EXPECT_TRUE(IsNewerVersion("3.0.0.3", "3.0.0.2"));
    EXPECT_FALSE(IsNewerVersion("3.0.0.10", "3.0.0.9"));
    EXPECT_FALSE(IsNewerVersion("3.0.0.2", "3.0.0.2-beta"));
    EXPECT_FALSE(IsNewerVersion("", "3.0.0.2"));
    EXPECT_TRUE(IsNewerVersion("3.0.0.2-beta", "3.0.0.2"));
}

// An HTTP error status and a refused connection must both end as kUpdateNoAnswer, without opening
// the window. The updater is built directly because update() always asks for v.inf.
TEST_F(SelfUpdaterTest, NoAnswerFromTheHost)
{
    FakeWindow window;
    TSelfUpdater updater(window.proc());
    EXPECT_EQ(updater.DoUpdate("3.0.0.2", server.url("/status/404"), "", {}, "Ledgerlift.zip", ""), kUpdateNoAnswer);
    EXPECT_EQ(
        updater.DoUpdate("3.0.0.2", test::ClosedPortUrl("/v.inf"), "", {}, "Ledgerlift.zip", ""), kUpdateNoAnswer);
    EXPECT_FALSE(window.offered);
}

TEST_F(SelfUpdaterTest, GoodPackageIsVerifiedStartedElevatedAndRestarted)
{
    test::WriteAll(serverDir / "v.inf", "version=3.0.0.3\r\n");
    makePackage(program, keys.sign(program));
    // The same package is fetched with and without a stated length. The first round leaves its
    // package and setup program in tempDir, so the second round also has to cope with leftovers of
    // both.
    for (const char* path : {"/files/ledgerlift.zip", "/nolength/ledgerlift.zip"}) {
        SCOPED_TRACE(path);
        fakeSystem.ran.clear();
        fakeSystem.started.clear();
        // The onRun callback overwrote the installed program in the previous round, so the old
        // content is put back.
        test::WriteAll(programFile, "old program");
        FakeWindow window;
        EXPECT_EQ(update(window, path), kUpdateStarted);
        EXPECT_EQ(window.modal, TModalResult::mrOk);
        ASSERT_FALSE(window.progress.empty());
        EXPECT_EQ(window.progress.back(), 100);
        if (std::string(path) == "/files/ledgerlift.zip") {
            // More than one report, the first below 100, shows that progress follows the arriving
            // pieces and is not just sent once at the end.
            EXPECT_GT(window.progress.size(), 1u);
            EXPECT_LT(window.progress.front(), 100);
            EXPECT_TRUE(std::is_sorted(window.progress.begin(), window.progress.end()));
        } else {
            // Without a length every piece shows 100.
            for (int p : window.progress)
                EXPECT_EQ(p, 100);
        }
        EXPECT_EQ(test::ReadAll(setupPath()), program);
        EXPECT_TRUE(fs::exists(packagePath()));
        const std::vector<std::vector<std::string>> ran{
            {"pkexec", setupPath().string(), "setup", programFile.string()}};
        EXPECT_EQ(fakeSystem.ran, ran);
        // The replaced program is started again as the user.
        const std::vector<std::vector<std::string>> started{{programFile.string()}};
        EXPECT_EQ(fakeSystem.started, started);
    }
    // Unlike the process records, this counter is not reset in the loop: one termination for each
    // of the two rounds.
    EXPECT_EQ(terminations, 2);
}

TEST_F(SelfUpdaterTest, RefusedConsentStartsNothingMoreAndTheProgramGoesOn)
{
    test::WriteAll(serverDir / "v.inf", "version=3.0.0.3\r\n");
    makePackage(program, keys.sign(program));
    // pkexec exits with 126 when the user dismisses the authentication dialog. The updater must
    // take this as a failure: no restart, no termination, and the installed program unchanged.
    fakeSystem.onRun = [](const std::vector<std::string>&) { return 126; };
    FakeWindow window;
    EXPECT_EQ(update(window), kUpdateFailed);
    EXPECT_EQ(fakeSystem.ran.size(), 1u);
    EXPECT_TRUE(fakeSystem.started.empty());
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(test::ReadAll(programFile), "old program");
}

TEST_F(SelfUpdaterTest, UnauthenticPackagesStartNothing)
{
    test::WriteAll(serverDir / "v.inf", "version=3.0.0.3\r\n");
    std::string tampered = program;
    // Flipping one bit keeps the size, so the size check cannot notice it and only the signature
    // can. The signatures below are made over the untouched program.
    tampered[100] ^= 1;
    std::string badSignature = keys.sign(program);
    badSignature[10] ^= 1;
    const KeyPair otherKeys;
    // clang-format off
    const struct { const char* name; std::string entry; std::string signature; } cases[] = {
        {"tampered program",    tampered,  keys.sign(program)},
        {"tampered signature",  program,   badSignature},
        {"other signer",        program,   otherKeys.sign(program)},
        {"short signature",     program,   keys.sign(program).substr(0, 63)},
        {"no signature",        program,   ""},
        {"no program",          "",        keys.sign(program)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePackage(c.entry, c.signature);
        FakeWindow window;
        EXPECT_EQ(update(window), kUpdateFailed);
        EXPECT_EQ(window.modal, TModalResult::mrAbort);
        // In most cases the program entry itself unpacks without trouble, so this also demands
        // that an unpacked but unverified setup program does not stay on disk.
        EXPECT_FALSE(fs::exists(setupPath()));
    }
    EXPECT_TRUE(fakeSystem.ran.empty());
    EXPECT_TRUE(fakeSystem.started.empty());
    EXPECT_EQ(terminations, 0);
}

// Program and signature are packed as "LEDGERLIFT" and "LEDGERLIFT.sig". Both must be found, and
// the file written to disk must still be called "Ledgerlift", as setupPath() is case-sensitive.
TEST_F(SelfUpdaterTest, EntryNameComparesWithoutCase)
{
    test::WriteAll(serverDir / "v.inf", "version=3.0.0.3\r\n");
    makePackage(program, keys.sign(program), "LEDGERLIFT");
    FakeWindow window;
    EXPECT_EQ(update(window), kUpdateStarted);
    EXPECT_EQ(test::ReadAll(setupPath()), program);
}

TEST_F(SelfUpdaterTest, StoppedOrFailedDownloadsLeaveNoPackage)
{
    test::WriteAll(serverDir / "v.inf", "version=3.0.0.3\r\n");
    // Large and incompressible, so that the cancel at 20 percent comes while much of the package
    // is still outstanding.
    const std::string big = randomBytes(400000);
    makePackage(big, keys.sign(big));

    FakeWindow cancelled;
    cancelled.cancelAtPercent = 20;
    EXPECT_EQ(update(cancelled), kUpdateFailed);
    ASSERT_FALSE(cancelled.progress.empty());
    EXPECT_LT(cancelled.progress.back(), 100);
    EXPECT_FALSE(fs::exists(packagePath()));
    // The flag is static and so outlives the cancelled updater, which is already destroyed here.
    EXPECT_FALSE(TSelfUpdater::DownloadMayContinue());

    FakeWindow stalled;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(update(stalled, "/stall/ledgerlift.zip"), kUpdateFailed);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_FALSE(fs::exists(packagePath()));

    FakeWindow missing;
    EXPECT_EQ(update(missing, "/files/none.zip"), kUpdateFailed);
    EXPECT_FALSE(fs::exists(packagePath()));

    // A leftover package that cannot be deleted fails the update before any download.
    fs::create_directories(packagePath() / "x");
    // The folder now standing at the package path is not empty, so an ordinary delete of that path
    // fails. The empty progress list below proves that no piece was fetched.
    FakeWindow blocked;
    EXPECT_EQ(update(blocked), kUpdateFailed);
    EXPECT_TRUE(blocked.progress.empty());

    EXPECT_TRUE(fakeSystem.ran.empty());
}

TEST_F(SelfUpdaterTest, ExtractionChecksTheStatedSize)
{
    makePackage(program, keys.sign(program));
    const std::string good = test::ReadAll(serverDir / "ledgerlift.zip");
    // The signature of a central directory header. The length is passed explicitly, so that
    // exactly these four bytes are searched.
    const std::size_t central = good.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // Returns a copy of the archive with another uncompressed size in the first central header,
    // where the field lies at offset 24, four bytes with the lowest first. 60001 is 0xEA61 and is
    // written as 61 EA 00 00. The packed data stay as they are, so the statement and the data
    // disagree.
    auto withSize = [&](std::uint32_t size) {
        std::string patched = good;
        for (int i = 0; i < 4; ++i)
            patched[central + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return patched;
    };
    const auto size = static_cast<std::uint32_t>(program.size());
    // clang-format off
    const struct { const char* name; std::string archive; bool extracted; } cases[] = {
        {"exact",           good,                   true},
        {"longer stated",   withSize(size + 1),     false},  // data end too soon
        {"shorter stated",  withSize(size - 1),     false},  // data go on past it
        {"huge stated",     withSize(0xFFFFFFFFu),  false},  // refused before writing
        {"not an archive",  "not a zip file",       false},
    };
    // clang-format on
    const std::string package = (tempDir / "Ledgerlift.zip").string();
    // The first case leaves a good setup program behind. The following ones expect none, so a
    // failed extraction must also clear away the file of an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteAll(package, c.archive);
        const std::string extracted = ExtractSetupProgram(package);
        EXPECT_EQ(!extracted.empty(), c.extracted);
        EXPECT_EQ(fs::exists(setupPath()), c.extracted);
        if (c.extracted) {
            EXPECT_EQ(extracted, setupPath().string());
            EXPECT_EQ(test::ReadAll(extracted), program);
            EXPECT_TRUE(VerifySetupProgram(extracted, package, keys.publicHex()));
            // A valid key that did not sign the program, and then a text that is no key at all:
            // both must give false, the second without an exception.
            EXPECT_FALSE(VerifySetupProgram(extracted, package, KeyPair().publicHex()));
            EXPECT_FALSE(VerifySetupProgram(extracted, package, "not hex"));
        }
    }
}

TEST_F(SelfUpdaterTest, CopyMeKeepsABackupAndNeedsElevation)
{
    const fs::path source = workDir / "new";
    test::WriteAll(source, "new program");
    fs::permissions(source, fs::perms::owner_all);

    // Without elevation CopyMe refuses at once: no wait is recorded and the target keeps its
    // content.
    EXPECT_FALSE(TSelfUpdater::CopyMe(source.string(), programFile.string()));
    EXPECT_EQ(test::ReadAll(programFile), "old program");
    EXPECT_TRUE(fakeSystem.sleeps.empty());

    fakeSystem.elevated = true;
    EXPECT_TRUE(TSelfUpdater::CopyMe(source.string(), programFile.string()));
    EXPECT_EQ(test::ReadAll(programFile), "new program");
    EXPECT_EQ(test::ReadAll(programFile.string() + "_previous"), "old program");
    // One wait of 1000 ms belongs to a copy that succeeds. The braces matter: in parentheses 1000
    // would be the element count.
    EXPECT_EQ(fakeSystem.sleeps, std::vector<int>{1000});

    fakeSystem.sleeps.clear();
    // The target folder does not exist, so the copy cannot succeed however often it is tried.
    // CopyMe gives up after four waits instead of looping forever.
    EXPECT_FALSE(TSelfUpdater::CopyMe(source.string(), (workDir / "no-folder" / "Ledgerlift").string()));
    EXPECT_EQ(fakeSystem.sleeps, std::vector<int>(4, 1000));
}

TEST_F(SelfUpdaterTest, StartMeStartsAnExistingProgram)
{
    EXPECT_FALSE(TSelfUpdater::StartMe((workDir / "missing").string()));
    EXPECT_TRUE(fakeSystem.started.empty());
    EXPECT_TRUE(TSelfUpdater::StartMe(programFile.string()));
    const std::vector<std::vector<std::string>> started{{programFile.string()}};
    EXPECT_EQ(fakeSystem.started, started);
    // The list covers both calls above, the refused one included, as it is not cleared between
    // them.
    EXPECT_EQ(fakeSystem.sleeps, std::vector<int>(2, 500));
}

} // namespace
