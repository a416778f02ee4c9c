// The files loaded last, newest first, as the File menu offers them again.
// They are kept in the application settings under "RecentFiles".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ledgerlift {

class TStorage;

class RecentFiles {
public:
    static constexpr std::size_t kMaxFiles = 10;

    // Reads the stored list (empty names and repeats dropped, at most kMaxFiles).
    void Load(const TStorage& storage);
    void Store(TStorage& storage) const;

    // Puts path (made absolute) first; an entry for the same file moves up.
    void Add(const std::string& path);
    void Clear() { m_files.clear(); }
    const std::vector<std::string>& Files() const { return m_files; }

private:
    std::vector<std::string> m_files;
};

} // namespace ledgerlift
