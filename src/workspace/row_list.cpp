/*
 * Keeps the rows of one list and tells the observer what changed, treating the first m_reported
 * rows as those it has heard of. Between BeginUpdate and EndUpdate, appends pile up as the gap
 * between m_reported and the row count, and cell changes merge into one range, m_changedFirst to
 * m_changedLast; the outermost EndUpdate sends both. Removals and reorders go out at once, so
 * TruncateTo trims the pending range itself and Reorder reports pending appends first.
 */
#include "workspace/row_list.h"

#include "platform/text_file.h"

#include <algorithm>

namespace ledgerlift {

void RowList::BeginUpdate()
{
    ++m_updateDepth;
}

void RowList::EndUpdate()
{
    // An EndUpdate without a BeginUpdate does nothing, so the depth cannot drop below zero. At
    // depth 2 the first call leaves 1 and returns, and the second reaches 0 and reports.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // Changes go first, while m_reported still excludes the new rows; the other way round, fresh
    // rows would be reported as appended and then again as changed.
    flushChanged();
    FlushAppended();
}

void RowList::flushChanged()
{
    // The range is cleared before the callback, so an update begun inside it starts with an empty
    // one.
    std::size_t first = m_changedFirst, last = m_changedLast;
    m_changedFirst = kNone;
    m_changedLast = kNone;
    // Rows the observer has not heard of yet come with their texts when appended.
    if (last == kNone || first >= m_reported)
        return;
    // With 10 rows reported, a range of 7..12 goes out as 7..9.
    last = std::min(last, m_reported - 1);
    if (m_observer)
        m_observer->RowsChanged(first, last);
}

void RowList::FlushAppended()
{
    if (m_rows.size() <= m_reported)
        return;
    const std::size_t first = m_reported;
    m_reported = m_rows.size();
    if (m_observer)
        m_observer->RowsAppended(first, m_reported - 1);
}

void RowList::Reserve(std::size_t count)
{
    if (count <= m_rows.capacity())
        return;
    // Geometric growth, so that many small loads in a row stay linear.
    m_rows.reserve(std::max(count, 2 * m_rows.capacity()));
    // Covers just the free room behind the rows: 100 rows in a capacity of 400 pass 300 times
    // sizeof(Row) bytes.
    AdviseLargePages(m_rows.data() + m_rows.size(), (m_rows.capacity() - m_rows.size()) * sizeof(Row));
}

std::size_t RowList::Append(Row row)
{
    row.checked = true;
    m_rows.push_back(std::move(row));
    if (m_updateDepth == 0)
        FlushAppended();
    return m_rows.size() - 1;
}

void RowList::TruncateTo(std::size_t count)
{
    if (m_rows.size() <= count)
        return;
    // Rows the observer never heard of go silently.
    const bool reportedGo = count < m_reported;
    // With nothing reported, last wraps around, but reportedGo is then false and last goes unused.
    const std::size_t first = count, last = m_reported - 1;
    if (reportedGo && m_observer)
        m_observer->RowsAboutToBeRemoved(first, last);
    while (m_rows.size() > count) {
        Row& back = m_rows.back();
        try {
            // reset() clears the pointer before it deletes, so after a throw pop_back does not
            // delete the record again.
            back.transaction.reset();
        } catch (...) {
            // Destroying a record must not keep its row alive.
        }
        back.category.reset();
        m_rows.pop_back();
    }
    if (m_changedLast != kNone && m_changedFirst >= count) {
        m_changedFirst = kNone;
        m_changedLast = kNone;
    } else if (m_changedLast != kNone) {
        // A range of 3..9 cut to 5 rows becomes 3..4. Here m_changedFirst is below count, so count
        // - 1 cannot wrap.
        m_changedLast = std::min(m_changedLast, count - 1);
    }
    if (reportedGo) {
        m_reported = count;
        if (m_observer)
            m_observer->RowsRemoved(first, last);
    }
}

void RowList::SetChecked(std::size_t index, bool checked)
{
    if (index >= m_rows.size() || m_rows[index].checked == checked)
        return;
    m_rows[index].checked = checked;
    NotifyRowsChanged(index, index);
}

void RowList::ToggleChecked(std::size_t index)
{
    if (index < m_rows.size())
        SetChecked(index, !m_rows[index].checked);
}

void RowList::SetAllChecked(bool checked)
{
    // One range spans the first to the last flipped row: flips at 2 and 7 are reported as 2..7,
    // unchanged rows included.
    std::size_t first = kNone, last = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].checked == checked)
            continue;
        m_rows[i].checked = checked;
        first = std::min(first, i);
        last = i;
    }
    if (first != kNone)
        NotifyRowsChanged(first, last);
}

void RowList::Sort(const std::function<bool(const Row&, const Row&)>& less)
{
    // Positions are sorted instead of rows because the observer needs the permutation: rows c, a,
    // b give the order 1, 2, 0.
    std::vector<std::size_t> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(m_rows[a], m_rows[b]); });
    Reorder(order);
}

void RowList::Reorder(const std::vector<std::size_t>& order)
{
    if (order.size() != m_rows.size())
        return;
    // The right size, no position out of range and none repeated together prove a permutation.
    // This is settled before any row moves, as a repeated position would take from an emptied row.
    std::vector<bool> seen(order.size(), false);
    for (const std::size_t from : order) {
        if (from >= order.size() || seen[from])
            return;
        seen[from] = true;
    }
    // A view must know every row before their order changes.
    FlushAppended();
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const std::size_t from : order)
        sorted.push_back(std::move(m_rows[from]));
    m_rows.swap(sorted);
    if (m_changedLast != kNone && !m_rows.empty()) {
        // Pending changes moved with their rows: report them all.
        m_changedFirst = 0;
        m_changedLast = m_rows.size() - 1;
    }
    if (m_observer)
        m_observer->RowsReordered(order);
}

void RowList::NotifyRowsChanged(std::size_t first, std::size_t last)
{
    if (first > last || first >= m_rows.size())
        return;
    last = std::min(last, m_rows.size() - 1);
    // Ranges merge into one: 2..3 followed by 8..8 becomes 2..8.
    if (m_updateDepth > 0) {
        // Reported once when the update ends.
        m_changedFirst = m_changedFirst == kNone ? first : std::min(m_changedFirst, first);
        m_changedLast = m_changedLast == kNone ? last : std::max(m_changedLast, last);
        return;
    }
    if (first >= m_reported)
        return;
    if (m_observer)
        m_observer->RowsChanged(first, std::min(last, m_reported - 1));
}

void RowList::NotifyFitColumns(int minExtra)
{
    if (m_observer)
        m_observer->FitColumns(minExtra);
}

void RowList::NotifySortIndicator(int column, SortDirection direction)
{
    if (m_observer)
        m_observer->SortIndicatorChanged(column, direction);
}

void RowList::SetColumns(std::vector<ColumnInfo> columns)
{
    m_columns = std::move(columns);
    if (m_observer)
        m_observer->ColumnsChanged();
}

} // namespace ledgerlift
