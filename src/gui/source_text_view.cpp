/*
 * Shows a large read-only text by painting straight from one string, with a list of byte offsets
 * for the line starts. SetSourceText builds that list and notes the longest line, from which
 * updateScrollBars sets the ranges; the vertical bar counts lines, the horizontal one pixels.
 * Painting works from the bars' values. Both searches hand their result to showFound, which clears
 * the match or has showMatch store it and scroll to it, and the next search starts from there.
 * Match offsets are bytes into the text, so a new text has to drop them.
 */
#include "gui/source_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cctype>

namespace ledgerlift {

SourceTextView::SourceTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // paintEvent draws no background of its own, so the viewport has to fill itself with the base
    // colour first.
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

void SourceTextView::SetSourceText(std::string text)
{
    m_text = std::move(text);
    // Line starts are 32-bit, so the text is cut to a size whose offsets, the end included, fit in
    // them.
    if (m_text.size() > UINT32_MAX)
        m_text.resize(UINT32_MAX);
    m_lineStarts.clear();
    m_longestLine = 0;
    m_matchLine = kNoMatch;
    m_matchOffset = m_matchLength = 0;
    if (!m_text.empty()) {
        // Lines end at LF, CR LF or CR.
        m_lineStarts.reserve(m_text.size() / 40 + 1);
        std::uint32_t start = 0;
        const std::size_t n = m_text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = m_text[i];
            if (c != '\n' && c != '\r')
                continue;
            m_lineStarts.push_back(start);
            m_longestLine = std::max<std::size_t>(m_longestLine, i - start);
            // The LF of a CR LF is skipped here, or it would count as an empty line of its own.
            // For "a\r\nb\n" the starts become 0 and 3.
            if (c == '\r' && i + 1 < n && m_text[i + 1] == '\n')
                ++i;
            start = static_cast<std::uint32_t>(i + 1);
        }
        // Only text after the last line end makes a further line, so a final LF adds no empty one.
        if (start < n) {
            m_lineStarts.push_back(start);
            m_longestLine = std::max<std::size_t>(m_longestLine, n - start);
        }
    }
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
    std::size_t end = index + 1 < m_lineStarts.size() ? m_lineStarts[index + 1] : m_text.size();
    // The next line's start lies past this line's end characters, so they are stripped backwards;
    // stopping at start keeps an empty line from reaching into the one before.
    while (end > start && (m_text[end - 1] == '\n' || m_text[end - 1] == '\r'))
        --end;
    return m_text.substr(start, end - start);
}

std::size_t SourceTextView::TopLine() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

