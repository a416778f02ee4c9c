#include "online/http_client.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "platform/text_file.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// libcurl's global set-up must come before the first handle and must not run twice at once. Its
// result is not looked at here; a missing library shows up as a null handle in newRequest.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// unique_ptr calls its deleter only for a non-null pointer, so a handle that was never made needs
// no test here.
struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// A handle with what every request of the program shares: time-outs, redirects
// over HTTP(S) only, and HTTP error statuses counted as failures.
CurlPtr newRequest(const std::string& url, const HttpTimeouts& timeouts)
{
    initCurlOnce();
    CurlPtr h(curl_easy_init());
    if (!h)
        return nullptr;
    CURL* c = h.get();
    // The chain stops at the first refused option and no handle is returned, so no request runs
    // with only part of these limits. A libcurl too old to know the two _STR options refuses them,
    // and then every request fails here. NOSIGNAL keeps libcurl from using signals for its
    // time-outs, which would disturb other threads.
    const bool ok = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs)) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_USERAGENT, "Ledgerlift") == CURLE_OK;
    return ok ? std::move(h) : nullptr;
}

// Ends a transfer when no byte has moved for the stall time. libcurl's own
// low-speed check averages over several seconds, so a stall after a quick start
// would go unnoticed for that long; this looks at the byte counts themselves.
class StallGuard {
public:
    explicit StallGuard(std::int64_t stallMs) : m_stall(std::chrono::milliseconds(stallMs)) { }

    // True when the transfer should end.
    bool stalled(curl_off_t down, curl_off_t up)
    {
        const auto now = std::chrono::steady_clock::now();
        // A change in either direction restarts the clock, so a long upload with no reply yet does
        // not count as a stall.
        if (down != m_down || up != m_up) {
            m_down = down;
            m_up = up;
            m_lastMove = now;
            return false;
        }
        // With a stall time of 30000 ms and the last change at 12 s, this is false at 42 s and
        // true after it.
        return now - m_lastMove > m_stall;
    }

private:
    std::chrono::steady_clock::duration m_stall;
    // The clock starts at construction, so connecting and waiting for the first byte count as time
    // without movement too.
    std::chrono::steady_clock::time_point m_lastMove = std::chrono::steady_clock::now();
    curl_off_t m_down = 0;
    curl_off_t m_up = 0;
};

struct TextSink {
    std::string body;
    bool tooLong = false;
};

// Returning fewer bytes than were offered makes libcurl abort. The limit is tested before
// appending, so body does not grow beyond kMaxTextResponse.
std::size_t writeText(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<TextSink*>(user);
    const std::size_t n = size * count;
    if (static_cast<std::int64_t>(sink->body.size() + n) > kMaxTextResponse) {
        sink->tooLong = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

// Valid text is copied unchanged; anything else is decoded and encoded again character by
// character, with NextUtf8Char moving pos forward. PostForm passes its reply through here.
std::string asUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();)
        AppendUtf8(out, NextUtf8Char(bytes, pos));
    return out;
}

