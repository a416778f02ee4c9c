// How every writer reports a save that failed: the translated "Cannot save to
// this file" with the file's path and the system's reason, as an error: a
// quiet command line leaves information and warnings out, never errors.
#pragma once

#include <string>

#include "workspace/view_interfaces.h"

namespace ledgerlift {

// Shows the message when there is a sink; returns false, the writers' answer.
bool ReportCannotSave(IMessageSink* messages, const std::string& path, const std::string& reason);

} // namespace ledgerlift
