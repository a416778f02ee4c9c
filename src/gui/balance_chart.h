// A chart of one account of the account summary, drawn with QPainter: its
// balance over time as a line above and its money in (up) and out (down) per
// month as bars below, on one time axis, with amounts and dates in the
// summary's formats. The pointer shows the day and balance of the nearest
// point (a marker and a label), or a month's in and out over its bars. The
// account's name, range and first and last balance are its accessible name
// and description; the figures themselves are in the summary's month table.
// Colours come from the palette, but for the bars' green and red, which read
// on light and dark bases alike.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "workspace/account_summary.h"

namespace ledgerlift {

// Screen readers meet it as a chart, with its name and description.
class BalanceChart : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        std::string name = "Balance of %s";
        std::string description = "Balance of %s from %s to %s: first %s, last %s; money in and out per month below";
        std::string noBalanceDescription = "No balance known for %s; money in and out per month from %s to %s";
        std::string empty = "No statement loaded";
        std::string noBalance = "No balance known for this account: only the money in and out per month";
        std::string balance = "Balance";
        std::string in = "In", out = "Out";
        std::string pointLabel = "%s: balance %s";
        std::string monthLabel = "%s: in %s, out %s";
    };

    explicit BalanceChart(QWidget* parent = nullptr);
    void SetTexts(const Texts& texts);
    // The account drawn; none draws the empty chart.
    void SetAccount(const std::optional<AccountSummary>& account);
    const std::optional<AccountSummary>& Account() const { return m_account; }
    // Where the balance point at index is drawn at the widget's size.
    QPointF PointPosition(std::size_t index) const;
    // Where the bars of the month at index stand (their slot's middle, at the zero line).
    QPointF MonthPosition(std::size_t index) const;
    // The label the pointer shows now; empty when it shows none.
    QString HoverText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Frame {
        QRectF line, bars; // the plot areas, inside the axes' labels
        double first = 0, last = 0; // the day at the left and at the right edge
        double low = 0, high = 0, step = 1; // the balance axis
        double mostIn = 0, mostOut = 0; // the bars' axis: the most in and out of a month
        double zero = 0; // the y of the bars' zero line: in above, out below, on one scale
    };
    Frame frame() const;
    double xOf(const Frame& f, double day) const;
    QPointF pointAt(const Frame& f, std::size_t index) const;
    QPointF monthAt(const Frame& f, std::size_t index) const;
    void updateAccessibleTexts();
    void hoverAt(QPointF pos);

    Texts m_texts;
    std::optional<AccountSummary> m_account;
    // What the pointer is over: a balance point or a month; -1 for neither.
    int m_point = -1, m_month = -1;
    QPointF m_pointer;
};

} // namespace ledgerlift
