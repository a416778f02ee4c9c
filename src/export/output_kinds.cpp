/*
 * Keeps one constant table with a row per output kind and answers lookups on it by kind, by name
 * and by file extension. Each lookup scans the rows from the top and takes the first match, so row
 * order decides which kind wins when several share an extension. Nothing here changes after
 * start-up.
 */
#include "export/output_kinds.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// clang-format off
constexpr OutputKindInfo kKinds[] = {
    // kind               name    caption extension otherExtension suffix  csvOptions sectionsOfItsOwn
    {OutputKind::Csv,  "csv",  "CSV",  ".csv",  "",       "",      true,  false},
    {OutputKind::Posh, "posh", "CSV",  ".csv",  "",       "-posh", true,  false},
    {OutputKind::Mint, "mint", "CSV",  ".csv",  "",       "-mint", false, false},
    {OutputKind::Xls,  "xls",  "XLS",  ".xls",  "",       "",      false, false},
    {OutputKind::Xlsx, "xlsx", "XLSX", ".xlsx", "",       "",      false, false},
    {OutputKind::Pdf,  "pdf",  "PDF",  ".pdf",  "",       "",      false, false},
    {OutputKind::Json, "json", "JSON", ".json", ".jsonl", "",      false, true},
    {OutputKind::Ledger,    "ledger",    "Ledger",    ".ledger",    "",         "", false, false},
    {OutputKind::Hledger,   "hledger",   "hledger",   ".journal",   ".hledger", "", false, false},
    {OutputKind::Beancount, "beancount", "Beancount", ".beancount", "",         "", false, false},
};
// clang-format on

// The kinds a bare extension names: the first row of each extension.
bool namesExtension(const OutputKindInfo& info, std::string_view extension)
{
    // The emptiness test keeps a kind without a second extension from matching an empty one.
    return EqualsIgnoreCaseAscii(info.extension, extension) ||
        (!info.otherExtension.empty() && EqualsIgnoreCaseAscii(info.otherExtension, extension));
}

} // namespace

std::span<const OutputKindInfo> OutputKinds()
{
    return kKinds;
}

const OutputKindInfo& OutputKindInfoOf(OutputKind kind)
{
    // The result is dereferenced unchecked, so every enumerator must have a row in the table.
    return *std::find_if(std::begin(kKinds), std::end(kKinds), [kind](const auto& k) { return k.kind == kind; });
}

std::optional<OutputKind> OutputKindNamed(std::string_view name)
{
    // Names must match exactly, letter case included: "csv" is found, "CSV" is not.
    for (const OutputKindInfo& info : kKinds)
        if (info.name == name)
            return info.kind;
    return std::nullopt;
}

std::optional<OutputKind> OutputKindOfExtension(std::string_view path)
{
    const std::string_view extension = ExtensionPart(path);
    if (extension.empty())
        return std::nullopt;
    // Csv must stay above Posh and Mint, or ".csv" would name one of them; ".JSONL" gives Json
    // through its second extension.
    for (const OutputKindInfo& info : kKinds)
        if (namesExtension(info, extension))
            return info.kind;
    return std::nullopt;
}

bool ExtensionHolds(OutputKind byExtension, OutputKind kind)
{
    const OutputKindInfo& named = OutputKindInfoOf(byExtension);
    // For example, Csv's ".csv" is also Mint's extension, so the answer is true; Xls against Xlsx
    // gives false.
    return namesExtension(OutputKindInfoOf(kind), named.extension);
}

} // namespace ledgerlift
