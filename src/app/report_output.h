// The PDF report for the quiet conversion, drawn without a display.
#pragma once

#include "app/quiet_conversion.h"

namespace ledgerlift {

// A report writer when the program has the report, else an empty one.
ReportWriter CommandLineReportWriter();

} // namespace ledgerlift
