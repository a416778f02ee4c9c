/*
 * Shows a RowTableModel as a table with optional shading, fitted column widths and a placeholder
 * text while it is empty. The shading is painted in two places that must agree: the delegate fills
 * the cells and paintEvent carries the stripes on to the right edge, both using shadeColor on odd
 * row numbers. setRowModel ties the model's signals to the header and to fitColumns, so the list
 * behind the model can steer the sort indicator and the widths. For big lists fitColumns works
 * from a sample, which keeps the number of cells read per column bounded.
 */
#include "gui/row_table_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <algorithm>

#include "gui/row_table_model.h"

namespace ledgerlift {

namespace {

// Paints the shading of every second row under the cell, in the colour that
// the view's palette in force calls for.
class ShadingDelegate : public QStyledItemDelegate {
public:
    explicit ShadingDelegate(RowTableView* view) : m_view(view) { }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The fill comes before the base class paints, so the text lies on top of it. Selected
        // rows are left out to keep their highlight. Rows count from 0, so the first row is plain
        // and the second shaded.
        if (m_view->shaded() && index.row() % 2 == 1 && !(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, RowTableView::shadeColor(m_view->palette()));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    RowTableView* m_view;
};

} // namespace

RowTableView::RowTableView(QWidget* parent) : QTableView(parent), m_shading(std::make_unique<ShadingDelegate>(this))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    // Tab leaves the table for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    // One height for every row: the view never asks a row for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // At least 21 pixels, or the font height plus 6: a height of 14 gives 21, a height of 20 gives
    // 26. changeEvent repeats the sum when the font changes and must stay the same as this.
    verticalHeader()->setDefaultSectionSize(std::max(21, fontMetrics().height() + 6));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumHeight(25);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &RowTableView::columnClicked);
    // setItemDelegate does not take ownership, so m_shading has to keep the delegate alive as long
    // as the view uses it.
    setItemDelegate(m_shading.get());
}

void RowTableView::setRowModel(RowTableModel* model)
{
    m_model = model;
    setModel(model);
    connect(model, &RowTableModel::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order, bool shown) {
        horizontalHeader()->setSortIndicatorShown(shown);
        if (shown)
            horizontalHeader()->setSortIndicator(column, order);
    });
    connect(model, &RowTableModel::fitColumnsRequested, this, &RowTableView::fitColumns);
    // New columns start as wide as their captions; a list with rows is fitted
    // by the workspace right after.
    connect(model, &RowTableModel::columnsRebuilt, this, [this] {
        if (m_model->rowCount() > 0)
            return;
        const QFontMetrics captions(horizontalHeader()->font());
        for (int c = 0; c < m_model->columnCount(); ++c) {
            // The first column gets 20 pixels more because its cells also hold the check box.
            const int extra = c == 0 ? 48 : 28;
            setColumnWidth(c,
                captions.horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + extra);
        }
    });
}

void RowTableView::setShaded(bool shaded)
{
    m_shaded = shaded;
    viewport()->update();
}

QColor RowTableView::shadeColor(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a base colour in the lower half counts as a dark palette.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    return dark ? QColor(28, 56, 60) : QColor(224, 255, 255);
}

void RowTableView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(std::max(21, fontMetrics().height() + 6));
}

void RowTableView::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    viewport()->update();
}

void RowTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_placeholder.isEmpty() && (!model() || model()->rowCount() == 0)) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(
            viewport()->rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
        return;
    }
    if (!m_shaded || !model() || model()->rowCount() == 0)
        return;
    // Rows end at the last column; the shading goes on to the right edge.
    const int right = horizontalHeader()->length() - horizontalOffset();
    // right is where the last column ends in the viewport: columns 500 wide in all, scrolled by
    // 120, end at 380 and leave 220 to shade in a viewport of 600.
    const int width = viewport()->width();
    if (right >= width)
        return;
    QPainter painter(viewport());
    const QColor shade = shadeColor(palette());
    const int height = viewport()->height();
    // Starts at the topmost visible row, so the work depends on the rows on screen and not on the
    // length of the list. rowAt gives -1 when there is no row there, which ends the loop at once.
    int row = rowAt(0);
    const int rows = model()->rowCount();
    for (; row >= 0 && row < rows; ++row) {
        const int y = rowViewportPosition(row);
        if (y >= height)
            break;
        if (row % 2 == 1)
            painter.fillRect(QRect(std::max(right, 0), y, width - std::max(right, 0), rowHeight(row)), shade);
    }
}

void RowTableView::fitColumns(int minExtra)
{
    if (!model())
        return;
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    // With no rows there is nothing to measure, and the widths set from the captions on
    // columnsRebuilt stay.
    if (rows == 0 || columns == 0)
        return;

    std::vector<int> sample;
    if (rows <= kExactFitRows) {
        sample.resize(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i)
            sample[static_cast<std::size_t>(i)] = i;
    } else {
        // The sample has at most 4000 rows: 1000 from each end and 2000 spread evenly. For 10000
        // rows the spread takes every fifth row, and those that fall within the ends are dropped
        // as duplicates after the sort.
        constexpr int kEdge = 1000;
        constexpr int kSpread = 2000;
        for (int i = 0; i < kEdge; ++i) {
            sample.push_back(i);
            sample.push_back(rows - 1 - i);
        }
        // The product needs 64 bits: 2000000 rows times 1999 is 3998000000, more than a 32-bit int
        // holds.
        for (int i = 0; i < kSpread; ++i)
            sample.push_back(static_cast<int>(static_cast<long long>(rows) * i / kSpread));
        std::sort(sample.begin(), sample.end());
        sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    }

    const QFontMetrics cells(font());
    const QFontMetrics captions(horizontalHeader()->font());
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    QStyleOptionButton check;
    const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &check, this) + 8;
    const bool exact = rows <= kExactFitRows;
    constexpr int kLongest = 8;
    constexpr int kMaxWidth = 600;

    for (int c = 0; c < columns; ++c) {
        int widest = 0;
        if (exact) {
            for (int r : sample)
                widest = std::max(widest, cells.horizontalAdvance(model()->index(r, c).data().toString()));
        } else {
            // A big list: the longest texts by length, measured.
            std::vector<QString> longest;
            for (int r : sample) {
                QString text = model()->index(r, c).data().toString();
                // The first eight texts are all kept; after that a text replaces the shortest one
                // only if it has more characters. Holding lengths 5 to 12, a text of 9 pushes out
                // the 5. Only the eight left are measured, so the width is an estimate, as a
                // shorter text with wide letters can be wider.
                if (longest.size() < kLongest) {
                    longest.push_back(std::move(text));
                    continue;
                }
                auto shortest = std::min_element(longest.begin(), longest.end(),
                    [](const QString& a, const QString& b) { return a.size() < b.size(); });
                if (text.size() > shortest->size())
                    *shortest = std::move(text);
            }
            for (const QString& text : longest)
                widest = std::max(widest, cells.horizontalAdvance(text));
        }
        int width = widest + margin + (c == 0 ? checkWidth : 0);
        // The cap applies to the cell texts only and must come before the caption's minimum. Cells
        // of 700 are cut to 600, but a caption that needs 646 with its extras still gets 646.
        width = std::min(width, kMaxWidth);
        const int caption = captions.horizontalAdvance(model()->headerData(c, Qt::Horizontal).toString());
        const int indicator = 16;
        width = std::max(width, caption + minExtra + indicator);
        setColumnWidth(c, width);
    }
}

} // namespace ledgerlift
