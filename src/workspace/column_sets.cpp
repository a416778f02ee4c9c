/*
 * Turns parsed transactions, categories and memorized transactions into cell texts, and gives the
 * numbers and dates behind transaction cells. A row is filled by calling the set's append function
 * once per column, and that function picks the field and hands money, share values and dates to
 * the compiled patterns in the CellContext. The context only refers to its CellFormats, which must
 * outlive it. Blanking is decided per column in the append functions, so the value functions can
 * return a zero where the text is empty.
 */
#include "workspace/column_sets.h"

#include <charconv>
#include <cmath>

namespace ledgerlift {

// The source texts are kept beside the compiled patterns so that callers can read back what was
// asked for. A Compile that throws leaves no object behind, so an existing CellFormats has all
// three patterns.
CellFormats::CellFormats(
    const std::string& dateFormat, const std::string& currencyFormat, const std::string& sharesFormat)
    : m_dateText(dateFormat), m_currencyText(currencyFormat), m_sharesText(sharesFormat),
      m_date(DatePattern::Compile(dateFormat)), m_currency(NumberPattern::Compile(currencyFormat)),
      m_shares(NumberPattern::Compile(sharesFormat))
{
}

namespace {

void appendInt(std::string& out, std::int64_t value)
{
    // The longest 64-bit value takes 20 characters, 19 digits and a sign, so to_chars cannot run
    // out of room and its error code can be ignored. It writes no terminator, hence the append up
    // to end.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

void appendMoney(std::string& out, double value, const CellContext& c)
{
    // The separators come from the context, so cells sharing one context look the same and the
    // locale is not consulted for each of them.
    c.formats.currency().AppendTo(out, value, c.numbers);
}

void appendShares(std::string& out, double value, const CellContext& c)
{
    c.formats.shares().AppendTo(out, value, c.numbers);
}

void appendDate(std::string& out, DateValue value, const CellContext& c)
{
    // Zero stands for no date and leaves the cell empty.
    if (value != 0)
        c.formats.date().AppendTo(out, value, c.dates);
}

// A split part read from a QIF file carries its money only as SplitAmount;
// show it on the In or Out side so that no amount is lost from the row.
double shownIn(const TParsedTransaction& T)
{
    // SplitAmount counts only while both sides are zero, so a part with its own In or Out is not
    // shown twice. The sign picks the side: -25 gives 0 here and 25 in shownOut, which drops the
    // sign, and ShownAmount gets back 0 - 25 = -25.
    if (T.SplitPart() && T.AmountIn() == 0 && T.AmountOut() == 0 && T.SplitAmount() > 0)
        return T.SplitAmount();
    return T.AmountIn();
}

double shownOut(const TParsedTransaction& T)
{
    if (T.SplitPart() && T.AmountIn() == 0 && T.AmountOut() == 0 && T.SplitAmount() < 0)
        return -T.SplitAmount();
    return T.AmountOut();
}

} // namespace

double ShownAmount(const TParsedTransaction& T)
{
    return shownIn(T) - shownOut(T);
}

void AppendTransactionCell(std::string& out, const TParsedTransaction& T, int column, const CellContext& c)
{
    switch (column) {
    case kColRow: appendInt(out, T.Row()); break;
    case kColDate: appendDate(out, T.Date(), c); break;
    case kColPayee: out += T.Payee(); break;
    case kColAmount:
        // A split part leaves this column blank whatever its Amount; its money appears under In or
        // Out.
        if (T.Amount() != 0 && !T.SplitPart())
            appendMoney(out, T.Amount(), c);
        break;
    case kColIn:
        if (const double v = shownIn(T); v != 0)
            appendMoney(out, v, c);
        break;
    case kColOut:
        if (const double v = shownOut(T); v != 0)
            appendMoney(out, v, c);
        break;
    case kColBalance:
        // A zero balance is real information on an ordinary row and is printed. Only a split
        // part's zero, or a row without a balance, stays blank.
        if (T.HasBalance() && !(T.Balance() == 0 && T.SplitPart()))
            appendMoney(out, T.Balance(), c);
        break;
    case kColCurrency: out += T.Currency(); break;
    case kColMemo: out += T.Memo(); break;
    case kColCheckNum: out += T.CheckNum(); break;
    case kColReference: out += T.Reference(); break;
    case kColTransType: out += T.TransType(); break;
    case kColInvestmentAction: out += T.InvestmentAction(); break;
    case kColSecurityID: out += T.SecurityID(); break;
    case kColSecurityName: out += T.SecurityName(); break;
    case kColTicker: out += T.Ticker(); break;
    case kColPrice:
        // Price, quantity and commission all use the shares pattern, not the currency one, and are
        // blank at zero.
        if (const double v = T.Price(); v != 0)
            appendShares(out, v, c);
        break;
    case kColQuantity:
        if (T.Quantity() != 0)
            appendShares(out, T.Quantity(), c);
        break;
    case kColCommission:
        if (T.Commission() != 0)
            appendShares(out, T.Commission(), c);
        break;
    case kColTradeDate: appendDate(out, T.TradeDate(), c); break;
    case kColSellType:
        // The trade date decides whether the option types show at all: without one, both this cell
        // and the buy type stay empty even if the record has a text.
        if (T.TradeDate() != 0)
            out += T.OptionSellType();
        break;
    case kColBuyType:
        if (T.TradeDate() != 0)
            out += T.OptionBuyType();
        break;
    case kColInitiated: appendDate(out, T.InitiatedDate(), c); break;
    case kColSettleDate: appendDate(out, T.SettleDate(), c); break;
    case kColAccountID: out += T.AccountID(); break;
    case kColAccountType: out += T.AccountRawType(); break;
    case kColBankID: out += T.BankID(); break;
    case kColBranchID: out += T.BranchID(); break;
    case kColFinancialOrganization: out += T.FinancialOrganization(); break;
    case kColFinancialOrganizationID: out += T.FinancialOrganizationID(); break;
    case kColIntuBID: out += T.IntuBID(); break;
    case kColFileName: out += T.FileName(); break;
    // Other numbers, kColCategory among them, append nothing, so a caller that offers the category
    // column has to supply its text itself.
    default: break;
    }
}

void AppendCategoryCell(std::string& out, const TParsedCategory& C, int column, const CellContext& c)
{
    switch (column) {
    case kCatRow: appendInt(out, C.Row); break;
    case kCatName: out += C.Name; break;
    case kCatDescription: out += C.Description; break;
    case kCatType: out += C.CategoryType; break;
    // Unlike the transaction amounts, a zero budget still goes through the pattern; the memorized
    // amount is treated the same way.
    case kCatBudget: appendMoney(out, C.Budget, c); break;
    case kCatTax: out += C.Tax ? "Yes" : "No"; break;
    case kCatTaxSchedule: out += C.TaxSchedule; break;
    default: break;
    }
}

void AppendMemorizedCell(std::string& out, const TParsedTransaction& M, int column, const CellContext& c)
{
    switch (column) {
    case kMemRow: appendInt(out, M.Row()); break;
    case kMemPayee: out += M.Payee(); break;
    case kMemMemo: out += M.Memo(); break;
    case kMemAmount: appendMoney(out, M.Amount(), c); break;
    case kMemType: out += M.TransType(); break;
    default: break;
    }
}

std::vector<std::string> TransactionHeader()
{
    const auto& captions = FieldCaptions();
    return {captions.begin(), captions.end()};
}

std::vector<std::string> CategoryHeader()
{
    std::vector<std::string> header(CategoryCaptions().begin(), CategoryCaptions().end());
    // Captions shared with the transaction table are taken from there, overwriting the set's own
    // entry, so both tables use one wording.
    header[kCatRow] = FieldCaptions()[kColRow];
    return header;
}

std::vector<std::string> MemorizedHeader()
{
    std::vector<std::string> header(MemorizedCaptions().begin(), MemorizedCaptions().end());
    header[kMemPayee] = FieldCaptions()[kColPayee];
    header[kMemMemo] = FieldCaptions()[kColMemo];
    header[kMemAmount] = FieldCaptions()[kColAmount];
    return header;
}

std::optional<double> TransactionCellNumber(const TParsedTransaction& T, int column)
{
    // nullopt means that the column holds no number, not that the cell is blank. A zero price
    // returns 0 although its text is empty, and a split part's Amount is returned although its
    // cell is not filled.
    switch (column) {
    case kColRow: return T.Row();
    case kColAmount: return T.Amount();
    case kColIn: return shownIn(T);
    case kColOut: return shownOut(T);
    case kColBalance: return T.Balance();
    case kColPrice: return T.Price();
    case kColQuantity: return T.Quantity();
    case kColCommission: return T.Commission();
    default: return std::nullopt;
    }
}

std::optional<DateValue> TransactionCellDate(const TParsedTransaction& T, int column)
{
    // A missing date comes back as an engaged optional holding 0, so callers must test the value
    // as well as the optional.
    switch (column) {
    case kColDate: return T.Date();
    case kColTradeDate: return T.TradeDate();
    case kColInitiated: return T.InitiatedDate();
    case kColSettleDate: return T.SettleDate();
    default: return std::nullopt;
    }
}

bool IsTransactionDateColumn(int column)
{
    // These cases have to stay the same as those of TransactionCellDate; a column added to just
    // one of them would be called a date column without a value, or the reverse.
    switch (column) {
    case kColDate:
    case kColTradeDate:
    case kColInitiated:
    case kColSettleDate: return true;
    default: return false;
    }
}

bool IsTransactionColumnRightAligned(int column)
{
    return IsTransactionNumberColumn(column);
}

bool IsTransactionNumberColumn(int column)
{
    // The same pairing holds with TransactionCellNumber, and right alignment follows from this
    // list too.
    switch (column) {
    case kColRow:
    case kColAmount:
    case kColIn:
    case kColOut:
    case kColBalance:
    case kColPrice:
    case kColQuantity:
    case kColCommission: return true;
    default: return false;
    }
}

bool IsCategoryColumnRightAligned(int column)
{
    return column == kCatBudget;
}

bool IsMemorizedColumnRightAligned(int column)
{
    return column == kMemAmount;
}

namespace {
// One loop serves the three record types; the append function passed in must accept every column
// number from 0 to columns - 1.
template <typename Record, typename AppendCell>
void fillRow(std::vector<std::string>& list, int columns, const Record& record, const CellContext& c, AppendCell append)
{
    list.resize(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        std::string& cell = list[static_cast<std::size_t>(column)];
        // The append functions add to what the cell holds, so without this the previous row's text
        // would stay in front of the new one.
        cell.clear();
        append(cell, record, column, c);
    }
}
} // namespace

void FillTransactionRow(std::vector<std::string>& list, const TParsedTransaction& T, const CellContext& c)
{
    // The count stops short of kColCategory, so a filled row has no category cell.
    fillRow(list, kTransactionColumnCount, T, c, AppendTransactionCell);
}

void FillCategoryRow(std::vector<std::string>& list, const TParsedCategory& C, const CellContext& c)
{
    fillRow(list, kCategoryColumnCount, C, c, AppendCategoryCell);
}

void FillMemorizedRow(std::vector<std::string>& list, const TParsedTransaction& M, const CellContext& c)
{
    fillRow(list, kMemorizedColumnCount, M, c, AppendMemorizedCell);
}

} // namespace ledgerlift
