// The table that shows a row list: check boxes in the first column, uniform
// row heights, every second row shaded across the whole width (also right of
// the last column), header clicks reported for sorting, and column widths
// fitted to the texts without measuring every cell of a big list.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

namespace ledgerlift {

class RowTableModel;

class RowTableView : public QTableView {
    Q_OBJECT
public:
    explicit RowTableView(QWidget* parent = nullptr);

    void setRowModel(RowTableModel* model);

    // Whether every second row is shaded (the transaction list only).
    void setShaded(bool shaded);
    bool shaded() const { return m_shaded; }
    // The shading colour for the palette in force: light cyan on a light
    // palette, a dark teal on a dark one.
    static QColor shadeColor(const QPalette& palette);

    // Fits every column to its widest cell text, then widens each to at least
    // its caption plus minExtra pixels. Lists longer than kExactFitRows are
    // fitted from a sample of rows (their start, end and evenly spread ones).
    void fitColumns(int minExtra);
    static constexpr int kExactFitRows = 5000;

    // The text shown in the middle of the table while it has no rows.
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return m_placeholder; }

signals:
    void columnClicked(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    RowTableModel* m_model = nullptr;
    bool m_shaded = false;
    QString m_placeholder;
    // The delegate that shades every second row; owned here, not by Qt's parent.
    std::unique_ptr<QStyledItemDelegate> m_shading;
};

} // namespace ledgerlift
