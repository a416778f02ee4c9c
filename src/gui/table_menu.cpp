/*
 * Acts on a row table's selected rows, from a context menu built anew for each right click and
 * from Space and Copy, caught before the view sees them. The actions start from SelectedRows,
 * whose sorted rows without repeats the other methods rely on. Check marks change in the model's
 * list and only while editable() allows it; copied cell texts come from the presenter. The entries
 * for the source and the original depend on callbacks that may be unset.
 */
#include "gui/table_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "gui/row_table_model.h"
#include "gui/row_table_view.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

TableMenu::TableMenu(RowTableView& view, RowTableModel& model, TParsedFilePresenter& presenter, QObject* parent)
    : QObject(parent), m_view(view), m_model(model), m_presenter(presenter)
{
    m_view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on a row outside the selection selects that row.
        const QModelIndex index = m_view.indexAt(at);
        // A right click within a selection of several rows leaves it as it is, so the menu acts on
        // them all; a click where there is no row has no valid index and changes nothing.
        if (index.isValid() && !m_view.selectionModel()->isRowSelected(index.row(), {}))
            m_view.selectionModel()->select(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows | QItemSelectionModel::Current);
        const std::unique_ptr<QMenu> menu = BuildMenu();
        if (!menu->isEmpty())
            menu->exec(m_view.viewport()->mapToGlobal(at));
    });
    m_view.installEventFilter(this);
}

TableMenu::~TableMenu() = default;

void TableMenu::SetShowInSource(std::function<bool(std::size_t row)> canShow, std::function<void(std::size_t row)> show)
{
    m_canShowInSource = std::move(canShow);
    m_showInSource = std::move(show);
}

std::vector<std::size_t> TableMenu::SelectedRows() const
{
    std::vector<std::size_t> rows;
    if (!m_view.selectionModel())
        return rows;
    const std::size_t count = m_model.List().Count();
    // Ranges may come in any order and share rows, so the rows are sorted and repeats dropped
    // afterwards: 5 to 6, 2 and 5 give 2, 5, 6. ToggleSelected's binary search needs that order.
    for (const QItemSelectionRange& range : m_view.selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && static_cast<std::size_t>(r) < count)
                rows.push_back(static_cast<std::size_t>(r));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TableMenu::CheckSelected(bool checked)
{
    if (!editable())
        return;
    RowList& list = m_model.List();
    list.BeginUpdate();
    for (const std::size_t row : SelectedRows())
        list.SetChecked(row, checked);
    list.EndUpdate();
}

void TableMenu::CheckOnlySelected()
{
    if (!editable())
        return;
    RowList& list = m_model.List();
    const std::vector<std::size_t> rows = SelectedRows();
    list.BeginUpdate();
    // The marks are cleared before the selected rows are set; the other way round nothing would
    // stay checked.
    list.SetAllChecked(false);
    for (const std::size_t row : rows)
        list.SetChecked(row, true);
    list.EndUpdate();
}

void TableMenu::ToggleSelected()
{
    const std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty() || !editable())
        return;
    const QModelIndex current = m_view.currentIndex();
    // The current row can lie outside the selection; then the first selected row leads. With rows
    // 2, 5 and 6 selected and only 2 checked, current row 5 checks all three, while current row 9
    // unchecks them.
    const std::size_t lead =
        current.isValid() && std::binary_search(rows.begin(), rows.end(), static_cast<std::size_t>(current.row()))
        ? static_cast<std::size_t>(current.row())
        : rows.front();
    CheckSelected(!m_model.List()[lead].IsChecked());
}

QString TableMenu::SelectedRowsText() const
{
    const RowList& list = m_model.List();
    QString text;
    const auto addLine = [&](const auto& cell) {
        for (std::size_t c = 0; c < list.Columns().size(); ++c) {
            if (c > 0)
                text += u'\t';
            text += cell(static_cast<int>(c));
        }
        text += QStringLiteral("\r\n");
    };
    addLine([&](int c) { return QString::fromStdString(list.Columns()[static_cast<std::size_t>(c)].caption); });
    for (const std::size_t row : SelectedRows())
        addLine([&](int c) { return QString::fromStdString(m_presenter.CellText(list, row, c)); });
    return text;
}

void TableMenu::CopySelectedRows() const
{
    // The text holds the caption line even with no row selected, so without this test an empty
    // selection would overwrite the clipboard.
    if (!SelectedRows().empty())
        QApplication::clipboard()->setText(SelectedRowsText());
}

void TableMenu::GoToRow(std::size_t row)
{
    const QModelIndex index = m_model.index(static_cast<int>(row), 0);
    if (!index.isValid())
        return;
    m_view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view.scrollTo(index, QAbstractItemView::PositionAtCenter);
}

std::unique_ptr<QMenu> TableMenu::BuildMenu()
{
    // The view is the menu's Qt parent while the caller holds the pointer, so the menu must be
    // destroyed before the view, which would otherwise delete it as well.
    auto menu = std::make_unique<QMenu>(&m_view);
    const std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty())
        return menu;
    const bool canEdit = editable();
    const auto add = [&](const QString& text, const char* name, bool enabled, auto&& slot) {
        QAction* action = menu->addAction(text);
        // The object name stays the same when SetTexts changes the captions, so an entry can be
        // found by it in any language.
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(m_texts.check, "mnCheckRows", canEdit, [this] { CheckSelected(true); });
    add(m_texts.uncheck, "mnUncheckRows", canEdit, [this] { CheckSelected(false); });
    add(m_texts.checkOnly, "mnCheckOnlyRows", canEdit, [this] { CheckOnlySelected(); });
    menu->addSeparator();
    QAction* copy = add(m_texts.copyRows, "mnCopyRows", true, [this] { CopySelectedRows(); });
    copy->setShortcut(QKeySequence::Copy);
    const std::size_t first = rows.front();
    if (m_showInSource && m_canShowInSource && rows.size() == 1 && m_canShowInSource(first)) {
        menu->addSeparator();
        // The row is fixed when the menu is built, while the check and copy entries read the
        // selection when triggered.
        add(m_texts.showInSource, "mnShowInSource", true, [this, first] { m_showInSource(first); });
    }
    if (m_findOriginal && rows.size() == 1) {
        if (const std::optional<std::size_t> original = m_findOriginal(first))
            add(m_texts.showOriginal, "mnShowOriginal", true, [this, row = *original] { GoToRow(row); });
    }
    return menu;
}

bool TableMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleSelected();
            // Space is consumed even when nothing could be toggled, so the view does not get to
            // handle it.
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            CopySelectedRows();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ledgerlift
