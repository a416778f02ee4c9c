/*
 * Saves files and then looks at the disk to check that the new content arrives whole, or that the
 * old file stays as it was with a reason given. The tests work in temporary folders and compare
 * content, mode bits and the number of folder entries, where one entry too many means a leftover
 * temporary. Small helpers turn a mode, a count or a refusal into a plain value to compare. The
 * two tests that depend on folder permissions save in a forked child without root's rights, which
 * reports back only through its exit code.
 */
#include "platform/atomic_file.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
    // The mask removes the file type bits. A file newly made under a umask of 022 would show 0644,
    // so 0640 here means the mode was carried over from the old file.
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
        // The block makes the writer's destructor run before the folder is looked at below.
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
        // The caller's own message comes through what(), while the cause from the system is kept
        // apart in Reason().
        EXPECT_STREQ(e.what(), "Cannot save to this file");
        EXPECT_EQ(e.Reason(), "No such file or directory");
    }
}

// Root writes into any folder, so as root the save runs in a child that has
// become nobody (65534); the folder must then be reachable by that uid.
TEST(AtomicFile, ReadOnlyFolderIsRefused)
{
    test::TempDir dir;
    // Read and search stay allowed for all, so the child can reach the folder and only the making
    // of new entries is refused.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    enum : int { Refused = 10, Written = 11, OtherError = 12, CannotDrop = 13, Unreachable = 14 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go first, because after setresuid the process may no longer change them. Real,
        // effective and saved ids are all set so that root cannot be taken back. An ordinary user
        // skips all this through the first condition.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0 || ::geteuid() == 0))
            ::_exit(CannotDrop);
        // access() judges by the real uid, which was changed above too. Without this check, a
        // parent folder closed to that uid would also end in an error and pass for the refusal
        // under test.
        if (::access(dir.path().c_str(), R_OK | X_OK) != 0)
            ::_exit(Unreachable);
        try {
            // Each way out of the child is _exit, which runs no destructors: the child's copy of
            // dir is not destroyed, and the child does not go on into the rest of the test run.
            WriteFileAtomically((dir / "out.csv").string(), "x", "Cannot save to this file");
        } catch (const LedgerliftError&) {
            ::_exit(Refused);
        } catch (...) {
            ::_exit(OtherError);
        }
        ::_exit(Written);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), Refused) << "10 refused, 11 written, 12 another error, 13 could not become "
                                               "uid 65534, 14 the folder is not reachable by that uid";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

namespace {

// Gives 0 when stat fails, which matches none of the modes expected here. The mask keeps the
// setuid, setgid and sticky bits, so a stray one shows up as a difference. Links are followed to
// their target.
mode_t modeOf(const std::filesystem::path& file)
{
    struct stat st { };
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Counts direct entries only, without "." and "..". A folder that cannot be opened throws.
std::size_t entriesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A save that goes through gives "written", which equals no expected reason, so an unexpected
// success fails the comparison with the path shown. Exceptions of other types pass through and
// fail the test.
std::string reasonOf(const std::string& path)
{
    try {
        WriteFileAtomically(path, "new", "Cannot save to this file");
    } catch (const LedgerliftError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::CannotSave);
        return e.Reason();
    }
    return "written";
}

} // namespace

TEST(AtomicFile, RefusalsSayWhy)
{
    test::TempDir dir;
    test::WriteAll(dir / "ro.csv", "precious");
    ::chmod((dir / "ro.csv").c_str(), 0444);
    std::filesystem::create_directories(dir / "folder");
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "ro.csv").string(),             "Permission denied"}, // root too: no write bit at all
        {(dir / "missing/out.csv").string(),    "No such file or directory"},
        {(dir / "folder").string(),             "Is a directory"},
        {"",                                    "empty file name"},
        {"/dev/null",                           "not a regular file"},
    };
    // clang-format on
    for (const auto& [path, reason] : cases)
        EXPECT_EQ(reasonOf(path), reason) << path;
    EXPECT_EQ(test::ReadAll(dir / "ro.csv"), "precious");
}

