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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateScrollBars();
    int lineHeight() const;
    std::string m_text;
    std::vector<std::uint32_t> m_lineStarts; // texts past 4 GB are cut there
    std::size_t m_longestLine = 0; // in bytes
};

} // namespace ledgerlift
