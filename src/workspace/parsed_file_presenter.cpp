/*
 * Holds the records of loaded statement files as three row lists (transactions, categories,
 * memorized entries) and lets a view show, sort, undo and clear them. A load, read here by
 * ShowFile or handed over parsed to AppendParsedFile, passes its records through the TryImport
 * methods, which append rows. recordOrRefuse then notes the list sizes, looks up securities and
 * finds duplicates, and finishLoad releases unused accounts and tells the views. Rows keep a
 * formats number instead of texts, and cells are written from the record on request. Sorting moves
 * rows, so undo and duplicates go by each row's appended position.
 */
#include "workspace/parsed_file_presenter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "model/date_helper.h"
#include "model/record_memory.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"
#include "readers/parser_helper.h"
#include "workspace/import_loading.h"
#include "workspace/merged_balances.h"

namespace ledgerlift {

namespace {

constexpr const char* kInitialCurrencyFormat = ",0.00;-,0.00";
constexpr const char* kInitialSharesFormat = ",0.0000;-,0.0000";

// The constructor calls this, so a date pattern that cannot be applied is answered with a fixed
// year-first one instead of an exception that would keep the presenter from being built.
std::shared_ptr<const CellFormats> initialFormats()
{
    try {
        return std::make_shared<const CellFormats>(
            CurrentLocale().shortDateFormat, kInitialCurrencyFormat, kInitialSharesFormat);
    } catch (const LedgerliftError&) {
        // A locale whose short date pattern this formatter cannot apply.
        return std::make_shared<const CellFormats>("yyyy-mm-dd", kInitialCurrencyFormat, kInitialSharesFormat);
    }
}

// Below this many rows a second thread costs more than it saves.
constexpr std::size_t kParallelRows = 50000;

// Runs work(from, to) over the rows below count, in two halves on two threads
// for a big count. The work must only read shared state and write its own rows.
template <typename Work> void forEachRowInParallel(std::size_t count, const Work& work)
{
    // With 49,999 rows work is called once, for 0 to 49,999. With 50,001 it is called for 0 to
    // 25,000 here and for 25,000 to 50,001 on the second thread, so no row falls in both ranges.
    if (count < kParallelRows) {
        work(std::size_t{0}, count);
        return;
    }
    // Without a second thread (a limit on processes or memory) this one does
    // both halves.
    std::thread second;
    try {
        second = std::thread([&work, count] { work(count / 2, count); });
    } catch (const std::system_error&) {
        work(std::size_t{0}, count);
        return;
    }
    work(std::size_t{0}, count / 2);
    // The join has to come before the return: the second thread uses work by reference, and the
    // caller reads the results as soon as this comes back.
    second.join();
}

// Sorts each half with sort on its own thread, then merges them; a stable
// sort of the halves gives a stable whole.
template <typename T, typename Less, typename Sort>
void sortInHalves(std::vector<T>& items, const Less& less, const Sort& sort)
{
    if (items.size() < kParallelRows) {
        sort(items.begin(), items.end(), less);
        return;
    }
    // The halves share no item, so the two sorts need no lock. less is called from both threads at
    // once and may only read.
    const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
    std::thread second;
    try {
        second = std::thread([&] { sort(middle, items.end(), less); });
    } catch (const std::system_error&) {
        // The second half is sorted here when no thread can be started; second then stays
        // unjoinable, which the check before the join relies on.
        sort(middle, items.end(), less);
    }
    sort(items.begin(), middle, less);
    if (second.joinable())
        second.join();
    // The merge needs both halves finished and sorted by the same less. Among equal items it takes
    // those of the first half first.
    std::inplace_merge(items.begin(), middle, items.end(), less);
}

// A sort by a strict total order.
template <typename T, typename Less> void parallelSort(std::vector<T>& items, const Less& less)
{
    // std::sort may leave equal items in either order, so this is for keys that are all different,
    // such as the distinct texts in SortBy.
    sortInHalves(items, less, [](auto first, auto last, const Less& l) { std::sort(first, last, l); });
}

// A stable sort of positions.
template <typename Less> void parallelStableSort(std::vector<std::size_t>& order, const Less& less)
{
    sortInHalves(order, less, [](auto first, auto last, const Less& l) { std::stable_sort(first, last, l); });
}

// Suspends the three lists' notifications for the length of a load, so a view
// hears of each change once.
struct UpdateGuard {
    RowList* lists[3];
    explicit UpdateGuard(RowList& a, RowList& b, RowList& c) : lists{&a, &b, &c}
    {
        for (RowList* l : lists)
            l->BeginUpdate();
    }
    // Being a destructor, this also runs when a reader's exception leaves the load, so each
    // BeginUpdate gets its EndUpdate and the views do not stay silent.
    ~UpdateGuard()
    {
        for (RowList* l : lists)
            l->EndUpdate();
    }
};

// IsLoading() is true for the life of one of these.
struct LoadingFlag {
    bool& flag;
    explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
    // A load that ends normally clears the flag itself before finishLoad; this covers a load left
    // by an exception.
    ~LoadingFlag() { flag = false; }
};

// Gives -1, 0 or 1 without subtracting. A NaN on either side gives 0, as both comparisons are then
// false.
int sign(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The factor turns an ascending comparison into the column's direction. It is 0 for an unsorted or
// unknown column, which makes all rows compare equal in compareByValue.
int directionFactor(const RowList& list, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= list.Columns().size())
        return 0;
    switch (list.Columns()[static_cast<std::size_t>(column)].sortDirection) {
    case SortDirection::Ascending: return 1;
    case SortDirection::Descending: return -1;
    default: return 0;
    }
}

// A history holds the size of a list after each recorded load, as decimal text. With no load left
// the answer is 0, so undoing the only load empties the list.
unsigned lastEntry(const std::vector<std::string>& history)
{
    if (history.empty())
        return 0;
    const std::string& s = history.back();
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole entry has to be a number: "120" gives 120, while "12x" or an empty entry gives 0.
    // A value too large for unsigned gives 0 as well.
    return ec == std::errc() && end == s.data() + s.size() ? value : 0;
}

// A caption's position is its column number, and rightAligned is asked by that number. The columns
// start with no sort mark.
std::vector<ColumnInfo> makeColumns(const std::vector<std::string>& captions, bool (*rightAligned)(int))
{
    std::vector<ColumnInfo> columns;
    columns.reserve(captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i)
        columns.push_back(ColumnInfo{captions[i], rightAligned(static_cast<int>(i)), SortDirection::None, false});
    return columns;
}

// pattern with its first "%s" replaced by value.
std::string filledIn(const std::string& pattern, std::string_view value)
{
    // One call fills one place, so a pattern with two needs two calls: "%s, row %s" filled with
    // "a.ofx" gives "a.ofx, row %s", and filled again with "7" gives "a.ofx, row 7". DuplicateText
    // does this.
    const std::size_t at = pattern.find("%s");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + std::string(value) + pattern.substr(at + 2);
}

} // namespace

TParsedFilePresenter::TParsedFilePresenter() : m_formats(initialFormats()) { }

TParsedFilePresenter::~TParsedFilePresenter()
{
    // A null list means all three. Going through truncateList hands the accounts of the rows to
    // the registry for release, a step that destroying the lists alone would leave out.
    ClearListView(nullptr);
}

// The pointers are kept but not owned, so the objects must outlive their use here. Each may be
// null, and the code then leaves out that output.
void TParsedFilePresenter::Init(ISourceView* SourceView, IStatusBar* StatusBar, IMessageSink* Messages)
{
    FSourceView = SourceView;
    FStatusBar = StatusBar;
    m_messages = Messages;
}

// The formats object is replaced, not changed, because rows filled earlier still refer to the old
// one through m_rowFormats. They keep their old texts until they are filled again. Number 0 makes
// currentFormats register the new set when a row next needs it.
void TParsedFilePresenter::SetDateFormat(const std::string& s)
{
    m_formats = std::make_shared<const CellFormats>(s, m_formats->CurrencyFormat(), m_formats->SharesFormat());
    m_formatsNumber = 0;
}

void TParsedFilePresenter::SetCurrencyFormat(const std::string& s)
{
    m_formats = std::make_shared<const CellFormats>(m_formats->DateFormat(), s, m_formats->SharesFormat());
    m_formatsNumber = 0;
}

void TParsedFilePresenter::SetSharesFormat(const std::string& s)
{
    m_formats = std::make_shared<const CellFormats>(m_formats->DateFormat(), m_formats->CurrencyFormat(), s);
    m_formatsNumber = 0;
}

// Numbers start at 1, as 0 means the current set is not registered yet. Registering on first use
// means that changing all three patterns between two loads adds one set, not three: after two
// registered sets, the next row filled gets number 3.
std::uint32_t TParsedFilePresenter::currentFormats()
{
    if (m_formatsNumber == 0) {
        m_rowFormats.push_back(m_formats);
        m_formatsNumber = static_cast<std::uint32_t>(m_rowFormats.size());
    }
    return m_formatsNumber;
}

void TParsedFilePresenter::SetStatusBar(const std::string& s)
{
    if (FStatusBar)
        FStatusBar->SetStatusText(s);
}

// A null Transaction asks for the header captions. A row is written with the formats set now,
// whereas CellText uses those the row was last filled with.
void TParsedFilePresenter::PopulateHeaderOrRow(
    std::vector<std::string>& list, const TParsedTransaction* Transaction) const
{
    if (!Transaction) {
        list = TransactionHeader();
        return;
    }
    FillTransactionRow(list, *Transaction, CellContext{*m_formats});
}

void TParsedFilePresenter::PopulateHeaderOrRowCategory(
    std::vector<std::string>& list, const TParsedCategory* Category) const
{
    if (!Category) {
        list = CategoryHeader();
        return;
    }
    FillCategoryRow(list, *Category, CellContext{*m_formats});
}

void TParsedFilePresenter::PopulateHeaderOrRowMemorized(
    std::vector<std::string>& list, const TParsedTransaction* Memorized) const
{
    if (!Memorized) {
        list = MemorizedHeader();
        return;
    }
    FillMemorizedRow(list, *Memorized, CellContext{*m_formats});
}

void TParsedFilePresenter::PopulateColumnHeader()
{
    PopulateColumnHeaderTransactions();
    PopulateColumnHeaderCategories();
    PopulateColumnHeaderMemorized();
}

// New columns replace the old ones, sort marks included, but no row is moved here: the ascending
// mark on the first column is only set in the column data. repopulate is the list's own refill
// method, which gives its rows the current formats.
void TParsedFilePresenter::rebuildColumns(
    RowList& lv, std::vector<ColumnInfo> columns, bool firstColumnSorted, void (TParsedFilePresenter::*repopulate)())
{
    lv.BeginUpdate();
    if (firstColumnSorted && !columns.empty()) {
        columns[0].sortDirection = SortDirection::Ascending;
        columns[0].checked = true;
    }
    lv.SetColumns(std::move(columns));
    if (lv.Count() > 0)
        (this->*repopulate)();
    // The refill above happens inside the update, so the view gets its changes together when this
    // ends it.
    lv.EndUpdate();
    // Fitted once the view has the refilled texts.
    if (lv.Count() > 0)
        lv.NotifyFitColumns(0);
}

void TParsedFilePresenter::PopulateColumnHeaderTransactions()
{
    rebuildColumns(FListView, makeColumns(TransactionHeader(), IsTransactionColumnRightAligned), false,
        &TParsedFilePresenter::RepopulateItems);
}

void TParsedFilePresenter::PopulateColumnHeaderCategories()
{
    rebuildColumns(FListViewCategories, makeColumns(CategoryHeader(), IsCategoryColumnRightAligned), true,
        &TParsedFilePresenter::RepopulateCategoryItems);
}

void TParsedFilePresenter::PopulateColumnHeaderMemorized()
{
    rebuildColumns(FListViewMemorized, makeColumns(MemorizedHeader(), IsMemorizedColumnRightAligned), true,
        &TParsedFilePresenter::RepopulateMemorizedItems);
}

// The list is recognised by its address, so lv must be one of the three members and not a copy;
// any other list counts as transactions. Text is added to out without clearing it, and a row
// without a record adds nothing.
void TParsedFilePresenter::appendCellText(
    std::string& out, const Row& row, const RowList& list, int column, const CellContext& context) const
{
    if (&list == &FListViewCategories) {
        if (row.category)
            AppendCategoryCell(out, *row.category, column, context);
    } else if (&list == &FListViewMemorized) {
        if (row.transaction)
            AppendMemorizedCell(out, *row.transaction, column, context);
    } else if (row.transaction) {
        AppendTransactionCell(out, *row.transaction, column, context);
    }
}

std::string TParsedFilePresenter::cellText(
    const Row& row, const RowList& list, int column, const CellFormats& formats) const
{
    std::string out;
    appendCellText(out, row, list, column, CellContext{formats});
    return out;
}

// The text is made anew at each call with the formats recorded in the row, so a changed pattern
// shows only after the row is filled again. A row past the end gives an empty text.
std::string TParsedFilePresenter::CellText(const RowList& list, std::size_t row, int column) const
{
    if (row >= list.Count())
        return {};
    const Row& r = list[row];
    return cellText(r, list, column, formatsOf(r));
}

// Filling a row stores no text: it records which formats the row now uses and tells the view to
// ask for the cells again.
void TParsedFilePresenter::fillRow(RowList& list, std::size_t row)
{
    if (row >= list.Count())
        return;
    list[row].formats = currentFormats();
    list.NotifyRowsChanged(row, row);
}

void TParsedFilePresenter::FillTransactionListItem(std::size_t row)
{
    if (row < FListView.Count() && FListView[row].transaction)
        fillRow(FListView, row);
}

void TParsedFilePresenter::FillCategoryListItem(std::size_t row)
{
    if (row < FListViewCategories.Count() && FListViewCategories[row].category)
        fillRow(FListViewCategories, row);
}

void TParsedFilePresenter::FillMemorizedListItem(std::size_t row)
{
    if (row < FListViewMemorized.Count() && FListViewMemorized[row].transaction)
        fillRow(FListViewMemorized, row);
}

// The update around the loop lets the view hear of the refill as a whole instead of once per row.
// The same holds for the other two lists.
void TParsedFilePresenter::RepopulateItems()
{
    FListView.BeginUpdate();
    for (std::size_t i = 0; i < FListView.Count(); ++i)
        FillTransactionListItem(i);
    FListView.EndUpdate();
}

void TParsedFilePresenter::RepopulateCategoryItems()
{
    FListViewCategories.BeginUpdate();
    for (std::size_t i = 0; i < FListViewCategories.Count(); ++i)
        FillCategoryListItem(i);
    FListViewCategories.EndUpdate();
}

void TParsedFilePresenter::RepopulateMemorizedItems()
{
    FListViewMemorized.BeginUpdate();
    for (std::size_t i = 0; i < FListViewMemorized.Count(); ++i)
        FillMemorizedListItem(i);
    FListViewMemorized.EndUpdate();
}

void TParsedFilePresenter::AdjustColumnWidthByHeader(RowList& lv)
{
    if (lv.Count() > 0)
        lv.NotifyFitColumns(30);
}

// Gives the ascending key of a cell and is meant for the columns ValueSortedColumn accepts; for
// categories, any column but the row number gives the budget. A row without a record, or a cell
// with neither number nor date, sorts as 0, among the real zeros.
double TParsedFilePresenter::sortValue(const RowList& lv, const Row& row, int Column) const
{
    if (&lv == &FListViewCategories) {
        if (!row.category)
            return 0;
        return Column == kCatRow ? row.category->Row : row.category->Budget;
    }
    if (!row.transaction)
        return 0;
    // The memorized list's value columns (Row # and Amount) stand where the
    // transactions' do. A cell sorts by the number or date it shows, whatever
    // the pattern makes of it (day-first dates, thousands separators).
    const TParsedTransaction& t = *row.transaction;
    if (const std::optional<double> number = TransactionCellNumber(t, Column))
        return *number;
    if (const std::optional<DateValue> date = TransactionCellDate(t, Column))
        return *date;
    return 0;
}

// DoDefault set to true tells the caller to compare the texts itself, and the 0 returned with it
// means nothing.
int TParsedFilePresenter::compareByValue(
    const RowList& lv, const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const
{
    DoDefault = !ValueSortedColumn(lv, Column);
    // A transaction or memorized row has its transaction set, a category row its category. If
    // either row lacks its record, the two count as equal.
    const bool records =
        &lv == &FListViewCategories ? Item1.category && Item2.category : Item1.transaction && Item2.transaction;
    if (DoDefault || !records)
        return 0;
    // Comparing 5 with 9 in a descending column gives -1 times -1, which is 1, so the 5 goes after
    // the 9.
    return directionFactor(lv, Column) * sign(sortValue(lv, Item1, Column), sortValue(lv, Item2, Column));
}

int TParsedFilePresenter::CompareItems(const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const
{
    return compareByValue(FListView, Item1, Item2, Column, DoDefault);
}

int TParsedFilePresenter::CompareCategoryItems(const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const
{
    return compareByValue(FListViewCategories, Item1, Item2, Column, DoDefault);
}

int TParsedFilePresenter::CompareMemorizedItems(const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const
{
    // Memorized rows compare by their row number and amount; the other columns
    // (the payee at 1 included) by their texts.
    return compareByValue(FListViewMemorized, Item1, Item2, Column, DoDefault);
}

// Decides for both SortBy and the comparers whether a column goes by value or by text. A column
// added to only one of them would be ordered differently by the two.
bool TParsedFilePresenter::ValueSortedColumn(const RowList& lv, int Column) const
{
    if (&lv == &FListViewCategories)
        return Column == kCatRow || Column == kCatBudget;
    if (&lv == &FListViewMemorized)
        return Column == kMemRow || Column == kMemAmount;
    return IsTransactionNumberColumn(Column) || IsTransactionDateColumn(Column);
}

// Sorts the rows and moves the sort mark. A column out of range changes nothing;
// SortDirection::None only takes the marks away and leaves the rows where they stand.
void TParsedFilePresenter::SortBy(RowList& lv, int Column, SortDirection direction)
{
    auto& columns = lv.Columns();
    if (Column < 0 || static_cast<std::size_t>(Column) >= columns.size())
        return;
    // The mark is taken off every other column, so at most one column is marked.
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i].sortDirection = static_cast<int>(i) == Column ? direction : SortDirection::None;
    if (direction != SortDirection::None && lv.Count() > 1) {
        // order[place] names the row that is to stand at that place, counted in the list as it is
        // now; Reorder is given it in this form.
        std::vector<std::size_t> order(lv.Count());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Keys are taken once per row into one array (on both cores for a big
        // list), then the positions are sorted by them.
        const bool ascending = direction == SortDirection::Ascending;
        if (ValueSortedColumn(lv, Column)) {
            // Descending swaps the operands of the comparison rather than reversing the result, so
            // equal rows keep their order: the keys 5, 7, 5 sorted descending give the positions
            // 1, 0, 2.
            std::vector<double> keys(lv.Count());
            forEachRowInParallel(lv.Count(), [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i)
                    keys[i] = sortValue(lv, lv[i], Column);
            });
            // Rows without a record compare equal to every row, as the
            // comparers have them; they keep their places among equals.
            parallelStableSort(
                order, [&](std::size_t a, std::size_t b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
        } else {
            std::vector<std::string> keys(lv.Count());
            forEachRowInParallel(lv.Count(), [&](std::size_t from, std::size_t to) {
                // One context per run of rows with the same formats (usually all).
                std::optional<CellContext> context;
                // One string serves the whole run of rows, so its memory is reused from cell to
                // cell.
                std::string cell;
                for (std::size_t i = from; i < to; ++i) {
                    const Row& row = lv[i];
                    const CellFormats& formats = formatsOf(row);
                    // Formats are compared by address, as rows filled under the same number share
                    // one object.
                    if (!context || &context->formats != &formats)
                        context.emplace(CellContext{formats});
                    cell.clear();
                    appendCellText(cell, row, lv, Column, *context);
                    // The upper-case form makes the order ignore case. Each thread writes only the
                    // keys of its own rows.
                    keys[i] = UpperCaseFull(cell);
                }
            });
            // Statements repeat their payees and memos: the distinct texts are
            // sorted once, and the rows are then placed by the rank of their
            // text (a counting sort, stable and linear in the rows).
            std::unordered_map<std::string_view, std::uint32_t> ids;
            // Room is made for at most 65,536 texts at first; a list with more distinct texts lets
            // the table grow.
            ids.reserve(std::min<std::size_t>(lv.Count(), 1 << 16));
            std::vector<std::uint32_t> idOf(lv.Count());
            // A new text gets the next free number and a known one keeps its own: the keys SHOP,
            // BANK, SHOP give 0, 1, 0. The table's views point into keys, which must not change
            // from here on.
            for (std::size_t i = 0; i < lv.Count(); ++i)
                idOf[i] = ids.try_emplace(keys[i], static_cast<std::uint32_t>(ids.size())).first->second;
            std::vector<std::string_view> distinct(ids.size());
            for (const auto& [text, id] : ids)
                distinct[id] = text;
            std::vector<std::uint32_t> byText(distinct.size());
            for (std::uint32_t id = 0; id < byText.size(); ++id)
                byText[id] = id;
            // No two of these texts are equal, so the order is total and the unstable sort gives
            // one result only.
            parallelSort(byText, [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
            // start gets one entry more than there are texts, so that each count can be stored one
            // place further on.
            std::vector<std::size_t> start(distinct.size() + 1, 0);
            std::vector<std::uint32_t> rank(distinct.size());
            // Descending turns the ranks round, not the rows, so rows with the same text still
            // keep their order.
            for (std::size_t r = 0; r < byText.size(); ++r)
                rank[byText[r]] = static_cast<std::uint32_t>(ascending ? r : byText.size() - 1 - r);
            // For SHOP, BANK, SHOP ascending, BANK has rank 0 and SHOP rank 1, so the counts are
            // 0, 1, 2. Summed up they become 0, 1, 3, where start[r] is the first place of rank r.
            for (std::size_t i = 0; i < lv.Count(); ++i)
                ++start[rank[idOf[i]] + 1];
            for (std::size_t r = 1; r < start.size(); ++r)
                start[r] += start[r - 1];
            // Each row takes the next free place of its rank. Going through the rows from the top
            // keeps equal ones in order; the example above ends as 1, 0, 2.
            for (std::size_t i = 0; i < lv.Count(); ++i)
                order[start[rank[idOf[i]]]++] = i;
        }
        // An order that moves nothing is not applied, which also spares the index of rows waiting
        // for a security.
        bool moved = false;
        for (std::size_t i = 0; i < order.size() && !moved; ++i)
            moved = order[i] != i;
        if (moved) {
            // The rows waiting for a security are found by position: the
            // next look goes through every row again.
            if (&lv == &FListView)
                m_securityIndexed = false;
            lv.Reorder(order);
        }
    }
    // The view is told even when no row moved, since the mark may have changed.
    lv.NotifySortIndicator(Column, direction);
}

// A click on an ascending column makes it descending; a click on a descending or unsorted one
// makes it ascending.
void TParsedFilePresenter::ColumnClicked(RowList& lv, int Column)
{
    if (Column < 0 || static_cast<std::size_t>(Column) >= lv.Columns().size())
        return;
    const bool ascending = lv.Columns()[static_cast<std::size_t>(Column)].sortDirection == SortDirection::Ascending;
    SortBy(lv, Column, ascending ? SortDirection::Descending : SortDirection::Ascending);
}

void TParsedFilePresenter::PopulateSecurityDetails()
{
    // A row looked up again gives the same answer while the entry under its
    // key stays as it was: only the rows added since and the rows waiting on
    // an entry changed since are looked at, so loading many files one after
    // the other stays linear, however many securities they bring.
    const std::uint64_t generation = TSecurityRegistry::Generation();
    const TSecurityRegistry* registry = SecurityRegistry();
    // The count of rows done is capped by the rows there are, so from never lies past the end of
    // the list.
    std::size_t from = std::min(m_securityRowsDone, FListView.Count());
    std::vector<std::size_t> again;
    // Without a valid index, as at the first look with a registry or after a sort has moved rows,
    // all rows are looked at again.
    if (registry && !m_securityIndexed) {
        from = 0;
    } else if (registry && generation != m_securityGeneration) {
        std::vector<std::size_t> changed;
        if (registry->ChangedSince(m_securityGeneration, changed)) {
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
            for (const std::size_t position : changed) {
                // Rows wait under their SecurityLookupKey, so the folding here has to give the
                // same key for the same security, or a waiting row would not be found.
                const auto it = m_securityWaiting.find(TSecurityRegistry::FoldedKey(registry->Key(position)));
                if (it == m_securityWaiting.end())
                    continue;
                again.insert(again.end(), it->second.begin(), it->second.end());
                // The entry goes because lookUpSecurity files a row again if it still finds no
                // ticker; kept, it would name the row twice.
                m_securityWaiting.erase(it);
            }
            std::sort(again.begin(), again.end());
            again.erase(std::unique(again.begin(), again.end()), again.end());
        } else {
            // When the registry does not give the list of changes, each row is looked at again.
            from = 0;
        }
    }
    // All rows are about to be looked at and filed anew, so what waited before must go first.
    if (from == 0)
        m_securityWaiting.clear();
    // This is the generation read before the lookups, so an entry changed after that counts as
    // changed the next time.
    m_securityGeneration = generation;
    m_securityRowsDone = FListView.Count();
    // Without a registry (no file so far had securities) a lookup changes
    // nothing: the rows, a million for a large statement, need not be read
    // (nor waited for: the first registry has them all looked at).
    m_securityIndexed = registry != nullptr;
    if (!registry) {
        m_securityWaiting.clear();
        return;
    }
    // Rows at from and beyond are left to the loop below, so none is looked up twice. With 1,000
    // rows done and 200 added, a waiting row 40 is looked up here and rows 1,000 to 1,199 there.
    // The test also skips positions that a truncated list no longer has.
    for (const std::size_t i : again)
        if (i < from)
            lookUpSecurity(i);
    for (std::size_t i = from; i < FListView.Count(); ++i)
        lookUpSecurity(i);
}

// Only a row that names a security but has no ticker needs the lookup. A row that gains a ticker
// is shown again; one with a name but still no ticker waits under its key until that registry
// entry changes.
void TParsedFilePresenter::lookUpSecurity(std::size_t i)
{
    TParsedTransaction* T = FListView[i].transaction.get();
    if (!T || !T->Ticker().empty() || (T->SecurityName().empty() && T->SecurityID().empty()))
        return;
    T->PopulateSecurityByName();
    if (!T->Ticker().empty())
        FillTransactionListItem(i);
    else if (!T->SecurityName().empty())
        m_securityWaiting[T->SecurityLookupKey()].push_back(i);
}

bool TParsedFilePresenter::readKeepingEventsFlowing(
    const std::string& aFileName, TextDocument& document, std::string& reason)
{
    // Reading and cutting a big file into lines takes a good part of a second
    // before the reader reports anything; a window keeps handling its events
    // meanwhile (its commands are off: the load has begun).
    constexpr std::uintmax_t kBigFile = 8u << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(aFileName, ec);
    // A small file, one whose size cannot be told, or a load with no window to keep alive is read
    // directly; a missing file then gets its reason from that read.
    if (ec || size < kBigFile || !TfmImportLoading::HasHost())
        return ReadTextDocument(aFileName, document, &reason);
    // Set before any event is handled, so that whatever ProcessEvents runs finds IsLoading() true.
    LoadingFlag loading(m_loading);
    std::future<bool> read;
    try {
        // The task writes into the caller's document and reason. A future from std::async waits
        // for its task when destroyed, so the task has ended before this method is left, even by
        // an exception.
        read = std::async(std::launch::async,
            [&aFileName, &document, &reason] { return ReadTextDocument(aFileName, document, &reason); });
    } catch (const std::system_error&) {
        return ReadTextDocument(aFileName, document, &reason); // no thread to be had: read here
    }
    while (read.wait_for(std::chrono::milliseconds(TfmImportLoading::kEventInterval)) != std::future_status::ready)
        TfmImportLoading::ProcessEvents();
    // An exception thrown during the read comes out here, on the calling thread.
    return read.get();
}

// Reads and parses one file on the calling thread. The reader's records become rows at once
// through the callbacks; afterwards the load is either dropped, recorded or refused.
LoadOutcome TParsedFilePresenter::ShowFile(const std::string& aFileName, std::string_view /*Currency*/,
    int DateFormatIndex, const StatementSplitting& splitting)
{
    TextDocument document;
    std::string reason;
    if (!readKeepingEventsFlowing(aFileName, document, reason)) {
        ReportCannotOpen(aFileName, reason);
        return LoadOutcome::CannotOpen;
    }

    LoadingFlag loading(m_loading);
    // What the status bar said of an earlier load is out of date.
    SetStatusBar(std::string());
    // Rows beyond these counts belong to this load, which is how dropLoad knows what to remove.
    const ListCounts before = listCounts();
    m_loadCancelled = false;

    int found = 0;
    bool noStatement = false;
    LoadNotes notes;
    const LoadNotes::Mark notesBefore = m_notes.SetMark();
    {
        // The records of this load go into memory of its own, which goes
        // when the last of them does.
        const ScopedRecordArena arena(document.Text().size());
        UpdateGuard guard(FListView, FListViewCategories, FListViewMemorized);
        // The reset callback runs when the reader starts the file over: the rows it has given so
        // far are dropped so that they do not appear twice.
        found = ParseStatementStrings(
            document.lines, aFileName, [this](int mode, int progress) { return LoadingProgress(mode, progress); },
            [this](std::unique_ptr<TParsedTransaction> T) { TryImportCallback(std::move(T)); },
            [this](std::unique_ptr<TParsedCategory> C) { TryImportCategoryCallback(std::move(C)); },
            [this](std::unique_ptr<TParsedTransaction> M) { TryImportMemorizedCallback(std::move(M)); },
            [this, &before] { dropLoad(before); }, TDateHelper::GetDateFormatByIndex(DateFormatIndex), "", &notes,
            splitting);
        // The reader returns normally after a cancel, so the flag set by LoadingProgress has to be
        // looked at here. The notes of a cancelled file are not kept.
        if (m_loadCancelled) {
            dropLoad(before);
        } else {
            // The reader's notes go in first, so a note on duplicates, added while the load is
            // recorded, follows them.
            m_notes.Append(notes);
            noStatement = recordOrRefuse(
                before, found, LooksLikeStatementFile(aFileName, document.Text()), aFileName, notes, notesBefore);
        }
    }
    // Cleared once the update guard has ended, so finishLoad and the views it calls find the load
    // over and the rows complete.
    m_loading = false;
    if (m_loadCancelled) {
        releaseAccounts(m_releaseAfterLoad);
        SetStatusBar(filledIn(WorkspaceMessages().LoadCancelled, NamePart(aFileName)));
        return LoadOutcome::Cancelled;
    }
    // finishLoad runs for a refused file too, so the source view still shows its text; only the
    // outcome is replaced.
    const LoadOutcome outcome = finishLoad(found, document.TakeText());
    return noStatement ? LoadOutcome::NotAStatement : outcome;
}

// Decides what a finished read counts as. True means the file is refused and nothing is recorded;
// false means recordLoad has dealt with it. A reader's failure does not refuse a file that still
// gave rows.
bool TParsedFilePresenter::recordOrRefuse(const ListCounts& before, int found, bool looksLikeStatement,
    const std::string& fileName, const LoadNotes& notes, const LoadNotes::Mark& notesBefore)
{
    const ListCounts after = listCounts();
    const bool nothingCame = after.transactions == before.transactions && after.categories == before.categories &&
        after.memorized == before.memorized;
    // A failure the reader noted (a bank's error) is said in its words, once:
    // the command line tells the notes itself. A file that is no statement
    // gets the window's own message below.
    const auto& all = notes.All();
    const auto failure =
        std::find_if(all.begin(), all.end(), [](const LoadNote& n) { return n.kind == NoteKind::Failure; });
    // These two codes say that the file is of another kind, as opposed to a statement that reports
    // an error.
    const bool noStatement = failure != all.end() &&
        (failure->code == NoteCode::NotOfxStatement || failure->code == NoteCode::NotQifStatement);
    if (failure != all.end() && !noStatement && m_failuresAsMessages) {
        SetStatusBar(NoteLine(*failure));
        if (m_messages)
            m_messages->ShowMessage(NoteText(*failure), fileName, MessageIcon::Error);
    }
    // A file that gave nothing but looks like a statement, with no failure noted, passes as an
    // empty statement: with found at 0, recordLoad only says that no transactions were found.
    if (!nothingCame || (looksLikeStatement && failure == all.end())) {
        recordLoad(found, fileName, notesBefore);
        return false;
    }
    // Nothing more is to be said here: the failure was shown above or, without
    // m_failuresAsMessages, is left to the notes.
    if (failure != all.end() && (!noStatement || !m_failuresAsMessages))
        return true;
    const std::string& text = WorkspaceMessages().NotAStatement;
    SetStatusBar(text + ": " + std::string(NamePart(fileName)));
    if (m_messages)
        m_messages->ShowMessage(text, fileName, MessageIcon::Error);
    return true;
}

TParsedFilePresenter::ListCounts TParsedFilePresenter::listCounts() const
{
    return {FListView.Count(), FListViewCategories.Count(), FListViewMemorized.Count()};
}

// Takes the lists back to their sizes at the start of the same load. It runs while m_loading is
// set, so the accounts of the dropped rows are held back until the load ends.
void TParsedFilePresenter::dropLoad(const ListCounts& before)
{
    truncateList(FListView, before.transactions);
    truncateList(FListViewCategories, before.categories);
    truncateList(FListViewMemorized, before.memorized);
}

void TParsedFilePresenter::ReportCannotOpen(const std::string& aFileName, const std::string& reason)
{
    if (m_messages)
        m_messages->ShowMessage(WorkspaceMessages().CannotOpenFile, WithReason(aFileName, reason), MessageIcon::Error);
}

// Does the second half of ShowFile for a file that has been parsed already, on the thread that
// owns the lists. The records pass into the rows.
LoadOutcome TParsedFilePresenter::AppendParsedFile(ParsedFileRecords records)
{
    LoadingFlag loading(m_loading);

    const ListCounts before = listCounts();
    int found = 0;
    bool noStatement = false;
    const LoadNotes::Mark notesBefore = m_notes.SetMark();
    {
        UpdateGuard guard(FListView, FListViewCategories, FListViewMemorized);
        // Split parts become rows of their own, so they count towards the room needed: three
        // transactions, one of them split into four parts, take seven rows.
        std::size_t parts = 0;
        for (const auto& T : records.transactions)
            if (T && T->SplitParent())
                parts += T->Split().size();
        FListView.Reserve(FListView.Count() + records.transactions.size() + parts);
        for (auto& T : records.transactions)
            TryImportCallback(std::move(T));
        for (auto& C : records.categories)
            TryImportCategoryCallback(std::move(C));
        for (auto& M : records.memorized)
            TryImportMemorizedCallback(std::move(M));
        m_notes.Append(records.notes);
        // The error is thrown only after the records and notes that came before it are in. The
        // guard and the loading flag end themselves on the way out.
        if (records.error)
            std::rethrow_exception(records.error);
        found = records.found;
        noStatement =
            recordOrRefuse(before, found, records.looksLikeStatement, records.fileName, records.notes, notesBefore);
    }
    m_loading = false;
    const LoadOutcome outcome = finishLoad(found, std::move(records.sourceText));
    return noStatement ? LoadOutcome::NotAStatement : outcome;
}

// A load that found nothing gets no entry in the histories, so an undo after it takes the load
// before.
void TParsedFilePresenter::recordLoad(int found, const std::string& fileName, const LoadNotes::Mark& notesBefore)
{
    if (found <= 0) {
        SetStatusBar(WorkspaceMessages().NoTransactionsFound);
        return;
    }
    // The size must be in the history before findDuplicates runs, which takes the last entry for
    // the present load. The three histories grow together, so undo can pop one entry from each.
    FLoadList.push_back(std::to_string(FListView.Count()));
    m_notesBeforeLoad.push_back(notesBefore);
    FCategoriesLoadList.push_back(std::to_string(FListViewCategories.Count()));
    PopulateSecurityDetails();
    findDuplicates(fileName);
}

void TParsedFilePresenter::findDuplicates(const std::string& fileName)
{
    // The rows of a load stand at the end of the list while it runs.
    const std::size_t first = m_duplicates.Count();
    std::vector<const TParsedTransaction*> rows;
    // The smaller of the two counts is subtracted, so the unsigned difference cannot wrap round.
    rows.reserve(FListView.Count() - std::min(first, FListView.Count()));
    for (std::size_t i = first; i < FListView.Count(); ++i)
        rows.push_back(FListView[i].transaction.get());
    // FLoadList already counts this load, so one entry fewer cuts the names of undone loads, or
    // adds empty ones, until this name stands at the index of its load.
    m_loadNames.resize(FLoadList.size() - 1);
    m_loadNames.push_back(fileName);
    const std::size_t found = m_duplicates.AddInput(rows);
    // Balances are merged (over all rows) only when this load brings a
    // statement with a closing balance of an account an earlier one had: a
    // run of many small files costs the same however many came before.
    if (countBalancedAccounts(rows) && ApplyMergedBalances(FListView, m_duplicates, m_readerBalances))
        FListView.NotifyRowsChanged(0, FListView.Count() - 1);
    if (found == 0)
        return;
    std::size_t count = 0;
    std::vector<std::string> earlier;
    // The place in the list serves as the appended position here, which holds because these rows
    // are the newest and no sort has moved them yet.
    for (std::size_t i = first; i < FListView.Count(); ++i) {
        const std::uint32_t original = m_duplicates.OriginalOf(i);
        if (original == DuplicateFinder::kOriginal)
            continue;
        ++count;
        if (!m_keepDuplicates)
            FListView.SetChecked(i, false);
        // Each earlier file is named once, in the order in which its rows are first met.
        const std::string& name = loadNameOf(original);
        if (std::find(earlier.begin(), earlier.end(), name) == earlier.end())
            earlier.push_back(name);
    }
    std::string files;
    // Two names give "a and b", three give "a, b and c".
    for (std::size_t k = 0; k < earlier.size(); ++k)
        files += (k == 0 ? "" : k + 1 == earlier.size() ? " and " : ", ") + earlier[k];
    m_notes.Add(
        NoteCode::DuplicateTransactions, fileName, 0, {std::to_string(count), files, m_keepDuplicates ? "kept" : ""});
    // The status bar counts the duplicates of all loads, while the note above counts those of this
    // file.
    if (!m_keepDuplicates)
        SetStatusBar(filledIn(WorkspaceMessages().DuplicatesUnchecked, std::to_string(m_duplicates.DuplicateCount())));
}

void TParsedFilePresenter::refindDuplicates()
{
    // Undo takes the last loads only, so the rows left are the first loads
    // whole and keep what they were; the finder starts again over them.
    m_duplicates.Clear();
    // Each transaction is put back at its appended position, since a sort may have moved the rows
    // while the finder needs them in load order.
    std::vector<const TParsedTransaction*> rows(FListView.Count());
    for (std::size_t i = 0; i < FListView.Count(); ++i)
        if (FListView[i].appended < rows.size())
            rows[FListView[i].appended] = FListView[i].transaction.get();
    m_loadNames.resize(std::min(m_loadNames.size(), FLoadList.size()));
    // The accounts of all remaining rows are counted again below; without the clear they would
    // count double.
    m_balancedKeys.clear();
    countBalancedAccounts(rows);
    std::size_t from = 0;
    for (const std::string& entry : FLoadList) {
        // The entries are running totals: "3" and "5" stand for rows 0 to 2 and rows 3 to 4. A
        // total beyond the rows left is cut to them.
        const std::size_t to = std::min<std::size_t>(std::stoul(entry), rows.size());
        if (to <= from)
            continue;
        m_duplicates.AddInput(std::span(rows).subspan(from, to - from));
        from = to;
    }
    if (ApplyMergedBalances(FListView, m_duplicates, m_readerBalances) && FListView.Count() > 0)
        FListView.NotifyRowsChanged(0, FListView.Count() - 1);
}

// Tells whether merging balances can matter: some account has more than one statement, and at
// least one of them has a closing balance. A first file with a balance leaves 1 statement and 1
// closed, which gives false; a second file for the same account makes 2 statements and gives true.
bool TParsedFilePresenter::countBalancedAccounts(const std::vector<const TParsedTransaction*>& rows)
{
    bool merge = false;
    std::vector<const TParsedAccount*> seen;
    for (const TParsedTransaction* t : rows) {
        const TParsedAccount* account = t ? t->Account() : nullptr;
        // Neighbouring rows often share their account, so the last one seen is tried before the
        // search through all of them.
        if (!account || (!seen.empty() && seen.back() == account) ||
            std::find(seen.begin(), seen.end(), account) != seen.end())
            continue;
        seen.push_back(account);
        // Counted by key and not by address, because each reader creates account objects of its
        // own for the same account.
        StatementCount& count = m_balancedKeys[DuplicateFinder::AccountKeyOf(*account)];
        ++count.statements;
        count.closed += !account->RawBalance.empty();
        merge |= count.statements > 1 && count.closed > 0;
    }
    return merge;
}

// Finds the first load whose running total lies above the appended position: with totals 3 and 5,
// position 3 belongs to the second load. The static empty name keeps the returned reference valid
// when no load fits.
const std::string& TParsedFilePresenter::loadNameOf(std::size_t position) const
{
    static const std::string none;
    for (std::size_t k = 0; k < FLoadList.size() && k < m_loadNames.size(); ++k)
        if (position < std::stoul(FLoadList[k]))
            return m_loadNames[k];
    return none;
}

std::string TParsedFilePresenter::DuplicateText(const Row& row) const
{
    const TParsedTransaction* original = DuplicateOriginal(row);
    if (!original)
        return {};
    // The pattern is filled twice: first with the name of the file that holds the original, then
    // with the original's row number.
    const std::string text =
        filledIn(WorkspaceMessages().DuplicateOf, NamePart(loadNameOf(m_duplicates.OriginalOf(row.appended))));
    return filledIn(text, std::to_string(original->Row()));
}

const TParsedTransaction* TParsedFilePresenter::DuplicateOriginal(const Row& row) const
{
    // Rows of the other lists carry positions of their own.
    if (!row.transaction || m_duplicates.RowAt(row.appended) != row.transaction.get())
        return nullptr;
    return m_duplicates.RowAt(m_duplicates.OriginalOf(row.appended));
}

LoadOutcome TParsedFilePresenter::finishLoad(int found, std::string sourceText)
{
    // The reader is done by now, so the accounts held back during the load can be released.
    releaseAccounts(m_releaseAfterLoad);
    // Fitted once the view has every row.
    if (found > 0) {
        AdjustColumnWidthByHeader(FListView);
        AdjustColumnWidthByHeader(FListViewCategories);
        AdjustColumnWidthByHeader(FListViewMemorized);
    }
    // The source view shows the text just read; it need not be read again.
    if (FSourceView)
        FSourceView->SetSourceText(std::move(sourceText));
    return found > 0 ? LoadOutcome::Loaded : LoadOutcome::NoTransactions;
}

void TParsedFilePresenter::TryImportCallback(std::unique_ptr<TParsedTransaction> T)
{
    if (!T)
        return;
    // Moving T into the row changes the owner but not the address, so parent stays valid for
    // copying its date and payee to the parts.
    TParsedTransaction* parent = T.get();
    std::vector<std::unique_ptr<TParsedTransaction>> parts;
    if (parent->SplitParent())
        parts = parent->releaseSplitParts();
    // Row numbers start at 1 and are taken just before the append. A split parent in row 8 with
    // two parts puts them in rows 9 and 10; a null part uses up no number.
    parent->SetRow(static_cast<std::int32_t>(FListView.Count() + 1));
    FListView.Append(Row{std::move(T), nullptr, currentFormats(), {}});
    for (auto& part : parts) {
        if (!part)
            continue;
        part->SetDate(parent->Date());
        part->SetPayee(parent->Payee());
        part->SetRow(static_cast<std::int32_t>(FListView.Count() + 1));
        FListView.Append(Row{std::move(part), nullptr, currentFormats(), {}});
    }
}

void TParsedFilePresenter::TryImportCategoryCallback(std::unique_ptr<TParsedCategory> C)
{
    if (!C)
        return;
    // Categories and memorized entries are numbered from 1 in their own lists, apart from the
    // transactions.
    C->Row = static_cast<std::int32_t>(FListViewCategories.Count() + 1);
    FListViewCategories.Append(Row{nullptr, std::move(C), currentFormats(), {}});
}

void TParsedFilePresenter::TryImportMemorizedCallback(std::unique_ptr<TParsedTransaction> M)
{
    if (!M)
        return;
    M->SetRow(static_cast<std::int32_t>(FListViewMemorized.Count() + 1));
    FListViewMemorized.Append(Row{std::move(M), nullptr, currentFormats(), {}});
}

// Cuts the transactions and categories to the sizes the last recorded load left. The histories
// stay as they are, so calling it twice removes nothing more.
void TParsedFilePresenter::ChangeDateFormat()
{
    ClearListView(&FListView, GetLastLoadCount());
    ClearListView(&FListViewCategories, GetLastLoadCountCategories());
}

bool TParsedFilePresenter::LoadingProgress(int mode, int progress)
{
    // On the throttled ticks the views hear of the rows read so far.
    const bool goOn = TfmImportLoading::Loading(mode, progress, [this] {
        // The update guard of the load holds notifications back, so without these calls a view
        // would show no rows until the file is finished.
        FListView.FlushAppended();
        FListViewCategories.FlushAppended();
        FListViewMemorized.FlushAppended();
    });
    // The reader gets the false as its sign to stop, and the flag tells ShowFile why it stopped.
    // Only the start of the next load clears the flag.
    if (!goOn)
        m_loadCancelled = true;
    return goOn;
}

unsigned TParsedFilePresenter::GetLastLoadCount() const
{
    return lastEntry(FLoadList);
}

unsigned TParsedFilePresenter::GetLastLoadCountCategories() const
{
    return lastEntry(FCategoriesLoadList);
}

void TParsedFilePresenter::ClearNotes()
{
    // The marks are reset in place below and not removed, so that one entry per recorded load
    // remains for ResetToPreviousState to pop.
    m_notes.Clear();
    // Undoing a load from before leaves no notes.
    std::fill(m_notesBeforeLoad.begin(), m_notesBeforeLoad.end(), LoadNotes::Mark{});
}

void TParsedFilePresenter::ResetToPreviousState()
{
    // The history is popped before the list is cut, so GetLastLoadCount gives the size after the
    // load before: with 120 and 200 recorded, the list goes back to 120. refindDuplicates, reached
    // through the cut, also needs the shortened history.
    if (!FLoadList.empty())
        FLoadList.pop_back();
    if (!m_notesBeforeLoad.empty()) {
        m_notes.BackTo(m_notesBeforeLoad.back());
        m_notesBeforeLoad.pop_back();
    }
    ClearListView(&FListView, GetLastLoadCount());
    if (!FCategoriesLoadList.empty())
        FCategoriesLoadList.pop_back();
    ClearListView(&FListViewCategories, GetLastLoadCountCategories());
}

// A given list is cut to aLastCount and the histories stay; a null list empties everything and
// ignores the count.
void TParsedFilePresenter::ClearListView(RowList* lv, std::size_t aLastCount)
{
    if (lv) {
        truncateList(*lv, aLastCount);
        return;
    }
    truncateList(FListView, 0);
    truncateList(FListViewCategories, 0);
    truncateList(FListViewMemorized, 0);
    FLoadList.clear();
    m_notesBeforeLoad.clear();
    FCategoriesLoadList.clear();
    // The formats may go only once no row is left, as rows refer to them by number. The zero makes
    // the next row register the current set again.
    m_rowFormats.clear();
    m_formatsNumber = 0;
}

void TParsedFilePresenter::truncateList(RowList& lv, std::size_t count)
{
    if (lv.Count() <= count)
        return;
    // The rows that go are those appended after the first count, wherever a
    // sort has put them.
    const bool atTheEnd = lv.AppendedLast(count);
    // The accounts are collected before the cut, because the records that name them are destroyed
    // by it.
    std::vector<TParsedAccount*> accounts;
    for (std::size_t i = atTheEnd ? count : 0; i < lv.Count(); ++i) {
        // If a sort has left the appended positions as 3, 0, 2, 1, a cut to 2 takes the rows with
        // 3 and 2 and leaves 0 and 1.
        if (lv[i].appended < count)
            continue;
        const TParsedTransaction* t = lv[i].transaction.get();
        TParsedAccount* account = t ? t->Account() : nullptr;
        if (account && (accounts.empty() || accounts.back() != account))
            accounts.push_back(account);
    }
    lv.TruncateTo(count);
    // The finder holds pointers to the transactions of its rows, so it has to start over when some
    // are gone. A load dropped before findDuplicates ran has not reached it, and then this is
    // skipped.
    if (&lv == &FListView && m_duplicates.Count() > count)
        refindDuplicates();
    if (&lv == &FListView) {
        m_securityRowsDone = std::min(m_securityRowsDone, count);
        // The rows waiting for a security are known by position, and the
        // rows left have moved.
        if (!atTheEnd)
            m_securityIndexed = false;
    }
    // During a load the reader may still be using these accounts, so they are kept aside until
    // finishLoad or the cancel releases them.
    if (m_loading)
        m_releaseAfterLoad.insert(m_releaseAfterLoad.end(), accounts.begin(), accounts.end());
    else
        releaseAccounts(accounts);
}

void TParsedFilePresenter::releaseAccounts(std::vector<TParsedAccount*>& accounts)
{
    // Sorting brings repeated addresses together so that each account is offered to the registry
    // once. The rows that used the accounts must be gone before this, or the registry would find
    // them still in use.
    std::sort(accounts.begin(), accounts.end());
    accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
    // An account may be gone already (its reader discarded it): the registry
    // checks that it is still one of its own before it looks at it.
    for (TParsedAccount* account : accounts)
        TAccountRegistry::ReleaseIfUnused(account);
    accounts.clear();
}

TParsedFilePresenter& ParsedFilePresenter()
{
    // The one presenter is built at the first call, and later calls return the same object.
    static TParsedFilePresenter presenter;
    return presenter;
}

void TParsedFilePresenter::AddRToReferences()
{
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t first = kNone, last = 0;
    for (std::size_t i = 0; i < FListView.Count(); ++i) {
        Row& row = FListView[i];
        // Duplicates that were unchecked on loading are left out here, like other unchecked rows.
        if (!row.IsChecked() || !row.transaction)
            continue;
        TParsedTransaction& T = *row.transaction;
        // A reference that already begins with R is skipped, so a second run changes nothing: 1001
        // becomes R1001 and stays so.
        if (T.Reference().empty() || T.Reference().front() == 'R')
            continue;
        T.SetReference("R" + std::string(T.Reference()));
        if (first == kNone)
            first = i;
        last = i;
    }
    // One notice covers the range from the first to the last changed row, including unchanged rows
    // between them; there is none if nothing changed.
    if (first != kNone)
        FListView.NotifyRowsChanged(first, last);
}

} // namespace ledgerlift
