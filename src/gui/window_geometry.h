// The main window's bounds between runs: fitted to the screen it comes back on.
#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace ledgerlift {

// The stored bounds made to fit the screen's free area: a width or height
// larger than it is cut to it, and the place moved so that the whole window
// lies on it. Bounds that fit are returned as they are.
QRect FitToScreen(const QRect& stored, const QRect& available);

// The bounds a window has when it is neither maximized nor full screen: the
// frame's place (where move() puts it) and the inner size, followed through
// the window's moves and resizes in that state. Qt's own normal geometry is
// the inner place, and of a window shown maximized at once it is the place
// the window was given before the frame was known.
class NormalBounds : public QObject {
public:
    // A child of window, which it follows.
    explicit NormalBounds(QWidget* window);

    // The bounds the window had before this run (it may be shown maximized).
    void Restore(const QRect& bounds) { m_bounds = bounds; }
    QRect Bounds() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inNormalState() const;

    QWidget* m_window;
    QRect m_bounds;
};

} // namespace ledgerlift
