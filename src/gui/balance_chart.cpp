/*
 * Draws one account's balance as a line and, below it on the same time axis, bars of the money in
 * and out per month. The scales and rectangles are worked out anew in frame from the account, the
 * font and the widget's size; painting, hovering and the position queries all place things through
 * it, so they agree. A mouse move leaves at most one of m_point and m_month at 0 or above and asks
 * for a repaint, which draws the hover text near m_pointer. A new account clears both, because
 * they index into its lists.
 */
#include "gui/balance_chart.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "gui/task_texts.h"

namespace ledgerlift {

namespace {

constexpr double kMargin = 8;
constexpr double kGap = 10; // between the balance's dates and the bars' captions

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Greens and reds of middle lightness read on a white and a near-black base.
QColor inColour()
{
    return QColor(0x2e, 0xa0, 0x43);
}

QColor outColour()
{
    return QColor(0xd9, 0x4b, 0x3d);
}

// A step of 1, 2 or 5 times a power of ten, at least value.
double niceStep(double value)
{
    // Written as a negation so that NaN also gives 1; the logarithm below needs a value above
    // zero.
    if (!(value > 0))
        return 1;
    // Example: 427.5 has the power 100 and the fraction 4.275, which goes up to 5, so the step is
    // 500.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    const double fraction = value / power;
    return (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
}

// Takes the month after December as 13 and gives 1 January of the next year, so callers can pass
// month + 1 for a month's end.
DateValue monthStart(int year, int month)
{
    return month > 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month, 1);
}

QString money(double value)
{
    return qs(SummaryMoney(value));
}

// What a screen reader asks the chart: its role is a chart's (a plain
// widget's would say "filler").
QAccessibleInterface* chartInterface(const QString& key, QObject* object)
{
    // Qt asks with an object's class name; for other classes, null lets it go on to its own
    // interfaces.
    if (key == QLatin1String("ledgerlift::BalanceChart") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

BalanceChart::BalanceChart(QWidget* parent) : QWidget(parent)
{
    // The initialiser of a static runs once, so the factory is installed once however many charts
    // are made.
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(chartInterface), true);
    setObjectName(QStringLiteral("chBalance"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Without tracking, move events come only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setMinimumSize(320, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateAccessibleTexts();
}

void BalanceChart::SetTexts(const Texts& texts)
{
    m_texts = texts;
    updateAccessibleTexts();
    update();
}

void BalanceChart::SetAccount(const std::optional<AccountSummary>& account)
{
    m_account = account;
    // The old indices may lie past the end of the new account's lists, which HoverText reads
    // without a range check.
    m_point = m_month = -1;
    updateAccessibleTexts();
    update();
}

void BalanceChart::updateAccessibleTexts()
{
    if (!m_account || m_account->months.empty()) {
        setAccessibleName(qs(m_texts.balance));
        setAccessibleDescription(qs(m_texts.empty));
        return;
    }
    const AccountSummary& a = *m_account;
    setAccessibleName(qs(WithValue(m_texts.name, a.account)));
    std::string description;
    if (a.balances.empty()) {
        description = WithValue(m_texts.noBalanceDescription, a.account);
        description = WithValue(description, SummaryMonth(a.months.front()));
        description = WithValue(description, SummaryMonth(a.months.back()));
    } else {
        description = WithValue(m_texts.description, a.account);
        for (const std::string& value : {SummaryDate(a.balances.front().date), SummaryDate(a.balances.back().date),
                 SummaryMoney(a.balances.front().balance), SummaryMoney(a.balances.back().balance)})
            description = WithValue(description, value);
    }
    setAccessibleDescription(qs(description));
}

BalanceChart::Frame BalanceChart::frame() const
{
    Frame f;
    if (!m_account || m_account->months.empty())
        return f;
    const AccountSummary& a = *m_account;
    f.first = monthStart(a.months.front().year, a.months.front().month);
    // The end is exclusive: January to March 2024 runs from 1 January to 1 April, 91 days.
    f.last = monthStart(a.months.back().year, a.months.back().month + 1);
    if (!a.balances.empty()) {
        const auto [low, high] = std::minmax_element(a.balances.begin(), a.balances.end(),
            [](const BalancePoint& x, const BalancePoint& y) { return x.balance < y.balance; });
        double from = low->balance, to = high->balance;
        // A flat balance is widened so that pointAt does not divide by zero: 500 throughout
        // becomes 450 to 550, with a step of 50.
        if (to - from < 0.01) {
            from -= std::max(1.0, std::abs(from) * 0.1);
            to += std::max(1.0, std::abs(to) * 0.1);
        }
        // Aims at about four steps, with the ends moved out to whole steps: 120 to 1830 gives a
        // step of 500 and an axis from 0 to 2000.
        f.step = niceStep((to - from) / 4);
        f.low = std::floor(from / f.step) * f.step;
        f.high = std::ceil(to / f.step) * f.step;
    }
    for (const MonthTotals& m : a.months) {
        f.mostIn = std::max(f.mostIn, m.in);
        f.mostOut = std::max(f.mostOut, m.out);
    }
    // Keeps the divisions by this sum valid; with no money moved, the zero line lies in the middle
    // of the bars.
    if (f.mostIn + f.mostOut < 0.005)
        f.mostIn = f.mostOut = 1;

    const QFontMetricsF fm(font());
    const double row = fm.height() + 4;
    double axis = 0;
    for (const double value : {f.low, f.high, f.mostIn, -f.mostOut})
        axis = std::max(axis, fm.horizontalAdvance(money(value)));
    const double left = kMargin + axis + 6,
                 right = width() - kMargin - fm.horizontalAdvance(QStringLiteral("0000-00")) / 2;
    // Captions above each plot and dates below each.
    const double plots = std::max(40.0, height() - 2 * kMargin - 4 * row - kGap);
    // The four rows taken off are a caption and dates for both plots. At a height of 400 with rows
    // of 20, 294 are left: about 171 for the line and 123 for the bars.
    const double lineTop = kMargin + row;
    f.line = QRectF(left, lineTop, std::max(10.0, right - left), plots * 0.58);
    f.bars = QRectF(left, f.line.bottom() + 2 * row + kGap, f.line.width(), plots * 0.42);
    // Money in above the zero line, out below, on one scale.
    f.zero = f.bars.top() + f.mostIn / (f.mostIn + f.mostOut) * f.bars.height();
    return f;
}

double BalanceChart::xOf(const Frame& f, double day) const
{
    // The first day falls on the left edge and the exclusive end on the right; the day may be a
    // fraction.
    return f.line.left() + (day - f.first) / std::max(1.0, f.last - f.first) * f.line.width();
}

QPointF BalanceChart::pointAt(const Frame& f, std::size_t index) const
{
    const BalancePoint& p = m_account->balances[index];
    // The low end lies at the bottom and the high end at the top. The half day below puts a point
    // in the middle of its date, which hoverAt and the date marks reckon with too.
    const double y = f.line.bottom() - (p.balance - f.low) / (f.high - f.low) * f.line.height();
    return {xOf(f, p.date + 0.5), y};
}

QPointF BalanceChart::monthAt(const Frame& f, std::size_t index) const
{
    const MonthTotals& m = m_account->months[index];
    const double from = xOf(f, monthStart(m.year, m.month)), to = xOf(f, monthStart(m.year, m.month + 1));
    return {(from + to) / 2, f.zero};
}

QPointF BalanceChart::PointPosition(std::size_t index) const
{
    if (!m_account || index >= m_account->balances.size())
        return {};
    return pointAt(frame(), index);
}

QPointF BalanceChart::MonthPosition(std::size_t index) const
{
    if (!m_account || index >= m_account->months.size())
        return {};
    return monthAt(frame(), index);
}

QString BalanceChart::HoverText() const
{
    if (!m_account)
        return {};
    // A point wins over a month; with neither the text is empty, and paintEvent draws no box.
    if (m_point >= 0) {
        const BalancePoint& p = m_account->balances[static_cast<std::size_t>(m_point)];
        return qs(WithValue(WithValue(m_texts.pointLabel, SummaryDate(p.date)), SummaryMoney(p.balance)));
    }
    if (m_month >= 0) {
        const MonthTotals& m = m_account->months[static_cast<std::size_t>(m_month)];
        std::string text = WithValue(m_texts.monthLabel, SummaryMonth(m));
        text = WithValue(WithValue(text, SummaryMoney(m.in)), SummaryMoney(m.out));
        return qs(text);
    }
    return {};
}

void BalanceChart::hoverAt(QPointF pos)
{
    m_pointer = pos;
    int point = -1, month = -1;
    if (m_account && !m_account->months.empty()) {
        const Frame f = frame();
        const double row = QFontMetricsF(font()).height() + 4;
        // Both bands reach one row beyond their plot above and below, so pointing at captions or
        // dates counts too. The kGap between the plots keeps the bands from overlapping.
        const QRectF lineBand = f.line.adjusted(-4, -row, 4, row);
        const QRectF barBand = f.bars.adjusted(0, -row, 0, row);
        const std::vector<BalancePoint>& points = m_account->balances;
        if (lineBand.contains(pos) && !points.empty()) {
            // The points go by date, so by x: the nearest is one of the two around the pointer.
            const double day = f.first + (pos.x() - f.line.left()) / f.line.width() * (f.last - f.first) - 0.5;
            // The day is xOf turned around, less the half day that pointAt adds. With points on
            // days 10 and 14 and the pointer at 11.2, the search finds 14, and the comparison
            // below steps back to 10, which is nearer.
            const auto after = std::lower_bound(
                points.begin(), points.end(), day, [](const BalancePoint& p, double d) { return p.date < d; });
            // Past the last point the index equals the size and must step back; at an equal
            // distance the earlier point is taken.
            std::size_t i = static_cast<std::size_t>(after - points.begin());
            if (i == points.size() ||
                (i > 0 && std::abs(pointAt(f, i - 1).x() - pos.x()) <= std::abs(pointAt(f, i).x() - pos.x())))
                --i;
            point = static_cast<int>(i);
        } else if (barBand.contains(pos)) {
            for (std::size_t i = 0; i < m_account->months.size(); ++i) {
                const MonthTotals& m = m_account->months[i];
                if (pos.x() < xOf(f, monthStart(m.year, m.month + 1))) {
                    month = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    // Repaints even when the same item stays hovered, as the box follows the pointer; moves over
    // empty space with nothing shown cost no repaint.
    if (point != m_point || month != m_month || point >= 0 || month >= 0) {
        m_point = point;
        m_month = month;
        update();
    }
}

void BalanceChart::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void BalanceChart::leaveEvent(QEvent* event)
{
    m_point = m_month = -1;
    update();
    QWidget::leaveEvent(event);
}

void BalanceChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(45);
    // Everything after this return may count on an account with at least one month.
    if (!m_account || m_account->months.empty()) {
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, qs(m_texts.empty));
        return;
    }
    const AccountSummary& a = *m_account;
    const Frame f = frame();
    const QFontMetricsF fm(font());
    const double row = fm.height() + 4;
    const QColor line = pal.color(QPalette::Highlight);

    // Amount labels right-aligned left of a plot, at y.
    auto amountLabel = [&](double value, double y) {
        painter.setPen(text);
        painter.drawText(QRectF(kMargin, y - row / 2, f.line.left() - kMargin - 6, row),
            Qt::AlignRight | Qt::AlignVCenter, money(value));
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(f.line.left(), y), QPointF(f.line.right(), y));
    };
    // Captions: a sample of the line or a square of each bar's colour.
    auto legend = [&](double x, double y, const QColor& colour, const std::string& caption, bool square) {
        if (square)
            painter.fillRect(QRectF(x, y + row / 2 - 5, 10, 10), colour);
        else {
            painter.setPen(QPen(colour, 2));
            painter.drawLine(QPointF(x, y + row / 2), QPointF(x + 14, y + row / 2));
        }
        painter.setPen(text);
        const double start = x + (square ? 14 : 18);
        painter.drawText(QRectF(start, y, fm.horizontalAdvance(qs(caption)) + 2, row), Qt::AlignVCenter, qs(caption));
        // The start of the next caption, which lets the calls for money in and out be nested to
        // stand side by side.
        return start + fm.horizontalAdvance(qs(caption)) + 16;
    };

    // The balance over time, or why there is none.
    if (a.balances.empty()) {
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.drawText(f.line.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, qs(m_texts.noBalance));
    } else {
        legend(f.line.left(), f.line.top() - row, line, m_texts.balance, false);
        // The half step of slack lets the top line be drawn even when repeated adding lands a
        // little above f.high.
        for (double v = f.low; v <= f.high + f.step / 2; v += f.step)
            amountLabel(v, f.line.bottom() - (v - f.low) / (f.high - f.low) * f.line.height());
        QPainterPath path;
        // A gap between statements breaks the line.
        for (std::size_t i = 0; i < a.balances.size(); ++i)
            i == 0 || a.balances[i].afterGap ? path.moveTo(pointAt(f, i)) : path.lineTo(pointAt(f, i));
        painter.setPen(QPen(line, 2));
        painter.drawPath(path);
        // Few points show as dots, and one alone as a dot only.
        if (a.balances.size() * 8 < f.line.width()) {
            // Dots need more than 8 pixels of width per point: a plot 640 wide shows them for up
            // to 79 points.
            painter.setBrush(line);
            for (std::size_t i = 0; i < a.balances.size(); ++i)
                painter.drawEllipse(pointAt(f, i), 2.5, 2.5);
            painter.setBrush(Qt::NoBrush);
        }
    }
    // Dates under the balance, evenly over the range's days.
    const double dateWidth = fm.horizontalAdvance(QStringLiteral("0000-00-00")) + 16;
    // At least two, so that dates - 1 below is not zero; without balances the loop does not run.
    const int dates = a.balances.empty() ? 0 : std::max(2, static_cast<int>(f.line.width() / dateWidth));
    const double lastDay = f.last - 1;
    double drawnTo = -1e9; // the right end of the last date drawn: dates that would touch it are left out
    for (int i = 0; i < dates; ++i) {
        const DateValue day = std::round(f.first + (lastDay - f.first) * i / (dates - 1));
        const double x = xOf(f, day + 0.5);
        const QString label = qs(SummaryDate(day));
        const double w = fm.horizontalAdvance(label);
        // The first and the last date stay over the plot.
        const double left = std::max(f.line.left() - 4, std::min(x - w / 2, width() - kMargin - w));
        if (left < drawnTo + 8)
            continue;
        drawnTo = left + w;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, f.line.bottom()), QPointF(x, f.line.bottom() + 3));
        painter.setPen(text);
        painter.drawText(QRectF(left, f.line.bottom() + 3, w + 1, row), Qt::AlignLeft | Qt::AlignVCenter, label);
    }

    // Money in up and out down from the zero line, per month.
    const double legendY = f.bars.top() - row;
    legend(legend(f.bars.left(), legendY, inColour(), m_texts.in, true), legendY, outColour(), m_texts.out, true);
    // Both directions share one scale: with 300 in, 100 out and a height of 120, the zero line
    // lies 90 down and an amount of 1 takes 0.3 pixels.
    const double zero = f.zero, scale = f.bars.height() / (f.mostIn + f.mostOut);
    // The most in and out at the plot's edges, where they leave room for the zero.
    amountLabel(0, zero);
    // An edge label closer to the zero line than a row would run into the zero's own label.
    if (zero - f.bars.top() >= row)
        amountLabel(f.mostIn, f.bars.top());
    if (f.bars.bottom() - zero >= row)
        amountLabel(-f.mostOut, f.bars.bottom());
    const double monthWidth = fm.horizontalAdvance(QStringLiteral("0000-00")) + 10;
    double slot = 0;
    for (std::size_t i = 0; i < a.months.size(); ++i) {
        const MonthTotals& m = a.months[i];
        const double from = xOf(f, monthStart(m.year, m.month)), to = xOf(f, monthStart(m.year, m.month + 1));
        slot = to - from;
        if (static_cast<int>(i) == m_month) {
            QColor shade = line;
            shade.setAlpha(50);
            painter.fillRect(QRectF(from, f.bars.top(), slot, f.bars.height()), shade);
        }
        // Three fifths of the month's width, within 1 to 48 pixels: a slot of 20 gives 12, one of
        // 100 gives 48.
        const double bar = std::max(1.0, std::min(slot * 0.6, 48.0));
        const double x = (from + to) / 2 - bar / 2;
        painter.fillRect(QRectF(x, zero - m.in * scale, bar, m.in * scale), inColour());
        painter.fillRect(QRectF(x, zero, bar, m.out * scale), outColour());
    }
    // Here slot still holds the last month's width. A caption 60 wide over slots of 25 gives 3, so
    // every third month is named.
    const std::size_t every = slot > 0 ? static_cast<std::size_t>(std::ceil(monthWidth / slot)) : 1;
    painter.setPen(text);
    for (std::size_t i = 0; i < a.months.size(); i += std::max<std::size_t>(1, every)) {
        const QPointF at = monthAt(f, i);
        painter.drawText(QRectF(at.x() - monthWidth / 2, f.bars.bottom() + 2, monthWidth, row), Qt::AlignCenter,
            qs(SummaryMonth(a.months[i])));
    }

    // What the pointer is over.
    const QString hover = HoverText();
    if (hover.isEmpty())
        return;
    if (m_point >= 0) {
        const QPointF at = pointAt(f, static_cast<std::size_t>(m_point));
        painter.setPen(QPen(grid, 1, Qt::DashLine));
        painter.drawLine(QPointF(at.x(), f.line.top()), QPointF(at.x(), f.line.bottom()));
        painter.setPen(QPen(text, 1.5));
        painter.setBrush(line);
        painter.drawEllipse(at, 5, 5);
        painter.setBrush(Qt::NoBrush);
    }
    const double w = fm.horizontalAdvance(hover) + 12, h = row + 4;
    QRectF box(m_pointer.x() + 14, m_pointer.y() - h - 10, w, h);
    // The box starts to the right of and above the pointer; at the right edge it moves to the
    // pointer's left, at the top edge below it.
    if (box.right() > width() - 2)
        box.moveRight(m_pointer.x() - 14);
    if (box.top() < 2)
        box.moveTop(m_pointer.y() + 16);
    painter.setPen(QPen(text, 1));
    painter.setBrush(pal.color(QPalette::Base));
    painter.drawRoundedRect(box, 3, 3);
    painter.drawText(box, Qt::AlignCenter, hover);
}

} // namespace ledgerlift
