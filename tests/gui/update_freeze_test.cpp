// "Check For Updates..." never freezes the window and always says what came of
// it: against a server that takes the connection and never answers (measured
// with the ping timer), a busy window whose Cancel stops the check, and the
// message for each way the check or the update can end.
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>

#include "gui/background_task.h"
#include "ping_monitor.h"
#include "self_update_fixture.h"
#include "stalled_server.h"

using namespace ledgerlift;
using test::SelfUpdateTest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The background-task hook is shared by the whole program, while the hooks set in these tests
// capture locals of one test body, so the fixture has to remove it after every test.
class UpdateFreezeTest : public SelfUpdateTest {
protected:
    void TearDown() override
    {
        // Cleared before the base fixture is torn down, so that no window opened from here on can
        // reach a lambda whose captured locals are gone.
        SetBackgroundTaskHook(nullptr);
        SelfUpdateTest::TearDown();
    }
    test::StalledServer stalled;
};

TEST_F(UpdateFreezeTest, StalledServerLeavesTheWindowResponsiveAndSaysWhy)
{
    MyApp().VersionURL = stalled.url("/ledgerlift.inf");
    // The second number is the stall time in milliseconds that ends this check: it is the "1 s" of
    // the expected message and the reason for the 900 ms lower bound.
    options.versionTimeouts = HttpTimeouts{2000, 1000};
    QString busyText;
    bool busyShown = false;
    // The label can be read at once, but the window shows only after kProgressWindowAfterMs, so
    // its visibility is sampled 200 ms later than that. With the window as the timer's context,
    // the sample is dropped if the window is destroyed first.
    SetBackgroundTaskHook([&](QProgressDialog& window) {
        busyText = window.labelText();
        QTimer::singleShot(kProgressWindowAfterMs + 200, &window, [&] { busyShown = window.isVisible(); });
    });
    onOffer();
    // The ping is started right before the check and read right after it, so the longest gap
    // covers little else than the check itself.
    const test::PingMonitor ping;
    const auto start = Clock::now();
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateNoAnswer);
    const qint64 longest = ping.LongestGapMs();
    // 100 ms below the stall time, which leaves room for coarse timers but still fails if the
    // check gives up without waiting.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900)) << "the check waited for the stall time";
    RecordProperty("longestGapMs", static_cast<int>(longest));
    EXPECT_LT(longest, test::kFreezeMs);
    EXPECT_EQ(busyText, QStringLiteral("Checking for updates..."));
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(offer.shown);
    EXPECT_EQ(messages(), std::vector<std::string>{"The update server could not be reached (no answer for 1 s)"});
}

// Cancelling gives the same result code as a server that does not answer; the two ends differ only
// in that no message is shown here.
TEST_F(UpdateFreezeTest, CancelInTheBusyWindowEndsTheCheckAtOnce)
{
    MyApp().VersionURL = stalled.url("/ledgerlift.inf");
    SetBackgroundTaskHook([](QProgressDialog& window) {
        // The click is put off until the window is due to be visible. The timeouts stay as the
        // fixture has them, so an end within two seconds can only come from the click.
        QTimer::singleShot(kProgressWindowAfterMs + 100, &window, [&window] {
            for (QPushButton* button : window.findChildren<QPushButton*>())
                button->click();
        });
    });
    const test::PingMonitor ping;
    const auto start = Clock::now();
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateNoAnswer);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "not the 15 s of the version check's stall time";
    EXPECT_LT(ping.LongestGapMs(), test::kFreezeMs);
    EXPECT_TRUE(messages().empty()) << "the person stopped it: nothing to say";
}

