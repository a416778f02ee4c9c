/*
 * Lets the undo command's shortcut win over the box's own undo while the text is exactly the name
 * last loaded.
 */
#include "gui/load_undo_shortcut.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>

namespace ledgerlift {

LoadUndoShortcut::LoadUndoShortcut(QLineEdit* box, QAction* undoLoad) : QObject(box), m_box(box), m_undoLoad(undoLoad)
{
    box->installEventFilter(this);
}

bool LoadUndoShortcut::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride before the key press; a box that accepts it keeps the key, so this
    // is the moment to step in.
    if (watched != m_box || event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    if (m_loaded.isEmpty() || m_box->text() != m_loaded || !m_undoLoad->isEnabled())
        return false;
    for (const QKeySequence& shortcut : m_undoLoad->shortcuts()) {
        if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
            // Not taken by the box: the shortcut goes on to the command.
            event->ignore();
            return true;
        }
    }
    return false;
}

} // namespace ledgerlift
