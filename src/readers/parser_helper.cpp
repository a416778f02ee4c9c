/*
 * Picks the QIF or OFX reader from a file's extension, and judges from a text's content whether it
 * is a statement. Both parse functions derive the extension the same way; the document one deals
 * with QIF and OFX itself, so that it can pass on the release of text, and leaves other names to
 * the list one. The two content checks read no transactions and call no reader.
 */
#include "readers/parser_helper.h"

#include "platform/paths.h"
#include "platform/unicode_case.h"
#include "readers/ofx_parser.h"
#include "readers/qif_parser.h"

#include <optional>
#include <span>
#include <vector>

namespace ledgerlift {

namespace {
// Each name is followed by a comma, the last one too: an extension is looked
// for with a comma after it, so the tail of a listed name ("FX", "BO") and an
// empty extension (a lone ",") also choose the OFX reader.
constexpr std::string_view kOfxExtensions = "OFX,QFX,OFC,QBO,ASO,";
} // namespace

std::string StatementFileExtension(std::string_view filename)
{
    // Only "/" separates folders here: there are no drive letters, and "\" and
    // ":" are ordinary characters of a file name.
    const std::string_view extension = ExtensionPart(filename);
    // The empty test has to come first, since substr(1) on an empty view throws. "/in/june.qfx"
    // gives ".qfx" and then "QFX".
    return extension.empty() ? std::string() : UpperCaseAscii(extension.substr(1));
}

bool LooksLikeOfxStatement(std::string_view decodedStart)
{
    const std::string_view start = decodedStart.substr(0, 4096);
    // The case must match, and a mark counts only when it lies wholly inside the cut: "<OFX>" at
    // offset 4091 is found, at 4092 it loses its last byte and is not.
    for (const std::string_view mark : {"OFXHEADER", "<OFX>", "<?xml"})
        if (start.find(mark) != std::string_view::npos)
            return true;
    return false;
}

bool LooksLikeStatementFile(std::string_view filename, std::string_view decodedText)
{
    const std::string extension = StatementFileExtension(filename);
    const bool ofxFamily = kOfxExtensions.find(extension + ",") != std::string_view::npos;
    const bool qif = extension == "QIF" || extension == "QMTF";
    // OFX marks do not count under a QIF name; such a file must still pass the "!" test below.
    if (!qif && LooksLikeOfxStatement(decodedText))
        return true;
    if (ofxFamily)
        return false;
    const std::size_t start = decodedText.find_first_not_of(" \t\r\n");
    // A text of blanks alone gives npos, which must be ruled out before indexing. "\r\n
    // !Type:Bank" gives start 3 and passes.
    return start != std::string_view::npos && decodedText[start] == '!';
}

int ParseStatementStrings(std::span<const std::string_view> list, std::string_view filename,
    const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
    const TImportCategoryItemCallback& ViewCategoryCallback, const TImportMemorizedItemCallback& ViewMemorizedCallback,
    const TImportResetCallback& ResetCallback, std::string_view aDateFormat, std::string_view aCurrency,
    LoadNotes* Notes, const StatementSplitting& splitting)
{
    const std::string extension = StatementFileExtension(filename);
    if (kOfxExtensions.find(extension + ",") != std::string_view::npos)
        return TOFXParser::ParseStrings(list, filename, LoadCallback, ViewCallback, Notes, splitting);
    if (extension == "QIF" || extension == "QMTF")
        return TQIFParser::ParseStrings(list, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
            ViewMemorizedCallback, ResetCallback, aDateFormat, aCurrency, Notes, splitting);
    return 0;
}

int ParseStatementDocument(TextDocument& document, std::string_view filename, const TLoadCallback& LoadCallback,
    const TImportItemCallback& ViewCallback, const TImportCategoryItemCallback& ViewCategoryCallback,
    const TImportMemorizedItemCallback& ViewMemorizedCallback, const TImportResetCallback& ResetCallback,
    std::string_view aDateFormat, std::string_view aCurrency, LoadNotes* Notes, const StatementSplitting& splitting,
    bool releaseAsRead)
{
    // Held in this frame so that the pointer taken below stays valid until the reader returns; a
    // null pointer means the text is kept.
    std::optional<TextRelease> given;
    if (releaseAsRead)
        given.emplace(document);
    TextRelease* const release = given ? &*given : nullptr;
    const std::string extension = StatementFileExtension(filename);
    if (extension == "QIF" || extension == "QMTF")
        return TQIFParser::ParseText(document.Text(), filename, LoadCallback, ViewCallback, ViewCategoryCallback,
            ViewMemorizedCallback, aDateFormat, aCurrency, Notes, splitting, release, ResetCallback);
    std::vector<std::string_view> cut;
    if (document.lines.empty() && !document.Text().empty())
        cut = SplitLines(document.Text());
    // This only views one of the two lists, so cut must outlive the reader's call.
    const std::span<const std::string_view> lines = cut.empty() ? document.lines : cut;
    if (kOfxExtensions.find(extension + ",") != std::string_view::npos)
        return TOFXParser::ParseStrings(lines, filename, LoadCallback, ViewCallback, Notes, splitting, release);
    // QIF and OFX names have returned by now, so this gives 0 unless ParseStatementStrings learns
    // a further extension.
    return ParseStatementStrings(lines, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
        ViewMemorizedCallback, ResetCallback, aDateFormat, aCurrency, Notes, splitting);
}

} // namespace ledgerlift
