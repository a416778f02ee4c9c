/*
 * Runs each post on a thread of its own, which stays in the list until Finish joins it. A count of
 * running posts tells Finish whether to keep waiting, and a stop flag asks the exchanges still
 * under way to end.
 */
#include "online/background_post.h"

#include <chrono>

namespace ledgerlift {

BackgroundPosts::BackgroundPosts()
{
    PrepareHttp();
}

BackgroundPosts::~BackgroundPosts()
{
    Finish(0);
}

void BackgroundPosts::Post(const std::string& url, const FormFields& fields, const HttpTimeouts& timeouts)
{
    // Counted before the thread starts, so Finish cannot miss it. The lambda copies its arguments
    // because Post returns first.
    m_running.fetch_add(1);
    try {
        m_threads.emplace_back([this, url, fields, timeouts] {
            HttpControl control;
            control.keepGoing = [this] { return !m_stop.load(); };
            PostFormNoReply(url, fields, timeouts, control);
            m_running.fetch_sub(1);
        });
    } catch (...) {
        // No thread to be had: the notice is not sent, as when it fails.
        m_running.fetch_sub(1);
    }
}

void BackgroundPosts::Finish(std::int64_t waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_running.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // With waitMs 0 the flag is set at once. It is cleared only after the joins, so that later
    // posts can run.
    m_stop.store(true);
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_stop.store(false);
}

namespace {

std::atomic<BackgroundPosts*> g_programPosts{nullptr};

} // namespace

BackgroundPosts& ProgramPosts()
{
    static BackgroundPosts posts;
    g_programPosts.store(&posts);
    return posts;
}

void FinishProgramPosts(std::int64_t waitMs)
{
    // Reads the pointer instead of calling ProgramPosts(), which would create the object just to
    // finish it.
    if (BackgroundPosts* posts = g_programPosts.load())
        posts->Finish(waitMs);
}

} // namespace ledgerlift
