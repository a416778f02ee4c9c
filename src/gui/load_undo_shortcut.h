// The undo key in the file-name box. Right after a load the box holds the
// loaded file's name, and the key undoes that load ("Undo last load") instead
// of the box's own text undo; once the name is edited the box has it again.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLineEdit;

namespace ledgerlift {

class LoadUndoShortcut : public QObject {
public:
    // undoLoad is the command whose shortcut wins while the box holds the
    // loaded name; both outlive this object (it is a child of the box).
    LoadUndoShortcut(QLineEdit* box, QAction* undoLoad);

    // The name the box was given by the last load.
    void SetLoadedName(const QString& name) { m_loaded = name; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    QAction* m_undoLoad;
    QString m_loaded;
};

} // namespace ledgerlift
