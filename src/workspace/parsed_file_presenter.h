// The loaded-statement workspace: everything loaded and not yet thrown away.
// Three row lists (transactions, QIF categories, QIF memorized transactions),
// the load history from which the last load can be undone, and the output
// patterns the rows are shown with. The desktop window and the command line
// both drive this one object; they reach the user through the small sink
// interfaces below.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/load_notes.h"
#include "readers/reader_threads.h"
#include "workspace/duplicate_finder.h"
#include "workspace/row_list.h"
#include "workspace/view_interfaces.h"

namespace ledgerlift {

struct TextDocument;

// What became of one ShowFile.
enum class LoadOutcome {
    Loaded, // transactions were found
    NoTransactions, // read, but no transactions (categories or memorized ones may have come)
    CannotOpen, // the file could not be read; nothing changed
    NotAStatement, // read, but it is no statement (nothing came of it); nothing changed
    Cancelled, // the person stopped the load; nothing of the file was kept
};

// The records one file's reader handed over away from the workspace (on a
// worker thread, see LoadFilesInParallel), in the order it handed them over.
struct ParsedFileRecords {
    std::vector<std::unique_ptr<TParsedTransaction>> transactions; // split parts still owned by their parents
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    std::vector<std::unique_ptr<TParsedTransaction>> memorized;
    int found = 0; // the reader's count
    std::exception_ptr error; // what the reader threw, after handing these over
    std::string sourceText; // the text for the source view, when one is bound
    std::string fileName; // the file read, for the message when it is no statement
    bool looksLikeStatement = true; // LooksLikeStatementFile of the file read
    LoadNotes notes; // what the reader told beside the records
};

class TParsedFilePresenter {
public:
    TParsedFilePresenter();
    ~TParsedFilePresenter();
    TParsedFilePresenter(const TParsedFilePresenter&) = delete;
    TParsedFilePresenter& operator=(const TParsedFilePresenter&) = delete;

    // Binds the workspace to its sinks; any may be null.
    void Init(ISourceView* SourceView, IStatusBar* StatusBar, IMessageSink* Messages);

    // ----- patterns -----
    // Each throws LedgerliftError("Format is invalid") for a pattern that
    // cannot be applied and then keeps the one it had. Rows keep their texts
    // until they are filled again.
    void SetDateFormat(const std::string& s);
    void SetCurrencyFormat(const std::string& s);
    void SetSharesFormat(const std::string& s);
    const std::string& DateFormat() const { return m_formats->DateFormat(); }
    const std::string& CurrencyFormat() const { return m_formats->CurrencyFormat(); }
    const std::string& SharesFormat() const { return m_formats->SharesFormat(); }
    const std::shared_ptr<const CellFormats>& Formats() const { return m_formats; }

    void SetStatusBar(const std::string& s);

    // ----- lists -----
    // ListView is the transaction list (the name comes from the list control
    // that shows it); TransactionList is the same list under a plainer name.
    RowList& TransactionList() { return FListView; }
    RowList& ListView() { return FListView; }
    RowList& ListViewCategories() { return FListViewCategories; }
    RowList& ListViewMemorized() { return FListViewMemorized; }
    const RowList& ListView() const { return FListView; }
    const RowList& TransactionList() const { return FListView; }
    const RowList& ListViewCategories() const { return FListViewCategories; }
    const RowList& ListViewMemorized() const { return FListViewMemorized; }

    // ----- column sets and rows -----
    // The cell texts of a record with the current patterns, or the captions when
    // the record is null.
    void PopulateHeaderOrRow(std::vector<std::string>& list, const TParsedTransaction* Transaction) const;
    void PopulateHeaderOrRowCategory(std::vector<std::string>& list, const TParsedCategory* Category) const;
    void PopulateHeaderOrRowMemorized(std::vector<std::string>& list, const TParsedTransaction* Memorized) const;

    // Rebuild the columns of the lists from the current captions.
    void PopulateColumnHeader();
    void PopulateColumnHeaderTransactions();
    void PopulateColumnHeaderCategories();
    void PopulateColumnHeaderMemorized();

    // The text of one cell as the row shows it (with the formats it was filled with).
    std::string CellText(const RowList& list, std::size_t row, int column) const;

    // Refill rows with the current patterns.
    void FillTransactionListItem(std::size_t row);
    void FillCategoryListItem(std::size_t row);
    void FillMemorizedListItem(std::size_t row);
    void RepopulateItems();
    void RepopulateCategoryItems();
    void RepopulateMemorizedItems();
    void AdjustColumnWidthByHeader(RowList& lv);