namespace {

char foldAscii(char c)
{
    // Only A to Z change, so the bytes of multi-byte UTF-8 characters compare exactly and the
    // result does not depend on the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameFolded(char a, char b)
{
    return foldAscii(a) == foldAscii(b);
}

} // namespace

std::size_t SourceTextView::lineOf(std::size_t offset) const
{
    const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    return next == m_lineStarts.begin() ? 0 : static_cast<std::size_t>(next - m_lineStarts.begin() - 1);
}

bool SourceTextView::showFound(std::size_t offset, std::size_t length)
{
    if (offset != kNoMatch) {
        showMatch(offset, length);
        return true;
    }
    // Clearing the line is enough: paintEvent and both searches go by it, and the old offset and
    // length are left standing.
    m_matchLine = kNoMatch;
    viewport()->update();
    return false;
}

void SourceTextView::showMatch(std::size_t offset, std::size_t length)
{
    m_matchOffset = offset;
    m_matchLength = length;
    m_matchLine = lineOf(offset);
    QScrollBar* v = verticalScrollBar();
    const int line = static_cast<int>(m_matchLine);
    if (line < v->value() || line >= v->value() + v->pageStep())
        v->setValue(std::max(0, line - v->pageStep() / 2));
    // The match in sight across too.
    const std::size_t start = m_lineStarts[m_matchLine];
    const QFontMetrics metrics = fontMetrics();
    const int before =
        metrics.horizontalAdvance(QString::fromUtf8(m_text.data() + start, static_cast<qsizetype>(offset - start)));
    const int width =
        metrics.horizontalAdvance(QString::fromUtf8(m_text.data() + offset, static_cast<qsizetype>(length)));
    QScrollBar* h = horizontalScrollBar();
    if (before < h->value() || before + width + 8 > h->value() + viewport()->width())
        h->setValue(std::max(0, before - viewport()->width() / 3));
    viewport()->update();
}

bool SourceTextView::ShowLine(std::size_t index)
{
    if (index >= m_lineStarts.size())
        return false;
    showMatch(m_lineStarts[index], Line(index).size());
    return true;
}

bool SourceTextView::FindNext(const std::string& text, bool fromStart, bool wholeValue)
{
    if (text.empty() || m_text.empty())
        return false;
    // Starting one byte past the old match's start, not past its end, lets overlapping matches be
    // found: "aa" in "aaa" at 0 and then at 1.
    const std::size_t from = fromStart || m_matchLine == kNoMatch ? 0 : m_matchOffset + 1;
    const auto search = [&](std::size_t begin, std::size_t end) -> std::size_t {
        const auto last = m_text.begin() + static_cast<std::ptrdiff_t>(end);
        for (auto first = m_text.begin() + static_cast<std::ptrdiff_t>(begin);; ++first) {
            const auto found = std::search(first, last, text.begin(), text.end(), sameFolded);
            if (found == last)
                return kNoMatch;
            const std::size_t at = static_cast<std::size_t>(found - m_text.begin());
            const std::size_t after = at + text.size();
            // The byte after the match is read from the whole text, not the searched range, so the
            // test also holds at the range's end. The cast is needed because isalnum must not get
            // a negative character value.
            if (!wholeValue || after >= m_text.size() || !std::isalnum(static_cast<unsigned char>(m_text[after])))
                return at;
            first = found;
        }
    };
    std::size_t found = search(std::min(from, m_text.size()), m_text.size());
    // The wrapped search reaches just far enough to find the current match again. With a match at
    // 10 and 3 bytes to find, it covers bytes 0 to 12, so a text's only match is found each time.
    if (found == kNoMatch && from > 0)
        found = search(0, std::min(m_text.size(), from - 1 + text.size()));
    return showFound(found, text.size());
}

bool SourceTextView::FindPrevious(const std::string& text)
{
    if (text.empty() || m_text.size() < text.size())
        return false;
    const auto last = [&](std::size_t end) -> std::size_t {
        // The last match that ends at or before end.
        const auto first = m_text.begin();
        const auto stop = m_text.begin() + static_cast<std::ptrdiff_t>(end);
        const auto found = std::find_end(first, stop, text.begin(), text.end(), sameFolded);
        return found == stop ? kNoMatch : static_cast<std::size_t>(found - m_text.begin());
    };
    // One byte short of the end of a match at the current offset, so the result starts before it:
    // offset 10 and length 3 search bytes 0 to 11, with 9 the last possible start. At offset 0
    // nothing fits and the second search takes the whole text.
    const std::size_t before =
        m_matchLine == kNoMatch ? m_text.size() : std::min(m_text.size(), m_matchOffset + text.size() - 1);
    std::size_t found = last(before);
    if (found == kNoMatch)
        found = last(m_text.size());
    return showFound(found, text.size());
}

int SourceTextView::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

void SourceTextView::updateScrollBars()
{
    const int visible = std::max(1, viewport()->height() / lineHeight());
    const long long lines = static_cast<long long>(m_lineStarts.size());
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<long long>(0, lines - visible)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    // The longest line is counted in bytes, each taken as wide as an M, and capped at the 100000
    // bytes that paintEvent draws of a line.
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
    const int x = 4 - horizontalScrollBar()->value();
    std::size_t line = TopLine();
    // Runs while a line's top is inside the viewport, so a line cut off by the bottom edge is
    // painted too.
    for (int y = 0; y < viewport()->height() && line < m_lineStarts.size(); y += height, ++line) {
        const std::string text = Line(line);
        if (line == m_matchLine) {
            const std::size_t start = m_matchOffset - m_lineStarts[line];
            const QFontMetrics metrics = fontMetrics();
            const int before = metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(start)));
            const int width = metrics.horizontalAdvance(QString::fromUtf8(
                text.data() + start, static_cast<qsizetype>(std::min(m_matchLength, text.size() - start))));
            painter.fillRect(QRect(x + before, y, width, height), palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(x + before, y + ascent,
                QString::fromUtf8(
                    text.data() + start, static_cast<qsizetype>(std::min(m_matchLength, text.size() - start))));
            painter.setPen(palette().color(QPalette::Text));
            // The rest of the line is drawn around the match.
            painter.save();
            // The whole line is drawn again from its own start with the match's rectangle clipped
            // out, so the characters keep their places; restore lifts the clip before the next
            // line.
            painter.setClipRegion(QRegion(viewport()->rect()).subtracted(QRect(x + before, y, width, height)));
            painter.drawText(x, y + ascent,
                QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min<std::size_t>(text.size(), 100000))));
            painter.restore();
            continue;
        }
        // Very long lines are cut where no screen reaches.
        const std::size_t shown = std::min<std::size_t>(text.size(), 100000);
        painter.drawText(x, y + ascent, QString::fromUtf8(text.data(), static_cast<qsizetype>(shown)));
    }
}

void SourceTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void SourceTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line height and character width, from which both ranges are worked
    // out.
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void SourceTextView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    // The view has no text selection, so Copy takes the whole text, and Select All is accepted
    // here without doing anything.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        if (event->matches(QKeySequence::Copy))
            QApplication::clipboard()->setText(QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size())));
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            v->setValue(0);
        horizontalScrollBar()->setValue(0);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            v->setValue(v->maximum());
        break;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    viewport()->update();
}

} // namespace ledgerlift
