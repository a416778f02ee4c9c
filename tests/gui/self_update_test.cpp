// The update window and "Check For Updates..." against a real HTTP server on
// 127.0.0.1: which versions are offered, the window's texts, the download with
// its progress, "Later" during a download, a stalled server, and the build for
// distribution packages.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <random>

#include "gui/form_self_update.h"
#include "gui_fixture.h"
#include "online/app_identity.h"
#include "online/shell_open.h"
#include "online/update_package.h"
#include "online_test_support.h"
#include "self_update_fixture.h"
#include "ui_form_self_update.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

using test::SelfUpdateTest;

TEST_F(SelfUpdateTest, VersionFileDecidesTheOfferAndTheWindowShowsIt)
{
    struct Case {
        const char* name;
        const char* file;
        const char* running;
        bool offered;
        const char* description;
    };
    // clang-format off
    const Case cases[] = {
        {"newer",                 "version=3.0.0.3\r\ndescription=Faster loading\r\n", "3.0.0.2", true,  "Faster loading"},
        {"equal",                 "version=3.0.0.2\r\ndescription=Faster loading\r\n", "3.0.0.2", false, ""},
        {"compared as text",      "version=3.0.0.10\n",                                "3.0.0.9", false, ""},
        {"blanks around =",       "version = 3.0.0.5\r\n",                              "3.0.0.2", false, ""},
        {"no description",        "VERSION=3.0.0.3",                                   "3.0.0.2", true,  ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The up-to-date cases leave one message each, and the whole list is compared below.
        Dialogs().messages.clear();
        versionFile(c.file);
        MyApp().Version = c.running;
        onOffer();
        const std::uint16_t result = CheckForUpdatesNow(nullptr, options);
        EXPECT_EQ(offer.shown, c.offered);
        if (c.offered) {
            // "Later" declines without a message.
            EXPECT_EQ(result, kUpdateNoAnswer);
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(offer.title, "Auto Update");
            // The number can be fixed here because both offered cases carry 3.0.0.3.
            EXPECT_EQ(offer.version, "New version 3.0.0.3 is available!");
            EXPECT_EQ(offer.description.toStdString(), c.description);
            EXPECT_EQ(offer.link.toStdString(), MyApp().DownloadWebURL);
            EXPECT_EQ(offer.linkTarget.toStdString(), MyApp().DownloadWebURL);
            EXPECT_FALSE(offer.progressVisible);
        } else {
            EXPECT_EQ(result, kUpdateUpToDate);
            EXPECT_EQ(messages(), std::vector<std::string>{"The application is up to date"});
        }
    }
    EXPECT_TRUE(system.ran.empty()) << "nothing was downloaded or started";
}

TEST_F(SelfUpdateTest, NoAnswerFromTheHostSaysSo)
{
    MyApp().VersionURL = test::ClosedPortUrl("/ledgerlift.inf");
    onOffer();
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateNoAnswer);
    EXPECT_FALSE(offer.shown);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("The update server could not be reached (")) << messages()[0];
}

TEST_F(SelfUpdateTest, UpdateNowDownloadsVerifiesAndStartsTheNewProgram)
{
    versionFile("version=9.0.0.0\r\ndescription=x\r\n");
    MyApp().Version = "1.0.0.1";
    package(300000);
    pressUpdateRecordingProgress();
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateStarted);
    // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Equal neighbours would pass; a bar that moves backwards would not.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_EQ(system.ran.size(), 1u);
    // The fake records the command as a list of words: the tool that raises rights, the unpacked
    // program in the temporary folder, and its argument.
    EXPECT_EQ(system.ran[0][0], "pkexec");
    EXPECT_EQ(system.ran[0][1], tempFolder + "Ledgerlift");
    EXPECT_EQ(system.ran[0][2], "setup");
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SelfUpdateTest, DownloadWithoutALengthJumpsTo100)
{
    versionFile("version=9.0.0.0\r\n");
    MyApp().Version = "1.0.0.1";
    MyApp().DownloadURL = server->url("/nolength/ledgerlift.zip");
    package(300000);
    pressUpdateRecordingProgress();
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateStarted);
    // Without a total no percentage can be worked out, so exactly one change is expected, at the
    // end.
    EXPECT_EQ(progress, std::vector<int>{100});
}

