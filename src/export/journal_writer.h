// Journals of plain-text accounting programs: ledger, hledger and beancount.
// One entry per checked transaction, in the rows' order: the date, the
// cleared mark, the check number as the code, the payee and memo; a posting
// to the statement's account and postings to counter-accounts (the QIF
// category or split parts, else Expenses:Unknown or Income:Unknown by the
// sign) that balance it exactly; investment actions as units of the security
// at their total cost, with commission and fees posted apart. The FITID is
// kept as "ofxid" metadata. Where the statement gives a closing balance, an
// opening entry and a balance assertion make the account's balance agree.
//
// Files are UTF-8 without byte-order mark, lines ending in LF, written through
// a temporary file beside the target like every writer.
//
// Threads: called on the thread that owns the workspace.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "workspace/main_options.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

// The journal of the checked transaction rows.
std::string JournalText(const TParsedFilePresenter& presenter, const TMainOptions& options, JournalDialect dialect);

// The account name a journal of dialect writes for name (a mapped statement
// account's, say): each part between colons made valid for the program, as
// the journal does with every account it names. Equal to name when the
// program takes it as it is.
std::string JournalAccountName(std::string_view name, JournalDialect dialect);

// The [Accounts] section of an INI file's bytes: account number = journal
// account name, keyed by the number in lower case, as TMainOptions keeps them.
std::map<std::string, std::string> JournalAccountNames(std::string bytes);

// Writes JournalText; on failure shows "Cannot save to this file" through
// messages (when given) and returns false.
bool SaveJournalFile(TParsedFilePresenter& presenter, const TMainOptions& options, JournalDialect dialect,
    const std::string& aFileName, IMessageSink* messages);

} // namespace ledgerlift
