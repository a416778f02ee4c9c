// libcurl is loaded when the program first makes a request, not when it
// starts: a conversion makes none, and mapping libcurl with the thirty-odd
// libraries it needs took a third of the start-up of a quiet conversion. The
// functions of libcurl that the HTTP client calls are defined here and pass
// each call on to the library once it is loaded; without it they fail as
// libcurl fails (a null handle, CURLE_FAILED_INIT).
#include <cstdarg>
#include <curl/curl.h>
#include <dlfcn.h>
#include <mutex>

namespace {

// One pointer for each function that is passed on. curl() hands out the table only when every
// pointer was found, so the functions below call through it without testing for null. A further
// libcurl function needs a field here, a find() in the chain and a forwarding function.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    // These two must be declared variadic like the real functions, because calling a variadic
    // function through any other type is undefined.
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_mime_init) mimeInit = nullptr;
    decltype(&curl_mime_free) mimeFree = nullptr;
    decltype(&curl_mime_addpart) mimeAddpart = nullptr;
    decltype(&curl_mime_name) mimeName = nullptr;
    decltype(&curl_mime_data) mimeData = nullptr;
    decltype(&curl_mime_filename) mimeFilename = nullptr;
    decltype(&curl_mime_type) mimeType = nullptr;
};

// Takes the function type from the field that is filled, so name and field must belong together;
// the cast would hide a mix-up.
template <typename Function> bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The loaded library, or null when it cannot be loaded (then on every call).
const CurlLibrary* curl()
{
    static CurlLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    // call_once lets one thread load while others wait, and makes the written table visible to
    // them, so later reads need no lock. A failed load also completes the call and is not tried
    // again.
    std::call_once(once, [] {
        // The soname of libcurl 7 and 8, from the system's library path only.
        void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        // dlsym with this handle searches libcurl and its dependencies, not the program. It
        // therefore finds the library's curl_easy_init and not the function of the same name
        // below, which would end up calling itself.
        CurlLibrary& l = library;
        // The chain stops at the first missing name and leaves loaded false, so a library that
        // lacks a single function, such as curl_multi_poll, is treated like no library.
        loaded = find(handle, "curl_global_init", l.globalInit) && find(handle, "curl_easy_init", l.easyInit) &&
            find(handle, "curl_easy_cleanup", l.easyCleanup) && find(handle, "curl_easy_setopt", l.easySetopt) &&
            find(handle, "curl_easy_getinfo", l.easyGetinfo) && find(handle, "curl_easy_perform", l.easyPerform) &&
            find(handle, "curl_slist_append", l.slistAppend) && find(handle, "curl_slist_free_all", l.slistFreeAll) &&
            find(handle, "curl_multi_init", l.multiInit) && find(handle, "curl_multi_cleanup", l.multiCleanup) &&
            find(handle, "curl_multi_add_handle", l.multiAddHandle) &&
            find(handle, "curl_multi_remove_handle", l.multiRemoveHandle) &&
            find(handle, "curl_multi_perform", l.multiPerform) && find(handle, "curl_multi_poll", l.multiPoll) &&
            find(handle, "curl_multi_info_read", l.multiInfoRead) && find(handle, "curl_mime_init", l.mimeInit) &&
            find(handle, "curl_mime_free", l.mimeFree) && find(handle, "curl_mime_addpart", l.mimeAddpart) &&
            find(handle, "curl_mime_name", l.mimeName) && find(handle, "curl_mime_data", l.mimeData) &&
            find(handle, "curl_mime_filename", l.mimeFilename) && find(handle, "curl_mime_type", l.mimeType);
        // The library stays loaded for the life of the process.
    });
    return loaded ? &library : nullptr;
}

} // namespace

