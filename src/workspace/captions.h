// Texts the workspace shows that a translation may replace: the captions of the
// three column sets and the messages of loading. The translation of the main
// window overwrites them; they are read each time a header or message is made.
#pragma once

#include <array>
#include <string>

namespace ledgerlift {

constexpr int kTransactionColumnCount = 32;
constexpr int kCategoryColumnCount = 7;
constexpr int kMemorizedColumnCount = 5;

// Captions of the transaction columns, in column order.
std::array<std::string, kTransactionColumnCount>& FieldCaptions();
// Translation id of each transaction column in the main window's section; 0
// for the columns that have none.
extern const std::array<int, kTransactionColumnCount> kFieldCaptionIds;
// Captions of the category columns ("Row #" follows the transaction caption).
std::array<std::string, kCategoryColumnCount>& CategoryCaptions();
// Translation id of each category column; 0 for "Row #", which follows the
// transaction caption.
extern const std::array<int, kCategoryColumnCount> kCategoryCaptionIds;
// Captions of the memorized columns; "Payee", "Memo" and "Amount" are taken from
// FieldCaptions() when a header is made.
std::array<std::string, kMemorizedColumnCount>& MemorizedCaptions();
// Translation id of each memorized column; 0 for the columns taken from
// FieldCaptions().
extern const std::array<int, kMemorizedColumnCount> kMemorizedCaptionIds;

// Messages of the workspace and the writers, with their translation ids in the
// main window's section unless noted.
struct WorkspaceTexts {
    std::string CannotOpenFile = "Cannot open the file"; // 10049
    std::string NoTransactionsFound = "The file is loaded, but no bank or credit card transactions are found."; // 10027
    std::string LoadedSoFar = "Loaded so far:"; // 14003, section TfmImportLoading
    std::string CannotSave = "Cannot save to this file"; // 10063
    std::string FormatInvalid = "Format is invalid"; // 10060
    std::string CopiedToClipboard = "Data is copied to the clipboard. Switch to other application and paste."; // 10026
    std::string MintSaved = "CSV Mint file is saved";
    std::string MintHint =
        "copy the CSV file to Mac.\n\rStart Quicken 2015 for Mac and select File->Import->Mint.com CSV";
    std::string Transactions = "Transactions"; // 10015
    std::string Categories = "Categories"; // 10301
    std::string Memorized = "Memorized"; // 10302
    // What the check box of a row means, for screen readers.
    std::string RowIncluded = "Included in the output"; // 10671
    std::string RowLeftOut = "Left out of the output"; // 10672
    std::string LoadCancelled = "Loading was cancelled: nothing of %s was kept."; // 10400
    // What the status bar says once a load held transactions an earlier one had.
    std::string DuplicatesUnchecked = "Already read from an earlier file, left unchecked: %s"; // 10700
    // The tooltip of such a row: the earlier file and its row.
    std::string DuplicateOf = "Already read from %s, row %s"; // 10701
    std::string NotAStatement = "The file is not a bank statement that can be read (OFX, QFX, QBO or QIF)"; // 10401
};
WorkspaceTexts& WorkspaceMessages();

// Restores every caption and message to its built-in text.
void ResetWorkspaceCaptions();

} // namespace ledgerlift
