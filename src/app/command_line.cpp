#include "app/command_line.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/unicode_case.h"

namespace ledgerlift {

std::string ExtractFileExt(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(path.substr(dot));
}

OutputKind QuietOutputKind(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return OutputKind::None;
    const std::string ext = UpperCaseAscii(ExtractFileExt(args.back()));
    if (ext == ".CSV")
        return OutputKind::Csv;
    if (ext == ".XLS")
        return OutputKind::Xls;
    if (ext == ".XLSX")
        return OutputKind::Xlsx;
    return OutputKind::None;
}

bool isCommandLineQuiet(const std::vector<std::string>& args)
{
    return QuietOutputKind(args) != OutputKind::None;
}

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
    const std::size_t slash = argument.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? argument : argument.substr(slash + 1);
    return name.find_first_of("*?") != std::string_view::npos;
}

bool IsDirectory(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ExpandedArgument ExpandInputArgument(const std::string& argument)
{
    ExpandedArgument result;
    const std::size_t slash = argument.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : argument.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? argument : argument.substr(slash + 1);
    if (pattern.empty())
        return result;

    if (!HasWildcards(pattern)) {
        bool exists = false;
        if (isRegularFile(argument, &exists))
            result.files.push_back(argument);
        result.matchedAnything = exists;
        return result;
    }

    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return result;
    while (const dirent* entry = ::readdir(dir)) {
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
