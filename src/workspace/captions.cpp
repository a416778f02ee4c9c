/*
 * Holds the built-in column captions and the live copies that a translation overwrites. Each
 * accessor makes its copy at the first call and hands out a reference to that one process-wide
 * object, so a change made through it is seen by every later reader. ResetWorkspaceCaptions copies
 * the built-in texts back.
 */
#include "workspace/captions.h"

#include "workspace/settings_choices.h"

namespace ledgerlift {

namespace {

// The position in the array is the column number, so the order must match the columns and the ids
// in kFieldCaptionIds. A missing entry would compile and leave an empty caption at the end.
const std::array<std::string, kTransactionColumnCount> kBuiltInFieldCaptions = {
    "Row #",
    "Date",
    "Payee",
    "Amount",
    "In",
    "Out",
    "Balance",
    "Currency",
    "Memo",
    "Check #",
    "Unique Trans. ID",
    "DEBIT/CREDIT",
    "Investment Action",
    "Security ID",
    "Security Name",
    "Ticker",
    "Price",
    "Quantity of Shares",
    "Commission",
    "Trade Date",
    "Sell Type",
    "Buy Type",
    "Initiated",
    "Settle Date",
    "Account #",
    "Account Type",
    "Bank ID",
    "Branch ID",
    "FI_ORG",
    "FI_ID",
    "Intu_BID",
    "FileName",
};

const std::array<std::string, kCategoryColumnCount> kBuiltInCategoryCaptions = {
    "Row #",
    "Name",
    "Description",
    "Type",
    "Budget",
    "Tax",
    "Tax Schedule",
};

const std::array<std::string, kMemorizedColumnCount> kBuiltInMemorizedCaptions = {
    "Row",
    "Payee",
    "Memo",
    "Amount",
    "Type",
};

} // namespace

// Runs parallel to kBuiltInFieldCaptions; the three zeros stand at "FI_ORG", "FI_ID" and
// "Intu_BID".
const std::array<int, kTransactionColumnCount> kFieldCaptionIds = {
    10017,
    10019,
    10072,
    10022,
    10020,
    10021,
    10068,
    10069,
    10073,
    10062,
    10053,
    10064,
    10078,
    10312,
    10079,
    10313,
    10080,
    10081,
    10082,
    10655,
    10656,
    10657,
    10658,
    10659,
    10067,
    10070,
    10071,
    10660,
    0,
    0,
    0,
    10052,
};

const std::array<int, kCategoryColumnCount> kCategoryCaptionIds = {0, 10661, 10662, 10663, 10664, 10665, 10666};

// The zeros are "Payee", "Memo" and "Amount".
const std::array<int, kMemorizedColumnCount> kMemorizedCaptionIds = {10667, 0, 0, 0, 10668};

std::array<std::string, kTransactionColumnCount>& FieldCaptions()
{
    static std::array<std::string, kTransactionColumnCount> captions = kBuiltInFieldCaptions;
    return captions;
}

std::array<std::string, kCategoryColumnCount>& CategoryCaptions()
{
    static std::array<std::string, kCategoryColumnCount> captions = kBuiltInCategoryCaptions;
    return captions;
}

std::array<std::string, kMemorizedColumnCount>& MemorizedCaptions()
{
    static std::array<std::string, kMemorizedColumnCount> captions = kBuiltInMemorizedCaptions;
    return captions;
}

WorkspaceTexts& WorkspaceMessages()
{
    static WorkspaceTexts texts;
    return texts;
}

// Assigns into the existing objects, so references obtained earlier stay valid and show the
// built-in texts. The settings messages, kept elsewhere, are reset along with them.
void ResetWorkspaceCaptions()
{
    FieldCaptions() = kBuiltInFieldCaptions;
    CategoryCaptions() = kBuiltInCategoryCaptions;
    MemorizedCaptions() = kBuiltInMemorizedCaptions;
    WorkspaceMessages() = WorkspaceTexts{};
    SettingsMessages() = SettingsTexts{};
}

} // namespace ledgerlift
