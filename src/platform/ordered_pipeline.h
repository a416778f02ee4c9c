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
// - consume and discard run one result at a time, in the order of the inputs,
//   each call seeing all that the calls before it did. They run on the
//   calling thread, unless consumerOnWorkers is true: then the worker that
//   finishes the oldest result consumes it and those after it that are ready,
//   and consume runs on any of the pipeline's threads (discard still on the
//   calling thread). onWait runs on the calling thread while it waits.
// - At most window jobs are given and not yet consumed, so the memory held
//   stays small however many jobs there are; Submit waits (consuming what is
//   ready, running a job itself when it may) until there is room. A calling
//   thread that leaves consuming to the workers is woken when there is room
//   for half the window, not for every result.
// - Threads that cannot be started (a limit on processes or memory) leave the
//   work to those there are; with no worker at all the calling thread runs
//   every job itself, one after the other.
// - A job that waits for an earlier result to be consumed (a turn given by the
//   consumer) needs callerRunsJobs false: the calling thread must then never
//   be busy with a later job.
//
// Failures: what a job throws is thrown again by Submit or Finish on the
// calling thread when that result's turn comes, after every earlier result was
// consumed. What consume or onWait throws goes out the same way (a worker's
// consume, at the calling thread's next Submit or Finish); once anything has
// failed, no thread consumes any more. After a throw, only destroy the
// pipeline. Destroying it early (a failure, or a
// caller that stops) starts no further job, waits for those running, hands
// their results to discard in order and joins the workers.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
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
    // Whether a worker that finishes the oldest result consumes it itself
    // (see the thread rules above): the result is consumed while it is in
    // that core's cache, and the calling thread need not wake for each one.
    bool consumerOnWorkers = false;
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
          m_consumerOnWorkers(options.consumerOnWorkers), m_slots(std::max<std::size_t>(1, options.window))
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
        std::unique_lock lock(m_mutex);
        throwIfConsumerFailed();
        // Room for half the window at once, so that a calling thread woken by
        // the workers submits several jobs each time.
        const std::uint64_t room = m_consumerOnWorkers ? std::max<std::size_t>(1, m_slots.size() / 2) : 1;
        if (m_submitted - m_released == m_slots.size()) {
            const std::uint64_t wakeAt = m_released + room;
            while (m_released < wakeAt)
                makeProgress(lock, wakeAt);
        }
        Slot& slot = slotOf(m_submitted);
        std::swap(slot.input, input);
        slot.state = State::Queued;
        ++m_submitted;
        // The worker woken takes the lock at once: not while this thread holds it.
        lock.unlock();
        m_jobQueued.notify_one();
        lock.lock();
        // Results already made go to the consumer at once.
        while (oldestReady())
            consumeOldest(lock);
    }

    // Consumes every result still to come.
    void Finish()
    {
        std::unique_lock lock(m_mutex);
        while (m_released < m_submitted)
            makeProgress(lock, m_submitted);
        // A worker's consumer may have failed on the last result.
        throwIfConsumerFailed();
    }

    // The workers that were started.
    std::size_t Workers() const { return m_workers.size(); }

