// The reader of Quicken Interchange Format files (QIF, QMTF): header lines
// beginning with "!" choose a section (transactions of some account type,
// memorized transactions, categories, securities, an account block), field
// lines carry a one-letter code (two for the "K" kinds) and a value, and a
// line "^" ends a record. One pass over the lines; malformed input yields
// whatever records its recognised lines describe and is never an error.
#pragma once

#include <span>
#include <string_view>

#include "model/load_notes.h"
#include "model/parsed_transaction.h"
#include "platform/text_file.h"
#include "readers/reader_threads.h"

namespace ledgerlift {

class TQIFParser {
public:
    // One line cut into its parts. Views into the line.
    struct TagValue {
        std::string_view Tag; // the field code: first character, two for "K..."
        std::string_view SubTag; // for "!" and "M" lines: the text before the first ":"
        std::string_view Value; // the value (after the ":" when there is a SubTag)
        std::string_view FullValue; // everything after the field code
    };

    // Blanks around the line and a pair of enclosing double quotes are dropped
    // first.
    static TagValue SplitTagValue(std::string_view line);

    // Reads the lines of a QIF file (not modified) into accounts, transactions
    // with their split parts, memorized transactions, categories and securities.
    // Transactions go to ViewCallback, memorized transactions to
    // ViewMemorizedCallback and categories to ViewCategoryCallback, in the order
    // of the lines; receivers own what they get. A missing category receiver
    // drops the categories; a record without a receiver stays with its account.
    // LoadCallback gets (0, 0), then (1, records delivered so far) before every
    // line (false stops the reading; what is open is still delivered), then
    // (2, 0), also when a callback throws; the error then passes on.
    // aDateFormat is the preferred date order for "D" fields ("m/d/y",
    // "d/m/y", "y/m/d"): the dates of a file are read in one order, the
    // preferred one when it reads every date. When it does not and another
    // order does, ResetCallback (when given) is called after the reading: the
    // receivers drop everything they got from this call, the accounts made
    // here are destroyed, and the file is read again in that order, with a
    // warning. When no one order reads every date (or there is no
    // ResetCallback), each date is read in the first order that reads it,
    // the preferred one first, with a warning listing the dates read
    // otherwise. aCurrency goes to every account made here. Returns the
    // number of transaction and memorized records delivered.
    // A date that cannot be read is left blank (0). Notes, when given, hears
    // of those dates (one warning with their count, at the first one's line)
    // and of a file that is no QIF file: lines without a single "!" header
    // or "^" (a failure, with what the text looks like). Notes name the file
    // as filename does. splitting says whether a large file's later part may
    // be read on a second thread.
    static int ParseStrings(std::span<const std::string_view> list, std::string_view filename,
        const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
        const TImportCategoryItemCallback& ViewCategoryCallback,
        const TImportMemorizedItemCallback& ViewMemorizedCallback, const TImportResetCallback& ResetCallback,
        std::string_view aDateFormat, std::string_view aCurrency, LoadNotes* Notes = nullptr,
        const StatementSplitting& splitting = {});

    // ParseStrings on the lines of a text (as SplitLines cuts them), taken
    // one at a time: a large file needs no list of its lines. With release,
    // the text is given back as the reading moves past it (see TextRelease).
    static int ParseText(std::string_view text, std::string_view filename, const TLoadCallback& LoadCallback,
        const TImportItemCallback& ViewCallback, const TImportCategoryItemCallback& ViewCategoryCallback,
        const TImportMemorizedItemCallback& ViewMemorizedCallback, std::string_view aDateFormat,
        std::string_view aCurrency, LoadNotes* Notes = nullptr, const StatementSplitting& splitting = {},
        TextRelease* release = nullptr, const TImportResetCallback& ResetCallback = {});
};

} // namespace ledgerlift
