/*
 * A search bar for a SourceTextView, which does the searching itself; the bar hands it the text
 * and shows the outcome. Enter, the buttons and callers from outside share the same methods, and
 * each search ends in finish, which colours the box and tells the m_report callback. The bar
 * starts hidden and appears through Open or a search, and closing it gives the focus back to the
 * view.
 */
#include "gui/source_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "gui/source_text_view.h"

namespace ledgerlift {

SourceSearchBar::SourceSearchBar(SourceTextView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("paSourceSearch"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("edSourceSearch"));
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("btSourceSearchPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("btSourceSearchNext"));
    m_next->setArrowType(Qt::DownArrow);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("btSourceSearchClose"));
    m_close->setText(QStringLiteral("\u00D7"));
    layout->addWidget(m_box, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_close);
    connect(m_box, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(m_next, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(m_previous, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(m_close, &QToolButton::clicked, this, [this] {
        hide();
        m_view.setFocus();
    });
    // Lets eventFilter see Escape before the line edit handles it.
    m_box->installEventFilter(this);
    hide();
}

void SourceSearchBar::SetTexts(
    const QString& placeholder, const QString& next, const QString& previous, const QString& close)
{
    m_box->setPlaceholderText(placeholder);
    m_box->setToolTip(placeholder);
    m_box->setAccessibleName(placeholder);
    // The buttons show only an arrow or a cross, so the accessible name is what a screen reader
    // has to read out.
    m_next->setToolTip(next);
    m_next->setAccessibleName(next);
    m_previous->setToolTip(previous);
    m_previous->setAccessibleName(previous);
    m_close->setToolTip(close);
    m_close->setAccessibleName(close);
}

void SourceSearchBar::Open()
{
    show();
    m_box->setFocus(Qt::ShortcutFocusReason);
    // Typing then replaces the last search text at once.
    m_box->selectAll();
}

// Hands found back unchanged, so that a search can end with this call. An empty text is not
// coloured as a failure; it can get here through FindFromStart, which does not check for it.
bool SourceSearchBar::finish(bool found, const std::string& text)
{
    // A box without a match says so in its colour too.
    m_box->setStyleSheet(found || text.empty() ? QString() : QStringLiteral("QLineEdit { color: #c01c28; }"));
    if (m_report)
        m_report(found, text);
    return found;
}

bool SourceSearchBar::FindNext()
{
    const std::string text = m_box->text().toStdString();
    // With nothing to look for, the bar opens for typing instead. finish is skipped, so no result
    // is reported and the colour stays as it was.
    if (text.empty()) {
        Open();
        return false;
    }
    // A search may be called while the bar is hidden; showing it makes the text and its colour
    // visible.
    show();
    return finish(m_view.FindNext(text), text);
}

bool SourceSearchBar::FindPrevious()
{
    const std::string text = m_box->text().toStdString();
    if (text.empty()) {
        Open();
        return false;
    }
    show();
    return finish(m_view.FindPrevious(text), text);
}

bool SourceSearchBar::FindFromStart(const std::string& text, bool wholeValue)
{
    // The text stays in the box, so a later FindNext or FindPrevious goes on with it. Those pass
    // the text alone, without wholeValue.
    m_box->setText(QString::fromStdString(text));
    show();
    return finish(m_view.FindNext(text, true, wholeValue), text);
}

bool SourceSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        m_view.setFocus();
        // Returning true ends the key press here, so Escape closes the bar and goes no further,
        // for instance to a dialog around it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ledgerlift
