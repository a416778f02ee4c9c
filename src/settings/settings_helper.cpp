#include "settings/settings_helper.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/locale_facts.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "settings/ini_document.h"
#include "settings/int_text.h"

namespace ledgerlift {

namespace {

// The key "recent" gives "main_recent". Reading and writing a list both take the name from here,
// so they agree on the section.
std::string listSection(std::string_view key)
{
    std::string name(TStorage::kMainSection);
    name += '_';
    name += key;
    return name;
}

// Reads the file as it is now; a missing or unreadable file reads as empty.
IniDocument loadDocument(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        bytes.clear();
    return IniDocument::FromBytes(std::move(bytes));
}

// A settings file that is a symbolic link (kept in a dotfiles folder, say) is
// written where the link points, so the link survives the replacement.
std::string resolveLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path p = path;
    // The limit ends a circle of links; after 40 hops the path reached so far is used.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // A path that does not exist is no link either, so a link to a file not yet created still
        // resolves to the name it points to.
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec)
            break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        // A relative target counts from the folder of the link, not from the working directory:
        // "/a/s.ini" pointing to "../b/s.ini" becomes "/a/../b/s.ini".
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p.string();
}

// An exclusive advisory lock on the settings file itself, held for one
// read-modify-write. The file is replaced by a rename, so after the lock is
// granted it may no longer be the file at that path; the lock is then taken
// again on the file that is. Only a regular file is locked: the open does not
// block (a FIFO or a terminal line could wait for a partner forever), and
// anything else is refused before the lock is asked for.
class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        for (;;) {
            m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
            if (m_fd < 0)
                return;
            struct stat opened { };
            if (::fstat(m_fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                release();
                return;
            }
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    release();
                    return;
                }
            }
            struct stat locked { };
            struct stat current { };
            if (::fstat(m_fd, &locked) == 0 && ::stat(path.c_str(), &current) == 0 && locked.st_dev == current.st_dev &&
                locked.st_ino == current.st_ino)
                return;
            release();
        }
    }
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the lock
        m_fd = -1;
    }
    // Negative while no file is held; release() resets it, so a second release closes nothing.
    int m_fd = -1;
};

// Changes the file under its lock and replaces it atomically. change returns
// false when it left the document as it was; nothing is written then. A file
// that cannot be read is refused rather than replaced by the change alone.
void modifyFile(const std::string& path, const std::function<bool(IniDocument&)>& change)
{
    const std::string failure = "Unable to write to " + path;
    const std::string target = resolveLinks(path);
    FileLock lock(target);
    if (!lock.held())
        throw LedgerliftError(failure);
    std::string bytes;
    std::string reason;
    if (!ReadFileBytes(target, bytes, &reason))
        throw LedgerliftError(ErrorKind::CannotSave, failure, reason);
    IniDocument doc = IniDocument::FromBytes(std::move(bytes));
    if (!change(doc))
        return;
    WriteFileAtomically(target, doc.ToBytes(), failure);
}

bool fileExists(const std::string& path)
{
    // stat follows links, so a link whose target is missing counts as absent. Anything that is not
    // a folder counts as a file.
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// "m/d/yyyy"-style short date patterns: d, dd, m, mm, yy, yyyy; "/" stands for
// the locale's date separator; anything else is copied.
std::string formatShortDate(DateValue value, const LocaleFacts& facts)
{
    const CivilDate date = DecodeDate(value);
    const std::string& pattern = facts.shortDateFormat;
    std::string out;
    // Pads with zeros on the left up to width and does not cut longer numbers: 7 at width 2 gives
    // "07", 12 at width 1 gives "12".
    auto number = [&out](int n, int width) {
        std::string digits = std::to_string(n);
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
        out += digits;
    };
    // Takes one run of equal letters per pass, ignoring case. For 5 March 2024 the pattern
    // "m/d/yyyy" gives "3/5/2024" when the separator is "/", and "dd.mm.yy" gives "05.03.24", its
    // dots being copied as they are.
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        std::size_t run = 1;
        while (i + run < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[i + run])) == c)
            ++run;
        if (c == 'd') {
            number(date.day, run >= 2 ? 2 : 1);
        } else if (c == 'm') {
            number(date.month, run >= 2 ? 2 : 1);
        } else if (c == 'y') {
            if (run <= 2)
                number(date.year % 100, 2);
            else
                number(date.year, 4);
        } else if (c == '/') {
            for (std::size_t k = 0; k < run; ++k)
                out += facts.dateSeparator;
        } else {
            out.append(pattern, i, run);
        }
        i += run;
    }
    return out;
}

