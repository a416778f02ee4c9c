/*
 * Feeds numbered jobs to a pipeline that runs them on several threads and checks that the results
 * still come out in the order of Submit. A job fills in the result for its input, the consumer
 * takes it in turn, and the discard callback gets results that were made but never consumed. The
 * window bounds how many jobs may be under way or waiting to be consumed. The tests record what
 * the callbacks see and compare it after Finish or after the pipeline is destroyed, so the
 * recording variables are declared before the pipeline and outlive it.
 */
#include "platform/ordered_pipeline.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ledgerlift {
namespace {

using Pipeline = OrderedPipeline<int, std::string>;

// Jobs of uneven length, so that later ones often end before earlier ones.
void unevenWork(int input)
{
    // 7919 % 5 is 4, so inputs 0 to 4 sleep 0, 800, 600, 400 and 200 microseconds, and the pattern
    // repeats. Started together, job 1 ends after jobs 2, 3 and 4.
    std::this_thread::sleep_for(std::chrono::microseconds((input * 7919) % 5 * 200));
}

// Starts at most `allowed` threads, then fails as a process limit would.
std::function<std::thread(std::function<void()>)> limitedThreads(int allowed)
{
    // std::function copies what it holds, so the count is shared by pointer; otherwise each copy
    // would have its own allowance. The count has no lock, so threads must be started one at a
    // time.
    auto left = std::make_shared<int>(allowed);
    return [left](std::function<void()> body) {
        // The old value is tested: with 1 allowed, the first call sees 1 and starts a thread, the
        // second sees 0 and throws.
        if ((*left)-- <= 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
}

// The table includes rows without workers. In {0, 3, false, 20} nobody but the caller is left to
// run the jobs, and all 20 must still arrive.
TEST(OrderedPipeline, HandsEveryResultOverInOrderWithinTheWindow)
{
    struct Case {
        unsigned workers;
        std::size_t window;
        bool callerRunsJobs;
        int jobs;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, true,  20},
        {1, 1, true,  20},
        {3, 2, true,  60},
        {3, 8, true,  60},
        {4, 3, false, 60},
        {2, 5, false, 0},
        {2, 5, true,  1},
        {0, 3, false, 20},
        {1, 1, false, 20},
        {4, 8, false, 200},
        {8, 4, false, 500},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, window " << c.window
                                        << (c.callerRunsJobs ? ", caller runs jobs, " : ", caller waits, ") << c.jobs
                                        << " jobs");
        // Goes up when a job starts and down when its result is consumed, so finished results
        // waiting for their turn count too. That is the number the window has to bound.
        std::atomic<int> outstanding{0};
        std::atomic<int> most{0};
        std::vector<int> seen;
        {
            OrderedPipelineOptions options;
            options.workers = c.workers;
            options.window = c.window;
            options.callerRunsJobs = c.callerRunsJobs;
            Pipeline pipeline(
                [&](int& input, std::string& result) {
                    const int now = outstanding.fetch_add(1) + 1;
                    int seenMost = most.load();
                    // Raises the maximum without a lock. A failed exchange reloads seenMost, so
                    // the loop tries again, or ends once another thread has stored a value at
                    // least as high: with now at 3 and 4 already stored there is nothing to do.
                    while (now > seenMost && !most.compare_exchange_weak(seenMost, now)) { }
                    unevenWork(input);
                    result = "job " + std::to_string(input);
                },
                [&](int& input, std::string& result) {
                    EXPECT_EQ(result, "job " + std::to_string(input));
                    seen.push_back(input);
                    outstanding.fetch_sub(1);
                },
                options);
            EXPECT_EQ(pipeline.Workers(), c.workers);
            for (int i = 0; i < c.jobs; ++i)
                pipeline.Submit(int{i});
            pipeline.Finish();
        }
        // Fatal on purpose, as the loop below indexes seen up to c.jobs.
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.jobs));
        for (int i = 0; i < c.jobs; ++i)
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
        EXPECT_LE(most.load(), static_cast<int>(c.window));
    }
}

