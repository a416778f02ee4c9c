// How the keyboard and assistive technology reach a window: mnemonics (the
// letter after "&" in a caption, pressed with Alt) that never clash, Tab onto
// the chosen one of a set of radio buttons, and names for text boxes that only
// a label beside them explains.
//
// Translations bring their own captions, and the first letter of a translated
// menu entry is often the same as that of its neighbour ("Cargar...",
// "Convertir..."). Qt does not choose between two equal mnemonics: it cycles
// the focus between them and triggers neither. So after every translation the
// window moves a clashing mnemonic to a free letter of the same caption;
// captions without a mnemonic get none.
#pragma once

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QMainWindow;
class QMenu;
class QTabWidget;
class QWidget;

namespace ledgerlift {

// A caption's mnemonic is the character after its first single "&" ("&&" is a
// plain "&"), compared without regard to case. Gives every caption whose
// mnemonic clashes with one before it, or with a letter in taken, a free
// letter of its own: the first free first letter of a word, else the first
// free letter. A caption without a free letter loses its mnemonic. Captions
// without a mnemonic stay as they are. taken receives the letters in use
// afterwards.
void SpreadMnemonics(QStringList& captions, QSet<QChar>& taken);

// A menu entry's caption with a mnemonic: text itself when it has one (a
// translation's), else with "&" before its first letter.
QString WithAccelerator(const QString& text);

// The same over the entries of a menu and its submenus, one menu at a time.
void SpreadMenuMnemonics(QMenu* menu);

// The same over a main window: the menu bar's titles and each menu; then,
// together with the menu bar's titles, the page titles of pages, the controls
// outside pages and the controls of each page (one page is seen at a time, so
// two pages may share a letter). Controls are buttons, group boxes and the
// labels that lead to another control.
void SpreadWindowMnemonics(QMainWindow* window, QTabWidget* pages);

// Tab into buttons (radio buttons of one choice) lands on the checked one:
// only it takes the focus by Tab; the arrow keys move between them.
void TabOnlyToCheckedButton(const QList<QAbstractButton*>& buttons);

// The text box of every editable drop-down list under parent that a label
// leads to takes the label's text (without "&" and the closing colon) as its
// accessible name: a screen reader that lands in the box says what it is for.
void NameEditsAfterTheirLabels(QWidget* parent);

} // namespace ledgerlift
