// HTTP requests of the program: the form post (install notification,
// translation submission), the version check and the update download. Every
// request is synchronous on the calling thread (any thread: requests share
// nothing but libcurl's global set-up, made once), reports failure as a result
// value and never raises. Each one has a connect time-out and a stall time-out,
// so a dead network ends a request in seconds rather than freezing the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ledgerlift {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpTimeouts {
    std::int64_t connectMs = 10000;
    // The request fails when no byte moves for this long (checked about once a
    // second, so up to a second later).
    std::int64_t stallMs = 30000;
};

// The version check's read time-out.
constexpr std::int64_t kVersionCheckTimeoutMs = 15000;
// How long a download waits for data before it asks onWait again.
constexpr long kWaitTickMs = 25;
// Text answers (form replies, the version file) are small; a larger answer is a
// failure rather than a way to fill memory.
constexpr std::int64_t kMaxTextResponse = 4 << 20;

// Loads libcurl and makes its global set-up now (once; every request does so
// otherwise). What is set up at the end of the process is torn down after
// objects made after this call.
void PrepareHttp();

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a blank
// becomes "+", every other byte of the UTF-8 text becomes %XX.
std::string FormUrlEncode(std::string_view text);
// name=value& for each field in order, the last pair followed by "&" too.
std::string BuildFormBody(const FormFields& fields);
// For a query value: letters, digits and "-._~" stay, every other byte is %XX.
std::string PercentEncodeQuery(std::string_view text);

// What a request made from a window or a background thread may add: a way to
// stop it while it waits, and why it failed.
struct HttpControl {
    // Asked at least every kWaitTickMs while the request runs, from connecting
    // to the last byte, on the thread that makes the request; false stops it.
    std::function<bool()> keepGoing;
    // After a failure: why, in the system's words ("Connection refused", "HTTP
    // status 404"); empty after a success.
    std::string reason;
    // True when keepGoing stopped the request.
    bool stopped = false;
};

// POST of the form body; true with the answer (as UTF-8, invalid sequences
// replaced) when the exchange succeeds with a status below 400.
bool PostForm(const std::string& url, const FormFields& fields, std::string& response,
    const HttpTimeouts& timeouts = HttpTimeouts{});
bool PostFormNoReply(const std::string& url, const FormFields& fields, const HttpTimeouts& timeouts = HttpTimeouts{});
bool PostFormNoReply(
    const std::string& url, const FormFields& fields, const HttpTimeouts& timeouts, HttpControl& control);

// One part of a multipart form: a field, or a file when fileName is set.
struct MultipartPart {
    std::string name;
    std::string data;
    std::string fileName; // empty for a plain field
    std::string contentType; // empty: none stated
};

// A file's content type by its extension (without regard to case): language
// files and other text as text/plain, otherwise application/octet-stream.
std::string ContentTypeForFile(std::string_view fileName);

// POST of a multipart/form-data body with the parts in order; the request
// states its boundary and the body's length. True with the answer's bytes as
// they came when the exchange succeeds with a status below 400.
bool PostMultipart(const std::string& url, const std::vector<MultipartPart>& parts, std::string& response,
    const HttpTimeouts& timeouts = HttpTimeouts{});

// GET of a small text resource, its bytes as they came.
bool HttpGetText(const std::string& url, std::string& body, const HttpTimeouts& timeouts);
bool HttpGetText(const std::string& url, std::string& body, const HttpTimeouts& timeouts, HttpControl& control);

enum class DownloadResult { Done, Failed, Stopped };

struct DownloadCallbacks {
    // After each piece is written: bytes so far and the stated length (-1 when
    // the answer states none). False stops the transfer.
    std::function<bool(std::int64_t received, std::int64_t expected)> onPiece;
    // Between the transfer's steps, at least every kWaitTickMs while no data
    // arrive. False stops the transfer, so a stalled connection can still be
    // cancelled.
    std::function<bool()> onWait;
};

// GET into the open file descriptor, which the caller created. A stated length
// or a body above maxBytes fails the download.
DownloadResult HttpDownload(const std::string& url, int fd, const DownloadCallbacks& callbacks, std::int64_t maxBytes,
    const HttpTimeouts& timeouts = HttpTimeouts{});

} // namespace ledgerlift
