// Runs jobs on a few threads and hands their results to one consumer in the
// order the jobs were given: the way a long output (CSV or JSON lines, the
// compressed sheet of a workbook) is made on several cores and still written
// front to back, and the way a batch of files is read at once and appended in
// its order.
//
// Threads:
// - The pipeline belongs to the thread that makes it (the calling thread).
//   Submit, Finish and the destructor are called on that thread only.
// - The job runs on the workers and, unless callerRunsJobs is false, on the
//   calling thread too, for several inputs at once. It may only touch its
//   input, its result and what no other thread changes meanwhile.
// - consume, discard and onWait run on the calling thread only, one result at
//   a time and in the order of the inputs.
// - At most window jobs are given and not yet consumed, so the memory held
//   stays small however many jobs there are; Submit waits (consuming what is
//   ready, running a job itself when it may) until there is room.
// - Jobs are handed out without a lock: a thread that is done with a job takes
//   the next one given, if there is one, by counting it off; only a worker
//   with nothing to do sleeps, and only a sleeping worker is woken. A job's
//   result is published in its slot; the calling thread sleeps only when the
//   oldest result is not made yet, and only the thread that makes that result
//   wakes it.
// - Threads that cannot be started (a limit on processes or memory) leave the
//   work to those there are; with no worker at all the calling thread runs
//   every job itself, one after the other.
// - A job that waits for an earlier result to be consumed (a turn given by the
//   consumer) needs callerRunsJobs false: the calling thread must then never
//   be busy with a later job.
//
// Failures: what a job throws is thrown again by Submit or Finish on the
// calling thread when that result's turn comes, after every earlier result was
// consumed. What consume or onWait throws goes out the same way. After a
// throw, only destroy the pipeline. Destroying it early (a failure, or a
// caller that stops) starts no further job, waits for those running, hands
// their results to discard in order and joins the workers.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ledgerlift {

struct OrderedPipelineOptions {
    // Threads started beside the calling thread.
    unsigned workers = 0;
    // Jobs given and not yet consumed, at most (at least 1).
    std::size_t window = 1;
    // Whether the calling thread runs jobs while it waits for a result. When
    // false it only consumes and waits, unless no worker could be started.
    bool callerRunsJobs = true;
    // Called on the calling thread about every waitInterval while it waits.
    std::function<void()> onWait;
    std::chrono::milliseconds waitInterval{50};
    // Starts a worker; throws std::system_error (or std::bad_alloc) when it
    // cannot. Null starts a std::thread; tests fail it to stand for a limit.
    std::function<std::thread(std::function<void()>)> startThread;
};

// One thread per core, at least one: the usual number of threads for "0".
inline unsigned ThreadsPerCore()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

