/*
 * Presents one RowList to Qt's views by translating the list's change notices into the signals and
 * begin/end calls that QAbstractItemModel requires. m_rows and m_columns hold the size last
 * announced to the views, which may lag behind the list, so incoming ranges are clamped to them.
 * Removals come as a pair of calls, before and after the list drops its rows, and the m_remove
 * fields and m_resetting carry the state from the first to the second. Check box edits go the
 * other way: setData changes the list and the list's own notice refreshes the view.
 */
#include "gui/row_table_model.h"

#include <QGuiApplication>
#include <QPalette>

#include "workspace/captions.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

RowTableModel::RowTableModel(TParsedFilePresenter& presenter, RowList& list, QObject* parent)
    : QAbstractTableModel(parent), m_presenter(presenter), m_list(list)
{
    m_rows = static_cast<int>(list.ReportedCount());
    m_columns = static_cast<int>(list.Columns().size());
    m_list.SetObserver(this);
}

RowTableModel::~RowTableModel()
{
    // The list would otherwise go on calling a destroyed observer. It also means that the list
    // must outlive the model.
    m_list.SetObserver(nullptr);
}

int RowTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RowTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const
{
    // Both limits are needed: m_rows is what the views were told, Count() is what the list holds
    // now. The two can differ while a load runs or between the two calls of a removal, and a view
    // may ask for a cell at that moment.
    if (!index.isValid() || index.row() >= m_rows || static_cast<std::size_t>(index.row()) >= m_list.Count())
        return {};
    const int column = index.column();
    if (static_cast<std::size_t>(column) >= m_list.Columns().size())
        return {};
    switch (role) {
    case Qt::ForegroundRole:
        // A transaction an earlier load already held is shown greyed.
        if (m_presenter.DuplicateOriginal(m_list[static_cast<std::size_t>(index.row())]))
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::ToolTipRole:
        if (const std::string text = m_presenter.DuplicateText(m_list[static_cast<std::size_t>(index.row())]);
            !text.empty())
            return QString::fromStdString(text);
        [[fallthrough]];
    case Qt::DisplayRole: {
        const std::string text = m_presenter.CellText(m_list, static_cast<std::size_t>(index.row()), column);
        // A cell's own text becomes a tooltip only from 40 bytes on. The size counts UTF-8 bytes,
        // not characters, so a text with accented letters gets there sooner.
        if (role == Qt::ToolTipRole && text.size() < 40)
            return {};
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::CheckStateRole:
        if (column == 0)
            return m_list[static_cast<std::size_t>(index.row())].IsChecked() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleDescriptionRole: {
        // The desktop's accessibility bus carries "checked" but not
        // "checkable": an unchecked row would sound like any other cell.
        if (column != 0)
            return {};
        const WorkspaceTexts& texts = WorkspaceMessages();
        return QString::fromStdString(
            m_list[static_cast<std::size_t>(index.row())].IsChecked() ? texts.RowIncluded : texts.RowLeftOut);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
            (m_list.Columns()[static_cast<std::size_t>(column)].rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    default: return {};
    }
}

bool RowTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the check state in the first column can be edited. A partially checked value counts as
    // unchecked, since only Qt::Checked compares equal below.
    if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= m_rows)
        return false;
    // Without a callback set, editing is allowed.
    if (m_editable && !m_editable())
        return false;
    // The list reports the change back through RowsChanged.
    m_list.SetChecked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || static_cast<std::size_t>(section) >= m_list.Columns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnInfo& column = m_list.Columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromStdString(column.caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

void RowTableModel::RowsAppended(std::size_t first, std::size_t last)
{
    // Both ends are inclusive, and a notice may overlap rows already announced. With m_rows at 10,
    // a notice of 5 to 9 is ignored, while 8 to 14 inserts only 10 to 14 and leaves m_rows at 15.
    if (last < first || static_cast<int>(last) < m_rows)
        return;
    const int from = std::max(m_rows, static_cast<int>(first));
    beginInsertRows({}, from, static_cast<int>(last));
    m_rows = static_cast<int>(last) + 1;
    endInsertRows();
}

void RowTableModel::RowsAboutToBeRemoved(std::size_t first, std::size_t last)
{
    m_removeFirst = first;
    // Rows the views have not heard of must not be removed from them. With 10 rows announced, a
    // removal of 8 to 14 is passed on as 8 to 9.
    m_removeLast = std::min<std::size_t>(last, m_rows > 0 ? static_cast<std::size_t>(m_rows - 1) : 0);
    m_resetting = false;
    // The range is turned around on purpose, for instance to 13..12 for a first of 12. RowsRemoved
    // sees from it that no begin call was made and so makes no end call.
    if (m_rows == 0 || first > m_removeLast) {
        m_removeLast = first; // nothing announced to remove
        m_removeFirst = first + 1;
        return;
    }
    // Views and accessibility clients take a removal row by row; past a few
    // screens of rows starting afresh costs them less.
    if (m_removeLast - m_removeFirst + 1 > kRemovalRowsBeforeReset) {
        // A run of 1000 rows is still announced as a removal, 1001 rows are a reset. The flag
        // makes RowsRemoved finish with the end call that matches.
        m_resetting = true;
        beginResetModel();
        return;
    }
    beginRemoveRows({}, static_cast<int>(m_removeFirst), static_cast<int>(m_removeLast));
}

// The arguments are ignored because the range kept by RowsAboutToBeRemoved is already clamped to
// the announced rows. m_rows must shrink before the end call, as views ask for the new count
// during it.
void RowTableModel::RowsRemoved(std::size_t, std::size_t)
{
    if (m_removeFirst > m_removeLast)
        return;
    m_rows -= static_cast<int>(m_removeLast - m_removeFirst + 1);
    // Leaves an empty range behind, so a second call without a new announcement does nothing.
    m_removeFirst = 1;
    m_removeLast = 0;
    if (m_resetting) {
        m_resetting = false;
        endResetModel();
        return;
    }
    endRemoveRows();
}

void RowTableModel::RunsAboutToBeRemoved(const std::vector<RowRun>&)
{
    // Rows from all over the list: one reset instead of a removal per run.
    beginResetModel();
}

void RowTableModel::RunsRemoved(const std::vector<RowRun>&)
{
    // The runs are not clamped one by one, so the count is taken afresh from the list, which has
    // dropped its rows by now.
    m_rows = static_cast<int>(m_list.ReportedCount());
    endResetModel();
}

void RowTableModel::RowsReordered(const std::vector<std::size_t>& order)
{
    // An order that does not cover exactly the announced rows cannot be mapped to the views'
    // indexes, so they start afresh.
    if (order.size() != static_cast<std::size_t>(m_rows)) {
        beginResetModel();
        m_rows = static_cast<int>(m_list.ReportedCount());
        endResetModel();
        return;
    }
    // Has to be sent before the persistent indexes are read, as views may create some in answer to
    // it to keep their state.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order[new] = old: persistent indexes (selection, current row) follow their rows.
    std::vector<int> newPosition(order.size());
    // Inverts the order: for {2, 0, 1} newPosition becomes {1, 2, 0}, so an index on old row 0
    // moves to row 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[order[i]] = static_cast<int>(i);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.push_back(index.row() < m_rows
                ? createIndex(newPosition[static_cast<std::size_t>(index.row())], index.column())
                : QModelIndex());
    // Qt pairs the two lists by position, so each old index needs an entry in the new list, an
    // invalid one if its row is out of range.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RowTableModel::RowsChanged(std::size_t first, std::size_t last)
{
    if (m_rows == 0 || m_columns == 0 || static_cast<int>(first) >= m_rows)
        return;
    last = std::min<std::size_t>(last, static_cast<std::size_t>(m_rows - 1));
    emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), m_columns - 1));
}

void RowTableModel::ColumnsChanged()
{
    // Only a different number of columns needs a reset. With the same number, captions and cells
    // are refreshed in place, which keeps the selection. columnsRebuilt follows in both cases,
    // once the model is consistent again.
    const int columns = static_cast<int>(m_list.Columns().size());
    if (columns != m_columns) {
        beginResetModel();
        m_columns = columns;
        m_rows = static_cast<int>(m_list.ReportedCount());
        endResetModel();
    } else if (m_columns > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    }
    emit columnsRebuilt();
}

void RowTableModel::SortIndicatorChanged(int column, SortDirection direction)
{
    // With SortDirection::None the order sent is ascending but means nothing, since the last
    // argument hides the indicator.
    emit sortIndicatorChanged(column, direction == SortDirection::Descending ? Qt::DescendingOrder : Qt::AscendingOrder,
        direction != SortDirection::None);
}

void RowTableModel::FitColumns(int minExtra)
{
    emit fitColumnsRequested(minExtra);
}

} // namespace ledgerlift
