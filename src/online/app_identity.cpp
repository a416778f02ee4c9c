/*
 * Works out the program's version text and service addresses, and sends a single notice on the
 * first run. MyApp() creates the one TMyApp, whose constructor has no store yet and so builds the
 * addresses from the default hosts; InitStorage then hands over the stores and builds them again
 * from the settings. RunFirstRun without arguments relies on that order: before InitStorage it
 * finds no store and returns false. The notice itself goes out through ProgramPosts.
 */
#include "online/app_identity.h"
#include "online/background_post.h"
#include "platform/paths.h"
#include "platform/text_trim.h"

#include <cmath>
#include <string>

#include "online/http_client.h"
#include "online/shell_open.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"
#include "settings/settings_helper.h"

#ifndef LEDGERLIFT_VERSION
#error "LEDGERLIFT_VERSION must come from the build"
#endif

namespace ledgerlift {

namespace {

constexpr std::size_t kMaxOriginCharacters = 50;

std::string& messageTitle()
{
    static std::string title = "Ledgerlift";
    return title;
}

// Blanks and control characters at both ends go.
// The first line of "origin.txt" in folder: at most 50 characters, trimmed.
std::string originTag(const std::string& folder)
{
    std::string bytes;
    if (!ReadFileBytes(folder + "origin.txt", bytes))
        return {};
    const TextDocument document = MakeTextDocument(std::move(bytes));
    if (document.lines.empty())
        return {};
    const std::string_view line = document.lines.front();
    std::size_t end = 0;
    // Steps by whole UTF-8 characters, so the cut never splits a multi-byte one; end counts bytes.
    // Trimming comes after the cut, so a tag with blanks near the limit can end up shorter than
    // 50.
    for (std::size_t count = 0; count < kMaxOriginCharacters && end < line.size(); ++count)
        NextUtf8Char(line, end);
    return std::string(TrimBlanks(line.substr(0, end)));
}

std::string folderOf(const std::string& file)
{
    const std::string_view folder = FolderPart(file);
    // originTag appends the file name directly, so a bare program name needs "./" here to give
    // "./origin.txt".
    return folder.empty() ? std::string("./") : std::string(folder);
}

} // namespace

std::string_view HostSettingDefault(std::string_view key)
{
    for (const auto& setting : kHostSettings)
        if (setting.key == key)
            return setting.defaultValue;
    return {};
}

TMyApp::TMyApp()
{
    // Version must be set before buildAddresses, which puts it into the query strings.
    Version = GetAppVersion();
    buildAddresses();
    SetMessageTitle("Ledgerlift");
}

void TMyApp::InitStorage(TStorage& appStorage, TStorage& companyStorage)
{
    FAppStorage = &appStorage;
    FCompanyStorage = &companyStorage;
    buildAddresses();
}

std::string TMyApp::HostValue(std::string_view key) const
{
    const std::string fallback(HostSettingDefault(key));
    std::string value = FAppStorage ? FAppStorage->ReadString(key, fallback) : fallback;
    // An empty stored value counts as not set, so clearing a setting brings its default back.
    if (value.empty())
        value = fallback;
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    return value;
}

void TMyApp::buildAddresses()
{
    const std::string updateHost = HostValue(kUpdateHostKey);
    // An origin tag may hold any character, so the version is encoded.
    const std::string version = PercentEncodeQuery(Version);
    VersionURL = updateHost + "/ledgerlift.inf?version=" + version;
    DownloadURL = updateHost + "/ledgerlift.zip?version=" + version;
    DownloadWebURL = WebSiteURL() + "/ledgerlift/download";
    InstallNotifyURL = HostValue(kInstallNotifyKey);
}

TMyApp& MyApp()
{
    static TMyApp app;
    return app;
}

std::string BuildVersion()
{
    return LEDGERLIFT_VERSION;
}

std::string GetAppVersion(const std::string& programFile)
{
    const std::string running = ProgramFile();
    const std::string file = programFile.empty() ? running : programFile;
    // The version is compiled into this program; another file's is not known.
    const std::string base = file == running ? BuildVersion() : std::string();
    std::string tag;
    try {
        tag = originTag(folderOf(file));
    } catch (...) {
        // An unreadable tag must not stop the TMyApp constructor, which calls this: the version
        // then goes without it.
        tag.clear();
    }
    return tag.empty() ? base : base + "-" + tag;
}

void SetMessageTitle(const std::string& title)
{
    messageTitle() = title;
}

const std::string& MessageTitle()
{
    return messageTitle();
}

std::string GetCopyright(int FirstYear, int currentYear)
{
    const std::string span = FirstYear == currentYear ? std::to_string(FirstYear)
                                                      : std::to_string(FirstYear) + "-" + std::to_string(currentYear);
    return "Copyright \u00A9 " + span + " Mirelda";
}

std::string GetCopyright(int FirstYear)
{
    return GetCopyright(FirstYear, DecodeDate(Now()).year);
}

void NotifyInstalled(const std::string& url, const std::string& appName, const std::string& version)
{
    // Sent in the background: nothing waits for this exchange, and the end of
    // the program stops it.
    const HttpTimeouts timeouts{5000, 10000};
    ProgramPosts().Post(url, {{"app", appName}, {"version", version}, {"installed", "1"}, {"os", "linux"}}, timeouts);
}

bool InstallNoticeBuilt()
{
#ifdef LEDGERLIFT_DISTRIBUTION_BUILD
    return false;
#else
    return true;
#endif
}

bool InstallNoticeWanted(const TStorage& appStorage)
{
    // The build is asked first, so a distribution build does not even read the setting.
    return InstallNoticeBuilt() && appStorage.ReadBoolean(kSendInstallNoticeKey, true);
}

bool RunFirstRun(TStorage& appStorage, DateValue today)
{
    // A store that is only read (a --config file) cannot keep the marker, so
    // every start would notify again.
    if (!appStorage.IsAssigned() || appStorage.IsReadOnly() || !InstallNoticeWanted(appStorage))
        return false;
    try {
        if (!appStorage.ReadString("installed", "").empty())
            return false;
        // The marker is written and flushed before the post, so a failed post is not repeated at
        // the next start. The day number drops the time of day: 45000.75 is stored as "45000".
        appStorage.WriteString("installed", std::to_string(static_cast<long long>(std::floor(today))));
        appStorage.Flush();
    } catch (...) {
        // A marker that cannot be written would make every start notify again.
        return false;
    }
    const TMyApp& app = MyApp();
    // The address comes from MyApp(), thus from the store given to InitStorage, even when
    // appStorage is another one.
    NotifyInstalled(app.InstallNotifyURL, app.Name, app.Version);
    return true;
}

bool RunFirstRun()
{
    TStorage* store = MyApp().FAppStorage;
    return store ? RunFirstRun(*store, Now()) : false;
}

} // namespace ledgerlift
