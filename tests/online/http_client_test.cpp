/*
 * Runs the HTTP client against a local test server, a server that never answers and a port where
 * nobody listens. Text requests, form posts and downloads report failure through their result; an
 * HttpControl adds the reason and tells a stopped request from a failed one. Callbacks are asked
 * while a request runs and can end it by returning false. The time limits in the checks are wide,
 * so that they catch a hanging request and not a slow machine.
 */
#include "online/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include "online_test_support.h"
#include "stalled_server.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// The two encodings differ in three places: a blank is "+" in a form but %20 in a query, "*" stays
// only in a form, and "~" stays only in a query. Other text is encoded byte by byte, so the two
// bytes of one accented letter give two escapes.
TEST(FormEncoding, BodyAndQuery)
{
    // clang-format off
    const struct { const char* text; const char* form; const char* query; } cases[] = {
        {"abcXYZ09",  "abcXYZ09",        "abcXYZ09"},
        {"a b",       "a+b",             "a%20b"},
        {"a&b=c",     "a%26b%3Dc",       "a%26b%3Dc"},
        {"1+1%",      "1%2B1%25",        "1%2B1%25"},
        {"*-._~",     "*-._%7E",         "%2A-._~"},
        {"\xC3\xA9",  "%C3%A9",          "%C3%A9"},
        {"3.0.0.2-x/y?", "3.0.0.2-x%2Fy%3F", "3.0.0.2-x%2Fy%3F"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(FormUrlEncode(c.text), c.form) << c.text;
        EXPECT_EQ(PercentEncodeQuery(c.text), c.query) << c.text;
    }
    // Each field ends with "&", the last one too, and an empty value keeps its "=".
    EXPECT_EQ(BuildFormBody({{"a", "1"}, {"b c", ""}}), "a=1&b+c=&");
    EXPECT_EQ(BuildFormBody({}), "");
}

class HttpTest : public ::testing::Test {
protected:
    // Declared before the server, whose constructor needs the path; members are destroyed in
    // reverse order, so the server goes before its folder.
    test::TempDir dir;
    test::TestServer server{dir.path()};
};

TEST_F(HttpTest, FormPostArrivesIntact)
{
    const FormFields fields = {
        {"app", "Ledgerlift"},
        {"text", "a & b = c"},
        {"plus", "1+1 = 2%"},
        {"name with blanks", "  two  "},
        {"non-ascii",
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xD0\x96"},
        {"empty", ""},
    };
    std::string response;
    ASSERT_TRUE(PostForm(server.url("/echo"), fields, response));
    // The echo reply holds the two headers, the raw body, and then one line per decoded field. The
    // raw body checks the encoding, and the decoded lines check that a server gets the blanks,
    // signs and UTF-8 text back.
    std::string expected = "content-type\tapplication/x-www-form-urlencoded; charset=UTF-8\n"
                           "accept-charset\tUTF-8\n"
                           "body\t" +
        BuildFormBody(fields);
    for (const auto& [name, value] : fields)
        expected += "\n" + name + "\t" + value;
    EXPECT_EQ(response, expected);
    EXPECT_TRUE(PostFormNoReply(server.url("/echo"), fields));
}

// A process that makes no request never maps libcurl (a conversion starts
// faster without it and the libraries it needs); the first request loads it.
TEST(HttpClient, LibcurlIsLoadedByTheFirstRequest)
{
    // Walks the shared objects mapped into this process. The callback has to be a plain function
    // pointer and cannot capture, so the flag travels through the data pointer.
    auto curlMapped = [] {
        bool found = false;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                if (info->dlpi_name && std::strstr(info->dlpi_name, "libcurl"))
                    *static_cast<bool*>(data) = true;
                // Zero continues the walk; any other value would end it.
                return 0;
            },
            &found);
        return found;
    };
    // Holds only in a process that has made no request before this test.
    EXPECT_FALSE(curlMapped());
    std::string text;
    // The request needs no server: one that fails to connect loads the library as well.
    EXPECT_FALSE(HttpGetText(test::ClosedPortUrl("/v.inf"), text, HttpTimeouts{}));
    EXPECT_TRUE(curlMapped());
}