extern "C" {

// The HTTP client calls this before it makes its first handle, so the library is normally loaded
// here.
CURLcode curl_global_init(long flags)
{
    const CurlLibrary* l = curl();
    return l ? l->globalInit(flags) : CURLE_FAILED_INIT;
}

// A null handle ends a request of the HTTP client before any option is set.
CURL* curl_easy_init(void)
{
    const CurlLibrary* l = curl();
    return l ? l->easyInit() : nullptr;
}

// Without the library no handle can have come from curl_easy_init, so there is nothing to release.
void curl_easy_cleanup(CURL* handle)
{
    if (const CurlLibrary* l = curl())
        l->easyCleanup(handle);
}

// An option's number tells the type of its value, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    const CurlLibrary* l = curl();
    if (!l)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    // Variadic arguments cannot be passed on as they are: each value must be fetched with its real
    // type. The ranges are tested in ascending order: CURLOPT_NOSIGNAL (99) is fetched as a long,
    // CURLOPT_URL (10002) as a pointer and CURLOPT_POSTFIELDSIZE_LARGE (30120) as a curl_off_t.
    // Callers must pass exactly that type, so 1L and not 1.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = l->easySetopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = l->easySetopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = l->easySetopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = l->easySetopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = l->easySetopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    const CurlLibrary* l = curl();
    if (!l)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    // The library decides from info how many bytes it writes, so the caller's variable must have
    // the matching type: CURLINFO_CONTENT_LENGTH_DOWNLOAD_T needs a curl_off_t.
    const CURLcode result = l->easyGetinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL* handle)
{
    const CurlLibrary* l = curl();
    return l ? l->easyPerform(handle) : CURLE_FAILED_INIT;
}

// Null means that nothing was appended; the list passed in is then unchanged and still the
// caller's to free.
curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    const CurlLibrary* l = curl();
    return l ? l->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (const CurlLibrary* l = curl())
        l->slistFreeAll(list);
}

CURLM* curl_multi_init(void)
{
    const CurlLibrary* l = curl();
    return l ? l->multiInit() : nullptr;
}

// The multi functions have a status type of their own, so a missing library shows as
// CURLM_INTERNAL_ERROR here.
CURLMcode curl_multi_cleanup(CURLM* multi)
{
    const CurlLibrary* l = curl();
    return l ? l->multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    const CurlLibrary* l = curl();
    return l ? l->multiAddHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    const CurlLibrary* l = curl();
    return l ? l->multiRemoveHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

// Without the library running is not written, so a caller must look at the result before the
// count.
CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    const CurlLibrary* l = curl();
    return l ? l->multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready)
{
    const CurlLibrary* l = curl();
    return l ? l->multiPoll(multi, extra, extraCount, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

// Null is also libcurl's answer when no message is left, so a loop that reads until null ends
// without the library as well.
CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    const CurlLibrary* l = curl();
    return l ? l->multiInfoRead(multi, left) : nullptr;
}

curl_mime* curl_mime_init(CURL* handle)
{
    const CurlLibrary* l = curl();
    return l ? l->mimeInit(handle) : nullptr;
}

void curl_mime_free(curl_mime* mime)
{
    if (const CurlLibrary* l = curl())
        l->mimeFree(mime);
}

// Callers must test the part for null before they name it or give it data.
curl_mimepart* curl_mime_addpart(curl_mime* mime)
{
    const CurlLibrary* l = curl();
    return l ? l->mimeAddpart(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name)
{
    const CurlLibrary* l = curl();
    return l ? l->mimeName(part, name) : CURLE_FAILED_INIT;
}

// The size is passed on unchanged, so data may contain zero bytes; libcurl copies the bytes into
// the part.
CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size)
{
    const CurlLibrary* l = curl();
    return l ? l->mimeData(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* name)
{
    const CurlLibrary* l = curl();
    return l ? l->mimeFilename(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart* part, const char* type)
{
    const CurlLibrary* l = curl();
    return l ? l->mimeType(part, type) : CURLE_FAILED_INIT;
}

} // extern "C"
