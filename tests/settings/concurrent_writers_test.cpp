// Several processes sharing one settings file: the writes of each must survive
// the others', and a reader must never see a torn or shrunken file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/text_file.h"
#include "settings/ini_document.h"
#include "settings/settings_helper.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

constexpr int kWriters = 3;
constexpr int kWritesEach = 150;

// Runs body in a child process; the child's exit status is 0 when body returned true.
pid_t spawn(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

bool exitedCleanly(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(TStorageProcesses, WritersOfDifferentKeysLoseNothingAndReadersSeeWholeFiles)
{
    test::TempDir dir;
    const std::string file = (dir / "shared.ini").string();
    const std::string stopFile = (dir / "stop").string();
    {
        TStorage store;
        store.AssignFile(file);
        store.WriteString("sentinel", "present");
    }

    // The reader checks that every state it sees is a whole file: the sentinel
    // is there and the number of keys never goes down (writers only add keys).
    const pid_t reader = spawn([&] {
        std::size_t lastCount = 0;
        int reads = 0;
        while (::access(stopFile.c_str(), F_OK) != 0 || reads < 10) {
            std::string bytes;
            if (!ReadFileBytes(file, bytes))
                return false;
            const IniDocument doc = IniDocument::FromBytes(bytes);
            if (doc.ReadValue("main", "sentinel") != std::optional<std::string>("present"))
                return false;
            const std::size_t count = doc.SectionValues("main").size();
            if (count < lastCount)
                return false;
            lastCount = count;
            ++reads;
        }
        return true;
    });

    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(spawn([&, w] {
            TStorage store; // each process has its own store on the shared file
            store.AssignFile(file);
            for (int i = 0; i < kWritesEach; ++i) {
                store.WriteInteger("w" + std::to_string(w) + "_" + std::to_string(i), i);
                if (i % 10 == 0)
                    store.WriteStringList("list" + std::to_string(w), {std::to_string(i), "x"});
            }
            return true;
        }));
    }
    for (const pid_t pid : writers)
        EXPECT_TRUE(exitedCleanly(pid)) << "a writer failed";
    test::WriteAll(stopFile, "");
    EXPECT_TRUE(exitedCleanly(reader)) << "the reader saw a torn or shrunken file";

    TStorage store;
    store.AssignFile(file);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kWritesEach; ++i) {
            const std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
            ASSERT_EQ(store.ReadInteger(key, -1), i) << key << " was lost";
        }
        std::vector<std::string> list;
        store.ReadStringList("list" + std::to_string(w), list);
        EXPECT_EQ(list, (std::vector<std::string>{"140", "x"}));
    }
    // Only the settings file and the stop marker are left: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}
