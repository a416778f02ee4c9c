// The three sections of the Contents tab, one page each: the transactions, the
// QIF categories and the QIF memorized transactions. The page on screen is the
// section Convert and Copy write, so nothing is written that is not seen.
// The tab of the categories and of the memorized transactions shows only
// while the loads hold rows of them, and the tab bar only when there is more
// than the transactions to choose from.
#pragma once

#include <cstddef>

#include "export/output_kinds.h"

class QTabWidget;

namespace ledgerlift {

class TParsedFilePresenter;

class SectionPages {
public:
    // pages holds the three pages in section order.
    SectionPages(QTabWidget& pages, const TParsedFilePresenter& presenter);

    // The section on screen.
    ActiveSection Shown() const;
    void Show(ActiveSection section);

    // Before a load (and after the clear of a browse): the rows the lists
    // hold now are those the load did not bring.
    void LoadStarts();
    // After (part of) a load: shows the first section, in section order, that
    // the load brought rows to; when it brought none, the section shown stays.
    // Then as Update.
    void ShowLoaded();
    // Captions "Transactions (3)", which tabs show, and a section with rows
    // instead of an empty one on screen (after an undo).
    void Update();

private:
    std::size_t rows(ActiveSection section) const;

    QTabWidget& m_pages;
    const TParsedFilePresenter& m_presenter;
    std::size_t m_before[3] = {0, 0, 0};
};

} // namespace ledgerlift
