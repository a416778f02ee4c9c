// Form posts that nobody waits for (the install notification): each is made on
// a thread of its own, so a server that does not answer never holds up the
// window or the command line. The process ends promptly all the same: Finish
// waits a bounded time, then stops what is left and joins the threads, and a
// process that ends without it takes the threads along.
//
// Post and Finish are called from one thread (the one that starts the program
// or owns the window); the posting threads share nothing with it but the stop
// flag, which is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/http_client.h"

namespace ledgerlift {

// How long the end of the program waits for posts still under way.
constexpr std::int64_t kPostsAtExitMs = 200;

class BackgroundPosts {
public:
    // Sets libcurl up first (PrepareHttp): what it tears down at the end of
    // the process (its TLS library's state) then goes only after these
    // posts' threads are stopped and joined.
    BackgroundPosts();
    // Finish(0).
    ~BackgroundPosts();
    BackgroundPosts(const BackgroundPosts&) = delete;
    BackgroundPosts& operator=(const BackgroundPosts&) = delete;

    // Starts the post and returns at once; its answer and any failure are
    // dropped.
    void Post(const std::string& url, const FormFields& fields, const HttpTimeouts& timeouts);
    // Waits up to waitMs for the posts to end, then stops the rest, each within
    // about kWaitTickMs, and joins every thread. Later posts may follow.
    void Finish(std::int64_t waitMs);
    // Posts started and not yet ended.
    int Running() const { return m_running.load(); }

private:
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_running{0};
};

// The process-wide posts of the program, made at the first call.
BackgroundPosts& ProgramPosts();
// ProgramPosts().Finish(waitMs) when the posts were made; otherwise nothing
// (libcurl stays unloaded in a run that posted nothing).
void FinishProgramPosts(std::int64_t waitMs);

} // namespace ledgerlift
