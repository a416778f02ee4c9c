// Settings files that are no regular file, or that cannot be read: the store
// must neither block on them nor replace them, and must say why it reads
// nothing from them.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/error.h"
#include "settings/settings_helper.h"
#include "test_support.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

// Runs body in a child process that SIGALRM ends after the given seconds, so
// that a call that blocks fails the test instead of stalling it. What body
// returns comes back through a pipe; nullopt when the child did not finish.
std::optional<std::string> runWithin(unsigned seconds, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        }
        const bool sent = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// What a start does with a settings file: read, write the first-run marker,
// delete; each step's outcome joined by "|".
std::string useStore(const std::string& path)
{
    TStorage store;
    store.AssignFile(path);
    std::string out = store.ReadString("language", "default");
    out += "|" + store.ReadProblem();
    out += store.ValueStored("language") ? "|stored" : "|absent";
    try {
        store.WriteString("installed", "45000");
        out += "|written";
    } catch (const LedgerliftError& e) {
        out += std::string("|") + e.what();
    }
    store.DeleteValue("installed");
    return out;
}

} // namespace

TEST(TStorage, AFileThatIsNoRegularFileIsUnreadableAndNeverBlocks)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    fs::create_symlink("/dev/null", dir / "link-to-device");

    struct Case {
        const char* name;
        const char* reason;
    };
    // clang-format off
    const Case cases[] = {
        {"fifo",           "not a regular file"},
        {"link-to-fifo",   "not a regular file"},
        {"link-to-device", "not a regular file"},
        {"folder",         "Is a directory"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        const auto seen = runWithin(10, [&] { return useStore(path); });
        ASSERT_TRUE(seen) << c.name << ": the store blocked or crashed";
        EXPECT_EQ(*seen, std::string("default|") + c.reason + "|absent|Unable to write to " + path) << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-fifo"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));

    // A regular file, and one that is not there yet, have nothing to report.
    test::WriteAll(dir / "good.ini", "[main]\nlanguage=de\n");
    EXPECT_EQ(useStore((dir / "good.ini").string()), "de||stored|written");
    EXPECT_EQ(useStore((dir / "new.ini").string()), "default||absent|written");
}

TEST(TStorage, AFileThatCannotBeReadIsNeverReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    test::TempDir dir;
    const fs::path file = dir / "settings.ini";
    test::WriteAll(file, "[main]\nlanguage=de\n");
    fs::permissions(file, fs::perms::owner_write);
    TStorage store;
    store.AssignFile(file.string());
    EXPECT_EQ(store.ReadString("language", "default"), "default");
    EXPECT_EQ(store.ReadProblem(), "Permission denied");
    EXPECT_THROW(store.WriteString("installed", "45000"), LedgerliftError);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::ReadAll(file), "[main]\nlanguage=de\n");
}
