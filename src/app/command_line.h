// The command line of the program: which arguments ask for a quiet conversion
// and which argument is the output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_kinds.h"
#include "workspace/main_options.h"

namespace ledgerlift {

// How a statement read from standard input is read.
enum class InputKind { Recognise, Ofx, Qif };

// A quiet conversion as the command line asks for it. Every unset override
// leaves the stored setting as it is; none is written back.
struct QuietRequest {
    std::vector<std::string> inputs; // "-" is standard input
    std::string output; // "-" is standard output
    OutputKind format = OutputKind::Csv;
    ActiveSection section = ActiveSection::Transactions;
    std::optional<std::string> dateFormat, currencyFormat, sharesFormat;
    std::optional<int> qifDateOrder; // 0 m/d/y, 1 d/m/y, 2 y/m/d
    bool noHeader = false;
    bool clean = false;
    bool fixReferences = false;
    std::string language; // empty: the stored one
    std::string configFile; // empty: the user's settings
    bool quiet = false; // failures only on standard error
    bool verbose = false; // information too, unless quiet
    bool strict = false; // a warning of a reader fails the input
    bool notesJson = false; // the readers' notes as JSON lines
    bool bom = false; // CSV files open with a UTF-8 byte-order mark
    bool keepDuplicates = false; // keep what an earlier input already held
    bool summary = false; // the account summary instead of the rows (a text table, or JSON lines with -f json)
    InputKind inputKind = InputKind::Recognise;
    std::string accountsFile; // the journals' account names; empty: none
    std::vector<int> columns; // the chosen transaction columns; empty: all
    CsvPreset preset = CsvPreset::None; // an accounting program's CSV layout
    SplitBy splitBy = SplitBy::None; // output is then a folder, ending in "/"
    bool typedCells = false; // XLSX numbers and dates as numbers and dates
};

struct CommandLine {
    enum class Action { Window, Quiet, Help, Version, ColumnNames, UsageError };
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

} // namespace ledgerlift