// Fixed ranges are used because the answer of the C library's isalnum depends on the locale.
bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The byte 0xE9 gives "%E9": its upper half is 14 and its lower half 9. The parameter is unsigned
// so that the shift gives an index from 0 to 15.
void appendEscaped(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Shared by the two libcurl callbacks and performWaiting during one download. stopped means that
// the caller ended it, failed that something went wrong; the pointers are borrowed from
// HttpDownload.
struct DownloadState {
    CURL* handle = nullptr;
    int fd = -1;
    std::int64_t received = 0;
    std::int64_t maxBytes = 0;
    const DownloadCallbacks* callbacks = nullptr;
    StallGuard* guard = nullptr;
    bool stopped = false;
    bool failed = false;
};

std::size_t writeDownload(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* s = static_cast<DownloadState*>(user);
    const std::size_t n = size * count;
    // -1 stands for an unknown length and is passed to onPiece in that form.
    curl_off_t expected = -1;
    if (curl_easy_getinfo(s->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) != CURLE_OK)
        expected = -1;
    // The announced length rejects a file that is too large at its first piece; the running count
    // catches one with no announced length. With maxBytes 1000 and 900 received, a piece of 200 is
    // refused before any of it is written, because the write is the last condition.
    if (expected > s->maxBytes || s->received + static_cast<std::int64_t>(n) > s->maxBytes ||
        !WriteAllToDescriptor(s->fd, data, n)) {
        s->failed = true;
        return 0;
    }
    // Counted after the write, so onPiece is told only of bytes already handed to the descriptor.
    s->received += static_cast<std::int64_t>(n);
    // Nothing may be thrown through libcurl's C frames.
    try {
        if (s->callbacks->onPiece && !s->callbacks->onPiece(s->received, expected)) {
            s->stopped = true;
            return 0;
        }
    } catch (...) {
        s->failed = true;
        return 0;
    }
    return n;
}

// Sets failed before aborting, so that HttpDownload reports a stall as a failure and not as a stop
// by the caller.
int downloadStalls(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* s = static_cast<DownloadState*>(user);
    if (s->guard->stalled(down, up)) {
        s->failed = true;
        return 1;
    }
    return 0;
}

struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;

// Runs one transfer and asks onWait between its steps, at least every
// kWaitTickMs, so that a window can stay responsive and stop a transfer whose
// server has gone quiet. stopped is set when onWait said no, failed when it
// threw. The handle stays usable for curl_easy_getinfo.
CURLcode performWaiting(CURL* c, const std::function<bool()>& onWait, bool& stopped, bool& failed)
{
    MultiPtr multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        if (curl_multi_poll(multi.get(), nullptr, 0, kWaitTickMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool goOn = true;
        try {
            goOn = !onWait || onWait();
        } catch (...) {
            failed = true;
            goOn = false;
        }
        if (!goOn) {
            if (!failed)
                stopped = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == c && result == CURLE_OK)
            result = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), c);
    return result;
}

// Why a request failed, for a person: the HTTP status, the stall, or
// libcurl's own words.
std::string failureReason(CURL* c, CURLcode code, const char* errorBuffer, bool stalled, std::int64_t stallMs)
{
    if (stalled)
        return "no answer for " + std::to_string((stallMs + 999) / 1000) + " s";
    long status = 0;
    if (code == CURLE_HTTP_RETURNED_ERROR && curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status > 0)
        return "HTTP status " + std::to_string(status);
    if (errorBuffer && *errorBuffer)
        return errorBuffer;
    return "network error " + std::to_string(static_cast<int>(code));
}

// The guard of a text request that remembers that it ended the transfer.
struct TextStall {
    StallGuard guard;
    bool stalled = false;
};

int textStalls(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* s = static_cast<TextStall*>(user);
    if (s->guard.stalled(down, up)) {
        s->stalled = true;
        return 1;
    }
    return 0;
}

bool performText(CURL* c, std::string& body, const HttpTimeouts& timeouts, HttpControl* control)
{
    TextSink sink;
    TextStall stall{StallGuard(timeouts.stallMs)};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    if (curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeText) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, textStalls) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stall) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) != CURLE_OK) {
        if (control)
            control->reason = "the request cannot be made";
        return false;
    }
    CURLcode code = CURLE_OK;
    bool stopped = false;
    bool failed = false;
    if (control && control->keepGoing)
        code = performWaiting(c, control->keepGoing, stopped, failed);
    else
        code = curl_easy_perform(c);
    const bool ok = code == CURLE_OK && !sink.tooLong && !failed && !stopped;
    if (control) {
        control->stopped = stopped;
        control->reason.clear();
        if (!ok)
            control->reason = stopped ? "stopped"
                : sink.tooLong        ? "the answer is too long"
                                      : failureReason(c, code, errorBuffer, stall.stalled, timeouts.stallMs);
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (!ok)
        return false;
    body = std::move(sink.body);
    return true;
}

} // namespace

void PrepareHttp()
{
    initCurlOnce();
}

// Encodes for a form body, where a space becomes "+": "a b&c" gives "a+b%26c". Text is handled
// byte by byte, so a two-byte UTF-8 letter becomes two escapes.
std::string FormUrlEncode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            appendEscaped(out, c);
    }
    return out;
}

std::string PercentEncodeQuery(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
}

// Each field ends with "&", the last one included: app=X and os=linux give "app=X&os=linux&". No
// fields give an empty body.
std::string BuildFormBody(const FormFields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        body += FormUrlEncode(name);
        body += '=';
        body += FormUrlEncode(value);
        body += '&';
    }
    return body;
}

namespace {

bool postForm(const std::string& url, const FormFields& fields, std::string& response, const HttpTimeouts& timeouts,
    HttpControl* control)
{
    response.clear();
    try {
        CurlPtr h = newRequest(url, timeouts);
        if (!h)
            return false;
        const std::string body = BuildFormBody(fields);
        curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
        SlistPtr headers(list);
        if (list)
            list = curl_slist_append(list, "Accept-Charset: UTF-8");
        // No "Expect: 100-continue" pause before larger bodies.
        if (list)
            list = curl_slist_append(list, "Expect:");
        if (!list)
            return false;
        if (curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK ||
            curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) != CURLE_OK ||
            curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.c_str()) != CURLE_OK)
            return false;
        std::string raw;
        if (!performText(h.get(), raw, timeouts, control))
            return false;
        response = asUtf8(raw);
        return true;
    } catch (...) {
        // A network operation reports every failure as its result.
        if (control)
            control->reason = "the request cannot be made";
        return false;
    }
}

} // namespace

