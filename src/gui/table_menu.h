// What a row table offers beyond clicks on its check boxes: a context menu
// (Check, Uncheck, Check only these, Copy rows, Show in Source and, for a row
// that has one, Show the original), and Space, which gives every selected row
// the opposite of the current row's check mark.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace ledgerlift {

class RowTableModel;
class RowTableView;
class TParsedFilePresenter;

struct TableMenuTexts {
    QString check = QStringLiteral("&Check");
    QString uncheck = QStringLiteral("&Uncheck");
    QString checkOnly = QStringLiteral("Check &only these");
    QString copyRows = QStringLiteral("Co&py rows");
    QString showInSource = QStringLiteral("Show in &Source");
    QString showOriginal = QStringLiteral("Show the &original");
};

class TableMenu : public QObject {
    Q_OBJECT
public:
    TableMenu(RowTableView& view, RowTableModel& model, TParsedFilePresenter& presenter, QObject* parent = nullptr);
    ~TableMenu() override;

    void SetTexts(const TableMenuTexts& texts) { m_texts = texts; }
    // Whether the check marks may change now (not while a file loads).
    void SetEditableCheck(std::function<bool()> editable) { m_editable = std::move(editable); }
    // Show in Source: offered for a row when canShow says so, and done by show.
    void SetShowInSource(std::function<bool(std::size_t row)> canShow, std::function<void(std::size_t row)> show);
    // Show the original: the row another row repeats (none for most rows).
    // Without a finder the entry is never offered.
    void SetOriginalFinder(std::function<std::optional<std::size_t>(std::size_t row)> finder)
    {
        m_findOriginal = std::move(finder);
    }

    // The selected rows in the order shown.
    std::vector<std::size_t> SelectedRows() const;
    void CheckSelected(bool checked);
    void CheckOnlySelected();
    // Toggles the selection (Space): every selected row takes the opposite
    // of the current row's mark.
    void ToggleSelected();
    // The selected rows' cell texts, tab-separated, under the column captions.
    QString SelectedRowsText() const;
    void CopySelectedRows() const;
    // Selects row and brings it into sight.
    void GoToRow(std::size_t row);

    // The menu for the current selection (the tests look at it and trigger
    // its entries); owned by the caller.
    std::unique_ptr<QMenu> BuildMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool editable() const { return !m_editable || m_editable(); }
    RowTableView& m_view;
    RowTableModel& m_model;
    TParsedFilePresenter& m_presenter;
    TableMenuTexts m_texts;
    std::function<bool()> m_editable;
    std::function<bool(std::size_t)> m_canShowInSource;
    std::function<void(std::size_t)> m_showInSource;
    std::function<std::optional<std::size_t>(std::size_t)> m_findOriginal;
};

} // namespace ledgerlift
