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

class Batch {
public:
    Batch(const std::vector<std::string>& files, std::string dateFormat, bool keepText)
        : m_files(files), m_slots(files.size()), m_dateFormat(std::move(dateFormat)), m_keepText(keepText),
          m_finished(files.size(), 0)
    {
    }

    void runWorker()
    {
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_files.size())
                return;
            // Whatever fails while a file is read (memory as much as the
            // reader) is thrown again on the calling thread in its turn.
            try {
                read(index);
            } catch (...) {
                m_slots[index].records.error = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                m_finished[index] = true;
            }
            m_changed.notify_all();
        }
    }

    // Waits up to interval for file index to be read; true when it is.
    bool waitFor(std::size_t index, std::chrono::milliseconds interval)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, interval, [&] { return static_cast<bool>(m_finished[index]); });
    }

    FileSlot& slot(std::size_t index) { return m_slots[index]; }
    // The bytes of the files read so far, whose records are being made.
    std::size_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    RegistryTurns& turns() { return m_turns; }
    void stop() { m_stop.store(true); }
    int progress() const
    {
        int sum = 0;
        for (const FileSlot& s : m_slots)
            sum += s.progress.load(std::memory_order_relaxed);
        return sum;
    }

private:
    void read(std::size_t index)
    {
        FileSlot& slot = m_slots[index];
        ParsedFileRecords& records = slot.records;
        const std::string& file = m_files[index];
        ScopedRegistryTurn turn(m_turns, index);
        TextDocument document;
        const bool ofx = isOfxFile(file);
        {
            // A large file is read, checked and joined in two halves at once
            // when a core is free (as its reader would then read it).
            const RunningReader running;
            const auto twoThreads = [&running](std::size_t bytes) { return running.MaySplit(bytes); };
            if (!ReadTextDocument(file, document, &slot.reason, !ofx, twoThreads)) {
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
        m_bytesRead.fetch_add(document.Text().size(), std::memory_order_relaxed);
        // The records take about as much memory as the text, up to three
        // times as much for dense QIF files; this thread's heap holds them.
        PrepareThreadRecordMemory(document.Text().size() * 3);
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

    const std::vector<std::string>& m_files;
    std::vector<FileSlot> m_slots;
    const std::string m_dateFormat;
    const bool m_keepText;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_bytesRead{0};
    RegistryTurns m_turns;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_finished; // by file index, under m_mutex
};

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

} // namespace

void LoadFilesInParallel(TParsedFilePresenter& presenter, const std::vector<std::string>& files, int DateFormatIndex,
    const ParallelLoadOptions& options)
{
    if (files.empty())
        return;
    TDateHelper::PrepareForThreads();
    // The reading threads' heaps are tuned before they start.
    PrepareRecordMemory(0);
    Batch batch(files, TDateHelper::GetDateFormatByIndex(DateFormatIndex), presenter.HasSourceView());
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, files.size()));

    // However the loop below ends, the workers are stopped, every turn they
    // may wait for is given, and they are joined.
    struct Workers {
        Batch& batch;
        std::size_t files;
        std::vector<std::thread> threads;
        ~Workers()
        {
            // The turns still go one file at a time, each once its reader
            // has stopped, so no two readers ever share the registry.
            batch.stop();
            for (std::size_t i = batch.turns().Current(); i < files && !threads.empty(); ++i) {
                while (!batch.waitFor(i, std::chrono::milliseconds(100))) { }
                batch.turns().Advance();
            }
            for (std::thread& t : threads)
                t.join();
        }
    } workers{batch, files.size(), {}};

    // Fewer threads than asked (a limit on processes or memory) still do the
    // work; with none at all the files are read here, one after the other.
    try {
        for (unsigned i = 0; i < threads; ++i)
            workers.threads.emplace_back([&batch] { batch.runWorker(); });
    } catch (const std::system_error&) {
        if (workers.threads.empty()) {
            for (const std::string& file : files) {
                const LoadOutcome outcome = presenter.ShowFile(file, "", DateFormatIndex);
                if (options.onFile)
                    options.onFile(file, outcome);
            }
            return;
        }
    }

    std::exception_ptr failure;
    TfmImportLoading::Loading(0, 0, {});
    // The progress window closes however the load ends.
    struct ProgressEnd {
        ~ProgressEnd() { TfmImportLoading::Loading(2, 0, {}); }
    } progressEnd;
    // The rows of a large batch, made here, take a fraction of the memory of
    // its text (the records are made on the reading threads): this heap is
    // made ready for the files read so far while they are parsed.
    for (std::size_t index = 0; index < files.size(); ++index) {
        while (!batch.waitFor(index, std::chrono::milliseconds(TfmImportLoading::kEventInterval))) {
            PrepareRecordMemory(batch.bytesRead());
            if (!TfmImportLoading::Loading(1, batch.progress(), {}))
                batch.stop();
        }
        PrepareRecordMemory(batch.bytesRead());
        FileSlot& slot = batch.slot(index);
        if (failure) {
            discard(slot.records);
        } else if (!slot.readable) {
            presenter.ReportCannotOpen(files[index], slot.reason);
            if (options.onFile)
                options.onFile(files[index], LoadOutcome::CannotOpen);
        } else {
            try {
                const LoadOutcome outcome = presenter.AppendParsedFile(std::move(slot.records));
                if (options.onFile)
                    options.onFile(files[index], outcome);
            } catch (...) {
                failure = std::current_exception();
                batch.stop();
            }
        }
        batch.turns().Advance();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ledgerlift
