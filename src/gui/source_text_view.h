// The "Source" tab: the text of the file loaded last, shown read-only without
// copying it into a text widget. The view keeps the text and the start of
// every line and paints only the lines in sight, so a file of hundreds of
// megabytes opens at once and scrolls smoothly.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/view_interfaces.h"

namespace ledgerlift {

class SourceTextView : public QAbstractScrollArea, public ISourceView {
    Q_OBJECT
public:
    explicit SourceTextView(QWidget* parent = nullptr);

    void SetSourceText(std::string text) override;
    std::size_t LineCount() const { return m_lineStarts.size(); }
    // One line without its line end, as UTF-8.
    std::string Line(std::size_t index) const;
    // Index of the first line in sight.
    std::size_t TopLine() const;

    // Finds text (ASCII letters in any case, other characters as they are)
    // after the current match, or from the start when fromStart or when there
    // is none, going round to the start at the end. The match is highlighted
    // and scrolled into sight. False when the text holds no match (the old
    // one is then no longer highlighted). With wholeValue a match must not
    // be followed by a letter or digit ("<FITID>1" does not match in
    // "<FITID>12").
    bool FindNext(const std::string& text, bool fromStart = false, bool wholeValue = false);
    // Same, backwards from the current match.
    bool FindPrevious(const std::string& text);
    // The line of the match and its byte range within the text (line
    // kNoMatch when there is none).
    static constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);
    std::size_t MatchLine() const { return m_matchLine; }
    std::size_t MatchOffset() const { return m_matchOffset; }
    std::size_t MatchLength() const { return m_matchLength; }
    // Highlights line index (0-based) as a match and scrolls it into sight;
    // false past the last line.
    bool ShowLine(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateScrollBars();
    int lineHeight() const;
    std::size_t lineOf(std::size_t offset) const;
    void showMatch(std::size_t offset, std::size_t length);
    // Shows the match at offset, or none when offset is kNoMatch; true when found.
    bool showFound(std::size_t offset, std::size_t length);
    std::string m_text;
    std::vector<std::uint32_t> m_lineStarts; // texts past 4 GB are cut there
    std::size_t m_longestLine = 0; // in bytes
    std::size_t m_matchLine = kNoMatch;
    std::size_t m_matchOffset = 0;
    std::size_t m_matchLength = 0;
};

} // namespace ledgerlift
