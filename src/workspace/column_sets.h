// What a row shows: the three column sets (transactions, categories, memorized
// transactions) with their cell texts, number and date formats, blanking rules
// and alignment. The table, the CSV files, the clipboard and the workbooks all
// take their texts from here, so a row on screen and a line in a file always
// carry the same texts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/format_patterns.h"
#include "model/parsed_transaction.h"
#include "workspace/captions.h"

namespace ledgerlift {

enum TransactionColumn : int {
    kColRow,
    kColDate,
    kColPayee,
    kColAmount,
    kColIn,
    kColOut,
    kColBalance,
    kColCurrency,
    kColMemo,
    kColCheckNum,
    kColReference,
    kColTransType,
    kColInvestmentAction,
    kColSecurityID,
    kColSecurityName,
    kColTicker,
    kColPrice,
    kColQuantity,
    kColCommission,
    kColTradeDate,
    kColSellType,
    kColBuyType,
    kColInitiated,
    kColSettleDate,
    kColAccountID,
    kColAccountType,
    kColBankID,
    kColBranchID,
    kColFinancialOrganization,
    kColFinancialOrganizationID,
    kColIntuBID,
    kColFileName,
};

enum CategoryColumn : int { kCatRow, kCatName, kCatDescription, kCatType, kCatBudget, kCatTax, kCatTaxSchedule };
enum MemorizedColumn : int { kMemRow, kMemPayee, kMemMemo, kMemAmount, kMemType };

// The three output patterns, compiled. Rows keep the formats they were filled
// with, so a change of patterns shows only once rows are filled again.
class CellFormats {
public:
    // Throws LedgerliftError("Format is invalid") for a pattern that cannot be applied.
    CellFormats(const std::string& dateFormat, const std::string& currencyFormat, const std::string& sharesFormat);

    const std::string& DateFormat() const { return m_dateText; }
    const std::string& CurrencyFormat() const { return m_currencyText; }
    const std::string& SharesFormat() const { return m_sharesText; }

    const DatePattern& date() const { return m_date; }
    const NumberPattern& currency() const { return m_currency; }
    const NumberPattern& shares() const { return m_shares; }

private:
    std::string m_dateText, m_currencyText, m_sharesText;
    DatePattern m_date;
    NumberPattern m_currency;
    NumberPattern m_shares;
};

// Formats plus the locale's separators, taken once for a run of cells.
struct CellContext {
    const CellFormats& formats;
    NumberSeparators numbers = NumberSeparators::FromLocale();
    DateSeparators dates = DateSeparators::FromLocale();
};

// One cell's text, appended to out.
void AppendTransactionCell(std::string& out, const TParsedTransaction& T, int column, const CellContext& context);
// The money a row shows on its In and Out sides, in minus out: a QIF split
// part carries its own amount only as SplitAmount.
double ShownAmount(const TParsedTransaction& T);
void AppendCategoryCell(std::string& out, const TParsedCategory& C, int column, const CellContext& context);
void AppendMemorizedCell(std::string& out, const TParsedTransaction& M, int column, const CellContext& context);

// The captions of a column set, in column order.
std::vector<std::string> TransactionHeader();
std::vector<std::string> CategoryHeader();
std::vector<std::string> MemorizedHeader();

// Right-aligned columns (money, numbers and the row number).
// The values behind cells, for writers that keep numbers as numbers and dates
// as dates: a number for the Row # and money and share columns, a date value (0
// for none) for the date columns. Other columns have neither.
std::optional<double> TransactionCellNumber(const TParsedTransaction& T, int column);
std::optional<DateValue> TransactionCellDate(const TParsedTransaction& T, int column);

// The columns that have a number (TransactionCellNumber) or a date
// (TransactionCellDate); they sort by it.
bool IsTransactionNumberColumn(int column);
bool IsTransactionDateColumn(int column);

bool IsTransactionColumnRightAligned(int column);
bool IsCategoryColumnRightAligned(int column);
bool IsMemorizedColumnRightAligned(int column);

// A whole row of cell texts: the list is cleared and filled with one text per
// column. The strings keep their capacity between calls, so filling the same
// list for every row of a large table allocates almost nothing.
void FillTransactionRow(std::vector<std::string>& list, const TParsedTransaction& T, const CellContext& context);
void FillCategoryRow(std::vector<std::string>& list, const TParsedCategory& C, const CellContext& context);
void FillMemorizedRow(std::vector<std::string>& list, const TParsedTransaction& M, const CellContext& context);

} // namespace ledgerlift
