// Where the program lives and where it may put temporary files.
#pragma once

#include <string>

namespace ledgerlift {

// The running program's file, from /proc/self/exe; empty when unknown.
std::string ProgramFile();
// Its folder, ending with "/"; empty when unknown.
std::string ProgramFolder();
// $TMPDIR, else /tmp, ending with "/".
std::string TempFolder();

} // namespace ledgerlift