TEST_F(UpdateFreezeTest, WaitingForConsentToInstallLeavesTheWindowResponsive)
{
    versionFile("version=9.0.0.0\r\n");
    MyApp().Version = "1.0.0.1";
    package(20000);
    // pkexec returns once the person has given consent and the copy is done.
    system.onRun = [](const std::vector<std::string>&) {
        // If the command ran on the window's own thread, this sleep would show up as a ping gap of
        // at least 700 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return 0;
    };
    QString busyText;
    // Each busy window overwrites the text, so the value compared at the end belongs to the last
    // task, the installation, and not to the check before it.
    SetBackgroundTaskHook([&busyText](QProgressDialog& window) { busyText = window.labelText(); });
    // Created only when the offer appears, so the version check is not measured. A null pointer
    // after the run means that no offer was made, which the ASSERT catches before the pointer is
    // used.
    std::unique_ptr<test::PingMonitor> ping;
    onOffer([&ping](TfmSelfUpdate& w) {
        ping = std::make_unique<test::PingMonitor>();
        w.Form().btUpdate->click();
    });
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateStarted);
    ASSERT_TRUE(ping);
    EXPECT_LT(ping->LongestGapMs(), test::kFreezeMs);
    EXPECT_EQ(busyText, QStringLiteral("Installing the update..."));
    EXPECT_EQ(system.ran.size(), 1u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(UpdateFreezeTest, EveryEndOfTheCheckHasItsMessage)
{
    // Each case spoils one thing in a setup that would otherwise lead to an installed update, and
    // names the result, the message and its detail that must follow.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::uint16_t result;
        std::string text;
        std::string detail;
    };
    // Expected only where pkexec fails: by then the download has been accepted, so the person is
    // told of another way to update.
    const std::string instead =
        "To update, use your distribution's package manager or download the new version from " + MyApp().DownloadWebURL;
    const std::vector<Case> cases = {
        {"version file missing", [this] { MyApp().VersionURL = server->url("/status/404"); }, kUpdateNoAnswer,
            "The update server could not be reached (HTTP status 404)", ""},
        {"up to date", [this] { versionFile("version=1.0.0.1\r\n"); }, kUpdateUpToDate, "The application is up to date",
            "No newer version"},
        {"signed with another key", [this] { options.publicKey = MakeSigningKeys().publicKeyHex; }, kUpdateFailed,
            "The downloaded update failed its signature check: it was refused and deleted", ""},
        {"not an archive", [this] { test::WriteAll(serverFolder / "ledgerlift.zip", std::string(5000, 'x')); },
            kUpdateFailed, "The downloaded update cannot be read: it was deleted", ""},
        {"no pkexec", [this] { system.onRun = [](const auto&) { return -1; }; }, kUpdateFailed,
            "The update cannot be installed (pkexec is not available)", instead},
        {"authentication dismissed", [this] { system.onRun = [](const auto&) { return 126; }; }, kUpdateFailed,
            "The update cannot be installed (pkexec ended with status 126)", instead},
    };
    // The cases share the application data, the options and the fake system, so each round first
    // puts back everything an earlier case may have changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().messages.clear();
        MyApp().VersionURL = server->url("/files/ledgerlift.inf");
        versionFile("version=9.0.0.0\r\n");
        MyApp().Version = "1.0.0.1";
        package(20000);
        options.publicKey = keys.publicKeyHex;
        system.onRun = nullptr;
        terminations = 0;
        c.arrange();
        onOffer([](TfmSelfUpdate& w) { w.Form().btUpdate->click(); });
        EXPECT_EQ(CheckForUpdatesNow(nullptr, options), c.result);
        // Stops the test here unless there is exactly one message, because the next lines index
        // the first one.
        ASSERT_EQ(Dialogs().messages.size(), 1u);
        EXPECT_EQ(Dialogs().messages[0].text, c.text);
        EXPECT_EQ(Dialogs().messages[0].detail, c.detail);
        EXPECT_EQ(terminations, 0) << "the program goes on";
        // Neither the archive nor the unpacked copy may stay behind, whichever way the update
        // ended.
        EXPECT_FALSE(fs::exists(tempFolder + "Ledgerlift.zip"));
        EXPECT_FALSE(fs::exists(tempFolder + "Ledgerlift"));
    }
}

} // namespace
