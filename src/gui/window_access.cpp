/*
 * Keeps the mnemonics of menus, tabs and controls from clashing, and helps keyboard focus and
 * accessible names along. Captions that are in reach at the same time share one set of taken
 * letters; each is read and written through its control, and SpreadMnemonics moves a letter that
 * an earlier caption holds. SpreadWindowMnemonics sets the order: menu bar, then tabs and controls
 * outside the pages, then each page. Earlier captions win, so changing the order changes which
 * ones keep their letter.
 */
#include "gui/window_access.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <functional>
#include <vector>

namespace ledgerlift {

namespace {

// The position of the mnemonic's "&", or -1.
qsizetype mnemonicAmpersand(const QString& caption)
{
    // A doubled ampersand stands for a literal one, so both are passed over: in "A && &B" the
    // result is 5. A lone one at the very end marks nothing.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// One caption of a scope, read and written through the control that shows it.
struct Caption {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

void spread(const std::vector<Caption>& captions, QSet<QChar>& taken)
{
    QStringList texts;
    for (const Caption& c : captions)
        texts << c.get();
    const QStringList before = texts;
    SpreadMnemonics(texts, taken);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const auto at = static_cast<qsizetype>(i);
        // Only changed captions are written back, which spares the other controls a setter call.
        if (texts[at] != before[at])
            captions[i].set(texts[at]);
    }
}

// The controls of parent that show a mnemonic, in the order they were made,
// leaving out those inside the excluded widget.
std::vector<Caption> controlCaptions(QWidget* parent, const QWidget* excluded)
{
    std::vector<Caption> captions;
    for (QWidget* w : parent->findChildren<QWidget*>()) {
        if (w->window() != parent->window() || (excluded && (w == excluded || excluded->isAncestorOf(w))))
            continue; // a dialog of its own, or a page
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->parent() && button->parent()->inherits("QTabBar"))
                continue; // the tab bar's scroll buttons
            captions.push_back(
                {[button] { return button->text(); }, [button](const QString& t) { button->setText(t); }});
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            captions.push_back({[box] { return box->title(); }, [box](const QString& t) { box->setTitle(t); }});
        } else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) {
            captions.push_back({[label] { return label->text(); }, [label](const QString& t) { label->setText(t); }});
        }
    }
    return captions;
}

} // namespace

QString WithAccelerator(const QString& text)
{
    // Text with an ampersand anywhere, even a doubled one, is returned as it is.
    if (text.contains(u'&'))
        return text;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isLetter())
            return text.left(i) + u'&' + text.mid(i);
    return text;
}

void SpreadMnemonics(QStringList& captions, QSet<QChar>& taken)
{
    for (QString& caption : captions) {
        const qsizetype at = mnemonicAmpersand(caption);
        if (at < 0)
            continue;
        const QChar letter = caption[at + 1].toLower();
        // Letters are compared in lower case. After "&Save", "&Search" finds s taken and becomes
        // "S&earch": its only word start is taken too, and e is the next free letter.
        if (!taken.contains(letter)) {
            taken.insert(letter);
            continue;
        }
        QString plain = caption;
        plain.remove(at, 1);
        qsizetype chosen = -1;
        // First letters of words first, then any letter.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < plain.size(); ++i) {
                const bool wordStart = i == 0 || !plain[i - 1].isLetterOrNumber();
                if (!plain[i].isLetterOrNumber() || (pass == 0 && !wordStart) || taken.contains(plain[i].toLower()))
                    continue;
                if (plain[i] == u'&' || (i > 0 && plain[i - 1] == u'&'))
                    continue;
                chosen = i;
                break;
            }
        }
        if (chosen >= 0) {
            // The letter is recorded before the ampersand goes in, as the insertion moves it one
            // place on.
            taken.insert(plain[chosen].toLower());
            plain.insert(chosen, u'&');
        }
        // When no letter is free the caption loses its mnemonic rather than share one.
        caption = plain;
    }
}

void SpreadMenuMnemonics(QMenu* menu)
{
    std::vector<Caption> captions;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        captions.push_back({[action] { return action->text(); }, [action](const QString& t) { action->setText(t); }});
    }
    // Each menu has a set of its own, so a submenu may use its parent's letters again.
    QSet<QChar> taken;
    spread(captions, taken);
    for (QAction* action : menu->actions())
        if (action->menu())
            SpreadMenuMnemonics(action->menu());
}

void SpreadWindowMnemonics(QMainWindow* window, QTabWidget* pages)
{
    std::vector<Caption> bar;
    for (QAction* action : window->menuBar()->actions()) {
        bar.push_back({[action] { return action->text(); }, [action](const QString& t) { action->setText(t); }});
        if (action->menu())
            SpreadMenuMnemonics(action->menu());
    }
    QSet<QChar> always;
    spread(bar, always);

    std::vector<Caption> outside;
    for (int i = 0; i < pages->count(); ++i)
        outside.push_back(
            {[pages, i] { return pages->tabText(i); }, [pages, i](const QString& t) { pages->setTabText(i, t); }});
    for (const Caption& c : controlCaptions(window, pages))
        outside.push_back(c);
    spread(outside, always);

    for (int i = 0; i < pages->count(); ++i) {
        // Each page starts from a copy: it avoids the letters held by the bar, the tabs and the
        // outer controls, but two pages, which a tab widget does not show together, may use the
        // same one.
        QSet<QChar> taken = always;
        spread(controlCaptions(pages->widget(i), nullptr), taken);
    }
}

void TabOnlyToCheckedButton(const QList<QAbstractButton*>& buttons)
{
    // A toggle sets the policy of every button anew; ClickFocus leaves out Tab, so Tab reaches
    // only a checked button, and none when none is checked. The handlers keep plain pointers to
    // all the buttons, so none may be deleted while another can still toggle.
    const auto update = [buttons] {
        for (QAbstractButton* b : buttons)
            b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QAbstractButton* b : buttons)
        QObject::connect(b, &QAbstractButton::toggled, b, [update](bool) { update(); });
    update();
}

void NameEditsAfterTheirLabels(QWidget* parent)
{
    for (QLabel* label : parent->findChildren<QLabel*>()) {
        auto* box = qobject_cast<QComboBox*>(label->buddy());
        if (!box || !box->lineEdit())
            continue;
        // The label's buddy is the combo box, but typing happens in the edit inside it, so that
        // edit gets the name: "&Account:" becomes "Account".
        QString name = label->text().remove(u'&').trimmed();
        if (name.endsWith(u':'))
            name.chop(1);
        box->lineEdit()->setAccessibleName(name.trimmed());
    }
}

} // namespace ledgerlift