TEST(OrderedPipeline, GoesOnWithTheThreadsThatCouldBeStarted)
{
    struct Case {
        unsigned workers;
        int startable;
        bool callerRunsJobs;
    };
    // clang-format off
    const Case cases[] = {
        {4, 1, true},
        {4, 0, true},
        {4, 2, false},
        {4, 0, false}, // the calling thread runs every job itself
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startable << " of " << c.workers << " workers"
                                        << (c.callerRunsJobs ? ", caller runs jobs" : ", caller waits"));
        OrderedPipelineOptions options;
        options.workers = c.workers;
        options.window = 4;
        options.callerRunsJobs = c.callerRunsJobs;
        options.startThread = limitedThreads(c.startable);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> onCaller{0};
        std::vector<int> seen;
        Pipeline pipeline(
            [&](int& input, std::string& result) {
                if (std::this_thread::get_id() == caller)
                    onCaller.fetch_add(1);
                unevenWork(input);
                result = std::to_string(input);
            },
            [&](int& input, std::string& result) {
                EXPECT_EQ(result, std::to_string(input));
                seen.push_back(input);
            },
            options);
        // Workers() tells how many threads really started, not how many were asked for.
        EXPECT_EQ(pipeline.Workers(), static_cast<std::size_t>(c.startable));
        for (int i = 0; i < 30; ++i)
            pipeline.Submit(int{i});
        pipeline.Finish();
        ASSERT_EQ(seen.size(), 30u);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
        // Without any thread the caller runs all 30 jobs, even where callerRunsJobs is false. With
        // some threads and false it runs none. With some threads and true the share depends on
        // timing, so nothing is checked.
        if (c.startable == 0) {
            EXPECT_EQ(onCaller.load(), 30);
        } else if (!c.callerRunsJobs) {
            EXPECT_EQ(onCaller.load(), 0);
        }
    }
}

