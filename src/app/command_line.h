// The command line of the program: which arguments ask for a quiet conversion,
// which argument is the output, and how an input argument with wildcards names
// files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

// The extension of a path: its text from the last "." after the last "/", the
// "." included; empty when the name part has no ".".
std::string ExtractFileExt(std::string_view path);

// Output kinds the quiet conversion can write, chosen by the output's extension.
enum class OutputKind { None, Csv, Xls, Xlsx };

// The kind the last argument asks for when there are at least two arguments
// (".csv", ".xls" or ".xlsx" in any letter case); None otherwise.
OutputKind QuietOutputKind(const std::vector<std::string>& args);

// True when the command line asks for a quiet conversion.
bool isCommandLineQuiet(const std::vector<std::string>& args);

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
};

// The files an input argument names. The folder part is the text up to and
// including the last "/"; entries of that folder (hidden ones included) whose
// names match the rest are taken sorted by name without regard to letter case
// (the order of the file system would differ from disk to disk), and folders
// are skipped.
ExpandedArgument ExpandInputArgument(const std::string& argument);

} // namespace ledgerlift
