/*
 * Keeps a tab widget in step with the row counts of the presenter's three lists: the captions, the
 * visible tabs and the page on screen. LoadStarts records the counts before a load, and ShowLoaded
 * compares them afterwards to choose a page, then calls Update. Section values serve directly as
 * tab indexes and array positions, so the enum, the tabs and the arrays here must keep the same
 * order.
 */
#include "gui/section_pages.h"

#include <QTabBar>
#include <QTabWidget>

#include "workspace/captions.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

// The order is also the priority: ShowLoaded and Update both take the first section that
// qualifies.
constexpr ActiveSection kSections[] = {
    ActiveSection::Transactions, ActiveSection::Categories, ActiveSection::Memorized};

int indexOf(ActiveSection section)
{
    return static_cast<int>(section);
}

} // namespace

SectionPages::SectionPages(QTabWidget& pages, const TParsedFilePresenter& presenter)
    : m_pages(pages), m_presenter(presenter)
{
}

ActiveSection SectionPages::Shown() const
{
    switch (m_pages.currentIndex()) {
    case 1: return ActiveSection::Categories;
    case 2: return ActiveSection::Memorized;
    default: return ActiveSection::Transactions;
    }
}

void SectionPages::Show(ActiveSection section)
{
    // Update may have hidden this tab, so it is made visible before it becomes the current one.
    m_pages.setTabVisible(indexOf(section), true);
    m_pages.setCurrentIndex(indexOf(section));
}

std::size_t SectionPages::rows(ActiveSection section) const
{
    switch (section) {
    case ActiveSection::Categories: return m_presenter.ListViewCategories().Count();
    case ActiveSection::Memorized: return m_presenter.ListViewMemorized().Count();
    default: return m_presenter.ListView().Count();
    }
}

void SectionPages::LoadStarts()
{
    for (const ActiveSection section : kSections)
        m_before[indexOf(section)] = rows(section);
}

void SectionPages::ShowLoaded()
{
    for (const ActiveSection section : kSections) {
        // Counts before of 3, 0, 0 and after of 3, 5, 2 show the categories, the first section
        // that grew.
        if (rows(section) > m_before[indexOf(section)]) {
            Show(section);
            break;
        }
    }
    Update();
}

void SectionPages::Update()
{
    const WorkspaceTexts& texts = WorkspaceMessages();
    const std::string* captions[] = {&texts.Transactions, &texts.Categories, &texts.Memorized};
    bool more = false;
    for (const ActiveSection section : kSections) {
        const int i = indexOf(section);
        m_pages.setTabText(i, QString::fromStdString(*captions[i] + " (" + std::to_string(rows(section)) + ")"));
        if (section != ActiveSection::Transactions)
            more = more || rows(section) > 0;
    }
    // An empty section on screen gives way to the first one with rows, or to
    // the transactions when none has any.
    if (rows(Shown()) == 0) {
        // The page is settled before the tabs are hidden below, because that loop asks Shown()
        // which empty section must keep its tab.
        ActiveSection next = ActiveSection::Transactions;
        for (const ActiveSection section : kSections) {
            if (rows(section) > 0) {
                next = section;
                break;
            }
        }
        Show(next);
    }
    // The transactions' tab always stays; the others show while they hold rows
    // or are on screen.
    for (const ActiveSection section : {ActiveSection::Categories, ActiveSection::Memorized})
        m_pages.setTabVisible(indexOf(section), rows(section) > 0 || Shown() == section);
    m_pages.tabBar()->setVisible(more);
}

} // namespace ledgerlift