// Reads back what formatShortDate writes: the numbers separated by the date
// separator, in the pattern's order of day, month and year. Two numbers are
// day and month of the current year; a year below 100 is taken within fifty
// years of the current one.
bool parseShortDate(std::string_view text, const LocaleFacts& facts, DateValue& out)
{
    std::string order;
    for (const char ch : facts.shortDateFormat) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos)
            order += c;
    }
    if (order.size() != 3 || facts.dateSeparator.empty())
        return false;
    std::vector<int> numbers;
    std::vector<std::size_t> widths;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t sep = text.find(facts.dateSeparator, pos);
        const std::string_view part =
            TrimBlanksAndTabs(text.substr(pos, sep == std::string_view::npos ? sep : sep - pos));
        int n = 0;
        if (part.empty() || part.size() > 4)
            return false;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (ec != std::errc() || end != part.data() + part.size())
            return false;
        numbers.push_back(n);
        widths.push_back(part.size());
        if (numbers.size() > 3)
            return false;
        if (sep == std::string_view::npos)
            break;
        pos = sep + facts.dateSeparator.size();
    }
    const CivilDate today = DecodeDate(Now());
    int day = 0, month = 0, year = today.year;
    if (numbers.size() == 3) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (order[i] == 'd')
                day = numbers[i];
            else if (order[i] == 'm')
                month = numbers[i];
            else {
                year = numbers[i];
                if (widths[i] <= 2) {
                    year += today.year / 100 * 100;
                    if (year > today.year + 50)
                        year -= 100;
                    else if (year <= today.year - 50)
                        year += 100;
                }
            }
        }
    } else if (numbers.size() == 2) {
        // The year drops out of the order.
        std::string dm;
        for (const char c : order)
            if (c != 'y')
                dm += c;
        day = dm[0] == 'd' ? numbers[0] : numbers[1];
        month = dm[0] == 'm' ? numbers[0] : numbers[1];
    } else {
        return false;
    }
    return TryEncodeDate(year, month, day, out);
}

std::string formatFloat(double value, const LocaleFacts& facts)
{
    // Without a precision, to_chars picks the shorter of the fixed and exponent forms, which for a
    // double stays well under 64 characters, so the call cannot run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // to_chars writes a point whatever the locale, so 1234.5 becomes "1234,5" where the separator
    // is a comma. Whole numbers have no point and stay as they are.
    if (const std::size_t dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, facts.decimalSeparator);
    return text;
}

bool parseFloat(std::string_view text, const LocaleFacts& facts, double& out)
{
    std::string plain(TrimBlanksAndTabs(text));
    if (plain.empty())
        return false;
    if (facts.decimalSeparator != ".") {
        if (plain.find('.') != std::string::npos)
            return false;
        if (const std::size_t sep = plain.find(facts.decimalSeparator); sep != std::string::npos)
            plain.replace(sep, facts.decimalSeparator.size(), ".");
    }
    const char* begin = plain.data();
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [end, ec] = std::from_chars(begin, plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size())
        return false;
    out = value;
    return true;
}

// The two stores, destroyed application store first at the end of the process.
struct Stores {
    std::unique_ptr<TStorage> app;
    std::unique_ptr<TStorage> company;
    ~Stores()
    {
        // Explicit because members are otherwise destroyed in reverse order of declaration, which
        // would take the company store first.
        app.reset();
        company.reset();
    }
};

