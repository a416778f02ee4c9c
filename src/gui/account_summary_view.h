// The account summary in the window (View > Account Summary): the table that
// SummarizeAccounts makes, one row per account, with a green mark where the
// statements of an account follow each other and the gaps named below it.
// Below the table, for the account of its current row: the chart of its
// balance over time and its money in and out per month, and beside it the
// same figures per month as a table (a screen reader's way to them).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "gui/balance_chart.h"
#include "i18n/translator.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTableWidget;

namespace ledgerlift {

class TParsedFilePresenter;

class AccountSummaryView : public QDialog, public ITranslatable {
public:
    // Adds its command to menu; shows the presenter's accounts when chosen.
    AccountSummaryView(TParsedFilePresenter& presenter, QMenu& menu, QWidget* parent);
    // Fills the table from the rows loaded now.
    void Refresh();
    QTableWidget* Table() const { return m_table; }
    BalanceChart* Chart() const { return m_chart; }
    QTableWidget* MonthTable() const { return m_months; }
    QAction* Command() const { return m_command; }

    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override;

private:
    // Shows the account of the table's row in the chart and the month table.
    void showAccount(int row);

    TParsedFilePresenter& m_presenter;
    std::vector<AccountSummary> m_summaries;
    QAction* m_command = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_gaps = nullptr;
    BalanceChart* m_chart = nullptr;
    QTableWidget* m_months = nullptr;
    QSplitter* m_below = nullptr; // the chart and the month table
    BalanceChart::Texts m_chartTexts; // 10900..10909
    std::string m_monthCaption = "Month", m_monthEndCaption = "Balance at month end"; // 10910, 10911
    std::string m_monthsName = "Months of %s"; // 10912
    // GapFigures fill "%1" to "%6".
    std::string m_gapText = "%1: %2 missing between %3 and %4 (closing %5, next opening %6)"; // 10913
    std::string m_title = "Account Summary"; // 10702
    std::vector<std::string> m_captions; // 10703..10715
    std::string m_continuous = "follows", m_withGaps = "gaps", m_unknown = "no verdict"; // 10716..10718
};

} // namespace ledgerlift
