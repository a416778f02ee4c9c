/*
 * Pins down the text of each grid cell: the tests set up a parsed record, let a Fill function turn
 * it into strings and compare cells by column constant. One vector is refilled for several
 * records, so leftovers from an earlier row would show. The locale is pinned where numbers and
 * dates are formatted. Captions are state shared by the process, so the header test resets them
 * after its change.
 */
#include "workspace/column_sets.h"

#include <gtest/gtest.h>

#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {
CellFormats englishFormats()
{
    // The patterns are for dates, amounts and shares; the part after each semicolon is used for
    // negative numbers.
    return CellFormats("yyyy-mm-dd", "0.00;-0.00", "0.0000;-0.0000");
}
} // namespace

TEST(ColumnSets, TransactionCellsAndBlanks)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    const CellFormats formats = englishFormats();
    const CellContext context{formats};

    TParsedTransaction T;
    T.SetRow(7);
    T.SetDate(EncodeDate(2017, 1, 15));
    T.SetPayee("Coffee, Inc.");
    T.SetAmount(-12.5);
    T.SetBalance(0);
    T.SetReference("000123456789012");
    T.SetQuantity(3);
    T.SetCommission(0);
    T.SetPrice(1.23456);
    std::vector<std::string> cells;
    FillTransactionRow(cells, T, context);
    ASSERT_EQ(cells.size(), 32u);
    EXPECT_EQ(cells[kColRow], "7");
    EXPECT_EQ(cells[kColDate], "2017-01-15");
    EXPECT_EQ(cells[kColPayee], "Coffee, Inc.");
    EXPECT_EQ(cells[kColAmount], "-12.50");
    EXPECT_EQ(cells[kColIn], "");
    // The sign picks the column: -12.5 leaves the In cell blank and shows in Out without its
    // minus.
    EXPECT_EQ(cells[kColOut], "12.50");
    EXPECT_EQ(cells[kColBalance], "0.00"); // shown, zero included, on a row that is not a split part
    // The reference is handled as text, so its leading zeros survive.
    EXPECT_EQ(cells[kColReference], "000123456789012");
    // Four decimals round 1.23456 up to 1.2346.
    EXPECT_EQ(cells[kColPrice], "1.2346"); // the shares pattern
    EXPECT_EQ(cells[kColQuantity], "3.0000");
    EXPECT_EQ(cells[kColCommission], "");
    EXPECT_EQ(cells[kColTradeDate], "");
    EXPECT_EQ(cells[kColSettleDate], "");

    TParsedTransaction zero;
    // The same vector is used again, so the old "-12.50" has to be replaced by a blank.
    FillTransactionRow(cells, zero, context);
    EXPECT_EQ(cells[kColAmount], "");
    EXPECT_EQ(cells[kColIn], "");
    EXPECT_EQ(cells[kColOut], "");
    EXPECT_EQ(cells[kColBalance], "0.00");
    EXPECT_EQ(cells[kColDate], "");

    // Option types show only with a trade date.
    TParsedTransaction option;
    option.SetOptionBuyType("BUYTOOPEN");
    FillTransactionRow(cells, option, context);
    EXPECT_EQ(cells[kColBuyType], "");
    option.SetTradeDate(EncodeDate(2017, 2, 1));
    FillTransactionRow(cells, option, context);
    EXPECT_EQ(cells[kColBuyType], "BUYTOOPEN");
    EXPECT_EQ(cells[kColTradeDate], "2017-02-01");
}

TEST(ColumnSets, SplitPartShowsItsAmountOnTheRightSide)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    const CellFormats formats = englishFormats();
    const CellContext context{formats};
    std::vector<std::string> cells;

    TParsedTransaction part;
    part.SetSplitPart(true);
    part.SetSplitAmount(-40);
    FillTransactionRow(cells, part, context);
    // A split part leaves the amount column blank; its own amount appears just in the In or Out
    // column.
    EXPECT_EQ(cells[kColAmount], "");
    EXPECT_EQ(cells[kColIn], "");
    EXPECT_EQ(cells[kColOut], "40.00");
    EXPECT_EQ(cells[kColBalance], ""); // zero balance on a split part is blank

    // Turning the sign must also empty the Out cell filled before.
    part.SetSplitAmount(15.25);
    FillTransactionRow(cells, part, context);
    EXPECT_EQ(cells[kColIn], "15.25");
    EXPECT_EQ(cells[kColOut], "");
}

TEST(ColumnSets, CategoryAndMemorizedRowsShowZero)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    const CellFormats formats = englishFormats();
    const CellContext context{formats};
    std::vector<std::string> cells;

    TParsedCategory C;
    C.Row = 1;
    C.Name = "Groceries";
    C.Tax = true;
    FillCategoryRow(cells, C, context);
    // Unlike a transaction's amount, a zero here is written as 0.00, and the tax flag always gives
    // a word, Yes or No.
    EXPECT_EQ(cells, (std::vector<std::string>{"1", "Groceries", "", "E", "0.00", "Yes", ""}));
    C.Tax = false;
    FillCategoryRow(cells, C, context);
    EXPECT_EQ(cells[kCatTax], "No");

    TParsedMemorized M;
    M.SetPayee("Rent");
    FillMemorizedRow(cells, M, context);
    EXPECT_EQ(cells, (std::vector<std::string>{"0", "Rent", "", "0.00", ""}));
}

TEST(ColumnSets, HeadersFollowTranslatedCaptions)
{
    // This changes the shared caption table itself. Both headers below read it when called, so one
    // new caption reaches the two of them.
    FieldCaptions()[kColPayee] = "Empf\u00e4nger";
    EXPECT_EQ(TransactionHeader()[kColPayee], "Empf\u00e4nger");
    EXPECT_EQ(MemorizedHeader()[kMemPayee], "Empf\u00e4nger");
    // The two row captions are separate texts: "Row" here and "Row #" for categories.
    EXPECT_EQ(MemorizedHeader()[kMemRow], "Row");
    EXPECT_EQ(CategoryHeader()[kCatRow], "Row #");
    // Without the reset, later tests in this process would see the translated caption. The checks
    // above use EXPECT, so a failing one does not skip this call.
    ResetWorkspaceCaptions();
    EXPECT_EQ(TransactionHeader()[kColPayee], "Payee");
    EXPECT_EQ(TransactionHeader().size(), 32u);
    EXPECT_TRUE(IsTransactionColumnRightAligned(kColBalance));
    EXPECT_FALSE(IsTransactionColumnRightAligned(kColPayee));
    EXPECT_FALSE(IsMemorizedColumnRightAligned(kMemRow));
}
