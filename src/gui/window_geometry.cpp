/*
 * Keeps a window's place usable between runs. FitToScreen shrinks and shifts stored bounds, while
 * NormalBounds listens to its window's events and remembers the last frame place and inner size
 * seen in the normal state.
 */
#include "gui/window_geometry.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace ledgerlift {

QRect FitToScreen(const QRect& stored, const QRect& available)
{
    if (available.isEmpty() || available.contains(stored))
        return stored;
    QRect fitted(stored.topLeft(), stored.size().boundedTo(available.size()));
    // right() is left() + width() - 1, hence the + 1: on a screen from 0 to 1919 an 800 wide
    // window starts at 1120 at most. The size cut above keeps clamp's upper limit from falling
    // below its lower.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

NormalBounds::NormalBounds(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool NormalBounds::inNormalState() const
{
    return !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QRect NormalBounds::Bounds() const
{
    if (inNormalState() || m_bounds.isEmpty())
        return QRect(m_window->frameGeometry().topLeft(), m_window->size());
    return m_bounds;
}

bool NormalBounds::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && inNormalState())
        m_bounds = QRect(m_window->frameGeometry().topLeft(), m_window->size());
    return false;
}

} // namespace ledgerlift
