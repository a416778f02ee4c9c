#include "workspace/row_list.h"

#include <algorithm>

namespace ledgerlift {

void RowList::BeginUpdate()
{
    ++m_updateDepth;
}

void RowList::EndUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    const std::size_t first = m_changedFirst, last = m_changedLast;
    m_changedFirst = kNone;
    m_changedLast = kNone;
    if (m_resetPending) {
        m_resetPending = false;
        if (m_observer)
            m_observer->RowsReset(); // repaints every row, the changed ones too
    } else if (last != kNone && m_observer && !m_rows.empty()) {
        m_observer->RowsChanged(first, std::min(last, m_rows.size() - 1));
    }
}

void RowList::structuralChange()
{
    if (m_resetPending)
        return;
    m_resetPending = true;
    if (m_observer)
        m_observer->RowsAboutToReset();
}

std::size_t RowList::Append(Row row)
{
    BeginUpdate();
    structuralChange();
    m_rows.push_back(std::move(row));
    EndUpdate();
    return m_rows.size() - 1;
}

void RowList::TruncateTo(std::size_t count)
{
    if (m_rows.size() <= count)
        return;
    BeginUpdate();
    structuralChange();
    while (m_rows.size() > count) {
        Row& last = m_rows.back();
        try {
            last.transaction.reset();
        } catch (...) {
            // Destroying a record must not keep its row alive.
        }
        last.category.reset();
        m_rows.pop_back();
    }
    EndUpdate();
}

void RowList::SetChecked(std::size_t index, bool checked)
{
    if (index >= m_rows.size() || m_rows[index].checked == checked)
        return;
    m_rows[index].checked = checked;
    NotifyRowsChanged(index, index);
}

void RowList::SetAllChecked(bool checked)
{
    for (Row& row : m_rows)
        row.checked = checked;
    if (!m_rows.empty())
        NotifyRowsChanged(0, m_rows.size() - 1);
}

void RowList::Sort(const std::function<bool(const Row&, const Row&)>& less)
{
    BeginUpdate();
    structuralChange();
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    EndUpdate();
}

void RowList::Reorder(const std::vector<std::size_t>& order)
{
    if (order.size() != m_rows.size())
        return;
    BeginUpdate();
    structuralChange();
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const std::size_t from : order)
        sorted.push_back(std::move(m_rows[from]));
    m_rows.swap(sorted);
    EndUpdate();
}

void RowList::NotifyRowsChanged(std::size_t first, std::size_t last)
{
    if (m_updateDepth > 0) {
        // Reported once when the update ends.
        m_changedFirst = std::min(m_changedFirst, first);
        m_changedLast = m_changedLast == kNone ? last : std::max(m_changedLast, last);
        return;
    }
    if (m_observer)
        m_observer->RowsChanged(first, last);
}

void RowList::NotifyFitColumns(int minExtra)
{
    if (m_observer)
        m_observer->FitColumns(minExtra);
}

void RowList::SetColumns(std::vector<ColumnInfo> columns)
{
    m_columns = std::move(columns);
    if (m_observer)
        m_observer->ColumnsChanged();
}

} // namespace ledgerlift
