// The self-update: the version check against the update host, the offer
// through the update window, the package download with progress and cancel,
// taking the new program out of the package, checking its Ed25519 signature,
// and the elevated start of the new program in setup mode. Also the two steps
// of setup mode itself, CopyMe and StartMe.
//
// The window is reached only through the callback types below, so the whole
// cycle runs headless in tests; programs are started through System().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "online/http_client.h"

namespace ledgerlift {

using TUpdateProgressProc = std::function<void(int position)>;
using TUpdateCancelProc = std::function<bool()>;
using TUpdateFailureProc = std::function<void()>;
using TUpdateProceedProc = std::function<bool(
    TUpdateProgressProc aProgressProc, TUpdateCancelProc aCancelProc, TUpdateFailureProc aFailureProc)>;

// How the update window closed.
enum class TModalResult { mrNone, mrOk, mrCancel, mrAbort };

// The update window's ShowUpdate: shows the offer modally and returns its
// result; "Update Now" calls the proceed callback with the window's progress,
// cancel and failure handlers.
using TShowUpdateProc = std::function<TModalResult(const std::string& aVersion, const std::string& Description,
    const TUpdateProceedProc& aProceedProc, const std::string& ProductURLLabel, const std::string& ProductURL)>;

// What the last DoUpdate came to, for the window to say so.
enum class TUpdateOutcome {
    None,
    Unreachable, // the version file could not be fetched (OutcomeReason says why)
    CheckCancelled, // the person stopped the check
    UpToDate, // no newer version is offered
    Declined, // the offer was turned down ("Later")
    DownloadFailed,
    DownloadCancelled, // "Later" during the download
    PackageUnreadable, // the program could not be taken out of the package
    SignatureRefused, // the program's signature does not hold: both files deleted
    InstallCannotStart, // pkexec is missing or refused (OutcomeReason says why)
    Started,
};

// Fetches the version file: true with its text; false with the reason, or with
// cancelled set when the person stopped it.
using TFetchVersionProc = std::function<bool(
    const std::string& url, const HttpTimeouts& timeouts, std::string& body, std::string& reason, bool& cancelled)>;

// Runs the install step (taking the program out of the package, checking its
// signature, pkexec) and returns when it is done; it may run it on another
// thread meanwhile. The step touches no window.
using TInstallProc = std::function<void(const std::function<void()>& install)>;
// Runs fetch (the package's download) and returns when it has ended, calling
// tick on the calling thread meanwhile, every few milliseconds: tick tells
// the progress and asks whether to stop. A window runs fetch on a worker.
using TDownloadProc = std::function<void(const std::function<void()>& fetch, const std::function<void()>& tick)>;

// Results of DoUpdate.
constexpr std::uint16_t kUpdateUpToDate = 0;
constexpr std::uint16_t kUpdateStarted = 1;
constexpr std::uint16_t kUpdateFailed = 2;
constexpr std::uint16_t kUpdateNoAnswer = 3; // or the user declined

// Bounds on what a package may make us write.
constexpr std::int64_t kMaxPackageSize = std::int64_t{512} << 20;
constexpr std::int64_t kMaxSetupProgramSize = std::int64_t{256} << 20;

struct VersionInfo {
    std::string version;
    std::string description;
};

// "name=value" lines (CR LF, LF or CR); names without regard to case, the first
// line of a name counts, the value is everything after the first "=".
VersionInfo ParseVersionInfo(std::string_view text);
// Ordinal comparison of the texts: 3.0.0.10 is not newer than 3.0.0.9.
bool IsNewerVersion(std::string_view remote, std::string_view local);
// received * 100 / expected to the nearest whole number, halves to even; 100
// when there is no usable length (none, zero, or smaller than received).
int DownloadPercent(std::int64_t received, std::int64_t expected);

// False in builds for distribution packages, whose package manager updates the
// program: an offered update then leads to the download page instead.
bool SelfUpdateReplacesProgram();

// The arguments that start a program in setup mode to replace programFile.
std::vector<std::string> SetupParameters(const std::string& programFile);

// Takes the new program out of the package: the package path without its
// extension, whose file name is also the entry's name ("Ledgerlift"). Empty
// when anything fails; the partial file is then deleted.
std::string ExtractSetupProgram(const std::string& packagePath);
// True when the package's entry "<program name>.sig" is a valid Ed25519
// signature of the extracted program under the public key (64 hex digits).
bool VerifySetupProgram(const std::string& setupPath, const std::string& packagePath, std::string_view publicKeyHex);

class TSelfUpdater {
public:
    explicit TSelfUpdater(TShowUpdateProc showUpdate);

