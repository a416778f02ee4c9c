#include "workspace/parallel_load.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

#include "model/date_helper.h"
#include "model/record_memory.h"
#include "model/registry_turns.h"
#include "platform/error.h"
#include "platform/ordered_pipeline.h"
#include "platform/text_file.h"
#include "readers/parser_helper.h"
#include "readers/reader_threads.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"

namespace ledgerlift {

namespace {

// The count of transactions read of one file, which its reader updates many
// times a line: on a cache line of its own, or the readers of neighbouring
// files, on other cores, would take the line from each other at every update.
struct alignas(64) FileProgress {
    std::atomic<int> read{0};
};

// What one job makes of one file. The document stays with the slot for the
// next file read into it, which goes into its memory when that fits.
struct FileRead {
    bool readable = true;
    std::string reason;
    ParsedFileRecords records;
    TextDocument document;
};

bool isOfxFile(const std::string& file)
{
    const std::string extension = StatementFileExtension(file);
    return !extension.empty() && extension != "QIF" && extension != "QMTF" &&
        std::string_view("OFX,QFX,OFC,QBO,ASO,").find(extension + ",") != std::string_view::npos;
}

// The line where the OFX reader starts its data: the first with "<OFX>" (or,
// not joined, "<OFC>", whose line might hold an "<OFX>" further on).
int ofxDataStart(std::string_view line)
{
    if (line.find("<OFX>") != std::string_view::npos)
        return 1;
    return line.find("<OFC>") != std::string_view::npos ? -1 : 0;
}

// Destroys records read after a failure, and the accounts they leave empty.
void discard(ParsedFileRecords& records)
{
    std::vector<TParsedAccount*> accounts;
    for (auto* list : {&records.transactions, &records.memorized})
        for (const auto& T : *list)
            if (TParsedAccount* account = T ? T->Account() : nullptr)
                accounts.push_back(account);
    records = ParsedFileRecords{};
    std::sort(accounts.begin(), accounts.end());
    accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
    for (TParsedAccount* account : accounts)
        TAccountRegistry::ReleaseIfUnused(account);
}

// The files of a batch: read by the workers of an ordered pipeline and
// appended to the workspace by the calling thread in the batch order, one at a
// time. Each reader waits for its turn at the security registry, which the
// append (or the drop) of the file before it gives.
class Batch {
public:
    Batch(TParsedFilePresenter& presenter, const std::vector<std::string>& files, std::string dateFormat,
        const ParallelLoadOptions& options)
        : m_presenter(presenter), m_files(files), m_options(options), m_progress(files.size()),
          m_dateFormat(std::move(dateFormat)), m_keepText(presenter.HasSourceView())
    {
    }

    // Reads every file and appends it; a Stop in the progress window stops
    // the readers (what they have read is still appended). A failure stops
    // them too and drops the files after it.
    void run(unsigned threads)
    {
        OrderedPipelineOptions options;
        options.workers = threads;
        options.window = 2 * static_cast<std::size_t>(threads) + 2;
        // The calling thread never reads while a worker does: a reader of a
        // later file would wait for a turn that only this thread gives.
        options.callerRunsJobs = false;
        options.waitInterval = std::chrono::milliseconds(TfmImportLoading::kEventInterval);
        options.onWait = [this] {
            if (!TfmImportLoading::Loading(1, progress(), {}))
                m_stop.store(true);
        };
        OrderedPipeline<std::size_t, FileRead> pipeline(
            [this](std::size_t& index, FileRead& file) { read(index, file); },
            [this](std::size_t& index, FileRead& file) { append(index, file); }, options,
            [this](std::size_t&, FileRead& file) { drop(file); });
        try {
            for (std::size_t index = 0; index < m_files.size(); ++index)
                pipeline.Submit(std::size_t{index});
            pipeline.Finish();
        } catch (...) {
            // The readers still running stop; the pipeline drops what they read.
            m_stop.store(true);
            throw;
        }
    }

private:
    int progress() const
    {
        int sum = 0;
        for (const FileProgress& p : m_progress)
            sum += p.read.load(std::memory_order_relaxed);
        return sum;
    }

    // Whatever fails while a file is read (memory as much as the reader) is
    // thrown again when the file's turn to be appended comes.
    void read(std::size_t index, FileRead& file)
    {
        constexpr std::size_t kKeptBuffer = std::size_t(1) << 20;
        file.readable = true;
        file.reason.clear();
        file.records = ParsedFileRecords{};
        try {
            readInto(index, file);
        } catch (...) {
            file.records.error = std::current_exception();
        }
        // A large file's text goes as soon as it is read, before its records
        // are appended.
        if (file.document.raw.capacity() > kKeptBuffer || !file.document.text.empty())
            file.document = TextDocument{};
    }

