#include "platform/file_patterns.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

std::u32string upperCharacters(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(UpperCaseChar(NextUtf8Char(text, pos)));
    return out;
}

} // namespace

bool MatchesWildcard(std::string_view patternText, std::string_view nameText)
{
    const std::u32string pattern = upperCharacters(patternText);
    const std::u32string name = upperCharacters(nameText);
    // Iterative matcher with one backtrack point for the last "*".
    std::size_t p = 0, n = 0, starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

namespace {
bool isRegularFile(const std::string& path, bool* exists = nullptr)
{
    struct stat st { };
    const bool ok = ::stat(path.c_str(), &st) == 0;
    if (exists)
        *exists = ok;
    return ok && S_ISREG(st.st_mode);
}
} // namespace

bool HasWildcards(std::string_view argument)
{
    return NamePart(argument).find_first_of("*?") != std::string_view::npos;
}

bool IsDirectory(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ExpandedArgument ExpandInputArgument(const std::string& argument)
{
    ExpandedArgument result;
    const std::string folder(FolderPart(argument));
    const std::string pattern(NamePart(argument));
    if (pattern.empty())
        return result;

    // A name that exists is that entry, wildcards or not: "a?.ofx" is the file
    // of that name when there is one (the shell hands such names over after
    // its own expansion, and a desktop's file manager too).
    bool exists = false;
    if (isRegularFile(argument, &exists))
        result.files.push_back(argument);
    if (exists || !HasWildcards(pattern)) {
        result.matchedAnything = exists;
        return result;
    }

    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        // A folder that is not there matches nothing; one that is there but
        // cannot be listed is a failure, not an empty match.
        if (errno != ENOENT && errno != ENOTDIR)
            result.folderError = std::strerror(errno);
        return result;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                result.folderError = std::strerror(errno);
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!MatchesWildcard(pattern, name))
            continue;
        result.matchedAnything = true;
        std::string path = folder + std::string(name);
        if (isRegularFile(path))
            result.files.push_back(std::move(path));
    }
    ::closedir(dir);
    // The same command gives the same rows on every machine: by name without
    // regard to letter case, then byte by byte.
    std::sort(result.files.begin(), result.files.end(), [](const std::string& a, const std::string& b) {
        const std::u32string ua = upperCharacters(a), ub = upperCharacters(b);
        return ua != ub ? ua < ub : a < b;
    });
    return result;
}

} // namespace ledgerlift