    // The check, and the offer through the window when the host names a newer
    // version. SpecialParams are the new program's arguments (SetupParameters).
    std::uint16_t DoUpdate(const std::string& Version, const std::string& VersionURL, const std::string& SetupURL,
        const std::vector<std::string>& SpecialParams, const std::string& SetupName, const std::string& ProductURL);
    // Downloads, extracts, verifies and starts the new program; true when it
    // was started (and termination was asked for). A package that fails is
    // deleted with what was taken out of it; when pkexec cannot start or
    // refuses, nothing is started and no termination is asked for.
    bool Proceed(TUpdateProgressProc aProgressProc, TUpdateCancelProc aCancelProc, TUpdateFailureProc aFailureProc);

    // Setup mode: with elevated rights, up to 4 tries a second apart to back up
    // dest as dest + "_previous" and put a copy of source in its place.
    static bool CopyMe(const std::string& source, const std::string& dest);
    // Setup mode: after half a second, starts location when it exists.
    static bool StartMe(const std::string& location);

    // The public key that packages must be signed with; MyApp's by default.
    void setPublicKey(std::string hex) { m_publicKey = std::move(hex); }
    // Where the package is saved; TempFolder() by default.
    void setTempFolder(std::string folder) { m_tempFolder = std::move(folder); }
    void setDownloadTimeouts(const HttpTimeouts& timeouts) { m_downloadTimeouts = timeouts; }
    void setVersionTimeouts(const HttpTimeouts& timeouts) { m_versionTimeouts = timeouts; }
    // Asks the application to end after the new program was started.
    void setTerminateProc(std::function<void()> terminate) { m_terminate = std::move(terminate); }
    // How the version file is fetched; by default on the calling thread.
    void setFetchVersionProc(TFetchVersionProc fetch) { m_fetchVersion = std::move(fetch); }
    // How the install step is run; by default on the calling thread.
    void setInstallProc(TInstallProc install) { m_install = std::move(install); }
    // How the package's download is run; by default on the calling thread,
    // telling its progress from the download's own callbacks.
    void setDownloadProc(TDownloadProc download) { m_download = std::move(download); }

    TUpdateOutcome Outcome() const { return m_outcome; }
    // The system's reason for Unreachable and InstallCannotStart; the remote
    // version for UpToDate.
    const std::string& OutcomeReason() const { return m_outcomeReason; }

    // True while the running download may go on (process-wide).
    static bool DownloadMayContinue();

private:
    // False with the outcome InstallCannotStart when pkexec is missing or does
    // not copy the program into place.
    bool startSetupProgram(const std::string& setupPath);
    void setOutcome(TUpdateOutcome outcome, std::string reason = {});

    std::string FSetupName;
    std::string FSetupURL;
    std::vector<std::string> FParameters;
    TUpdateProgressProc FProgressProc;
    TUpdateCancelProc FCancelProc;
    TUpdateFailureProc FFailureProc;

    TShowUpdateProc m_showUpdate;
    std::string m_publicKey;
    std::string m_tempFolder;
    HttpTimeouts m_downloadTimeouts;
    HttpTimeouts m_versionTimeouts{10000, kVersionCheckTimeoutMs};
    std::function<void()> m_terminate;
    TFetchVersionProc m_fetchVersion;
    TInstallProc m_install;
    TDownloadProc m_download;
    TUpdateOutcome m_outcome = TUpdateOutcome::None;
    std::string m_outcomeReason;
};

} // namespace ledgerlift
