// The search bar of the Source tab: a box above the text, opened by Ctrl+F,
// Enter and F3 find the next match, Shift+F3 the one before, Escape closes it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QToolButton;

namespace ledgerlift {

class SourceTextView;

class SourceSearchBar : public QWidget {
    Q_OBJECT
public:
    // Sits above view; status reports "not found" and where a match is.
    SourceSearchBar(SourceTextView& view, QWidget* parent = nullptr);

    // Shows the bar with its box focused and its text selected.
    void Open();
    // Finds the box's text after (or before) the current match; opens the bar
    // when it has no text yet. False when there is no match.
    bool FindNext();
    bool FindPrevious();
    // Finds text from the start (Show in Source), the bar showing it; see
    // SourceTextView::FindNext for wholeValue.
    bool FindFromStart(const std::string& text, bool wholeValue = false);

    QLineEdit* Box() const { return m_box; }
    void SetTexts(const QString& placeholder, const QString& next, const QString& previous, const QString& close);
    // Called with the result of every search and the text searched for.
    void SetReport(std::function<void(bool found, const std::string& text)> report) { m_report = std::move(report); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool finish(bool found, const std::string& text);
    SourceTextView& m_view;
    QLineEdit* m_box = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_close = nullptr;
    std::function<void(bool, const std::string&)> m_report;
};

} // namespace ledgerlift
