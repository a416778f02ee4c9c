// The application identity: its name, its version text, the addresses of its
// online services and the message title, set up once when the program loads.
// The host part of every address is a setting of the application store, with
// its default in the one table below; the paths and query keys are fixed.
#pragma once

#include <string>
#include <string_view>

#include "platform/date_value.h"

namespace ledgerlift {

class TStorage;

// Keys of the application store ("main" section) that name the maker's hosts
// and the key that update packages are signed with, and their defaults.
struct HostSetting {
    std::string_view key;
    std::string_view defaultValue;
};

inline constexpr std::string_view kWebSiteKey = "WebSiteURL";
inline constexpr std::string_view kUpdateHostKey = "UpdateHostURL";
inline constexpr std::string_view kInstallNotifyKey = "InstallNotifyURL";
inline constexpr std::string_view kUpdatePublicKeyKey = "UpdatePublicKey";
// Off ("0"): the first run posts no install notice.
inline constexpr std::string_view kSendInstallNoticeKey = "SendInstallNotice";

// clang-format off
inline constexpr HostSetting kHostSettings[] = {
    {kWebSiteKey,         "https://www.mirelda.com"},
    {kUpdateHostKey,      "https://update.mirelda.com"},
    {kInstallNotifyKey,   "https://www.mirelda.com/lib/installed.php"},
    // Ed25519 public key (hex) of the maker's update-signing key pair.
    {kUpdatePublicKeyKey, "06f05e67c8bdbdf709882f43dd1b437f3f765b36f3414d5f187fabb6904cb933"},
};
// clang-format on

std::string_view HostSettingDefault(std::string_view key);

class TMyApp {
public:
    // Sets up the identity from the running program and the default hosts, and
    // sets the message title.
    TMyApp();

    std::string Name = "Ledgerlift";
    std::string Version;
    std::string VersionURL; // update host + "/ledgerlift.inf?version=" + Version (percent-encoded)
    std::string DownloadURL; // update host + "/ledgerlift.zip?version=" + Version (percent-encoded)
    std::string DownloadWebURL; // web site + "/ledgerlift/download"
    std::string SetupFileName = "Ledgerlift.zip";
    std::string InstallNotifyURL;
    std::string Language; // handed over by the main window after its first translation

    // The two settings stores, not owned. Handing them over re-reads the host
    // settings and rebuilds the addresses.
    TStorage* FAppStorage = nullptr;
    TStorage* FCompanyStorage = nullptr;
    void InitStorage(TStorage& appStorage, TStorage& companyStorage);

    // A host setting from the application store, its default when the store is
    // not there or holds no value; without a trailing "/" for addresses.
    std::string HostValue(std::string_view key) const;
    std::string WebSiteURL() const { return HostValue(kWebSiteKey); }
    std::string ProductURL() const { return WebSiteURL() + "/ledgerlift/"; }
    std::string HelpURL() const { return WebSiteURL() + "/ledgerlift/help"; }
    std::string UpdatePublicKey() const { return HostValue(kUpdatePublicKeyKey); }

private:
    void buildAddresses();
};

// The process-wide identity, created at the first call.
TMyApp& MyApp();

// The version text of a program file (empty: the running program): the build's
// four-number version (a file other than the running program has none here),
// then "-" and the origin tag when "origin.txt" beside the program gives one.
std::string GetAppVersion(const std::string& programFile = {});
// The four-number version that the build was made with.
std::string BuildVersion();

// The caption of every message box; "Ledgerlift" from the start.
void SetMessageTitle(const std::string& title);
const std::string& MessageTitle();

// "Copyright © 2008-2026 Mirelda", or one year when FirstYear is the current year.
std::string GetCopyright(int FirstYear);
std::string GetCopyright(int FirstYear, int currentYear);

// False in a distribution build (LEDGERLIFT_DISTRIBUTION_BUILD), which never
// posts the install notice.
bool InstallNoticeBuilt();
// Whether a first run with this application store posts the install notice:
// the build sends one and the store's SendInstallNotice is not off (default on).
bool InstallNoticeWanted(const TStorage& appStorage);

// The first run, during the main window's creation once the stores are handed
// over (a quiet conversion has none): when the install notice is wanted and the
// application store has no "installed" marker, writes today's day number there
// and posts the install notification. Failures are silent; true when the
// notification was attempted.
bool RunFirstRun();
bool RunFirstRun(TStorage& appStorage, DateValue today);

// Posts app, version, installed=1 and os=linux to the address in the background
// (ProgramPosts) and returns at once; every failure is ignored.
void NotifyInstalled(const std::string& url, const std::string& appName, const std::string& version);

} // namespace ledgerlift
