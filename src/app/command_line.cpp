/*
 * Turns the arguments of a run into a CommandLine: an action to take, the files to open, a filled
 * request for a conversion without the window, or a usage error with its text. One pass over the
 * arguments sorts them into options and positional names, and the steps after it settle output,
 * inputs and format, in that order, because each relies on the one before. Checks between options
 * come last, once the format is known. The first problem found ends the parse, and nothing is
 * opened or written here.
 */
#include "app/command_line.h"

#include <algorithm>

#include "export/column_choice.h"

namespace ledgerlift {

namespace {

// A word the user may type and the value it stands for. The tables below are searched by choose,
// so a new word needs only a new row.
template <typename T> struct Choice {
    const char* name;
    T value;
};

// The match is exact and case-sensitive: "dmy" gives 1 from kQifDateOrders, while "DMY" gives
// nullopt, which the caller must turn into an error.
template <typename T, std::size_t N> std::optional<T> choose(const Choice<T> (&choices)[N], const std::string& name)
{
    for (const Choice<T>& c : choices)
        if (name == c.name)
            return c.value;
    return std::nullopt;
}

// clang-format off
constexpr Choice<ActiveSection> kSections[] = {
    {"transactions", ActiveSection::Transactions}, {"categories", ActiveSection::Categories},
    {"memorized", ActiveSection::Memorized},
};
constexpr Choice<int> kQifDateOrders[] = {{"mdy", 0}, {"dmy", 1}, {"ymd", 2}};
constexpr Choice<InputKind> kInputKinds[] = {{"ofx", InputKind::Ofx}, {"qif", InputKind::Qif}};
// clang-format on

std::string formatName(OutputKind kind)
{
    return std::string(OutputKindInfoOf(kind).name);
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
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
    // An alias into line, so each option stored through r is already part of what is returned.
    QuietRequest& r = line.request;
    std::vector<std::string> positional;
    // Optional, so that an output or format not given stays distinct from one given; the rules
    // after the loop depend on that.
    std::optional<std::string> output;
    std::optional<OutputKind> format;
    bool anyOption = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, since the "=value" part is cut off it below.
        std::string arg = args[i];
        // A lone "-" is a name, not an option, and so is an empty argument. After "--" even
        // "-x.qif" is a name.
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Tested before "=value" is split off and against the whole argument count, so "-q
            // --help" is an error too.
            if (args.size() != 1)
                return usageError("'" + arg + "' stands alone");
            line.action = arg == "--version" ? CommandLine::Action::Version : CommandLine::Action::Help;
            return line;
        }
        // "--name=value" is "--name value".
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            // The first "=" splits, so "--date-format=a=b" has the value "a=b", and "--output="
            // has an empty value rather than none. Short options are not split: "-o=x" is looked
            // up whole and is unknown.
            if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // Without an inline value this takes the next argument and moves i past it, so it may run
        // only once per option. The next argument is taken even when it starts with "-", which is
        // what lets "-o -" work.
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
        // Set by the lambdas below through their capture and tested once at the end of each turn
        // of the loop, so a branch need not return by itself.
        std::optional<CommandLine> failed;
        auto needValue = [&](const char* what) -> std::optional<std::string> {
            std::optional<std::string> v = value();
            if (!v)
                failed = usageError("option '" + arg + "' needs " + what);
            return v;
        };
        // Leaves target as it was when the value is missing or unknown.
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
            if (const auto v = needValue("format")) {
                format = OutputKindNamed(*v);
                if (!format)
                    failed = usageError("unknown format '" + *v + "' for '" + arg + "'");
            }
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
        } else if (arg == "--accounts") {
            if (const auto v = needValue("a file name"))
                r.accountsFile = *v;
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
        } else if (arg == "--verbose") {
            failed = flag(r.verbose);
        } else if (arg == "--strict") {
            failed = flag(r.strict);
        } else if (arg == "--columns") {
            if (const auto v = needValue("a list of column names")) {
                if (*v == "help") {
                    // Ends the parse at once: arguments after it are not looked at.
                    line.action = CommandLine::Action::ColumnNames;
                    return line;
                }
                std::string error;
                if (const auto columns = ParseColumnList(*v, error))
                    r.columns = *columns;
                else
                    failed = usageError(error + " in '" + arg + "' (--columns help lists the names)");
            }
        } else if (arg == "--split-by") {
            if (const auto v = needValue("split")) {
                if (const auto split = SplitByNamed(*v))
                    r.splitBy = *split;
                else
                    failed = usageError("unknown split '" + *v + "' for '" + arg + "'");
            }
        } else if (arg == "--preset") {
            if (const auto v = needValue("preset")) {
                if (const auto preset = CsvPresetNamed(*v))
                    r.preset = *preset;
                else
                    failed = usageError("unknown preset '" + *v + "' for '" + arg + "'");
            }
        } else if (arg == "--typed-cells") {
            failed = flag(r.typedCells);
        } else if (arg == "--bom") {
            failed = flag(r.bom);
        } else if (arg == "--notes-json") {
            failed = flag(r.notesJson);
        } else if (arg == "--keep-duplicates") {
            failed = flag(r.keepDuplicates);
        } else if (arg == "--summary") {
            failed = flag(r.summary);
        } else {
            return usageError("unknown option '" + arg + "'");
        }
        if (failed)
            return *failed;
    }

    // The last of two or more names becomes the output when its extension is that of a known
    // format. A single name stays an input, whatever its extension.
    if (!output && positional.size() >= 2 && OutputKindOfExtension(positional.back())) {
        output = positional.back();
        positional.pop_back();
    }
    if (!output) {
        // Plain names, or no arguments at all, are handed over in line.files with the action left
        // at its default. An option makes sense only for a conversion, so it needs an output.
        if (anyOption)
            return usageError("no output: name one with -o FILE (or - for standard output)");
        line.files = std::move(positional);
        return line;
    }
    if (positional.empty())
        return usageError("no input: name the statements to convert");
    r.output = *output;
    r.inputs = std::move(positional);
    const bool toFolder = r.output.ends_with('/');
    // True when just one of the two holds: a split without a trailing "/" on the output, or a
    // trailing "/" without a split.
    if ((r.splitBy != SplitBy::None) != toFolder)
        return usageError(toFolder ? "the output '" + r.output + "' is a folder: name a file, or split with --split-by"
                                   : "'--split-by' writes into a folder: name it with -o FOLDER/");
    if (toFolder) {
        r.format = format.value_or(OutputKind::Csv);
    } else if (format) {
        // -f decides; an extension of another known format would give a file
        // whose name lies about what it holds.
        const auto byExtension = OutputKindOfExtension(r.output);
        if (byExtension && !ExtensionHolds(*byExtension, *format))
            return usageError("'-f " + formatName(*format) + "' does not go with the output '" + r.output +
                "', whose extension names " + formatName(*byExtension) + ": change one of them");
        r.format = *format;
    } else if (const auto byExtension = OutputKindOfExtension(r.output)) {
        r.format = *byExtension;
    } else if (r.output != "-" && !r.summary) {
        // Output "-" and --summary get past this with r.format at its default, and the checks
        // below apply to that value.
        return usageError("cannot tell the format of '" + r.output + "': name it with -f FORMAT");
    }
    const bool journal =
        r.format == OutputKind::Ledger || r.format == OutputKind::Hledger || r.format == OutputKind::Beancount;
    if (journal && r.section != ActiveSection::Transactions)
        return usageError("a journal holds transactions: '--section' cannot be " +
            std::string(r.section == ActiveSection::Categories ? "categories" : "memorized") + " for it");
    if (r.typedCells && r.format != OutputKind::Xlsx && r.format != OutputKind::Xls)
        return usageError("'--typed-cells' is for workbooks (XLS, XLSX), not " + formatName(r.format));
    if (r.preset != CsvPreset::None && r.format != OutputKind::Csv)
        return usageError("'--preset' writes CSV files, not " + formatName(r.format));
    if (r.summary && r.format != OutputKind::Csv && r.format != OutputKind::Json)
        return usageError("--summary writes a text table or JSON (-f json), not " + formatName(r.format));
    // Counts inputs only; "-" as the output is held apart in r.output and may go with one "-"
    // input.
    if (std::count(r.inputs.begin(), r.inputs.end(), "-") > 1)
        return usageError("standard input can be read only once");
    line.action = CommandLine::Action::Quiet;
    return line;
}

} // namespace ledgerlift