// A failing job's exception reaches the caller in its turn; a consumer's
// exception and a caller that stops early end the pipeline alike: no job
// starts any more, and the results already made go to discard in order.
TEST(OrderedPipeline, StopsOnAFailureOrAnEarlyEnd)
{
    enum class End { JobThrows, ConsumerThrows, CallerStops };
    for (const End end : {End::JobThrows, End::ConsumerThrows, End::CallerStops}) {
        for (const bool callerRunsJobs : {true, false}) {
            SCOPED_TRACE(
                testing::Message() << "end " << static_cast<int>(end) << ", caller runs jobs " << callerRunsJobs);
            constexpr int kFailing = 7;
            constexpr std::size_t kWindow = 4;
            std::vector<int> consumed, discarded;
            std::atomic<int> started{0};
            std::string caught;
            {
                // The pipeline lives in this block so that it is gone, and its discards are done,
                // before the counts below are compared.
                OrderedPipelineOptions options;
                options.workers = 3;
                options.window = kWindow;
                options.callerRunsJobs = callerRunsJobs;
                Pipeline pipeline(
                    [&](int& input, std::string& result) {
                        started.fetch_add(1);
                        unevenWork(input);
                        if (end == End::JobThrows && input == kFailing)
                            throw std::runtime_error("job " + std::to_string(input));
                        result = std::to_string(input);
                    },
                    [&](int& input, std::string&) {
                        if (end == End::ConsumerThrows && input == kFailing)
                            throw std::runtime_error("consumer " + std::to_string(input));
                        consumed.push_back(input);
                    },
                    options,
                    [&](int& input, std::string& result) {
                        EXPECT_EQ(result, std::to_string(input));
                        discarded.push_back(input);
                    });
                // The exception may come out of Submit, while later jobs are still being handed
                // in, or out of Finish, so both are inside the try.
                try {
                    for (int i = 0; i < 100; ++i) {
                        // Jobs 0 to 7 are submitted, then the loop is left without Finish, and
                        // destroying the pipeline has to end the work.
                        if (end == End::CallerStops && i == kFailing + 1)
                            break;
                        pipeline.Submit(int{i});
                    }
                    if (end != End::CallerStops)
                        pipeline.Finish();
                } catch (const std::runtime_error& e) {
                    caught = e.what();
                }
            }
            switch (end) {
            case End::JobThrows: EXPECT_EQ(caught, "job 7"); break;
            case End::ConsumerThrows: EXPECT_EQ(caught, "consumer 7"); break;
            case End::CallerStops: EXPECT_EQ(caught, ""); break;
            }
            // Everything before the failure was consumed, nothing after it.
            ASSERT_GE(consumed.size(), static_cast<std::size_t>(end == End::CallerStops ? 0 : kFailing));
            for (std::size_t i = 0; i < consumed.size(); ++i)
                EXPECT_EQ(consumed[i], static_cast<int>(i));
            // With a failure at 7, exactly 0 to 6 are consumed. A caller that stops early may have
            // had any number of results consumed by then, so only their order is checked.
            if (end != End::CallerStops) {
                EXPECT_EQ(consumed.size(), static_cast<std::size_t>(kFailing));
            }
            // What was made and not consumed went to discard, in order, and
            // the window kept the rest from starting.
            const int first = end == End::CallerStops ? static_cast<int>(consumed.size()) : kFailing + 1;
            // After a failure the discards begin at 8, as job 7 itself is neither consumed nor
            // discarded. After an early stop they follow the last one consumed: with 0 to 4
            // consumed, the first is 5.
            for (std::size_t i = 0; i < discarded.size(); ++i)
                EXPECT_EQ(discarded[i], first + static_cast<int>(i));
            // Each started job must be accounted for. If 10 started before a failure, 7 were
            // consumed, 1 failed and 2 were discarded.
            EXPECT_EQ(static_cast<int>(consumed.size() + discarded.size()) + (end == End::CallerStops ? 0 : 1),
                started.load());
            // At most 7 + 1 + 4 = 12 of the 100 jobs may have started.
            EXPECT_LE(started.load(), kFailing + 1 + static_cast<int>(kWindow));
        }
    }
}

// A job that needs its turn from the consumer (each file's reader waits until
// the files before it are appended) and a calling thread that only waits and
// consumes, telling its host on every interval.
TEST(OrderedPipeline, JobsWaitingForTheConsumerAndAWaitingCaller)
{
    // Guards turn, which the jobs read on worker threads and the consumer changes on the calling
    // thread.
    std::mutex mutex;
    std::condition_variable turnChanged;
    int turn = 0;
    int waits = 0;
    const std::thread::id caller = std::this_thread::get_id();
    OrderedPipelineOptions options;
    options.workers = 3;
    options.window = 6;
    // Must be false here: the consumer runs on the calling thread, so a job run there could wait
    // for a turn that only this same thread can advance.
    options.callerRunsJobs = false;
    options.waitInterval = std::chrono::milliseconds(1);
    options.onWait = [&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++waits;
    };
    std::vector<int> seen;
    Pipeline pipeline(
        [&](int& input, std::string& result) {
            std::unique_lock lock(mutex);
            turnChanged.wait(lock, [&] { return turn == input; });
            // Released before the sleep, so that the other waiting jobs can check their turn
            // meanwhile.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            result = std::to_string(input);
        },
        [&](int& input, std::string&) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            seen.push_back(input);
            std::lock_guard lock(mutex);
            ++turn;
            // Several jobs may wait, each for a different number. Waking just one could pick a job
            // whose turn it is not, and the right one would sleep on.
            turnChanged.notify_all();
        },
        options);
    for (int i = 0; i < 20; ++i)
        pipeline.Submit(int{i});
    pipeline.Finish();
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    // Each job begins its 2 ms sleep only after the one before was consumed, so 20 jobs take at
    // least 40 ms, far longer than the 1 ms interval.
    EXPECT_GT(waits, 0);
}

} // namespace
} // namespace ledgerlift
