#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

namespace {

// The output extensions the program knows, and the format each selects.
struct KnownExtension {
    const char* extension; // upper case
    OutputFormat format;
    // Whether a file of this extension may hold format: POSH and Mint are
    // layouts of CSV.
    bool holds(OutputFormat other) const
    {
        return other == format ||
            (format == OutputFormat::Csv && (other == OutputFormat::Posh || other == OutputFormat::Mint));
    }
};
// clang-format off
constexpr KnownExtension kExtensions[] = {
    {".CSV", OutputFormat::Csv},   {".XLS", OutputFormat::Xls},   {".XLSX", OutputFormat::Xlsx},
    {".PDF", OutputFormat::Pdf},   {".JSON", OutputFormat::Json}, {".JSONL", OutputFormat::Json},
};
// clang-format on

const KnownExtension* knownExtension(std::string_view path)
{
    const std::string ext = UpperCaseAscii(ExtractFileExt(path));
    for (const KnownExtension& known : kExtensions)
        if (ext == known.extension)
            return &known;
    return nullptr;
}

} // namespace

std::optional<OutputFormat> FormatFromExtension(std::string_view path)
{
    const KnownExtension* known = knownExtension(path);
    return known ? std::optional(known->format) : std::nullopt;
}

namespace {

template <typename T> struct Choice {
    const char* name;
    T value;
};

template <typename T, std::size_t N> std::optional<T> choose(const Choice<T> (&choices)[N], const std::string& name)
{
    for (const Choice<T>& c : choices)
        if (name == c.name)
            return c.value;
    return std::nullopt;
}

// clang-format off
constexpr Choice<OutputFormat> kFormats[] = {
    {"csv", OutputFormat::Csv}, {"posh", OutputFormat::Posh}, {"mint", OutputFormat::Mint},
    {"xls", OutputFormat::Xls}, {"xlsx", OutputFormat::Xlsx}, {"pdf", OutputFormat::Pdf},
    {"json", OutputFormat::Json},
};
constexpr Choice<OutputSection> kSections[] = {
    {"transactions", OutputSection::Transactions}, {"categories", OutputSection::Categories},
    {"memorized", OutputSection::Memorized},
};
constexpr Choice<int> kQifDateOrders[] = {{"mdy", 0}, {"dmy", 1}, {"ymd", 2}};
constexpr Choice<InputKind> kInputKinds[] = {{"ofx", InputKind::Ofx}, {"qif", InputKind::Qif}};
// clang-format on

const char* formatName(OutputFormat format)
{
    for (const Choice<OutputFormat>& c : kFormats)
        if (c.value == format)
            return c.name;
    return "";
}

CommandLine usageError(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    QuietRequest& r = line.request;
    std::vector<std::string> positional;
    std::optional<std::string> output;
    std::optional<OutputFormat> format;
    bool anyOption = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            if (args.size() != 1)
                return usageError("'" + arg + "' stands alone");
            line.action = arg == "--version" ? CommandLine::Action::Version : CommandLine::Action::Help;
            return line;
        }
        // "--name=value" is "--name value".
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        auto flag = [&](bool& target) -> std::optional<CommandLine> {
            if (inlineValue)
                return usageError("option '" + arg + "' takes no value");
            target = true;
            return std::nullopt;
        };
        anyOption = true;
        std::optional<CommandLine> failed;
        auto needValue = [&](const char* what) -> std::optional<std::string> {
            std::optional<std::string> v = value();
            if (!v)
                failed = usageError("option '" + arg + "' needs " + what);
            return v;
        };
        auto pick = [&](const auto& choices, const char* what, auto& target) {
            if (const auto v = needValue(what)) {
                if (const auto chosen = choose(choices, *v))
                    target = *chosen;
                else
                    failed = usageError("unknown " + std::string(what) + " '" + *v + "' for '" + arg + "'");
            }
        };
        if (arg == "-o" || arg == "--output") {
            output = needValue("a file name");
        } else if (arg == "-f" || arg == "--format") {
            OutputFormat chosen{};
            pick(kFormats, "format", chosen);
            format = chosen;
        } else if (arg == "--section") {
            pick(kSections, "section", r.section);
        } else if (arg == "--qif-dates") {
            int order = 0;
            pick(kQifDateOrders, "date order", order);
            r.qifDateOrder = order;
        } else if (arg == "--input-kind") {
            pick(kInputKinds, "input kind", r.inputKind);
        } else if (arg == "--date-format") {
            r.dateFormat = needValue("a pattern");
        } else if (arg == "--currency-format") {
            r.currencyFormat = needValue("a pattern");
        } else if (arg == "--shares-format") {
            r.sharesFormat = needValue("a pattern");
        } else if (arg == "--language") {
            if (const auto v = needValue("a language code"))
                r.language = *v;
        } else if (arg == "--config") {
            if (const auto v = needValue("a file name"))
                r.configFile = *v;
        } else if (arg == "--no-header") {
            failed = flag(r.noHeader);
        } else if (arg == "--clean") {
            failed = flag(r.clean);
        } else if (arg == "--fix-references") {
            failed = flag(r.fixReferences);
        } else if (arg == "-q" || arg == "--quiet") {
            failed = flag(r.quiet);
        } else {
            return usageError("unknown option '" + arg + "'");
        }
        if (failed)
            return *failed;
    }

    if (!output && positional.size() >= 2 && FormatFromExtension(positional.back())) {
        output = positional.back();
        positional.pop_back();
    }
    if (!output) {
        if (anyOption)
            return usageError("no output: name one with -o FILE (or - for standard output)");
        line.files = std::move(positional);
        return line;
    }
    if (positional.empty())
        return usageError("no input: name the statements to convert");
    r.output = *output;
    r.inputs = std::move(positional);
    if (format) {
        // -f decides; an extension of another known format would give a file
        // whose name lies about what it holds.
        const KnownExtension* known = knownExtension(r.output);
        if (known && !known->holds(*format))
            return usageError("'-f " + std::string(formatName(*format)) + "' does not go with the output '" + r.output +
                "', whose extension names " + formatName(known->format) + ": change one of them");
        r.format = *format;
    } else if (const auto byExtension = FormatFromExtension(r.output)) {
        r.format = *byExtension;
    } else if (r.output != "-") {
        return usageError("cannot tell the format of '" + r.output + "': name it with -f FORMAT");
    }
    if (std::count(r.inputs.begin(), r.inputs.end(), "-") > 1)
        return usageError("standard input can be read only once");
    line.action = CommandLine::Action::Quiet;
    return line;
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
