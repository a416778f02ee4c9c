// Where the program lives and where it may put temporary files.
#pragma once

#include <string>

namespace ledgerlift {

// The running program's file, from /proc/self/exe; empty when unknown.
std::string ProgramFile();
// Its folder, ending with "/"; empty when unknown.
std::string ProgramFolder();
// The user's home folder without a final "/": $HOME when it is an absolute
// path, else the effective user's home in the password database; empty when
// neither knows one.
std::string HomeFolder();
// $TMPDIR when it names a folder this process may write to, else /tmp;
// ending with "/".
std::string TempFolder();

} // namespace ledgerlift