    // Appends one file's records; the next file's reader may then use the
    // security registry.
    void append(std::size_t index, FileRead& file)
    {
        struct NextTurn {
            RegistryTurns& turns;
            ~NextTurn() { turns.Advance(); }
        } nextTurn{m_turns};
        const std::string& name = m_files[index];
        LoadOutcome outcome = LoadOutcome::CannotOpen;
        if (file.readable)
            outcome = m_presenter.AppendParsedFile(std::move(file.records));
        else
            m_presenter.ReportCannotOpen(name, file.reason);
        if (m_options.onFile)
            m_options.onFile(name, outcome);
    }

    void drop(FileRead& file)
    {
        discard(file.records);
        m_turns.Advance();
    }

    void readInto(std::size_t index, FileRead& file)
    {
        ParsedFileRecords& records = file.records;
        TextDocument& document = file.document;
        std::atomic<int>& progress = m_progress[index].read;
        const std::string& name = m_files[index];
        ScopedRegistryTurn turn(m_turns, index);
        const bool ofx = isOfxFile(name);
        {
            // A large file is read, checked and joined in two halves at once
            // when a core is free (as its reader would then read it).
            const RunningReader running(m_options.splitting);
            const auto twoThreads = [&running](std::size_t bytes) { return running.MaySplit(bytes); };
            const std::string& path = m_options.paths.empty() ? name : m_options.paths[index];
            if (!ReadTextDocument(path, document, &file.reason, false, twoThreads)) {
                file.readable = false;
                return;
            }
            // The OFX reader takes its data as one text whatever its line
            // ends; when the text is not shown, its lines need no list of
            // their own.
            if (ofx) {
                const bool halves = twoThreads(document.Text().size());
                if (m_keepText || !SplitLinesJoiningFrom(document, ofxDataStart, halves))
                    document.lines = SplitLines(document.Text());
            }
        }
        // The file's records go into an arena of its own, filled by this
        // thread only; the records hand it to the workspace with them.
        const ScopedRecordArena arena(document.Text().size());
        const TLoadCallback reportProgress = [&](int mode, int value) {
            if (mode == 1)
                progress.store(value, std::memory_order_relaxed);
            return !m_stop.load(std::memory_order_relaxed);
        };
        const TImportItemCallback transaction = [&](std::unique_ptr<TParsedTransaction> T) {
            records.transactions.push_back(std::move(T));
        };
        const TImportCategoryItemCallback category = [&](std::unique_ptr<TParsedCategory> C) {
            records.categories.push_back(std::move(C));
        };
        const TImportMemorizedItemCallback memorized = [&](std::unique_ptr<TParsedTransaction> M) {
            records.memorized.push_back(std::move(M));
        };
        // A QIF reader that reads a file again in another date order has
        // what it gave dropped first.
        const TImportResetCallback reset = [&] {
            records.transactions.clear();
            records.categories.clear();
            records.memorized.clear();
        };
        // Whether a file that gives nothing reads as a statement is seen
        // before its text goes.
        records.fileName = name;
        records.looksLikeStatement = LooksLikeStatementFile(name, document.Text());
        // Unless it is shown, the text goes as it is read (see TextRelease).
        records.found = ParseStatementDocument(document, name, reportProgress, transaction, category, memorized, reset,
            m_dateFormat, "", &records.notes, m_options.splitting, !m_keepText);
        if (m_keepText)
            records.sourceText = document.TakeText();
    }

    TParsedFilePresenter& m_presenter;
    const std::vector<std::string>& m_files;
    const ParallelLoadOptions& m_options;
    std::vector<FileProgress> m_progress; // by file
    const std::string m_dateFormat;
    const bool m_keepText;
    alignas(64) std::atomic<bool> m_stop{false}; // read by every reader, written once
    alignas(64) RegistryTurns m_turns; // written at every turn
};

} // namespace

void LoadFilesInParallel(TParsedFilePresenter& presenter, const std::vector<std::string>& files, int DateFormatIndex,
    const ParallelLoadOptions& options)
{
    if (files.empty())
        return;
    TDateHelper::PrepareForThreads();
    Batch batch(presenter, files, TDateHelper::GetDateFormatByIndex(DateFormatIndex), options);
    unsigned threads = options.threads ? options.threads : ThreadsPerCore();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, files.size()));
    TfmImportLoading::Loading(0, 0, {});
    // The progress window closes however the load ends.
    struct ProgressEnd {
        ~ProgressEnd() { TfmImportLoading::Loading(2, 0, {}); }
    } progressEnd;
    batch.run(threads);
}

} // namespace ledgerlift