TEST_F(SelfUpdateTest, LaterDuringTheDownloadStopsItAndDeletesThePackage)
{
    versionFile("version=9.0.0.0\r\n");
    MyApp().Version = "1.0.0.1";
    package(3 << 20); // sent in 8 KiB pieces, 2 ms apart: more than a second
    bool pressed = false;
    onOffer([&pressed](TfmSelfUpdate& w) {
        QObject::connect(w.Form().ProgressBar1, &QProgressBar::valueChanged, &w, [&w, &pressed](int value) {
            if (value > 0 && !pressed) {
                pressed = true;
                // As a person would: the click arrives while events are handled.
                QTimer::singleShot(0, w.Form().btLater, &QPushButton::click);
            }
        });
        w.Form().btUpdate->click();
    });
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateFailed);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(fs::exists(tempFolder + "Ledgerlift.zip"));
    EXPECT_FALSE(fs::exists(tempFolder + "Ledgerlift"));
    EXPECT_TRUE(system.ran.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"The download of the update was cancelled: nothing was changed"});
}

TEST_F(SelfUpdateTest, StalledServerEndsTheDownloadWhileTheWindowStaysResponsive)
{
    versionFile("version=9.0.0.0\r\n");
    MyApp().Version = "1.0.0.1";
    MyApp().DownloadURL = server->url("/stall/ledgerlift.zip");
    package(300000);
    options.downloadTimeouts = HttpTimeouts{2000, 1500};
    // A timer of the window's: the longest pause between its ticks is the
    // longest time the window did not handle its events.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestPause = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestPause = std::max(longestPause, now - lastTick);
        lastTick = now;
    });
    onOffer([&](TfmSelfUpdate& w) {
        clock.start();
        ticker.start(10);
        w.Form().btUpdate->click();
        ticker.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(messages(), std::vector<std::string>{"Updates are not available at this moment"});
    EXPECT_FALSE(fs::exists(tempFolder + "Ledgerlift.zip"));
    EXPECT_GT(lastTick, 1000) << "the download waited for the stall time";
    RecordProperty("longestPauseMs", static_cast<int>(longestPause));
    EXPECT_LT(longestPause, 100) << "the download runs on a worker; the window goes on";
}

TEST_F(SelfUpdateTest, PackageBuildOpensTheDownloadPageInstead)
{
    versionFile("version=9.0.0.0\r\ndescription=New reports\r\n");
    MyApp().Version = "1.0.0.1";
    package(1000);
    // The only option that differs from the other tests: the same button now opens a page and
    // leaves the running program alone.
    options.replaceProgram = false;
    onOffer([](TfmSelfUpdate& w) { w.Form().btUpdate->click(); });
    EXPECT_EQ(CheckForUpdatesNow(nullptr, options), kUpdateStarted);
    EXPECT_TRUE(offer.shown);
    ASSERT_EQ(system.started.size(), 1u);
    // Only the last word, the address, is checked; the command that opens it is left open.
    EXPECT_EQ(system.started[0].back(), MyApp().DownloadWebURL);
    EXPECT_TRUE(system.ran.empty());
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(server->log().find("ledgerlift.zip"), std::string::npos) << "nothing was downloaded";
}

TEST_F(SelfUpdateTest, GermanWindowAndMessages)
{
    // The translator is shared with the other tests, so its language is kept for restoring.
    const std::string language = Translator().Language();
    Translator().SetLanguage("de");
    versionFile("version=3.0.0.3\r\n");
    MyApp().Version = "3.0.0.2";
    onOffer();
    CheckForUpdatesNow(nullptr, options);
    EXPECT_EQ(offer.title, "Automatische Aktualisierung");
    EXPECT_EQ(offer.version, "Die neue Version 3.0.0.3 ist verfügbar!");
    versionFile("version=3.0.0.2\r\n");
    // Now the versions are equal, so no window opens and offer still holds the texts of the first
    // check.
    CheckForUpdatesNow(nullptr, options);
    // Restored before the ASSERT below, which would leave the test on failure and keep German for
    // the tests after it.
    Translator().SetLanguage(language);
    // One message from two checks: "Later" declined the first silently, and the second reported
    // that the program is up to date.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Die Anwendung ist auf dem neuesten Stand");
}
