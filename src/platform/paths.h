// The parts of a path, split at its last "/" and at the last "." of its name.
// Paths here have no drive letters and no "\".
#pragma once

#include <string_view>

namespace ledgerlift {

// The text up to and including the last "/"; empty when there is none.
std::string_view FolderPart(std::string_view path);
// The text after the last "/" (the whole path when there is none).
std::string_view NamePart(std::string_view path);
// The name part's text from its last ".", the "." included; empty when the
// name has no ".".
std::string_view ExtensionPart(std::string_view path);

} // namespace ledgerlift
