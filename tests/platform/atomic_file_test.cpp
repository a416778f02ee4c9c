#include "platform/atomic_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "test_support.h"

using namespace ledgerlift;

TEST(AtomicFile, ReplacesAndKeepsPermissions)
{
    test::TempDir dir;
    const auto target = dir / "out.csv";
    test::WriteAll(target, "old");
    ::chmod(target.c_str(), 0640);
    WriteFileAtomically(target.string(), "new content", "Cannot save to this file");
    EXPECT_EQ(test::ReadAll(target), "new content");
    struct stat st { };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, FailureLeavesOldFileAndNoTemporary)
{
    test::TempDir dir;
    const auto target = dir / "out.csv";
    test::WriteAll(target, "precious");
    {
        AtomicFileWriter writer(target.string(), "Cannot save to this file");
        writer.Write("half");
        // Abandoned without Commit, as when composing the rest fails.
    }
    EXPECT_EQ(test::ReadAll(target), "precious");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    try {
        WriteFileAtomically((dir / "missing-folder/out.csv").string(), "x", "Cannot save to this file");
        FAIL() << "expected an error";
    } catch (const LedgerliftError& e) {
        EXPECT_STREQ(e.what(), "Cannot save to this file");
    }
}

TEST(AtomicFile, ReadOnlyFolderIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into read-only folders";
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0500);
    EXPECT_THROW(WriteFileAtomically((dir / "out.csv").string(), "x", "Cannot save to this file"), LedgerliftError);
}
