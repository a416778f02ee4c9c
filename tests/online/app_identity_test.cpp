#include "online/app_identity.h"

#include <gtest/gtest.h>

#include <regex>

#include "online/background_post.h"
#include "online/http_client.h"
#include "online/shell_open.h"
#include "online_test_support.h"
#include "recording_system.h"
#include "settings/settings_helper.h"
#include "test_support.h"

using namespace ledgerlift;
using test::RecordingSystem;

namespace {

TEST(AppIdentity, VersionOfTheRunningProgram)
{
    EXPECT_TRUE(std::regex_match(BuildVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << BuildVersion();
    // No origin.txt lies beside the test program.
    EXPECT_EQ(GetAppVersion(), BuildVersion());
    EXPECT_EQ(MyApp().Name, "Ledgerlift");
    EXPECT_EQ(MyApp().Version, BuildVersion());
    EXPECT_EQ(MyApp().SetupFileName, "Ledgerlift.zip");
    EXPECT_EQ(MessageTitle(), "Ledgerlift");
}

TEST(AppIdentity, OriginTag)
{
    // Sixty characters, ten more than a tag may have: the first row keeps the part up to the
    // second "abcdefghij" and drops the second line of the file.
    const std::string sixty = "abcdefghij0123456789ABCDEFGHIJ0123456789abcdefghijKLMNOPQRST";
    // clang-format off
    const struct { std::string origin; std::string version; } cases[] = {
        {sixty + "\r\nsecond line",             "-abcdefghij0123456789ABCDEFGHIJ0123456789abcdefghij"},
        {"  \tpartner-7 \r\n",                  "-partner-7"},
        {"\r\npartner",                         ""},   // empty first line
        {"   \n",                               ""},   // blank first line
        {"",                                    ""},
        // 50 characters, not bytes; the 50th is a blank and goes with the trim.
        {std::string(45, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 z", "-" + std::string(45, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    // clang-format on
    test::TempDir dir;
    // Another program file has no build version here: the tag alone.
    const std::string program = (dir / "Ledgerlift").string();
    EXPECT_EQ(GetAppVersion(program), "");
    for (const auto& c : cases) {
        // The same file is rewritten for each row, so a tag remembered from an earlier call would
        // fail here.
        test::WriteAll(dir / "origin.txt", c.origin);
        EXPECT_EQ(GetAppVersion(program), c.version) << c.origin;
    }
}

TEST(AppIdentity, AddressesFromHostSettings)
{
    TMyApp app;
    // The blank and the ampersand must come out as %20 and %26, or the version would end early in
    // the query. It is set before InitStorage, which builds the addresses that carry it.
    app.Version = "3.0.0.2-a b&c";
    test::TempDir dir;
    TStorage appStore, companyStore;
    appStore.AssignFile((dir / "Ledgerlift.ini").string());
    companyStore.AssignFile((dir / "mirelda.ini").string());
    // One host ends in a slash and the other does not; the addresses expected below have a single
    // slash after the host in both cases.
    appStore.WriteString("UpdateHostURL", "http://updates.test/");
    appStore.WriteString("WebSiteURL", "http://maker.test");
    app.InitStorage(appStore, companyStore);

    EXPECT_EQ(app.VersionURL, "http://updates.test/ledgerlift.inf?version=3.0.0.2-a%20b%26c");
    EXPECT_EQ(app.DownloadURL, "http://updates.test/ledgerlift.zip?version=3.0.0.2-a%20b%26c");
    EXPECT_EQ(app.DownloadWebURL, "http://maker.test/ledgerlift/download");
    EXPECT_EQ(app.ProductURL(), "http://maker.test/ledgerlift/");
    EXPECT_EQ(app.HelpURL(), "http://maker.test/ledgerlift/help");
    // Unset host settings keep their defaults.
    EXPECT_EQ(app.InstallNotifyURL, HostSettingDefault(kInstallNotifyKey));
    EXPECT_EQ(app.UpdatePublicKey(), HostSettingDefault(kUpdatePublicKeyKey));
    EXPECT_EQ(app.UpdatePublicKey().size(), 64u);

    // Without stores every address is built from the defaults.
    const TMyApp fresh;
    EXPECT_EQ(fresh.VersionURL,
        std::string(HostSettingDefault(kUpdateHostKey)) +
            "/ledgerlift.inf?version=" + PercentEncodeQuery(fresh.Version));
}

TEST(AppIdentity, Copyright)
{
    EXPECT_EQ(GetCopyright(2008, 2026), "Copyright \u00A9 2008-2026 Mirelda");
    // Equal years shrink to a single one instead of "2008-2008".
    EXPECT_EQ(GetCopyright(2008, 2008), "Copyright \u00A9 2008 Mirelda");
    EXPECT_EQ(GetCopyright(2008), GetCopyright(2008, DecodeDate(Now()).year));
}

TEST(FirstRun, NotifiesOnceAndWritesTheMarker)
{
    if (!InstallNoticeBuilt())
        GTEST_SKIP() << "a distribution build sends no install notice";
    test::TempDir dir;
    test::TestServer server(dir.path());
    TStorage appStore, companyStore;
    appStore.AssignFile((dir / "Ledgerlift.ini").string());
    // The address must be in the store before InitStorage, which takes the host settings from
    // there.
    appStore.WriteString("InstallNotifyURL", server.url("/notify"));
    MyApp().InitStorage(appStore, companyStore);

    // Day 42887 plus 0.75, which is 18:00. The marker keeps the whole day number and drops the
    // time.
    const DateValue june1st2017 = EncodeDate(2017, 6, 1) + 0.75;
    EXPECT_TRUE(RunFirstRun(appStore, june1st2017));
    EXPECT_EQ(appStore.ReadString("installed", ""), "42887");
    // The notice goes out in the background.
    ProgramPosts().Finish(5000);
    const std::string expected =
        "POST /notify app=Ledgerlift&version=" + FormUrlEncode(MyApp().Version) + "&installed=1&os=linux&\n";
    EXPECT_EQ(server.log(), expected);

    // The second run sends nothing.
    EXPECT_FALSE(RunFirstRun(appStore, june1st2017 + 1));
    EXPECT_EQ(server.log(), expected);
    EXPECT_EQ(appStore.ReadString("installed", ""), "42887");

    // Without a store, or with one that is only read, nothing is sent or written.
    TStorage unassigned;
    EXPECT_FALSE(RunFirstRun(unassigned, june1st2017));
    test::WriteAll(dir / "read-only.ini", "[main]\r\nInstallNotifyURL=" + server.url("/notify") + "\r\n");
    TStorage readOnly;
    readOnly.AssignFile((dir / "read-only.ini").string(), StorageAccess::ReadOnly);
    EXPECT_FALSE(RunFirstRun(readOnly, june1st2017));
    EXPECT_EQ(server.log(), expected);
    // MyApp() outlives the stores, which are locals of this test, so its pointer is cleared before
    // they are destroyed.
    MyApp().FAppStorage = nullptr;
}

TEST(FirstRun, FailedNotificationIsSilentAndNotRepeated)
{
    if (!InstallNoticeBuilt())
        GTEST_SKIP() << "a distribution build sends no install notice";
    test::TempDir dir;
    TStorage appStore, companyStore;
    appStore.AssignFile((dir / "Ledgerlift.ini").string());
    appStore.WriteString("InstallNotifyURL", test::ClosedPortUrl("/notify"));
    MyApp().InitStorage(appStore, companyStore);
    // Without arguments the call works on the store given to InitStorage. True means that this was
    // a first run, not that the notice arrived.
    EXPECT_TRUE(RunFirstRun());
    EXPECT_FALSE(appStore.ReadString("installed", "").empty());
    // The marker stands although nobody listened at the address, so the notice is not tried again.
    EXPECT_FALSE(RunFirstRun());
    MyApp().FAppStorage = nullptr;
}

TEST(Shell, OpenersGetAnArgumentVector)
{
    RecordingSystem recording;
    // Until this object goes out of scope the openers reach the recorder, and no real program is
    // started.
    ScopedSystemServices use(recording);
    // A shell would split this at the blank and the semicolon and run the part in $(...). As one
    // element of the argument vector it has to arrive unchanged.
    const std::string url = "https://maker.test/a b?x=1&y='2';$(rm -rf ~)";
    OpenInBrowser(url);
    ShellOpen("/home/user/out file.csv");
    BrowseURL(url);
    const std::vector<std::vector<std::string>> expected{
        {"xdg-open", url}, {"xdg-open", "/home/user/out file.csv"}, {"xdg-open", url}};
    EXPECT_EQ(recording.started, expected);
}

TEST(Shell, RealProcessesStartWithoutWaiting)
{
    test::TempDir dir;
    const auto marker = dir / "ran";
    // With -c, sh takes the argument after the script as $0, so the marker's path needs no quoting
    // inside the script. The one-second sleep leaves time to see that the marker does not exist
    // yet.
    EXPECT_TRUE(System().startProcess({"/bin/sh", "-c", "sleep 1; echo x > \"$0\"", marker.string()}));
    EXPECT_FALSE(std::filesystem::exists(marker)); // not waited for
    // Polls for at most 200 x 50 ms, about 10 s, and ends as soon as the marker appears.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
        System().sleepMs(50);
    EXPECT_TRUE(std::filesystem::exists(marker));
    // A program that cannot be started is reported to the caller, and so is an empty argument
    // vector.
    EXPECT_FALSE(System().startProcess({(dir / "no-such-program").string()}));
    EXPECT_FALSE(System().startProcess({}));
    // Unlike startProcess, runProcess waits and returns the exit code; -1 stands for a program
    // that could not be run.
    EXPECT_EQ(System().runProcess({"false"}), 1);
    EXPECT_EQ(System().runProcess({"true"}), 0);
    EXPECT_EQ(System().runProcess({"no-such-program-anywhere"}), -1);
}

TEST(Shell, Folders)
{
    EXPECT_EQ(ProgramFile().substr(ProgramFile().rfind('/') + 1), "online_tests");
    // The folder ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(ProgramFolder() + "online_tests", ProgramFile());
    EXPECT_EQ(TempFolder().back(), '/');
}

} // namespace
