/*
 * Keeps a short list of file paths, newest first, and copies it to and from a settings storage,
 * where loading and adding both leave the list without empty names or repeats and no longer than
 * kMaxFiles.
 */
#include "workspace/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "settings/settings_helper.h"

namespace ledgerlift {

namespace {

constexpr const char* kKey = "RecentFiles";

std::string absolute(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // On an error the path stays as it was given. Otherwise it is tidied as text alone, so
    // "/a/./b/../c" becomes "/a/c" and symbolic links are not followed.
    return ec ? path : full.lexically_normal().string();
}

} // namespace

void RecentFiles::Load(const TStorage& storage)
{
    std::vector<std::string> stored;
    storage.ReadStringList(kKey, stored);
    m_files.clear();
    for (const std::string& file : stored) {
        if (file.empty() || std::find(m_files.begin(), m_files.end(), file) != m_files.end())
            continue;
        m_files.push_back(file);
        if (m_files.size() == kMaxFiles)
            break;
    }
}

void RecentFiles::Store(TStorage& storage) const
{
    storage.WriteStringList(kKey, m_files);
}

void RecentFiles::Add(const std::string& path)
{
    if (path.empty())
        return;
    const std::string file = absolute(path);
    m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end());
    m_files.insert(m_files.begin(), file);
    if (m_files.size() > kMaxFiles)
        m_files.resize(kMaxFiles);
}

} // namespace ledgerlift
