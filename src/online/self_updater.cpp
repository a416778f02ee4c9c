#include "online/self_updater.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "online/app_identity.h"
#include "online/shell_open.h"
#include "online/zip_archive.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// Turns true once the package file is open and false again on a cancel or at the end of Proceed.
// It is one value for all updaters in the process.
bool g_downloadMayContinue = false;

// Removes a file left from an earlier run; false when one is there and stays.
bool removeLeftover(const std::string& path)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    return false;
}

// The temporary folder is shared with other users: files are created afresh,
// never through a link, and readable by the owner only, so nobody can swap the
// program between its check and its start.
int createPrivateFile(const std::string& path, mode_t mode)
{
    // O_EXCL refuses an existing name, so an old file must go first. The descriptor belongs to the
    // caller, and -1 covers both a leftover that stays and a failed open.
    if (!removeLeftover(path))
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::string withoutExtension(const std::string& path)
{
    return path.substr(0, path.size() - ExtensionPart(path).size());
}

// Reads an entry that must be exactly size bytes long.
bool readWholeEntry(Stream& stream, std::int64_t size, const std::function<bool(const char*, std::size_t)>& sink)
{
    char buffer[65536];
    std::int64_t left = size;
    while (left > 0) {
        // The cap keeps a read within both the buffer and the stated size: 70000 bytes take at
        // least two reads, the first of at most 65536.
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buffer));
        const std::size_t n = stream.read(buffer, want);
        if (n == 0 || !sink(buffer, n))
            return false;
        left -= static_cast<std::int64_t>(n);
    }
    // Data beyond the stated size mean the archive lied about it.
    char extra;
    return stream.read(&extra, 1) == 0;
}

bool sameFileContent(const std::string& a, const std::string& b)
{
    std::string left, right;
    return ReadFileBytes(a, left) && ReadFileBytes(b, right) && left == right;
}

} // namespace

VersionInfo ParseVersionInfo(std::string_view text)
{
    VersionInfo info;
    bool haveVersion = false;
    bool haveDescription = false;
    const TextDocument document = MakeTextDocument(std::string(text));
    for (const std::string_view line : document.lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // The name runs up to the first "=": "version = x" names "version ".
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        // The flag, not an empty value, marks a name as seen, so a first line "version=" keeps the
        // version empty even if a later line fills it.
        if (!haveVersion && EqualsIgnoreCaseAscii(name, "version")) {
            info.version = value;
            haveVersion = true;
        } else if (!haveDescription && EqualsIgnoreCaseAscii(name, "description")) {
            info.description = value;
            haveDescription = true;
        }
    }
    return info;
}

// Compares byte by byte, so "3.1.0" beats "3.0.9" at the third character, and a longer text beats
// its own prefix. An empty remote version, as from an answer without a version line, is never
// newer.
bool IsNewerVersion(std::string_view remote, std::string_view local)
{
    return remote.compare(local) > 0;
}

