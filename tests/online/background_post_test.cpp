// Posts in the background against a server that never answers: the caller
// goes on at once, and the end of the program stops them within a bounded time.
#include "online/background_post.h"

#include <gtest/gtest.h>

#include <chrono>

#include "online/app_identity.h"
#include "online_test_support.h"
#include "settings/settings_helper.h"
#include "stalled_server.h"
#include "test_support.h"

using namespace ledgerlift;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(BackgroundPosts, StalledServerHoldsUpNeitherThePosterNorTheEnd)
{
    test::StalledServer stalled;
    BackgroundPosts posts;
    const auto start = Clock::now();
    posts.Post(stalled.url("/notify"), {{"app", "Ledgerlift"}}, HttpTimeouts{5000, 10000});
    posts.Post(stalled.url("/notify"), {{"app", "Ledgerlift"}}, HttpTimeouts{5000, 10000});
    EXPECT_LT(msSince(start), 100);
    // Still waiting for the answer after a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(posts.Running(), 2);
    const auto end = Clock::now();
    posts.Finish(kPostsAtExitMs);
    EXPECT_EQ(posts.Running(), 0);
    EXPECT_LT(msSince(end), kPostsAtExitMs + 200) << "stopped soon after the wait";
}

TEST(BackgroundPosts, FinishWaitsForAnAnswerOnItsWay)
{
    test::TempDir dir;
    test::TestServer server(dir.path());
    BackgroundPosts posts;
    posts.Post(server.url("/echo"), {{"a", "1"}}, HttpTimeouts{});
    posts.Finish(5000);
    EXPECT_EQ(server.log(), "POST /echo a=1&\n");
    // A second round after a Finish is sent too.
    posts.Post(server.url("/echo"), {{"a", "2"}}, HttpTimeouts{});
    posts.Finish(5000);
    EXPECT_EQ(server.log(), "POST /echo a=1&\nPOST /echo a=2&\n");
}

TEST(BackgroundPosts, FirstRunAgainstAStalledNoticeServerReturnsAtOnce)
{
    if (!InstallNoticeBuilt())
        GTEST_SKIP() << "a distribution build sends no install notice";
    test::TempDir dir;
    test::StalledServer stalled;
    TStorage appStore, companyStore;
    appStore.AssignFile((dir / "Ledgerlift.ini").string());
    appStore.WriteString("InstallNotifyURL", stalled.url("/notify"));
    MyApp().InitStorage(appStore, companyStore);
    const auto start = Clock::now();
    EXPECT_TRUE(RunFirstRun(appStore, EncodeDate(2026, 3, 1)));
    // A first run that waited for the stalled server would take the notice's
    // 10 s stall time; starting the post's thread (and libcurl) may take a
    // moment on a loaded machine or under a sanitizer.
    EXPECT_LT(msSince(start), 2000);
    EXPECT_FALSE(appStore.ReadString("installed", "").empty()) << "the marker is written before the notice";
    EXPECT_EQ(ProgramPosts().Running(), 1);
    const auto end = Clock::now();
    ProgramPosts().Finish(0);
    EXPECT_LT(msSince(end), 2000);
    MyApp().FAppStorage = nullptr;
}

} // namespace
