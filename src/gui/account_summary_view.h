// The account summary in the window (View > Account Summary): the table that
// SummarizeAccounts makes, one row per account, with a green mark where the
// statements of an account follow each other and the gaps named below it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "i18n/translator.h"

class QAction;
class QLabel;
class QMenu;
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
    QAction* Command() const { return m_command; }

    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override;

private:
    TParsedFilePresenter& m_presenter;
    QAction* m_command = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_gaps = nullptr;
    std::string m_title = "Account Summary"; // 10702
    std::vector<std::string> m_captions; // 10703..10715
    std::string m_continuous = "follows", m_withGaps = "gaps", m_unknown = "no verdict"; // 10716..10718
};

} // namespace ledgerlift
