// A thin table model over one of the workspace's row lists. The list tells the
// model what changed (IRowListObserver); the model keeps its own count of the
// rows it has announced, so a view grows while a load is still running. Cell
// texts come from the workspace on demand: nothing is copied.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "workspace/row_list.h"

namespace ledgerlift {

class TParsedFilePresenter;

class RowTableModel : public QAbstractTableModel, public IRowListObserver {
    Q_OBJECT
public:
    // A removal of more rows than this is announced as a reset, as is one
    // from several places of the list.
    static constexpr std::size_t kRemovalRowsBeforeReset = 1000;

    RowTableModel(TParsedFilePresenter& presenter, RowList& list, QObject* parent = nullptr);
    ~RowTableModel() override;

    RowList& List() { return m_list; }
    // Whether a check box may change now (false while a file loads).
    void SetEditableCheck(std::function<bool()> editable) { m_editable = std::move(editable); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // IRowListObserver
    void RowsAppended(std::size_t first, std::size_t last) override;
    void RowsAboutToBeRemoved(std::size_t first, std::size_t last) override;
    void RowsRemoved(std::size_t first, std::size_t last) override;
    void RunsAboutToBeRemoved(const std::vector<RowRun>& runs) override;
    void RunsRemoved(const std::vector<RowRun>& runs) override;
    void RowsReordered(const std::vector<std::size_t>& order) override;
    void RowsChanged(std::size_t first, std::size_t last) override;
    void ColumnsChanged() override;
    void SortIndicatorChanged(int column, SortDirection direction) override;
    void FitColumns(int minExtra) override;

signals:
    void sortIndicatorChanged(int column, Qt::SortOrder order, bool shown);
    void fitColumnsRequested(int minExtra);
    void columnsRebuilt();

private:
    TParsedFilePresenter& m_presenter;
    RowList& m_list;
    std::function<bool()> m_editable;
    int m_rows = 0;
    int m_columns = 0;
    std::size_t m_removeFirst = 0;
    std::size_t m_removeLast = 0;
    bool m_resetting = false;
};

} // namespace ledgerlift
