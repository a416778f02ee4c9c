#include "workspace/parallel_load.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "model/date_helper.h"
#include "model/record_memory.h"
#include "model/registry_turns.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "readers/parser_helper.h"
#include "readers/reader_threads.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"

namespace ledgerlift {

namespace {

struct FileSlot {
    bool readable = true;
    std::string reason;
    ParsedFileRecords records;
    std::atomic<int> progress{0};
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
    std::vector<TParsedAccount*> accounts = std::move(records.released);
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

// The files of a batch, read by the workers and appended to the workspace in
// the batch order. A worker that has read the file next in that order appends
// it and every file after it already read, while no other worker appends: the
// records are still in its core's cache, and the calling thread need not wake
// for every file.
class Batch {
public:
    Batch(TParsedFilePresenter& presenter, const std::vector<std::string>& files, std::string dateFormat,
        const ParallelLoadOptions& options)
        : m_presenter(presenter), m_files(files), m_options(options), m_slots(files.size()),
          m_dateFormat(std::move(dateFormat)), m_keepText(presenter.HasSourceView()), m_finished(files.size(), 0)
    {
    }

    void runWorker()
    {
        // One document for all the files this worker reads: each file goes
        // into the memory of the one before when it fits. A large file's
        // text goes as soon as it is read, before its records are appended.
        constexpr std::size_t kKeptBuffer = std::size_t(1) << 20;
        TextDocument document;
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_files.size())
                return;
            // Whatever fails while a file is read (memory as much as the
            // reader) is thrown again on the calling thread in its turn.
            try {
                read(index, document);
            } catch (...) {
                m_slots[index].records.error = std::current_exception();
            }
            if (document.raw.capacity() > kKeptBuffer || !document.text.empty())
                document = TextDocument{};
            finished(index);
        }
    }

    // Waits up to interval for every file to be appended; true when it is.
    bool waitForAll(std::chrono::milliseconds interval)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, interval, [&] { return m_appended == m_files.size(); });
    }

    // The first failure of an append (a reader's error among them), once
    // waitForAll has seen every file appended.
    std::exception_ptr failure() const { return m_failure; }
    void stop() { m_stop.store(true); }
    // Stops the readers and drops every file not appended yet.
    void abandon()
    {
        m_abandoned.store(true);
        stop();
    }
    int progress() const
    {
        int sum = 0;
        for (const FileSlot& s : m_slots)
            sum += s.progress.load(std::memory_order_relaxed);
        return sum;
    }

private:
    // Marks file index read and, unless another worker is appending, appends
    // the files read in order from the next one on.
    void finished(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_finished[index] = true;
        if (m_appending)
            return; // that worker finds this file when it comes to it
        m_appending = true;
        while (m_appended < m_files.size() && m_finished[m_appended]) {
            const std::size_t next = m_appended;
            lock.unlock();
            append(next);
            // The next file's reader may use the security registry now.
            m_turns.Advance();
            lock.lock();
            ++m_appended;
        }
        m_appending = false;
        if (m_appended == m_files.size())
            m_changed.notify_all();
    }

    // Appends one file's records (one worker at a time, in the batch order);
    // after a failure the rest are destroyed instead.
    void append(std::size_t index)
    {
        FileSlot& slot = m_slots[index];
        if (m_failure || m_abandoned.load()) {
            discard(slot.records);
            return;
        }
        const std::string& file = m_files[index];
        try {
            LoadOutcome outcome = LoadOutcome::CannotOpen;
            if (slot.readable)
                outcome = m_presenter.AppendParsedFile(std::move(slot.records));
            else
                m_presenter.ReportCannotOpen(file, slot.reason);
            if (m_options.onFile)
                m_options.onFile(file, outcome);
        } catch (...) {
            m_failure = std::current_exception();
            stop();
        }
    }

    void read(std::size_t index, TextDocument& document)
    {
        FileSlot& slot = m_slots[index];
        ParsedFileRecords& records = slot.records;
        const std::string& file = m_files[index];
        ScopedRegistryTurn turn(m_turns, index);
        const bool ofx = isOfxFile(file);
        {
            // A large file is read, checked and joined in two halves at once
            // when a core is free (as its reader would then read it).
            const RunningReader running;
            const auto twoThreads = [&running](std::size_t bytes) { return running.MaySplit(bytes); };
            const std::string& path = m_options.paths.empty() ? file : m_options.paths[index];
            if (!ReadTextDocument(path, document, &slot.reason, !ofx, twoThreads)) {
                slot.readable = false;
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
        const TLoadCallback progress = [&](int mode, int value) {
            if (mode == 1)
                slot.progress.store(value, std::memory_order_relaxed);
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
        // A restart drops the transactions and categories read so far, as
        // the workspace's ChangeDateFormat drops the rows of the running load.
        const TImportResetCallback reset = [&] {
            records.restarted = true;
            for (const auto& T : records.transactions)
                if (TParsedAccount* account = T ? T->Account() : nullptr)
                    records.released.push_back(account);
            records.transactions.clear();
            records.categories.clear();
        };
        records.found = ParseStatementStrings(
            document.lines, file, progress, transaction, category, memorized, reset, m_dateFormat, "");
        if (m_keepText)
            records.sourceText = document.TakeText();
    }

    TParsedFilePresenter& m_presenter;
    const std::vector<std::string>& m_files;
    const ParallelLoadOptions& m_options;
    std::vector<FileSlot> m_slots;
    const std::string m_dateFormat;
    const bool m_keepText;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abandoned{false};
    RegistryTurns m_turns;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_finished; // by file index, under m_mutex
    std::size_t m_appended = 0; // files appended (or dropped), under m_mutex
    bool m_appending = false; // a worker is appending, under m_mutex
    std::exception_ptr m_failure; // set by the appending worker only
};

} // namespace

void LoadFilesInParallel(TParsedFilePresenter& presenter, const std::vector<std::string>& files, int DateFormatIndex,
    const ParallelLoadOptions& options)
{
    if (files.empty())
        return;
    TDateHelper::PrepareForThreads();
    Batch batch(presenter, files, TDateHelper::GetDateFormatByIndex(DateFormatIndex), options);
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, files.size()));

    // However the wait below ends, the workers are joined; should it end with
    // an exception, they drop the files not appended yet. They still go
    // through every file in order, each stopped reader's turn given once the
    // files before it are done with, so no two readers ever share the
    // registry.
    struct Workers {
        Batch& batch;
        std::vector<std::thread> threads;
        ~Workers()
        {
            batch.abandon();
            for (std::thread& t : threads)
                t.join();
        }
    } workers{batch, {}};

    // Fewer threads than asked (a limit on processes or memory) still do the
    // work; with none at all this thread reads the files, one after the other.
    try {
        for (unsigned i = 0; i < threads; ++i)
            workers.threads.emplace_back([&batch] { batch.runWorker(); });
    } catch (const std::system_error&) {
        if (workers.threads.empty())
            batch.runWorker();
    }

    {
        TfmImportLoading::Loading(0, 0, {});
        // The progress window closes however the load ends.
        struct ProgressEnd {
            ~ProgressEnd() { TfmImportLoading::Loading(2, 0, {}); }
        } progressEnd;
        while (!batch.waitForAll(std::chrono::milliseconds(TfmImportLoading::kEventInterval)))
            if (!TfmImportLoading::Loading(1, batch.progress(), {}))
                batch.stop();
    }
    // Every file is appended: abandoning drops nothing any more.
    if (const std::exception_ptr failure = batch.failure())
        std::rethrow_exception(failure);
}

} // namespace ledgerlift