    // Comparers behind the sort hooks: sign of the comparison of two rows for
    // the clicked column, with DoDefault set when the cell texts decide.
    int CompareItems(const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const;
    int CompareCategoryItems(const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const;
    int CompareMemorizedItems(const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const;
    // Sorts lv by Column in direction: the column shows the direction, the
    // others lose theirs, and the observer hears the new order and the sort
    // indicator. Which columns sort by value and which by their cell texts is
    // fixed per list (ValueSortedColumn). None only clears the indicator.
    void SortBy(RowList& lv, int Column, SortDirection direction);
    // A click on a column header: sorts ascending when the column had no
    // direction or a descending one, descending when it was ascending.
    void ColumnClicked(RowList& lv, int Column);
    // Whether Column of lv sorts by its record's value (numbers, dates) rather
    // than by its cell text.
    bool ValueSortedColumn(const RowList& lv, int Column) const;

    void PopulateSecurityDetails();

    // "Add R to references": every checked transaction whose reference does not
    // start with "R" gets one in front; the list hears which rows changed.
    void AddRToReferences();

    // ----- loading and undo -----
    // Reads one statement file and appends its records. DateFormatIndex picks
    // the QIF date order (0 m/d/y, 1 d/m/y, 2 y/m/d). Currency is not used.
    // A load the person cancels keeps nothing: a statement cut off part way
    // has no closing balance for its rows (OFX gives it at the end), so its
    // rows would show balances no full load shows. It is no load then (undo
    // goes to the load before), and the status bar says so. A file that gives
    // no record and does not read as a statement (LooksLikeStatementFile) is
    // reported as an error, not as a statement without transactions.
    // splitting says whether a large file may be read on a second thread.
    LoadOutcome ShowFile(const std::string& aFileName, std::string_view Currency, int DateFormatIndex,
        const StatementSplitting& splitting = {});
    // The second half of ShowFile for a file read elsewhere: appends the
    // records as the reader's callbacks would have, with the same rows,
    // histories, events and outcome. A reader's error is thrown again after
    // the records before it are appended, as ShowFile lets it pass.
    LoadOutcome AppendParsedFile(ParsedFileRecords records);
    // Shows "Cannot open the file" with the file and the reason, as ShowFile
    // does for a file it cannot read.
    void ReportCannotOpen(const std::string& aFileName, const std::string& reason);
    // The notes of the files loaded since ClearNotes, in load order: what
    // their readers repaired, guessed or could not read. A file whose notes
    // hold a failure was not read as a statement (its rows, if any, are
    // appended all the same); a face decides what to do with it. Undoing a
    // load takes its notes back with it (and those of any file tried after
    // it): the notes are again what they were before it.
    const LoadNotes& Notes() const { return m_notes; }
    void ClearNotes();
    // Whether a reader's failure is also shown as a message (the window);
    // the command line tells every note itself.
    void SetFailuresAsMessages(bool shown) { m_failuresAsMessages = shown; }
    // ----- duplicates -----
    // Every load is a new input of the session's batch: a transaction an
    // earlier load already held is a duplicate (duplicate_finder.h). Its row
    // is unchecked, so no output takes it, unless duplicates are kept; either
    // way one note per load says how many there were and where from, and
    // the status bar says how many are unchecked. The running balances of an
    // account read from several loads follow the merged rows
    // (merged_balances.h).
    void SetKeepDuplicates(bool keep) { m_keepDuplicates = keep; }
    // The earlier transaction that the transaction of row (of any list) is a
    // copy of, or null.
    const TParsedTransaction* DuplicateOriginal(const Row& row) const;
    // "Already read from jan.qfx, row 3" for a duplicate's row, else empty.
    std::string DuplicateText(const Row& row) const;
    std::size_t DuplicateCount() const { return m_duplicates.DuplicateCount(); }

    // Whether a source view is bound (a batch load then keeps the texts).
    bool HasSourceView() const { return FSourceView != nullptr; }

    void TryImportCallback(std::unique_ptr<TParsedTransaction> T);
    void TryImportCategoryCallback(std::unique_ptr<TParsedCategory> C);
    void TryImportMemorizedCallback(std::unique_ptr<TParsedTransaction> M);
    // Called by a reader that has to start over with another date order: it
    // deletes the rows the running load has added so far (despite its name, no
    // pattern changes).
    void ChangeDateFormat();
    bool LoadingProgress(int mode, int progress);
    // True while ShowFile runs (the window disables its commands meanwhile).
    bool IsLoading() const { return m_loading; }

    const std::vector<std::string>& LoadList() const { return FLoadList; }
    const std::vector<std::string>& CategoriesLoadList() const { return FCategoriesLoadList; }
    unsigned GetLastLoadCount() const;
    unsigned GetLastLoadCountCategories() const;
    void ResetToPreviousState();
    // Deletes the rows of lv beyond the first aLastCount; with no list, empties
    // all three lists and both load histories.
    void ClearListView(RowList* lv, std::size_t aLastCount = 0);

private:
    void fillRow(RowList& list, std::size_t row);
    bool readKeepingEventsFlowing(const std::string& aFileName, TextDocument& document, std::string& reason);
    // The end of every load: its history entry (or the status text when it
    // found nothing), then accounts, column widths and the source view.
    // notesBefore: the notes before the load, which its undo brings back.
    void recordLoad(int found, const std::string& fileName, const LoadNotes::Mark& notesBefore);
    // Looks for duplicates among the rows the last load appended.
    void findDuplicates(const std::string& fileName);
    // The finder again over the rows left, after rows were deleted.
    void refindDuplicates();
    // Counts the statements (accounts) of rows by their key; true when a key
    // has more than one now and one of them has a closing balance.
    bool countBalancedAccounts(const std::vector<const TParsedTransaction*>& rows);
    // The file of the load that appended the row at position.
    const std::string& loadNameOf(std::size_t position) const;
    // The rows of the three lists, to go back to when a load is cancelled.
    struct ListCounts {
        std::size_t transactions, categories, memorized;
    };
    ListCounts listCounts() const;
    void dropLoad(const ListCounts& before);
    // The end of the records of one file that the person did not cancel:
    // true, with the message, when nothing came of a file that does not read
    // as a statement or that the reader failed on; otherwise its load is
    // recorded. A failure the reader noted is shown in its words.
    bool recordOrRefuse(const ListCounts& before, int found, bool looksLikeStatement, const std::string& fileName,
        const LoadNotes& notes, const LoadNotes::Mark& notesBefore);
    LoadOutcome finishLoad(int found, std::string sourceText);
    // The number a row sorts by in a column that sorts by value, and the
    // comparison of two rows by it (the comparers above).
    double sortValue(const RowList& lv, const Row& row, int Column) const;
    int compareByValue(const RowList& lv, const Row& Item1, const Row& Item2, int Column, bool& DoDefault) const;
    // Deletes the rows of lv beyond count and releases the accounts left
    // without transactions (after the load, while one runs).
    void truncateList(RowList& lv, std::size_t count);
    void releaseAccounts(std::vector<TParsedAccount*>& accounts);
    // Looks the security of row i of the transactions up by name, when it
    // has none yet; a row left without a ticker goes on waiting for one.
    void lookUpSecurity(std::size_t i);
    // Sets a list's columns (the first one sorted and checked when asked) and
    // refills its rows with repopulate.
    void rebuildColumns(RowList& lv, std::vector<ColumnInfo> columns, bool firstColumnSorted,
        void (TParsedFilePresenter::*repopulate)());
    std::string cellText(const Row& row, const RowList& list, int column, const CellFormats& formats) const;
    void appendCellText(
        std::string& out, const Row& row, const RowList& list, int column, const CellContext& context) const;

    // The formats a row was filled with (Row::formats) and the current ones'
    // number, given when a row first takes them.
    const CellFormats& formatsOf(const Row& row) const
    {
        return row.formats ? *m_rowFormats[row.formats - 1] : *m_formats;
    }
    std::uint32_t currentFormats();

    std::shared_ptr<const CellFormats> m_formats;
    // The formats rows were filled with, each once, numbered from 1; until
    // the lists are cleared (formats change only when the user edits them).
    std::vector<std::shared_ptr<const CellFormats>> m_rowFormats;
    std::uint32_t m_formatsNumber = 0; // m_formats's, 0 while no row has them
    RowList FListView;
    RowList FListViewCategories;
    RowList FListViewMemorized;
    std::vector<std::string> FLoadList;
    std::vector<std::string> FCategoriesLoadList;
    IStatusBar* FStatusBar = nullptr;
    ISourceView* FSourceView = nullptr;
    IMessageSink* m_messages = nullptr;
    bool m_loading = false;
    // The person stopped the running load (LoadingProgress answered false).
    bool m_loadCancelled = false;
    // PopulateSecurityDetails has looked at the first m_securityRowsDone rows
    // under this registry generation. Those it left without a ticker but with
    // a security name wait, by the key they were looked up under, for a change
    // of the entry under that key: nothing else can give them one. The lists
    // may also hold rows that wait no more (looking at a row again is
    // harmless); they hold every waiting row only while m_securityIndexed.
    std::uint64_t m_securityGeneration = static_cast<std::uint64_t>(-1);
    std::size_t m_securityRowsDone = 0;
    std::unordered_map<std::string, std::vector<std::size_t>> m_securityWaiting;
    bool m_securityIndexed = false;
    // Accounts whose rows a running load deleted; its reader may still fill them.
    std::vector<TParsedAccount*> m_releaseAfterLoad;
    LoadNotes m_notes;
    std::vector<LoadNotes::Mark> m_notesBeforeLoad; // m_notes before each entry of FLoadList
    bool m_failuresAsMessages = true;
    DuplicateFinder m_duplicates;
    bool m_keepDuplicates = false;
    std::vector<std::string> m_loadNames; // the file of each entry of FLoadList
    std::vector<double> m_readerBalances; // see ApplyMergedBalances
    struct StatementCount {
        int statements = 0, closed = 0; // closed: with a closing balance
    };
    std::unordered_map<std::string, StatementCount> m_balancedKeys; // by account key
};

// The one workspace of the process, created on first use.
TParsedFilePresenter& ParsedFilePresenter();

} // namespace ledgerlift
