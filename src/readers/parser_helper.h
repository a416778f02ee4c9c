// Choosing the reader for a statement file by its extension alone: the OFX
// family (OFX, QFX, OFC, QBO, ASO) or QIF (QIF, QMTF). The content is never
// looked at here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/load_notes.h"
#include "model/parsed_transaction.h"
#include "platform/text_file.h"
#include "readers/reader_threads.h"

namespace ledgerlift {

// Hands the file's lines (not modified) and the callbacks to the reader for
// filename's extension and returns that reader's count of transactions. The
// OFX reader gets only the lines, the name, LoadCallback and ViewCallback; the
// QIF reader gets everything, and both get splitting. 0, with no callback
// called, for any other extension. Whatever a reader throws passes through.
// Notes, when given, hears the reader's notes.
int ParseStatementStrings(std::span<const std::string_view> list, std::string_view filename,
    const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
    const TImportCategoryItemCallback& ViewCategoryCallback, const TImportMemorizedItemCallback& ViewMemorizedCallback,
    const TImportResetCallback& ResetCallback, std::string_view aDateFormat, std::string_view aCurrency,
    LoadNotes* Notes = nullptr, const StatementSplitting& splitting = {});

// ParseStatementStrings on a document: the QIF reader walks its text line by
// line (its lines need not have been cut), the OFX reader gets its lines (cut
// here when the document has none). With releaseAsRead, for a caller that
// wants the text no more, the readers give it back as they move past it
// (TextRelease): the document's text is then of no use afterwards.
int ParseStatementDocument(TextDocument& document, std::string_view filename, const TLoadCallback& LoadCallback,
    const TImportItemCallback& ViewCallback, const TImportCategoryItemCallback& ViewCategoryCallback,
    const TImportMemorizedItemCallback& ViewMemorizedCallback, const TImportResetCallback& ResetCallback,
    std::string_view aDateFormat, std::string_view aCurrency, LoadNotes* Notes = nullptr,
    const StatementSplitting& splitting = {}, bool releaseAsRead = false);

// Whether a text without a file name to choose by (a statement on standard
// input), decoded and from its start, is of the OFX family: "OFXHEADER",
// "<OFX>" or "<?xml" within its first 4096 bytes. Anything else is read as QIF.
bool LooksLikeOfxStatement(std::string_view decodedStart);

// Whether a file that gave no record at all still reads as a statement (one
// without transactions, or one under a name no reader takes) rather than as
// something else: for the OFX family the marks of LooksLikeOfxStatement, for
// QIF a header ("!Type:Bank") on its first line that is not blank, for any
// other extension either.
bool LooksLikeStatementFile(std::string_view filename, std::string_view decodedText);

// The text after the last "." of the name part of a path (after the last
// "/"), upper-cased (a to z); empty when the name has no ".".
std::string StatementFileExtension(std::string_view filename);

} // namespace ledgerlift
