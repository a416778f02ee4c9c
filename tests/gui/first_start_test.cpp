// The first start against an install-notice server that takes the connection
// and never answers: the window is there at once, and the notice still waiting
// in the background is stopped within a bounded time.
#include <chrono>

#include "gui_fixture.h"
#include "online/app_identity.h"
#include "online/background_post.h"
#include "settings/settings_helper.h"
#include "stalled_server.h"

using namespace ledgerlift;
using Clock = std::chrono::steady_clock;

namespace {

using FirstStartTest = test::GuiTest;

TEST_F(FirstStartTest, StalledNoticeServerDoesNotHoldUpTheWindow)
{
    if (!InstallNoticeBuilt())
        GTEST_SKIP() << "a distribution build sends no install notice";
    test::StalledServer stalled;
    test::WriteAll(
        m_settings + "/Mirelda/Ledgerlift.ini", "[main]\r\nInstallNotifyURL=" + stalled.url("/installed") + "\r\n");
    const auto start = Clock::now();
    auto window = OpenWindow();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "not the notice's 10 s";
    EXPECT_FALSE(AppStorage().ReadString("installed", "").empty()) << "the first run took place";
    EXPECT_EQ(ProgramPosts().Running(), 1) << "the notice is still waiting for its answer";
    const auto end = Clock::now();
    ProgramPosts().Finish(kPostsAtExitMs);
    EXPECT_EQ(ProgramPosts().Running(), 0);
    EXPECT_LT(Clock::now() - end, std::chrono::milliseconds(kPostsAtExitMs + 200));
}

} // namespace
