// A list of checkable rows in the order they are shown. Each row owns the
// record it shows; its cell texts are made on demand from the record and the
// formats the row was last filled with. A view (the desktop table) watches the
// list through IRowListObserver and never changes it itself.
#pragma once

#include <cstddef>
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

// One row: it owns a transaction (memorized transactions are transactions too)
// or a category, or nothing once its record is gone.
struct Row {
    std::unique_ptr<TParsedTransaction> transaction;
    std::unique_ptr<TParsedCategory> category;
    std::shared_ptr<const CellFormats> formats;
    bool checked = true;

    bool HasRecord() const { return transaction || category; }
};

class IRowListObserver {
public:
    virtual ~IRowListObserver() = default;
    // Around any change of the rows' number or order (appends, deletions,
    // sorting), batched by RowList::BeginUpdate/EndUpdate.
    virtual void RowsAboutToReset() = 0;
    virtual void RowsReset() = 0;
    // Cell texts or check marks of rows first..last changed.
    virtual void RowsChanged(std::size_t first, std::size_t last) = 0;
    // The columns were rebuilt.
    virtual void ColumnsChanged() = 0;
    // Fit every column to its widest cell text, then widen each to at least its
    // caption plus minExtra pixels.
    virtual void FitColumns(int minExtra) = 0;
};

class RowList {
public:
    RowList() = default;
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;

    std::size_t Count() const { return m_rows.size(); }
    Row& operator[](std::size_t index) { return m_rows[index]; }
    const Row& operator[](std::size_t index) const { return m_rows[index]; }

    // Repainting is suspended between the outermost BeginUpdate and EndUpdate:
    // the observer hears of all structural changes once.
    void BeginUpdate();
    void EndUpdate();

    // Appends a checked row; returns its position.
    std::size_t Append(Row row);
    // Deletes rows from the end until count remain, destroying their records.
    // A record whose destruction throws is still removed.
    void TruncateTo(std::size_t count);
    void SetChecked(std::size_t index, bool checked);
    void SetAllChecked(bool checked);
    // Stable sort with a less-than over rows.
    void Sort(const std::function<bool(const Row&, const Row&)>& less);
    // Puts the rows in the given order: order[i] is the old position of the row
    // that comes to position i.
    void Reorder(const std::vector<std::size_t>& order);
    void NotifyRowsChanged(std::size_t first, std::size_t last);
    void NotifyFitColumns(int minExtra);

    std::vector<ColumnInfo>& Columns() { return m_columns; }
    const std::vector<ColumnInfo>& Columns() const { return m_columns; }
    void SetColumns(std::vector<ColumnInfo> columns);

    void SetObserver(IRowListObserver* observer) { m_observer = observer; }

private:
    void structuralChange();

    std::vector<Row> m_rows;
    std::vector<ColumnInfo> m_columns;
    IRowListObserver* m_observer = nullptr;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    int m_updateDepth = 0;
    bool m_resetPending = false;
    std::size_t m_changedFirst = kNone;
    std::size_t m_changedLast = kNone;
};

} // namespace ledgerlift