Stores& stores()
{
    // Created at the first call and destroyed at normal process exit, which is when the order in
    // ~Stores applies.
    static Stores instance;
    return instance;
}

std::string withSlash(std::string folder)
{
    // An empty folder becomes "/", the root. Callers rely on the slash, since they join paths by
    // plain appending.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The file's own folder when the file lies directly in base, else base +
// "Mirelda/", created with its parents (a failure shows at the first write).
std::string settingsFolder(const std::string& base, const std::string& fileName)
{
    // Needs base to end with "/", which AssignStorageFiles sees to. A file found here keeps its
    // place, and no subfolder is created for it.
    if (fileExists(base + fileName))
        return base;
    const std::string folder = base + "Mirelda/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

} // namespace

TStorage::TStorage() = default;

TStorage::~TStorage()
{
    Flush();
}

void TStorage::AssignFile(const std::string& aFileName, StorageAccess access)
{
    Flush();
    FIniFileName = aFileName;
    FIni = !aFileName.empty();
    FReadOnly = access == StorageAccess::ReadOnly;
}

std::string TStorage::ReadProblem() const
{
    if (!FIni)
        return {};
    std::string bytes;
    std::string reason;
    if (ReadFileBytes(FIniFileName, bytes, &reason))
        return {};
    // A file that is not there yet is a first run, not a problem.
    struct stat st { };
    if (::stat(FIniFileName.c_str(), &st) != 0 && errno == ENOENT)
        return {};
    return reason;
}

std::string TStorage::StorageFolder() const
{
    if (FIniFileName.empty())
        return {};
    return std::string(FolderPart(FIniFileName));
}

std::string TStorage::ReadString(std::string_view key, const std::string& def) const
{
    if (!FIni)
        return def;
    auto value = loadDocument(FIniFileName).ReadValue(kMainSection, key, kMaxValueLength);
    return value ? std::move(*value) : def;
}

void TStorage::WriteString(std::string_view key, std::string_view value)
{
    if (!FIni || FReadOnly)
        return;
    modifyFile(FIniFileName, [&](IniDocument& doc) {
        doc.WriteValue(kMainSection, key, value);
        return true;
    });
}

std::int32_t TStorage::ReadInteger(std::string_view key, std::int32_t def) const
{
    if (!FIni)
        return def;
    const auto value = loadDocument(FIniFileName).ReadValue(kMainSection, key, kMaxValueLength);
    std::int32_t n = 0;
    return value && TryStrToInt(*value, n) ? n : def;
}

void TStorage::WriteInteger(std::string_view key, std::int32_t value)
{
    WriteString(key, std::to_string(value));
}

bool TStorage::ReadBoolean(std::string_view key, bool def) const
{
    // The default travels through as 1 or 0, so a text such as "true", which is no integer, yields
    // def.
    return ReadInteger(key, def ? 1 : 0) != 0;
}

void TStorage::WriteBoolean(std::string_view key, bool value)
{
    WriteString(key, value ? "1" : "0");
}

DateValue TStorage::ReadDate(std::string_view key, DateValue def) const
{
    if (!FIni)
        return def;
    const auto value = loadDocument(FIniFileName).ReadValue(kMainSection, key, kMaxValueLength);
    DateValue date = 0;
    // The stored text does not name its pattern: "5/3/2024" written under "d/m/yyyy" is 5 March,
    // but reads as 3 May once the pattern is "m/d/yyyy".
    return value && parseShortDate(*value, CurrentLocale(), date) ? date : def;
}

void TStorage::WriteDate(std::string_view key, DateValue value)
{
    // Under a "yy" pattern the century is not stored; reading works it out again from the year
    // current at that time.
    WriteString(key, formatShortDate(value, CurrentLocale()));
}

double TStorage::ReadFloat(std::string_view key, double def) const
{
    if (!FIni)
        return def;
    const auto value = loadDocument(FIniFileName).ReadValue(kMainSection, key, kMaxValueLength);
    double number = 0;
    // After a change from point to comma as separator, a stored "1.5" yields def, while a whole
    // number such as "2" still reads.
    return value && parseFloat(*value, CurrentLocale(), number) ? number : def;
}

void TStorage::WriteFloat(std::string_view key, double value)
{
    WriteString(key, formatFloat(value, CurrentLocale()));
}

void TStorage::ReadStringList(std::string_view key, std::vector<std::string>& list) const
{
    if (!FIni)
        return;
    // One load serves both the count and the items, so they match even if another process replaces
    // the file meanwhile.
    const IniDocument doc = loadDocument(FIniFileName);
    std::int32_t count = 0;
    if (const auto value = doc.ReadValue(kMainSection, key, kMaxValueLength); !value || !TryStrToInt(*value, count))
        count = 0;
    // Caps large counts only; a negative one passes and is caught by the test for count > 0,
    // giving an empty list.
    count = std::min(count, kMaxListItems);
    std::vector<std::string> items;
    if (count > 0) {
        auto values = doc.SectionValues(listSection(key), kMaxValueLength);
        items.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const auto it = values.find(std::to_string(i));
            items.push_back(it == values.end() ? std::string() : std::move(it->second));
        }
    }
    list = std::move(items);
}

