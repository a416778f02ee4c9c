// The reader of the OFX family (QBO, QFX, OFX, OFC, ASO): OFX 1.x in SGML
// form, where elements have no closing tags, and OFX 2.x in XML form. It is a
// tolerant scanner that picks out the tags it knows, in any nesting, ignores
// all others, and never reports bad input as an error.
#pragma once

#include <span>
#include <string_view>

#include "model/load_notes.h"
#include "model/parsed_transaction.h"
#include "platform/date_value.h"
#include "platform/text_file.h"
#include "readers/reader_threads.h"

namespace ledgerlift {

class TOFXParser {
public:
    // The data starts at the first "<OFX>" (or "<OFC>") found in a line; from
    // there on the lines are read as one text, their line ends not part of
    // it, so the same data on one line or on many reads the same. Every
    // transaction is handed to ViewCallback after the whole text is read.
    //
    // Reads the statements in list (the file's lines, not modified) into
    // accounts and transactions and hands every transaction to ViewCallback.
    // Returns the number of transactions completed in the file (0 for a file
    // without OFX data). Errors of the callbacks pass on to the caller after
    // LoadCallback(2, 0) has been made. splitting says whether a large file's
    // later parts may be read on a second thread.
    //
    // Notes, when given, hears what the file holds besides transactions: a
    // file without OFX data (a failure, with what it looks like), the bank's
    // error and warning answers (a STATUS whose CODE is not 0, by its
    // SEVERITY), OFX data without a statement, and data that ends inside a
    // transaction, a statement or the OFX element (with the last transaction
    // read). Notes name the file as filename does. With release, the text the
    // lines view is given back as the reading moves past it (see TextRelease).
    static int ParseStrings(std::span<const std::string_view> list, std::string_view filename,
        const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback, LoadNotes* Notes = nullptr,
        const StatementSplitting& splitting = {}, TextRelease* release = nullptr);

    // An OFX date-time such as "20170115123000.000[-5:EST]", as written (the
    // time zone is ignored); 0 when it is not a valid date.
    static DateValue OFXStrToDate(std::string_view text);
};

} // namespace ledgerlift