TEST_F(HttpTest, FailuresAreResults)
{
    // Old content must not survive a failure, where a caller could take it for an answer.
    std::string text = "stale";
    EXPECT_FALSE(PostForm(server.url("/status/500"), {{"a", "b"}}, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(PostForm(test::ClosedPortUrl("/echo"), {{"a", "b"}}, text));
    EXPECT_FALSE(PostFormNoReply("not a url", {{"a", "b"}}));
    // Only HTTP and HTTPS are spoken.
    EXPECT_FALSE(HttpGetText("file:///etc/hostname", text, HttpTimeouts{}));
    EXPECT_FALSE(HttpGetText(server.url("/status/404"), text, HttpTimeouts{}));
    EXPECT_FALSE(HttpGetText(server.url("/files/missing"), text, HttpTimeouts{}));

    test::WriteAll(dir / "v.inf", "version=1\r\n");
    // The query is not part of the file name for the test server, and the text arrives with its
    // CRLF unchanged.
    EXPECT_TRUE(HttpGetText(server.url("/files/v.inf?version=1.0"), text, HttpTimeouts{}));
    EXPECT_EQ(text, "version=1\r\n");
}

TEST_F(HttpTest, ControlledRequestsSayWhyTheyFailedAndCanBeStopped)
{
    test::StalledServer stalled;
    test::WriteAll(dir / "v.inf", "version=2\r\n");
    struct Case {
        const char* name;
        std::string url;
        // The second number is the time without an answer in milliseconds: 1000 in the last row
        // leads to "no answer for 1 s".
        HttpTimeouts timeouts;
        bool ok;
        // The text "onnect" leaves out the first letter, so the message may begin with a capital
        // or not.
        const char* reason; // a part of it
    };
    // clang-format off
    const Case cases[] = {
        {"found",           server.url("/files/v.inf"),   HttpTimeouts{},           true,  ""},
        {"not found",       server.url("/files/missing"), HttpTimeouts{},           false, "HTTP status 404"},
        {"server error",    server.url("/status/503"),    HttpTimeouts{},           false, "HTTP status 503"},
        {"nobody listens",  test::ClosedPortUrl("/v.inf"), HttpTimeouts{},          false, "onnect"},
        {"never answers",   stalled.url("/v.inf"),        HttpTimeouts{2000, 1000}, false, "no answer for 1 s"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpControl control;
        int asked = 0;
        // Returns true at each call, so a failure in this loop comes from the request itself and
        // stopped must stay false.
        control.keepGoing = [&asked] { return ++asked > 0; };
        std::string text;
        EXPECT_EQ(HttpGetText(c.url, text, c.timeouts, control), c.ok);
        EXPECT_FALSE(control.stopped);
        if (c.ok)
            EXPECT_EQ(control.reason, "");
        else
            EXPECT_NE(control.reason.find(c.reason), std::string::npos) << control.reason;
    }

    // keepGoing stops a request that waits for an answer, within a few ticks.
    HttpControl control;
    const auto start = std::chrono::steady_clock::now();
    // Turns false after 200 ms; the check below leaves another 200 ms for the request to notice.
    control.keepGoing = [start] { return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200); };
    std::string text;
    EXPECT_FALSE(PostFormNoReply(stalled.url("/notify"), {{"a", "b"}}, HttpTimeouts{}, control));
    // The post returns false both when it fails and when it is stopped; this flag tells the two
    // apart.
    EXPECT_TRUE(control.stopped);
    EXPECT_EQ(control.reason, "stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(HttpTest, DownloadReportsPiecesAndStops)
{
    // 20000 bytes of a repeating alphabet, so that lost or misplaced pieces show up in the
    // comparison, which equal bytes would hide.
    std::string payload;
    for (int i = 0; i < 20000; ++i)
        payload += static_cast<char>('a' + i % 26);
    test::WriteAll(dir / "p.bin", payload);

    // clang-format off
    const struct { const char* path; std::int64_t expected; } cases[] = {
        {"/files/p.bin",    static_cast<std::int64_t>(payload.size())},
        {"/nolength/p.bin", -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto target = dir / "out.bin";
        // The caller opens the file and closes it after the download. O_TRUNC empties what the
        // previous row left.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::int64_t> received;
        DownloadCallbacks callbacks;
        // The first number is the running total, not the size of the piece, so the last call
        // reports 20000. The second is -1 when the server announces no length.
        callbacks.onPiece = [&](std::int64_t got, std::int64_t expected) {
            received.push_back(got);
            EXPECT_EQ(expected, c.expected);
            return true;
        };
        EXPECT_EQ(HttpDownload(server.url(c.path), fd, callbacks, 1 << 20), DownloadResult::Done);
        ::close(fd);
        EXPECT_EQ(test::ReadAll(target), payload);
        // Stops the test here if too few calls came, because back() on an empty vector is
        // undefined.
        ASSERT_GE(received.size(), 2u);
        EXPECT_EQ(received.back(), static_cast<std::int64_t>(payload.size()));
    }

    // A body above the bound fails without writing more than the bound.
    const int fd = ::open((dir / "capped.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // With no announced length the bound can only be kept by counting while the 20000 bytes
    // arrive; 10000 is passed on the way.
    EXPECT_EQ(HttpDownload(server.url("/nolength/p.bin"), fd, {}, 10000), DownloadResult::Failed);
    ::close(fd);
    EXPECT_LE(test::ReadAll(dir / "capped.bin").size(), 10000u);
}

TEST_F(HttpTest, StalledServerTimesOut)
{
    test::WriteAll(dir / "p.bin", std::string(100000, 'x'));
    const int fd = ::open((dir / "out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int waits = 0;
    DownloadCallbacks callbacks;
    // Counts the calls and returns true, so the stall limit of 1000 ms has to end the download,
    // with Failed and not Stopped.
    callbacks.onWait = [&] { return ++waits > 0; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpDownload(server.url("/stall/p.bin"), fd, callbacks, 1 << 20, HttpTimeouts{2000, 1000}),
        DownloadResult::Failed);
    ::close(fd);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 8.0);
    EXPECT_GT(waits, 0);

    std::string text;
    const auto textStart = std::chrono::steady_clock::now();
    // A text request obeys the same stall limit.
    EXPECT_FALSE(HttpGetText(server.url("/stall/p.bin"), text, HttpTimeouts{2000, 1000}));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - textStart).count(), 8.0);
}

TEST_F(HttpTest, WaitCallbackCanStopAStalledDownload)
{
    test::WriteAll(dir / "p.bin", std::string(100000, 'x'));
    const int fd = ::open((dir / "out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    DownloadCallbacks callbacks;
    // Turns false 300 ms after the start. The stall limit is 20 s here, so an end within 5 s with
    // Stopped can only come from this callback.
    callbacks.onWait = [&] { return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300); };
    EXPECT_EQ(HttpDownload(server.url("/stall/p.bin"), fd, callbacks, 1 << 20, HttpTimeouts{2000, 20000}),
        DownloadResult::Stopped);
    ::close(fd);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

} // namespace