void TStorage::WriteStringList(std::string_view key, const std::vector<std::string>& list)
{
    if (!FIni || FReadOnly)
        return;
    modifyFile(FIniFileName, [&](IniDocument& doc) {
        if (list.empty())
            doc.DeleteKey(kMainSection, key);
        else
            doc.WriteValue(kMainSection, key, std::to_string(list.size()));
        const std::string section = listSection(key);
        doc.EraseSection(section);
        if (!list.empty()) {
            std::vector<std::pair<std::string, std::string>> values;
            values.reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                values.emplace_back(std::to_string(i), list[i]);
            doc.AppendSection(section, values);
        }
        return true;
    });
}

void TStorage::DeleteValue(std::string_view key)
{
    if (!FIni || FReadOnly || !fileExists(FIniFileName))
        return;
    try {
        modifyFile(FIniFileName, [&](IniDocument& doc) { return doc.DeleteKey(kMainSection, key); });
    } catch (const LedgerliftError&) {
        // A deletion the file system refuses is not reported.
    }
}

bool TStorage::ValueStored(std::string_view key) const
{
    return FIni && loadDocument(FIniFileName).HasKey(kMainSection, key);
}

void TStorage::Flush()
{
    // Each write has replaced the file before it returned; nothing is pending.
}

void TStorage::Reload()
{
    // Reads always consult the file, so there is nothing to read again.
    Flush();
}

TStorage& AppStorage()
{
    auto& s = stores();
    if (!s.app)
        s.app = std::make_unique<TStorage>();
    return *s.app;
}

TStorage& CompanyStorage()
{
    auto& s = stores();
    if (!s.company)
        s.company = std::make_unique<TStorage>();
    return *s.company;
}

std::string RoamingAppDataFolder()
{
    // A relative $XDG_CONFIG_HOME is invalid and ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return withSlash(config);
    if (const std::string home = HomeFolder(); !home.empty())
        return withSlash((home == "/" ? std::string() : home) + "/.config");
    return "/";
}

void AssignStorageFiles(const std::string& appName)
{
    AssignStorageFiles(appName, RoamingAppDataFolder());
}

void AssignStorageFiles(const std::string& appName, const std::string& baseFolder)
{
    const std::string base = withSlash(baseFolder);
    const std::string appFile = appName + ".ini";
    const std::string companyFile = "mirelda.ini";
    // The two files are looked up separately, so one may lie directly in base and the other in the
    // subfolder. With base "/u/cfg" and neither file present, the application "Ledgerlift" gets
    // "/u/cfg/Mirelda/Ledgerlift.ini".
    const std::string appFolder = settingsFolder(base, appFile);
    const std::string companyFolder = settingsFolder(base, companyFile);
    AppStorage().AssignFile(appFolder + appFile);
    CompanyStorage().AssignFile(companyFolder + companyFile);
}

} // namespace ledgerlift