TEST(AtomicFile, WritesThroughSymbolicLinks)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    test::WriteAll(dir / "real" / "target.csv", "old");
    ::chmod((dir / "real" / "target.csv").c_str(), 0604);
    // A relative link target is resolved from the folder that holds the link, so this one leads to
    // dir/real/target.csv whatever the working directory is.
    std::filesystem::create_symlink("real/target.csv", dir / "hop.csv");
    std::filesystem::create_symlink(dir / "hop.csv", dir / "link.csv"); // two hops, one absolute
    WriteFileAtomically((dir / "link.csv").string(), "new", "Cannot save to this file");
    // Renaming a new file over the link's own path would have left a regular file here and the old
    // content in the target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
    EXPECT_EQ(test::ReadAll(dir / "real" / "target.csv"), "new");
    EXPECT_EQ(modeOf(dir / "real" / "target.csv"), 0604u);
    EXPECT_EQ(entriesIn(dir / "real"), 1u);
    // A link to a file that does not exist yet creates that file.
    std::filesystem::create_symlink("real/new.csv", dir / "dangling.csv");
    WriteFileAtomically((dir / "dangling.csv").string(), "fresh", "Cannot save to this file");
    EXPECT_EQ(test::ReadAll(dir / "real" / "new.csv"), "fresh");
}

TEST(AtomicFile, NewFilesFollowTheUmaskWithoutChangingIt)
{
    test::TempDir dir;
    // umask() can only be read by setting it, so the old value is put back at once. The mask
    // belongs to the whole process, hence this happens before the second thread exists.
    const mode_t current = ::umask(022);
    ::umask(current);
    EXPECT_EQ(ProcessUmask(), current);
    test::TempDir other;
    // ProcessUmask was read before; what counts is that writing never widens
    // the mask for files made meanwhile by another thread.
    std::atomic<bool> stop{false};
    std::atomic<int> wide{0};
    std::thread creator([&] {
        for (int i = 0; !stop; ++i) {
            const auto file = other / ("f" + std::to_string(i % 50));
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0666);
            if (fd >= 0) {
                struct stat st { };
                ::fstat(fd, &st);
                // True when the file has a bit that the mask should have removed. With a mask of
                // 022 a file normally gets 0644, and 0644 & 0755 is unchanged; made while the mask
                // was 0 it has 0666, which becomes 0644 and is counted.
                if ((st.st_mode & ~ProcessUmask() & 0777) != (st.st_mode & 0777))
                    ++wide;
                ::close(fd);
            }
            ::unlink(file.c_str());
        }
    });
    // 300 saves over 20 names write each name 15 times, first creating it and then replacing it.
    for (int i = 0; i < 300; ++i)
        WriteFileAtomically((dir / ("n" + std::to_string(i % 20))).string(), "x", "Cannot save to this file");
    // The creator loops until this is set, so join() before it would never return.
    stop = true;
    creator.join();
    EXPECT_EQ(wide.load(), 0);
    EXPECT_EQ(modeOf(dir / "n0"), 0666u & ~ProcessUmask());
}

// A writable file in a folder that takes no new files is written in place,
// after the whole output was written elsewhere.
TEST(AtomicFile, AWritableFileInALockedFolderIsWrittenInPlace)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "locked");
    // Longer than the new content on purpose: writing "new" over it without cutting the file would
    // leave the old tail, which the comparison below would show.
    test::WriteAll(dir / "locked" / "out.csv", "old content that is longer");
    ::chmod((dir / "locked" / "out.csv").c_str(), 0666);
    ::chmod((dir / "locked").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    // Root writes into any folder, so the check runs as an ordinary user.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed while the process is still root, since setuid gives up that right.
        // Exit code 3 means the change failed, 1 that the save threw, 0 that it went through.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            WriteFileAtomically((dir / "locked" / "out.csv").string(), "new", "Cannot save to this file");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((dir / "locked").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadAll(dir / "locked" / "out.csv"), "new");
    EXPECT_EQ(entriesIn(dir / "locked"), 1u);
}

TEST(AtomicFile, AWriteFailingHalfWayKeepsTheOldFile)
{
    test::TempDir dir;
    test::WriteAll(dir / "out.csv", "precious");
    {
        // 100000 bytes cannot fit under 4096, so the write breaks off part way. The limit object
        // ends with the block, before the file is read back.
        test::FileSizeLimit limit(4096);
        try {
            WriteFileAtomically((dir / "out.csv").string(), std::string(100000, 'x'), "Cannot save to this file");
            ADD_FAILURE() << "the write succeeded";
        } catch (const LedgerliftError& e) {
            EXPECT_EQ(e.Reason(), "File too large");
        }
    }
    EXPECT_EQ(test::ReadAll(dir / "out.csv"), "precious");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}
