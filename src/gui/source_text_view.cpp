/*
 * Paints a large text straight from one string plus a table of line starts. SetSourceText scans
 * the text once to build that table and the longest line's length; the scroll ranges and the
 * painting are derived from these. The vertical scroll bar counts lines, so its value is itself
 * the index of the top line, while the horizontal one counts pixels. Whatever alters the text, the
 * font or the viewport size has to be followed by updateScrollBars.
 */
#include "gui/source_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace ledgerlift {

SourceTextView::SourceTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

void SourceTextView::SetSourceText(std::string text)
{
    m_text = std::move(text);
    // Line starts are 32-bit offsets. After this cut even an offset equal to the text's size still
    // fits.
    if (m_text.size() > UINT32_MAX)
        m_text.resize(UINT32_MAX);
    m_lineStarts.clear();
    m_longestLine = 0;
    if (!m_text.empty()) {
        // Lines end at LF, CR LF or CR.
        m_lineStarts.reserve(m_text.size() / 40 + 1);
        std::uint32_t start = 0;
        const std::size_t n = m_text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = m_text[i];
            if (c != '\n' && c != '\r')
                continue;
            // A line is recorded when its end is found. For "a\r\nb" the CR at 1 records start 0,
            // the LF is skipped, and start becomes 3.
            m_lineStarts.push_back(start);
            m_longestLine = std::max<std::size_t>(m_longestLine, i - start);
            // Without this skip, CR LF would count as two line ends and add an empty line after
            // each.
            if (c == '\r' && i + 1 < n && m_text[i + 1] == '\n')
                ++i;
            start = static_cast<std::uint32_t>(i + 1);
        }
        // A last line without a line end. Text that ends in a line end gets no extra empty line:
        // "a\n" is one line.
        if (start < n) {
            m_lineStarts.push_back(start);
            m_longestLine = std::max<std::size_t>(m_longestLine, n - start);
        }
    }
    // Back to the top left before the ranges are set for the new text.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

std::string SourceTextView::Line(std::size_t index) const
{
    if (index >= m_lineStarts.size())
        return {};
    const std::size_t start = m_lineStarts[index];
    // A line runs up to the next line's start, or to the end of the text for the last one. That
    // stretch includes the line end, which the loop below strips; an empty line comes out as an
    // empty string, as does an index out of range.
    std::size_t end = index + 1 < m_lineStarts.size() ? m_lineStarts[index + 1] : m_text.size();
    while (end > start && (m_text[end - 1] == '\n' || m_text[end - 1] == '\r'))
        --end;
    return m_text.substr(start, end - start);
}

std::size_t SourceTextView::TopLine() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

int SourceTextView::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

void SourceTextView::updateScrollBars()
{
    // Whole lines only, and at least one, so that the page step stays positive in a tiny viewport.
    const int visible = std::max(1, viewport()->height() / lineHeight());
    const long long lines = static_cast<long long>(m_lineStarts.size());
    // The last scroll position puts the last line at the bottom: 100 lines with 30 visible give 0
    // to 70. A text that fits gives 0 to 0.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<long long>(0, lines - visible)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    // An estimate from the byte length, so lines with multi-byte characters may count as wider
    // than they are. The limit of 100000 matches the cut in paintEvent; the 8 pixels are the left
    // margin of 4 used there and as much on the right.
    const long long textWidth = static_cast<long long>(std::min<std::size_t>(m_longestLine, 100000)) * charWidth + 8;
    horizontalScrollBar()->setRange(0, static_cast<int>(std::max<long long>(0, textWidth - viewport()->width())));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth * 4);
}

void SourceTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    // Scrolling right moves the text left, past the margin of 4 pixels.
    const int x = 4 - horizontalScrollBar()->value();
    std::size_t line = TopLine();
    // Runs on while a line's top is in view, so a partly visible line at the bottom is drawn too.
    for (int y = 0; y < viewport()->height() && line < m_lineStarts.size(); y += height, ++line) {
        const std::string text = Line(line);
        // Very long lines are cut where no screen reaches.
        const std::size_t shown = std::min<std::size_t>(text.size(), 100000);
        // drawText places the baseline at the given y, hence the ascent.
        painter.drawText(x, y + ascent, QString::fromUtf8(text.data(), static_cast<qsizetype>(shown)));
    }
}

void SourceTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Both ranges and page steps depend on the viewport's size.
    updateScrollBars();
}

void SourceTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Line height and character width have changed, and with them the ranges.
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void SourceTextView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        // Copies the whole text, not just the lines in sight.
        if (event->matches(QKeySequence::Copy))
            QApplication::clipboard()->setText(QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size())));
        return;
    }
    switch (event->key()) {
    // The slider actions use the steps set in updateScrollBars and stop at the ends of the range.
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            v->setValue(0);
        // Home goes to the left edge with or without Ctrl; Ctrl adds the jump to the first line.
        horizontalScrollBar()->setValue(0);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            v->setValue(v->maximum());
        break;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    // Other keys go to the base class and cause no repaint here.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    viewport()->update();
}

} // namespace ledgerlift
