// The quiet conversion: input statements in, one output out, no window and no
// question to anybody. Failures go to standard error and the exit status.
#pragma once

#include <functional>
#include <string>

#include "app/command_line.h"
#include "export/output_writer.h"

namespace ledgerlift {

class TParsedFilePresenter;

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Run first thing: a standard stream (0, 1 or 2) that the program was started
// without is opened on /dev/null, so that no file the program opens later can
// take its number (and receive what is meant for that stream); the program
// still knows it was closed. Reading a closed standard input or writing to a
// closed standard output then fails with "Bad file descriptor".
void GuardStandardStreams();
bool StandardStreamWasClosed(int fd);

// Loads every input of the request into the workspace with the options
// restored from the settings (and overridden by the request for this run
// only), and writes the checked rows of the chosen section. Nothing is written
// unless every input was read. Returns kExitOk only when every input was read
// and the output written, kExitUsage for a request that cannot be carried out
// as asked (an invalid pattern, an output that is also an input).
int RunQuietConversion(const QuietRequest& request, const ReportWriter& writeReport = {});

} // namespace ledgerlift
