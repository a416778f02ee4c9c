// The command line of the program: which arguments ask for a quiet conversion,
// which argument is the output, and how an input argument with wildcards names
// files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

// The extension of a path: its text from the last "." after the last "/", the
// "." included; empty when the name part has no ".".
std::string ExtractFileExt(std::string_view path);

// What the quiet conversion writes.
enum class OutputFormat { Csv, Posh, Mint, Xls, Xlsx, Pdf, Json };
// The section of the workspace whose rows are written.
enum class OutputSection { Transactions, Categories, Memorized };
// How a statement read from standard input is read.
enum class InputKind { Recognise, Ofx, Qif };

// The format an output file's extension asks for: ".csv", ".xls", ".xlsx",
// ".pdf", ".json" or ".jsonl" in any letter case; nothing otherwise.
std::optional<OutputFormat> FormatFromExtension(std::string_view path);

// A quiet conversion as the command line asks for it. Every unset override
// leaves the stored setting as it is; none is written back.
struct QuietRequest {
    std::vector<std::string> inputs; // "-" is standard input
    std::string output; // "-" is standard output
    OutputFormat format = OutputFormat::Csv;
    OutputSection section = OutputSection::Transactions;
    std::optional<std::string> dateFormat, currencyFormat, sharesFormat;
    std::optional<int> qifDateOrder; // 0 m/d/y, 1 d/m/y, 2 y/m/d
    bool noHeader = false;
    bool clean = false;
    bool fixReferences = false;
    std::string language; // empty: the stored one
    std::string configFile; // empty: the user's settings
    bool quiet = false;
    InputKind inputKind = InputKind::Recognise;
};

struct CommandLine {
    enum class Action { Window, Quiet, Help, Version, UsageError };
    Action action = Action::Window;
    std::vector<std::string> files; // for the window: the files to load
    QuietRequest request; // for a quiet conversion
    std::string error; // for a usage error: what was wrong, in one line
};

// Reads the arguments (without the program's name). The positional form is
// INPUT... OUTPUT with OUTPUT ending in .csv, .xls, .xlsx or .pdf; "-o FILE"
// names the output anywhere. Options without an output are a usage error, so
// no option ever opens the window. "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "*" matches any run of characters and "?" any one character; nothing else is
// special, so a name holding "[" still matches itself. Letter case does not
// count ("*.qbo" matches "A.QBO"), as on the file systems statements come from.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// True when the name holds "*" or "?" after its last "/".
bool HasWildcards(std::string_view argument);
bool IsDirectory(const std::string& path);

struct ExpandedArgument {
    std::vector<std::string> files; // existing regular files, sorted by name
    bool matchedAnything = false; // some entry (a file or a folder) matched
    // The system's reason when the folder of a pattern exists but could not
    // be listed (then files may be incomplete); empty otherwise.
    std::string folderError;
};

// The files an input argument names. An argument that names an existing entry
// is that entry, even when its name holds "*" or "?": on Linux such names are
// ordinary, and the shell or the file manager has expanded any pattern the
// user typed already. Only an argument that names nothing is a pattern: the
// folder part is the text up to and including the last "/"; entries of that
// folder (hidden ones included) whose names match the rest are taken sorted by
// name without regard to letter case (the order of the file system would
// differ from disk to disk), and folders are skipped.
ExpandedArgument ExpandInputArgument(const std::string& argument);

} // namespace ledgerlift