bool PostForm(const std::string& url, const FormFields& fields, std::string& response, const HttpTimeouts& timeouts)
{
    return postForm(url, fields, response, timeouts, nullptr);
}

std::string ContentTypeForFile(std::string_view fileName)
{
    const std::string_view dotted = ExtensionPart(fileName);
    const std::string extension = dotted.empty() ? std::string() : LowerCaseAscii(dotted.substr(1));
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"lng", "text/plain"},
        {"txt", "text/plain"},
        {"ini", "text/plain"},
        {"xml", "text/xml"},
        {"zip", "application/zip"},
    };
    for (const auto& [ext, type] : kTypes)
        if (extension == ext)
            return std::string(type);
    return "application/octet-stream";
}

bool PostMultipart(const std::string& url, const std::vector<MultipartPart>& parts, std::string& response,
    const HttpTimeouts& timeouts)
{
    response.clear();
    try {
        struct MimeDeleter {
            void operator()(curl_mime* mime) const { curl_mime_free(mime); }
        };
        // Declared first so that it outlives the handle that points to it.
        std::unique_ptr<curl_mime, MimeDeleter> mime;
        SlistPtr headers(curl_slist_append(nullptr, "Expect:"));
        CurlPtr h = newRequest(url, timeouts);
        if (!h || !headers)
            return false;
        mime.reset(curl_mime_init(h.get()));
        if (!mime)
            return false;
        for (const MultipartPart& part : parts) {
            curl_mimepart* field = curl_mime_addpart(mime.get());
            // Data of a known size: libcurl states the body's length instead of
            // sending it in chunks.
            if (!field || curl_mime_name(field, part.name.c_str()) != CURLE_OK ||
                curl_mime_data(field, part.data.data(), part.data.size()) != CURLE_OK)
                return false;
            if (!part.fileName.empty() && curl_mime_filename(field, part.fileName.c_str()) != CURLE_OK)
                return false;
            if (!part.contentType.empty() && curl_mime_type(field, part.contentType.c_str()) != CURLE_OK)
                return false;
        }
        if (curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK ||
            curl_easy_setopt(h.get(), CURLOPT_MIMEPOST, mime.get()) != CURLE_OK)
            return false;
        return performText(h.get(), response, timeouts, nullptr);
    } catch (...) {
        return false;
    }
}

bool PostFormNoReply(const std::string& url, const FormFields& fields, const HttpTimeouts& timeouts)
{
    std::string dropped;
    return postForm(url, fields, dropped, timeouts, nullptr);
}

bool PostFormNoReply(
    const std::string& url, const FormFields& fields, const HttpTimeouts& timeouts, HttpControl& control)
{
    std::string dropped;
    return postForm(url, fields, dropped, timeouts, &control);
}

namespace {

bool getText(const std::string& url, std::string& body, const HttpTimeouts& timeouts, HttpControl* control)
{
    body.clear();
    try {
        CurlPtr h = newRequest(url, timeouts);
        if (!h) {
            if (control)
                control->reason = "the request cannot be made";
            return false;
        }
        return performText(h.get(), body, timeouts, control);
    } catch (...) {
        if (control)
            control->reason = "the request cannot be made";
        return false;
    }
}

} // namespace

bool HttpGetText(const std::string& url, std::string& body, const HttpTimeouts& timeouts)
{
    return getText(url, body, timeouts, nullptr);
}

bool HttpGetText(const std::string& url, std::string& body, const HttpTimeouts& timeouts, HttpControl& control)
{
    return getText(url, body, timeouts, &control);
}

DownloadResult HttpDownload(const std::string& url, int fd, const DownloadCallbacks& callbacks, std::int64_t maxBytes,
    const HttpTimeouts& timeouts)
{
    try {
        CurlPtr h = newRequest(url, timeouts);
        if (!h)
            return DownloadResult::Failed;
        DownloadState state;
        state.handle = h.get();
        state.fd = fd;
        state.maxBytes = maxBytes;
        state.callbacks = &callbacks;
        StallGuard guard(timeouts.stallMs);
        state.guard = &guard;
        CURL* c = h.get();
        if (curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeDownload) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &state) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, downloadStalls) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) != CURLE_OK)
            return DownloadResult::Failed;
        const CURLcode rc = performWaiting(c, callbacks.onWait, state.stopped, state.failed);
        if (state.stopped)
            return DownloadResult::Stopped;
        return rc == CURLE_OK && !state.failed ? DownloadResult::Done : DownloadResult::Failed;
    } catch (...) {
        return DownloadResult::Failed;
    }
}

} // namespace ledgerlift
