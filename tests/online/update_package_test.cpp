/*
 * Checks that packages made by the signing tool are accepted by the updater's own extraction and
 * verification, and that altered ones are not. The tool runs as a separate process, and runTool()
 * returns its exit code and printed text. The fixture makes a key and then a signed package; the
 * tests work on those files, while the last test builds its own bad input.
 */
#include "online/update_package.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

#include "online/self_updater.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    // Stays -1 when the tool couldn't be started or didn't exit normally, which matches none of
    // the expected exit codes.
    int status = -1;
    std::string out;
};

// Runs the signing tool with the arguments (no shell quoting needed: the test
// folders hold no blanks or quotes).
ToolRun runTool(const std::string& arguments)
{
    ToolRun run;
    // Error messages are dropped so that out holds just the standard output, such as the public
    // key.
    const std::string command = std::string(LL_SIGN_TOOL) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 256> buffer{};
    // fgets() delivers at most 255 characters at a time; longer lines are joined from several
    // pieces.
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        run.out += buffer.data();
    const int status = ::pclose(pipe);
    // pclose() returns a wait status, not the exit code, so it has to be unpacked first.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A program file with bytes of every value, long enough to be deflated in
// several blocks.
std::string programBytes()
{
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    std::string program = "\x7f"
                          "ELF";
    // Multiplying by 7919 modulo the prime 251 runs through 0 to 250 in mixed order, starting 0,
    // 138, 25, and repeats after 251 bytes. The content is the same on every call, so tests can
    // rebuild it for comparison.
    for (int i = 0; i < 200000; ++i)
        program += static_cast<char>((i * 7919) % 251);
    return program;
}

class SigningToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        key = (dir / "release.key").string();
        program = (dir / "build-output").string();
        package = (dir / "Ledgerlift.zip").string();
        test::WriteAll(program, programBytes());
        // The key must exist before signing, and keygen's only copy of the public key for the
        // tests is what it prints.
        const ToolRun keygen = runTool("keygen " + key);
        ASSERT_EQ(keygen.status, 0);
        publicKey = trimmed(keygen.out);
        ASSERT_EQ(runTool("sign " + key + " " + program + " " + package).status, 0);
    }

    test::TempDir dir;
    std::string key, program, package, publicKey;
};

} // namespace

TEST_F(SigningToolTest, SignedPackageIsAcceptedByTheUpdater)
{
    // A public key of 32 bytes, written as hex digits.
    EXPECT_EQ(publicKey.size(), 64u);
    EXPECT_EQ(trimmed(runTool("public-key " + key).out), publicKey);
    struct stat st { };
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the secret key is for its owner only";
    // A second keygen never replaces the key that releases are signed with.
    EXPECT_EQ(runTool("keygen " + key).status, 1);

    // The input was called "build-output", so the entry name comes from the tool and not from the
    // file it is given.
    const std::string setup = ExtractSetupProgram(package);
    ASSERT_EQ(setup, (dir / "Ledgerlift").string());
    EXPECT_EQ(test::ReadAll(setup), programBytes());
    EXPECT_TRUE(VerifySetupProgram(setup, package, publicKey));
    EXPECT_FALSE(VerifySetupProgram(setup, package, MakeSigningKeys().publicKeyHex)) << "another maker's key";
}

TEST_F(SigningToolTest, TamperedPackagesAreRefused)
{
    // Counted back from the end: 22 bytes of end record, two central headers of 46 bytes with
    // names of 10 and 14, then the 64 signature bytes. Adding 10 picks a byte within the
    // signature, 192 bytes before the end. This holds while the archive has no comment and no
    // extra fields.
    const std::string original = test::ReadAll(package);
    // Bytes inside the deflated program, and inside the stored signature near
    // the end of the archive.
    const std::size_t signatureData = original.size() - 22 - 2 * 46 - std::string("Ledgerlift").size() -
        std::string("Ledgerlift.sig").size() - 64 + 10;
    for (const std::size_t offset : {std::size_t{80}, original.size() / 3, original.size() / 2, signatureData}) {
        SCOPED_TRACE(offset);
        std::string tampered = original;
        // XOR with a value other than 0 is sure to change the byte.
        tampered[offset] = static_cast<char>(tampered[offset] ^ 0x20);
        test::WriteAll(package, tampered);
        const std::string setup = ExtractSetupProgram(package);
        // Damage may already break the extraction or show up only in the signature; either counts
        // as refused.
        EXPECT_TRUE(setup.empty() || !VerifySetupProgram(setup, package, publicKey));
    }
    // A program swapped after signing, with the old signature beside it.
    test::WriteAll(package, original);
    std::string other = programBytes();
    other[5000] ^= 1;
    test::WriteAll(program, other);
    const std::string setup = ExtractSetupProgram(package);
    ASSERT_FALSE(setup.empty());
    // The intact package was extracted first, so the file now differs from what the package's
    // signature covers.
    test::WriteAll(setup, other);
    EXPECT_FALSE(VerifySetupProgram(setup, package, publicKey));
}

TEST(SigningTool, RefusesMalformedKeysAndMissingPrograms)
{
    test::TempDir dir;
    const std::string badKey = (dir / "bad.key").string();
    test::WriteAll(badKey, std::string(128, 'a') + "\n"); // right length, halves do not belong together
    const std::string program = (dir / "p").string();
    test::WriteAll(program, "program");
    // Exit code 1 stands for a failed operation, and 2 below for a call without the needed
    // arguments.
    EXPECT_EQ(runTool("sign " + badKey + " " + program + " " + (dir / "x.zip").string()).status, 1);
    EXPECT_FALSE(fs::exists(dir / "x.zip"));

    const std::string key = (dir / "good.key").string();
    ASSERT_EQ(runTool("keygen " + key).status, 0);
    EXPECT_EQ(runTool("sign " + key + " " + (dir / "missing").string() + " " + (dir / "y.zip").string()).status, 1);
    EXPECT_EQ(runTool("sign").status, 2);
}
