// The settings store: per-user INI files that keep the user's choices between
// runs. There are two process-wide stores, the application's own file
// ("Ledgerlift.ini") and the file shared by all of the maker's applications
// ("mirelda.ini"). Every value lives in the section "main"; a list also owns a
// section "main_<key>" with one line per item.
//
// The store keeps nothing in memory: each read consults the file as it is at
// that moment, and each write is on disk before the call returns. A write
// replaces the file atomically (a temporary file in the same folder, then a
// rename) while holding an advisory lock on it, so two processes writing
// different keys of one file at once both keep their value.
//
// Test seam: AssignStorageFiles honours $XDG_CONFIG_HOME, and the overload with
// an explicit base folder (or TStorage::AssignFile) points a store anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_value.h"

namespace ledgerlift {

// How a store may use its file: a file the program is only given to read
// settings from (--config) is never written.
enum class StorageAccess { ReadWrite, ReadOnly };

class TStorage {
public:
    // Create: no file assigned.
    TStorage();
    // Destroy: flushes and closes the file.
    ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    // Closes the file assigned before (flushing it) and remembers aFileName.
    // The file itself is created only by the first write. A read-only store
    // reads the file as any store does; its writes, deletions and flushes do
    // nothing, so the file is never created, changed or replaced.
    void AssignFile(const std::string& aFileName, StorageAccess access = StorageAccess::ReadWrite);
    // The assigned path, empty if none.
    std::string FileName() const { return FIniFileName; }
    // The folder of the assigned path, ending with "/"; empty if none.
    std::string StorageFolder() const;
    bool IsAssigned() const { return FIni; }
    bool IsReadOnly() const { return FReadOnly; }
    // Why the assigned file cannot be read ("not a regular file", "Permission
    // denied"); empty when it can, or when it is not there (yet). Reads of a
    // store whose file cannot be read give the defaults, and writes to it fail
    // rather than replace it.
    std::string ReadProblem() const;

    // Every read returns def when no file is assigned, the key is absent or the
    // text does not parse. A key present with an empty value reads as "" (not
    // def) for ReadString. Keys compare without regard to case.
    std::string ReadString(std::string_view key, const std::string& def) const;
    void WriteString(std::string_view key, std::string_view value);
    // Decimal; "0x..."/"0X..." (more than two characters) or "$..." is hexadecimal.
    std::int32_t ReadInteger(std::string_view key, std::int32_t def) const;
    void WriteInteger(std::string_view key, std::int32_t value);
    // Stored as 1 or 0; any integer other than 0 reads as true.
    bool ReadBoolean(std::string_view key, bool def) const;
    void WriteBoolean(std::string_view key, bool value);
    // The short date form of the locale facts in force (CurrentLocale()).
    DateValue ReadDate(std::string_view key, DateValue def) const;
    void WriteDate(std::string_view key, DateValue value);
    // Shortest round-trip decimal form with the locale's decimal separator.
    double ReadFloat(std::string_view key, double def) const;
    void WriteFloat(std::string_view key, double value);
    // The read replaces the list's content in one go; unassigned: untouched.
    void ReadStringList(std::string_view key, std::vector<std::string>& list) const;
    void WriteStringList(std::string_view key, const std::vector<std::string>& list);

    // Removes the key's line from "main". A deletion the file system refuses is
    // not reported.
    void DeleteValue(std::string_view key);
    // True when "main" holds a line with this key, even one with an empty value.
    bool ValueStored(std::string_view key) const;

    // Every write is already on disk when it returns; Flush and Reload are kept
    // for callers that expect them and do no harm.
    void Flush();
    void Reload();

    // The section every value lives in.
    static constexpr std::string_view kMainSection = "main";
    // Longest value a read gives back, in characters.
    static constexpr std::size_t kMaxValueLength = 2047;
    // A list count past this is taken as this, so a damaged file cannot make a
    // read exhaust memory.
    static constexpr std::int32_t kMaxListItems = 100000;

private:
    std::string FIniFileName;
    bool FIni = false; // a file is assigned
    bool FReadOnly = false;
};

// The process-wide stores, each created unassigned at its first call and
// destroyed (application store first) at the end of the process.
TStorage& AppStorage();
TStorage& CompanyStorage();

// Assigns both stores under the roaming application-data folder B
// (RoamingAppDataFolder()): the application file is B + appName + ".ini" when
// that file exists, else B + "Mirelda/" + appName + ".ini"; the company file is
// B + "mirelda.ini" when it exists, else B + "Mirelda/mirelda.ini". The
// "Mirelda" folder is created (with its parents) when it is used. A folder that
// cannot be created is not reported here; it shows at the first write.
void AssignStorageFiles(const std::string& appName);
// The same with an explicit base folder in place of the roaming folder.
void AssignStorageFiles(const std::string& appName, const std::string& baseFolder);

// $XDG_CONFIG_HOME when it is an absolute path, else HomeFolder() + "/.config"
// (from $HOME or the password database), ending with "/"; "/" when no home
// folder is known at all.
std::string RoamingAppDataFolder();

} // namespace ledgerlift
