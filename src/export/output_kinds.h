// The kinds of output, in one table: the name -f takes, the extensions, the
// suffix a proposed file name gets, and whether the CSV options (separator,
// column names, cleaning) apply. The command line and the window both choose
// a kind here, and both write through WriteOutput (output_writer.h); adding a
// kind is a row below and its writer there.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ledgerlift {

enum class OutputKind { Csv, Posh, Mint, Xls, Xlsx, Pdf, Json, Ledger, Hledger, Beancount };

// The section of the workspace whose rows are written, copied or printed.
enum class ActiveSection { Transactions, Categories, Memorized };

struct OutputKindInfo {
    OutputKind kind;
    std::string_view name; // for -f: "csv", "posh", ...
    std::string_view caption; // for the save dialog's filter: "CSV", "XLSX", ...
    std::string_view extension; // of a new file: ".csv"
    std::string_view otherExtension; // also taken for this kind ("" for none)
    std::string_view nameSuffix; // after a proposed file name's stem: "-posh"
    bool csvOptions; // the CSV options (separator, column names, cleaning) apply
    // Categories and memorized transactions are written in a layout of the
    // kind's own; the other kinds write them in their plain CSV layout.
    bool sectionsOfItsOwn;
};

std::span<const OutputKindInfo> OutputKinds();
const OutputKindInfo& OutputKindInfoOf(OutputKind kind);
std::optional<OutputKind> OutputKindNamed(std::string_view name);
// The kind a path's extension names (any letter case), if any: ".csv" is CSV
// even though POSH and Mint files end so too.
std::optional<OutputKind> OutputKindOfExtension(std::string_view path);
// Whether a file whose extension names byExtension may hold kind: POSH and
// Mint are layouts of CSV.
bool ExtensionHolds(OutputKind byExtension, OutputKind kind);

} // namespace ledgerlift