int DownloadPercent(std::int64_t received, std::int64_t expected)
{
    if (expected <= 0 || expected < received)
        return 100;
    const std::int64_t scaled = received * 100;
    std::int64_t quotient = scaled / expected;
    const std::int64_t twiceRemainder = (scaled % expected) * 2;
    // Exact halves go to the even neighbour: 1 of 8 is 12 remainder 4 and stays 12, while 3 of 8
    // is 37 remainder 4 and becomes 38.
    if (twiceRemainder > expected || (twiceRemainder == expected && quotient % 2 != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

bool SelfUpdateReplacesProgram()
{
#ifdef LEDGERLIFT_SELF_UPDATE
    return true;
#else
    return false;
#endif
}

// startSetupProgram looks for exactly this two-item form before it restarts the program, so the
// two must change together.
std::vector<std::string> SetupParameters(const std::string& programFile)
{
    return {"setup", programFile};
}

std::string ExtractSetupProgram(const std::string& packagePath)
{
    const std::string setupPath = withoutExtension(packagePath);
    if (setupPath == packagePath)
        return {};
    const std::string entryName = std::string(NamePart(setupPath));
    const int fd = createPrivateFile(setupPath, 0700);
    if (fd < 0)
        return {};
    bool ok = false;
    try {
        TZipArchive zip;
        zip.OpenArchive(packagePath);
        const std::int64_t size = zip.ZipEntries().GetUncompressedSize(entryName);
        auto stream = zip.OpenFile(entryName);
        ok = stream && size <= kMaxSetupProgramSize &&
            readWholeEntry(
                *stream, size, [fd](const char* data, std::size_t n) { return WriteAllToDescriptor(fd, data, n); });
    } catch (...) {
        ok = false;
    }
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(setupPath.c_str());
        return {};
    }
    return setupPath;
}

bool VerifySetupProgram(const std::string& setupPath, const std::string& packagePath, std::string_view publicKeyHex)
{
    try {
        if (sodium_init() < 0)
            return false;
        unsigned char key[crypto_sign_PUBLICKEYBYTES];
        std::size_t keyLength = 0;
        const std::string hex(publicKeyHex);
        if (sodium_hex2bin(key, sizeof key, hex.c_str(), hex.size(), nullptr, &keyLength, nullptr) != 0 ||
            keyLength != sizeof key || hex.size() != 2 * sizeof key)
            return false;

        TZipArchive zip;
        zip.OpenArchive(packagePath);
        const std::string signatureName = std::string(NamePart(setupPath)) + ".sig";
        if (zip.ZipEntries().GetUncompressedSize(signatureName) != crypto_sign_BYTES)
            return false;
        auto stream = zip.OpenFile(signatureName);
        std::string signature;
        if (!stream || !readWholeEntry(*stream, crypto_sign_BYTES, [&](const char* data, std::size_t n) {
                signature.append(data, n);
                return true;
            }))
            return false;

        std::string program;
        if (!ReadFileBytes(setupPath, program))
            return false;
        return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                   reinterpret_cast<const unsigned char*>(program.data()), program.size(), key) == 0;
    } catch (...) {
        return false;
    }
}

TSelfUpdater::TSelfUpdater(TShowUpdateProc showUpdate)
    : m_showUpdate(std::move(showUpdate)), m_publicKey(MyApp().UpdatePublicKey()), m_tempFolder(TempFolder())
{
}

bool TSelfUpdater::DownloadMayContinue()
{
    return g_downloadMayContinue;
}

std::uint16_t TSelfUpdater::DoUpdate(const std::string& Version, const std::string& VersionURL,
    const std::string& SetupURL, const std::vector<std::string>& SpecialParams, const std::string& SetupName,
    const std::string& ProductURL)
{
    std::uint16_t result = kUpdateNoAnswer;
    FSetupName = SetupName;
    FSetupURL = SetupURL;
    FParameters = SpecialParams;

    setOutcome(TUpdateOutcome::None);
    std::string body;
    std::string reason;
    bool cancelled = false;
    const bool fetched = m_fetchVersion ? m_fetchVersion(VersionURL, m_versionTimeouts, body, reason, cancelled) : [&] {
        HttpControl control;
        const bool ok = HttpGetText(VersionURL, body, m_versionTimeouts, control);
        reason = control.reason;
        return ok;
    }();
    if (!fetched) {
        setOutcome(cancelled ? TUpdateOutcome::CheckCancelled : TUpdateOutcome::Unreachable, reason);
        return result;
    }
    const VersionInfo remote = ParseVersionInfo(body);
    if (!IsNewerVersion(remote.version, Version)) {
        setOutcome(TUpdateOutcome::UpToDate, remote.version);
        return kUpdateUpToDate;
    }
    setOutcome(TUpdateOutcome::Declined);
    if (!m_showUpdate)
        return result;
    const TUpdateProceedProc proceed = [this](TUpdateProgressProc progress, TUpdateCancelProc cancel,
                                           TUpdateFailureProc failure) {
        return Proceed(std::move(progress), std::move(cancel), std::move(failure));
    };
    switch (m_showUpdate(remote.version, remote.description, proceed, ProductURL, ProductURL)) {
    case TModalResult::mrOk: result = kUpdateStarted; break;
    case TModalResult::mrAbort: result = kUpdateFailed; break;
    default: break;
    }
    return result;
}

bool TSelfUpdater::Proceed(
    TUpdateProgressProc aProgressProc, TUpdateCancelProc aCancelProc, TUpdateFailureProc aFailureProc)
{
    FProgressProc = std::move(aProgressProc);
    FCancelProc = std::move(aCancelProc);
    FFailureProc = std::move(aFailureProc);
    const auto failure = [this] {
        if (FFailureProc)
            FFailureProc();
    };
    const auto cancelled = [this] {
        if (FCancelProc && FCancelProc()) {
            g_downloadMayContinue = false;
            return true;
        }
        return false;
    };

    bool result = false;
    const std::string packagePath = m_tempFolder + FSetupName;
    do {
        const int fd = createPrivateFile(packagePath, 0600);
        if (fd < 0) {
            setOutcome(TUpdateOutcome::DownloadFailed);
            failure();
            break;
        }
        g_downloadMayContinue = true;
        // The download's callbacks only leave word in these; tick, on the
        // calling thread, tells the progress and asks whether to stop.
        std::atomic<int> percent{-1};
        std::atomic<bool> stop{false};
        const auto tick = [&] {
            const int told = percent.exchange(-1);
            if (told >= 0 && FProgressProc)
                FProgressProc(told);
            if (cancelled())
                stop.store(true);
        };
        const bool aside = static_cast<bool>(m_download);
        DownloadCallbacks callbacks;
        callbacks.onPiece = [&](std::int64_t received, std::int64_t expected) {
            percent.store(DownloadPercent(received, expected));
            if (!aside)
                tick();
            return !stop.load();
        };
        // Also asked while no data arrive, so a stalled download can be stopped.
        callbacks.onWait = [&] {
            if (!aside)
                tick();
            return !stop.load();
        };
        DownloadResult download = DownloadResult::Failed;
        const auto fetch = [&] {
            download = HttpDownload(FSetupURL, fd, callbacks, kMaxPackageSize, m_downloadTimeouts);
        };
        if (aside)
            m_download(fetch, tick);
        else
            fetch();
        const bool closed = ::close(fd) == 0;
        if (download == DownloadResult::Failed || !closed)
            failure();
        if (download != DownloadResult::Done || !closed || !g_downloadMayContinue) {
            ::unlink(packagePath.c_str());
            setOutcome(download == DownloadResult::Stopped || (closed && download == DownloadResult::Done)
                    ? TUpdateOutcome::DownloadCancelled
                    : TUpdateOutcome::DownloadFailed);
            break;
        }

        // Taking the program out, checking it and waiting for pkexec (and the
        // person's consent) take their time: through m_install, off the
        // window's thread. setOutcome is called there, and read here after.
        bool installed = false;
        const auto install = [&] {
            const std::string setupPath = ExtractSetupProgram(packagePath);
            if (setupPath.empty()) {
                ::unlink(packagePath.c_str());
                setOutcome(TUpdateOutcome::PackageUnreadable);
                return;
            }
            if (!VerifySetupProgram(setupPath, packagePath, m_publicKey)) {
                ::unlink(setupPath.c_str());
                ::unlink(packagePath.c_str());
                setOutcome(TUpdateOutcome::SignatureRefused);
                return;
            }
            if (!startSetupProgram(setupPath)) {
                ::unlink(setupPath.c_str());
                ::unlink(packagePath.c_str());
                return;
            }
            installed = true;
        };
        if (m_install)
            m_install(install);
        else
            install();
        if (!installed)
            break;
        setOutcome(TUpdateOutcome::Started);
        if (m_terminate)
            m_terminate();
        result = true;
    } while (false);
    g_downloadMayContinue = false;
    failure();
    return result;
}

void TSelfUpdater::setOutcome(TUpdateOutcome outcome, std::string reason)
{
    m_outcome = outcome;
    m_outcomeReason = std::move(reason);
}

bool TSelfUpdater::startSetupProgram(const std::string& setupPath)
{
    std::vector<std::string> argv{"pkexec", setupPath};
    argv.insert(argv.end(), FParameters.begin(), FParameters.end());
    // pkexec runs the new program as root without the user's session (no
    // display), and returns when its setup mode has copied it into place. The
    // updated program is then started from here, as the user.
    const int status = System().runProcess(argv);
    if (status != 0) {
        // -1: pkexec is not there (or cannot be run); 126: the person
        // dismissed the authentication; 127: not authorised.
        setOutcome(TUpdateOutcome::InstallCannotStart,
            status < 0 ? "pkexec is not available" : "pkexec ended with status " + std::to_string(status));
        return false;
    }
    if (FParameters.size() == 2 && FParameters[0] == "setup" && sameFileContent(FParameters[1], setupPath))
        System().startProcess({FParameters[1]});
    return true;
}

bool TSelfUpdater::CopyMe(const std::string& source, const std::string& dest)
{
    if (!System().isElevated())
        return false;
    bool copied = false;
    for (int attempt = 0; attempt < 4 && !copied; ++attempt) {
        // Waits before the first try as well, giving the old program a second to end; four failed
        // tries take at least four seconds.
        System().sleepMs(1000);
        std::error_code ec;
        // With the error code overload a missing dest, as on a first install, does not throw, and
        // the copy goes on without a backup.
        std::filesystem::copy_file(dest, dest + "_previous", std::filesystem::copy_options::overwrite_existing, ec);
        std::string bytes;
        if (!ReadFileBytes(source, bytes))
            continue;
        const bool existed = ::access(dest.c_str(), F_OK) == 0;
        try {
            // A new file is renamed into place, so a running old program is no
            // obstacle and a failed copy leaves the old file whole.
            WriteFileAtomically(dest, bytes, "Cannot save to this file");
            copied = true;
        } catch (...) {
            continue;
        }
        struct stat st { };
        // A dest that was not there takes the permission bits of source, the execute right among
        // them; 07777 masks off the file type.
        if (!existed && ::stat(source.c_str(), &st) == 0)
            ::chmod(dest.c_str(), st.st_mode & 07777);
    }
    return copied;
}

bool TSelfUpdater::StartMe(const std::string& location)
{
    System().sleepMs(500);
    if (::access(location.c_str(), F_OK) != 0)
        return false;
    // Under pkexec this process is root outside the user's session: the
    // program that asked for the update starts the new one as the user.
    if (System().isElevated() && std::getenv("PKEXEC_UID"))
        return true;
    return System().startProcess({location});
}

} // namespace ledgerlift