private:
    enum class State { Empty, Queued, Running, Done };
    // Threads fill neighbouring slots at once: each has a cache line of its own.
    struct alignas(64) Slot {
        Input input{};
        Result result{};
        std::exception_ptr error;
        State state = State::Empty;
    };

    Slot& slotOf(std::uint64_t sequence) { return m_slots[sequence % m_slots.size()]; }
    const Slot& slotOf(std::uint64_t sequence) const { return m_slots[sequence % m_slots.size()]; }

    bool callerMayRun() const { return m_callerRunsJobs || m_workers.empty(); }

    // Whether the oldest result is made, no thread is consuming and nothing
    // has failed.
    bool oldestReady() const
    {
        return m_consumed < m_submitted && slotOf(m_consumed).state == State::Done && !m_consuming && !m_failed;
    }

    void throwIfConsumerFailed()
    {
        if (m_consumerError)
            std::rethrow_exception(std::exchange(m_consumerError, nullptr));
    }

    // Consumes the oldest result, runs a job, or waits (for the workers'
    // consumer to have released wakeAt slots, when they consume).
    void makeProgress(std::unique_lock<std::mutex>& lock, std::uint64_t wakeAt)
    {
        throwIfConsumerFailed();
        if (oldestReady())
            consumeOldest(lock);
        else if (m_taken < m_submitted && callerMayRun())
            runNext(lock, false);
        else
            waitForChange(lock, wakeAt);
    }

    void waitForChange(std::unique_lock<std::mutex>& lock, std::uint64_t wakeAt)
    {
        m_wakeAt = wakeAt;
        if (!m_onWait) {
            m_resultDone.wait(lock);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_nextWait == std::chrono::steady_clock::time_point{})
            m_nextWait = now + m_interval;
        if (now < m_nextWait && m_resultDone.wait_until(lock, m_nextWait) == std::cv_status::no_timeout)
            return;
        m_nextWait = std::chrono::steady_clock::now() + m_interval;
        lock.unlock();
        try {
            m_onWait();
        } catch (...) {
            lock.lock();
            m_failed = true;
            throw;
        }
        lock.lock();
    }

    // Called and returns with the lock held; throws a job's failure (only on
    // the calling thread) or the consumer's.
    void consumeOldest(std::unique_lock<std::mutex>& lock)
    {
        Slot& slot = slotOf(m_consumed);
        if (slot.error) {
            // The job's result is not whole: nothing for consume or discard.
            ++m_consumed;
            ++m_released;
            slot.state = State::Empty;
            m_failed = true;
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        }
        // The consumer holds the result from here on, whether or not it throws.
        ++m_consumed;
        m_consuming = true;
        lock.unlock();
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            OrderedPipeline& pipeline;
            Slot& slot;
            bool consumed = false;
            ~Relock()
            {
                lock.lock();
                slot.state = State::Empty;
                ++pipeline.m_released;
                pipeline.m_consuming = false;
                pipeline.m_failed = pipeline.m_failed || !consumed;
            }
        } relock{lock, *this, slot};
        m_consume(slot.input, slot.result);
        relock.consumed = true;
    }

    // On a worker that has just made a result: consumes the results that are
    // ready from the oldest on, unless another thread does, and wakes the
    // calling thread when it has room, a failure to throw or nothing left.
    void consumeOnWorker(std::unique_lock<std::mutex>& lock)
    {
        while (!m_stop && oldestReady() && !slotOf(m_consumed).error) {
            try {
                consumeOldest(lock);
            } catch (...) {
                m_consumerError = std::current_exception();
                m_failed = true;
            }
        }
        if (m_stop || m_failed || m_released >= m_wakeAt ||
            (m_consumed < m_submitted && slotOf(m_consumed).state == State::Done))
            m_resultDone.notify_one();
    }

    // Takes the oldest queued job and runs it; called and returns with the lock held.
    void runNext(std::unique_lock<std::mutex>& lock, bool onWorker)
    {
        Slot& slot = slotOf(m_taken++);
        slot.state = State::Running;
        lock.unlock();
        std::exception_ptr error;
        try {
            m_job(slot.input, slot.result);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        slot.error = error;
        slot.state = State::Done;
        if (onWorker && m_consumerOnWorkers)
            consumeOnWorker(lock);
        else
            m_resultDone.notify_one(); // only the calling thread waits for results
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_jobQueued.wait(lock, [this] { return m_stop || m_taken < m_submitted; });
            if (m_stop)
                return;
            runNext(lock, true);
        }
    }

    void abandon()
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_jobQueued.notify_all();
        // Jobs queued and not started never run; those running end first,
        // and so does a worker's consumer.
        m_submitted = m_taken;
        while (m_consuming)
            m_resultDone.wait(lock);
        m_consuming = true; // no worker starts consuming any more
        while (m_consumed < m_taken) {
            Slot& slot = slotOf(m_consumed);
            if (slot.state != State::Done) {
                m_resultDone.wait(lock);
                continue;
            }
            ++m_consumed;
            ++m_released;
            const bool whole = !slot.error;
            slot.error = nullptr;
            slot.state = State::Empty;
            if (whole && m_discard) {
                lock.unlock();
                try {
                    m_discard(slot.input, slot.result);
                } catch (...) {
                    // Nothing can be reported from here.
                }
                lock.lock();
            }
        }
        lock.unlock();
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
    bool m_consumerOnWorkers;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_jobQueued; // workers wait on it
    std::condition_variable m_resultDone; // the calling thread waits on it
    std::uint64_t m_submitted = 0; // jobs given
    std::uint64_t m_taken = 0; // jobs started
    std::uint64_t m_consumed = 0; // results consumed (or thrown, or discarded)
    std::uint64_t m_released = 0; // of those, the ones whose slot is free again
    std::uint64_t m_wakeAt = 0; // the m_released the waiting calling thread waits for
    bool m_consuming = false; // a thread is in consume (or abandon discards)
    std::exception_ptr m_consumerError; // what consume threw on a worker
    bool m_failed = false; // a failure was thrown or is to be: workers consume no more
    bool m_stop = false;
    std::vector<std::thread> m_workers; // last: started once the rest is ready
};

} // namespace ledgerlift
