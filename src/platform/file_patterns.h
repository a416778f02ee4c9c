// Input arguments that name files by pattern: "*" and "?" wildcards matched
// without regard to letter case, and the rule that a name which exists is that
// file whatever characters it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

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
