// The quiet conversion: input statements in, one output file out, no window and
// no question to anybody. Failures go to standard error and the exit status.
#pragma once

#include <string>
#include <vector>

namespace ledgerlift {

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Loads every input named by args (all but the last; wildcards allowed) into
// the workspace with the options restored from the settings, and writes the
// checked transactions to the last argument. Returns kExitOk only when every
// input was read and the output was written.
int RunQuietConversion(const std::vector<std::string>& args);

} // namespace ledgerlift