template <typename Input, typename Result> class OrderedPipeline {
public:
    using Job = std::function<void(Input& input, Result& result)>;
    using Step = std::function<void(Input& input, Result& result)>;

    // prepare, when given, is called for every slot's input and result before
    // any worker starts: memory the results will need is best taken while it
    // can still be had, so that a shortage leaves fewer threads rather than a
    // failed job. What it throws goes out of the constructor.
    OrderedPipeline(
        Job job, Step consume, const OrderedPipelineOptions& options, Step discard = {}, const Step& prepare = {})
        : m_job(std::move(job)), m_consume(std::move(consume)), m_discard(std::move(discard)), m_onWait(options.onWait),
          m_interval(options.waitInterval), m_callerRunsJobs(options.callerRunsJobs),
          m_slots(std::max<std::size_t>(1, options.window))
    {
        if (prepare)
            for (Slot& slot : m_slots)
                prepare(slot.input, slot.result);
        m_workers.reserve(options.workers);
        for (unsigned i = 0; i < options.workers; ++i) {
            try {
                auto body = [this] { work(); };
                m_workers.push_back(options.startThread ? options.startThread(body) : std::thread(body));
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
    }

    ~OrderedPipeline() { abandon(); }
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // Gives the next job its input. The moved-from input is left holding the
    // input of an earlier job, so that its memory can be used again.
    void Submit(Input&& input)
    {
        while (m_given - m_consumed == m_slots.size())
            makeProgress();
        Slot& slot = slotOf(m_given);
        std::swap(slot.input, input);
        ++m_given;
        // Seen by a worker that counts the job off: the input with it.
        m_submitted.store(m_given, std::memory_order_seq_cst);
        wakeWorker();
        // Results already made go to the consumer at once.
        while (m_consumed < m_given && slotOf(m_consumed).done.load(std::memory_order_acquire))
            consumeOldest();
    }

    // Consumes every result still to come.
    void Finish()
    {
        while (m_consumed < m_given)
            makeProgress();
    }

    // The workers that were started.
    std::size_t Workers() const { return m_workers.size(); }

private:
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

    // Threads fill neighbouring slots at once: each has a cache line of its own.
    struct alignas(64) Slot {
        Input input{};
        Result result{};
        std::exception_ptr error;
        // Set by the thread that ran the job once the result (or error) is
        // whole; cleared by the calling thread when it takes the result.
        std::atomic<bool> done{false};
    };

    Slot& slotOf(std::uint64_t sequence) { return m_slots[sequence % m_slots.size()]; }

    bool callerMayRun() const { return m_callerRunsJobs || m_workers.empty(); }

    // Consumes the oldest result, runs a job, or waits for the oldest result.
    void makeProgress()
    {
        if (slotOf(m_consumed).done.load(std::memory_order_acquire))
            consumeOldest();
        else if (callerMayRun() && runOne())
            return;
        else
            waitForOldest();
    }

    // Sleeps until the oldest result is made, calling onWait on every interval.
    void waitForOldest()
    {
        Slot& slot = slotOf(m_consumed);
        std::unique_lock lock(m_mutex);
        // Whoever makes this result after this store sees it and wakes this
        // thread; a result made before it is seen below.
        m_callerWaitsFor.store(m_consumed, std::memory_order_seq_cst);
        struct NoLongerWaiting {
            std::atomic<std::uint64_t>& waitsFor;
            ~NoLongerWaiting() { waitsFor.store(kNone, std::memory_order_relaxed); }
        } noLongerWaiting{m_callerWaitsFor};
        while (!slot.done.load(std::memory_order_seq_cst)) {
            if (!m_onWait) {
                m_resultDone.wait(lock);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            if (m_nextWait == std::chrono::steady_clock::time_point{})
                m_nextWait = now + m_interval;
            if (now < m_nextWait && m_resultDone.wait_until(lock, m_nextWait) == std::cv_status::no_timeout)
                continue;
            if (slot.done.load(std::memory_order_seq_cst))
                break;
            m_nextWait = std::chrono::steady_clock::now() + m_interval;
            lock.unlock();
            m_onWait();
            lock.lock();
        }
    }

    // Throws a job's failure, or what consume throws.
    void consumeOldest()
    {
        Slot& slot = slotOf(m_consumed++);
        slot.done.store(false, std::memory_order_relaxed);
        if (slot.error)
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        m_consume(slot.input, slot.result);
    }

    // Counts off the next job given, if there is one that no thread took.
    bool take(std::uint64_t& sequence)
    {
        sequence = m_taken.load(std::memory_order_relaxed);
        while (sequence < m_submitted.load(std::memory_order_acquire))
            if (m_taken.compare_exchange_weak(sequence, sequence + 1, std::memory_order_relaxed))
                return true;
        return false;
    }

    // Takes a job and runs it; false when there was none to take.
    bool runOne()
    {
        std::uint64_t sequence = 0;
        if (!take(sequence))
            return false;
        Slot& slot = slotOf(sequence);
        try {
            m_job(slot.input, slot.result);
        } catch (...) {
            slot.error = std::current_exception();
        }
        slot.done.store(true, std::memory_order_seq_cst);
        // The calling thread waits for this very result: wake it (under the
        // lock, so that it is either not yet checking or already asleep).
        if (m_callerWaitsFor.load(std::memory_order_seq_cst) == sequence) {
            {
                const std::lock_guard lock(m_mutex);
            }
            m_resultDone.notify_one();
        }
        return true;
    }

    // Wakes a sleeping worker for a job just given, unless one was woken
    // already and has not yet looked for work: that one takes the job, and
    // wakes another if it leaves more behind.
    void wakeWorker()
    {
        if (m_idle.load(std::memory_order_seq_cst) == 0)
            return;
        const std::lock_guard lock(m_mutex);
        if (m_wakePending || m_sleeping == 0)
            return;
        m_wakePending = true;
        m_jobGiven.notify_one();
    }

    bool jobWaiting() const
    {
        return m_taken.load(std::memory_order_seq_cst) < m_submitted.load(std::memory_order_seq_cst);
    }

    void work()
    {
        for (;;) {
            while (!m_stop.load(std::memory_order_relaxed) && runOne()) { }
            std::unique_lock lock(m_mutex);
            // Whoever gives a job after this count sees it; a job given before
            // it is seen below.
            m_idle.fetch_add(1, std::memory_order_seq_cst);
            bool woken = false;
            while (!m_stop.load(std::memory_order_seq_cst) && !jobWaiting()) {
                ++m_sleeping;
                m_jobGiven.wait(lock);
                --m_sleeping;
                // Whether or not a job is left for this thread, the next job
                // given may wake another.
                m_wakePending = false;
                woken = true;
            }
            m_idle.fetch_sub(1, std::memory_order_seq_cst);
            const bool stop = m_stop.load(std::memory_order_relaxed);
            lock.unlock();
            if (stop)
                return;
            // More jobs than this thread takes next: another sleeper may help.
            if (woken && m_taken.load(std::memory_order_relaxed) + 1 < m_submitted.load(std::memory_order_acquire))
                wakeWorker();
        }
    }

    void abandon()
    {
        m_stop.store(true, std::memory_order_seq_cst);
        // Jobs given and not taken never run; those taken end first.
        const std::uint64_t taken = m_taken.exchange(m_given, std::memory_order_seq_cst);
        {
            const std::lock_guard lock(m_mutex);
            m_jobGiven.notify_all();
        }
        while (m_consumed < taken) {
            Slot& slot = slotOf(m_consumed);
            if (!slot.done.load(std::memory_order_acquire)) {
                std::unique_lock lock(m_mutex);
                m_callerWaitsFor.store(m_consumed, std::memory_order_seq_cst);
                m_resultDone.wait(lock, [&] { return slot.done.load(std::memory_order_seq_cst); });
                m_callerWaitsFor.store(kNone, std::memory_order_relaxed);
            }
            ++m_consumed;
            slot.done.store(false, std::memory_order_relaxed);
            const bool whole = !slot.error;
            slot.error = nullptr;
            if (whole && m_discard) {
                try {
                    m_discard(slot.input, slot.result);
                } catch (...) {
                    // Nothing can be reported from here.
                }
            }
        }
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    Job m_job;
    Step m_consume;
    Step m_discard;
    std::function<void()> m_onWait;
    std::chrono::milliseconds m_interval;
    std::chrono::steady_clock::time_point m_nextWait{};
    bool m_callerRunsJobs;
    std::vector<Slot> m_slots;
    // The calling thread's own counts.
    std::uint64_t m_given = 0; // jobs given
    std::uint64_t m_consumed = 0; // results consumed (or thrown, or discarded)
    // Written by the calling thread, read by every thread taking a job.
    alignas(64) std::atomic<std::uint64_t> m_submitted{0}; // jobs given, for the workers
    std::atomic<std::uint64_t> m_callerWaitsFor{kNone}; // the result the calling thread sleeps for
    std::atomic<bool> m_stop{false};
    // Written by every thread that takes a job.
    alignas(64) std::atomic<std::uint64_t> m_taken{0}; // jobs taken
    alignas(64) std::atomic<unsigned> m_idle{0}; // workers asleep or about to be (or just woken)
    // For sleeping only: no job is handed out under it.
    std::mutex m_mutex;
    unsigned m_sleeping = 0; // workers waiting on m_jobGiven, under m_mutex
    bool m_wakePending = false; // one of them was woken and has not looked for work yet, under m_mutex
    std::condition_variable m_jobGiven; // idle workers wait on it
    std::condition_variable m_resultDone; // the calling thread waits on it
    std::vector<std::thread> m_workers; // last: started once the rest is ready
};

} // namespace ledgerlift
