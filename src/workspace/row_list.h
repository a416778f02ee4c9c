// A list of checkable rows in the order they are shown. Each row owns the
// record it shows; its cell texts are made on demand from the record and the
// formats the row was last filled with. A view (the desktop table) watches the
// list through IRowListObserver and never changes it itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/parsed_transaction.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

enum class SortDirection { None, Ascending, Descending };

struct ColumnInfo {
    std::string caption;
    bool rightAligned = false;
    SortDirection sortDirection = SortDirection::None;
    bool checked = false; // the column header shows a check mark
};

// A row's check mark: anyone reads it as a bool, only RowList sets it (and
// tells the observer). It cannot be assigned from outside, so neither can a
// whole Row: rows are moved into the list and stay there.
class CheckMark {
public:
    CheckMark() = default;
    CheckMark(const CheckMark&) = default;
    operator bool() const noexcept { return m_on; }

private:
    friend class RowList;
    CheckMark& operator=(const CheckMark&) = default;
    CheckMark& operator=(bool on) noexcept
    {
        m_on = on;
        return *this;
    }
    bool m_on = true;
};

// One row: it owns a transaction (memorized transactions are transactions too)
// or a category, or nothing once its record is gone.
struct Row {
    std::unique_ptr<TParsedTransaction> transaction;
    std::unique_ptr<TParsedCategory> category;
    // The formats the row was last filled with, by their number in the
    // workspace (0: the workspace's current ones). A number, not a shared
    // pointer: a list of a million rows is 16 MB smaller.
    std::uint32_t formats = 0;
    CheckMark checked; // read-only outside RowList; new rows are checked
    // The row's place in the order the rows were appended (set by RowList):
    // the rows held always carry 0..Count()-1, whatever order they are shown in.
    std::size_t appended = 0;

    bool IsChecked() const { return checked; }
};

// Positions first..last of a list, both included.
struct RowRun {
    std::size_t first;
    std::size_t last;
};

class IRowListObserver {
public:
    virtual ~IRowListObserver() = default;
    // Rows first..last were appended (after the fact). During a load this comes at
    // EndUpdate and at the throttled progress ticks, so a view grows while it loads.
    virtual void RowsAppended(std::size_t first, std::size_t last) = 0;
    // Rows first..last are about to go / have gone (undo, clear, browse).
    virtual void RowsAboutToBeRemoved(std::size_t first, std::size_t last) = 0;
    virtual void RowsRemoved(std::size_t first, std::size_t last) = 0;
    // Rows in more than one run are about to go / have gone (undo after a
    // sort): the runs are ascending, in positions before the removal. A single
    // run comes as RowsAboutToBeRemoved and RowsRemoved.
    virtual void RunsAboutToBeRemoved(const std::vector<RowRun>& runs) = 0;
    virtual void RunsRemoved(const std::vector<RowRun>& runs) = 0;
    // The rows were put in a new order: order[i] is the old position of the row now
    // at i (after the fact). A Qt model turns it into layoutAboutToBeChanged /
    // changePersistentIndexList / layoutChanged.
    virtual void RowsReordered(const std::vector<std::size_t>& order) = 0;
    // Cell texts or check marks of rows first..last changed.
    virtual void RowsChanged(std::size_t first, std::size_t last) = 0;
    // The columns were rebuilt (captions, count, alignment, sort directions).
    virtual void ColumnsChanged() = 0;
    // The presenter sorted the list by column in direction (None: no indicator).
    virtual void SortIndicatorChanged(int column, SortDirection direction) = 0;
    // Fit every column to its widest cell text, then widen each to at least its
    // caption plus minExtra pixels.
    virtual void FitColumns(int minExtra) = 0;
};

class RowList {
public:
    RowList() = default;
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;

    // Every row held, including appended rows the observer has not heard of yet.
    std::size_t Count() const { return m_rows.size(); }
    // The rows the observer has heard of (RowsAppended minus RowsRemoved).
    std::size_t ReportedCount() const { return m_reported; }
    Row& operator[](std::size_t index) { return m_rows[index]; }
    const Row& operator[](std::size_t index) const { return m_rows[index]; }

    // Between the outermost BeginUpdate and EndUpdate appended rows and changed
    // cells are reported once, at EndUpdate (or earlier through FlushAppended).
    // Removals and reorders are reported when they happen.
    void BeginUpdate();
    void EndUpdate();
    // Reports the rows appended since the last report (a load's progress tick).
    void FlushAppended();

    // Appends a checked row; returns its position.
    std::size_t Append(Row row);
    // Makes room for count rows in all, so a large load appends without
    // moving the rows again and again.
    void Reserve(std::size_t count);
    // Deletes the rows appended after the first count (those whose `appended`
    // is count or more), wherever they stand now, destroying their records;
    // the others keep their order. A record whose destruction throws is still
    // removed.
    void TruncateTo(std::size_t count);
    // Whether the rows TruncateTo(count) deletes are the last ones shown.
    bool AppendedLast(std::size_t count) const;
    void SetChecked(std::size_t index, bool checked);
    void SetAllChecked(bool checked);
    void ToggleChecked(std::size_t index);
    // Stable sort with a less-than over rows.
    void Sort(const std::function<bool(const Row&, const Row&)>& less);
    // Puts the rows in the given order: order[i] is the old position of the row
    // that comes to position i. Anything but a permutation of the positions is ignored.
    void Reorder(const std::vector<std::size_t>& order);
    void NotifyRowsChanged(std::size_t first, std::size_t last);
    void NotifyFitColumns(int minExtra);
    void NotifySortIndicator(int column, SortDirection direction);

    std::vector<ColumnInfo>& Columns() { return m_columns; }
    const std::vector<ColumnInfo>& Columns() const { return m_columns; }
    void SetColumns(std::vector<ColumnInfo> columns);

    void SetObserver(IRowListObserver* observer) { m_observer = observer; }

private:
    void flushChanged();

    std::vector<Row> m_rows;
    std::vector<ColumnInfo> m_columns;
    IRowListObserver* m_observer = nullptr;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    int m_updateDepth = 0;
    std::size_t m_reported = 0;
    std::size_t m_changedFirst = kNone;
    std::size_t m_changedLast = kNone;
};

} // namespace ledgerlift
