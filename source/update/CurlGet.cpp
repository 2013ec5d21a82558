#include "CurlGet.h"

#include <curl/curl.h>

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace vorant::update
{
namespace
{
    /** The functions of libcurl the transfers call, from the library loaded on first use. It
        stays loaded, and mapped, until the process ends, even when this code is unloaded
        first (a plug-in's): a name lookup that a cancelled transfer left behind goes on in
        libcurl's code on a thread of libcurl's own. Its global state is set up once and
        never torn down. */
    struct Libcurl
    {
        CURLcode (*global_init) (long);
        curl_version_info_data* (*version_info) (CURLversion);
        CURL* (*easy_init)();
        CURLcode (*easy_setopt) (CURL*, CURLoption, ...);
        CURLcode (*easy_getinfo) (CURL*, CURLINFO, ...);
        void (*easy_cleanup) (CURL*);
        CURLM* (*multi_init)();
        CURLMcode (*multi_add_handle) (CURLM*, CURL*);
        CURLMcode (*multi_remove_handle) (CURLM*, CURL*);
        CURLMcode (*multi_perform) (CURLM*, int*);
        CURLMcode (*multi_poll) (CURLM*, curl_waitfd*, unsigned int, int, int*);
        CURLMcode (*multi_wakeup) (CURLM*);
        CURLMsg* (*multi_info_read) (CURLM*, int*);
        CURLMcode (*multi_cleanup) (CURLM*);
        juce::String userAgent;
        /** libcurl 7.87 and later: a transfer's end does not wait for its name lookup. */
        bool quickExit = false;

        /** The library, or nullptr when this system has none (or one too old for the rules
            the transfers set: schemes by name came with libcurl 7.85). The library itself is
            never closed (a detached name lookup may still be running in it when the process
            ends); this table of its functions goes with the code that calls them. */
        static const Libcurl* get()
        {
            static const std::optional<Libcurl> loaded = load();
            return loaded.has_value() ? &*loaded : nullptr;
        }

    private:
        static std::optional<Libcurl> load()
        {
            // Never closed, and kept mapped by the system even if it were (RTLD_NODELETE).
            void* library = nullptr;
            for (const char* name : { "libcurl.so.4", "libcurl.so" })
                if ((library = ::dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) != nullptr)
                    break;
            if (library == nullptr)
                return std::nullopt;

            std::optional<Libcurl> curl (std::in_place);
            bool complete = true;
            const auto find = [&] (auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (::dlsym (library, name));
                complete = complete && function != nullptr;
            };
            find (curl->global_init, "curl_global_init");
            find (curl->version_info, "curl_version_info");
            find (curl->easy_init, "curl_easy_init");
            find (curl->easy_setopt, "curl_easy_setopt");
            find (curl->easy_getinfo, "curl_easy_getinfo");
            find (curl->easy_cleanup, "curl_easy_cleanup");
            find (curl->multi_init, "curl_multi_init");
            find (curl->multi_add_handle, "curl_multi_add_handle");
            find (curl->multi_remove_handle, "curl_multi_remove_handle");
            find (curl->multi_perform, "curl_multi_perform");
            find (curl->multi_poll, "curl_multi_poll");
            find (curl->multi_wakeup, "curl_multi_wakeup");
            find (curl->multi_info_read, "curl_multi_info_read");
            find (curl->multi_cleanup, "curl_multi_cleanup");
            if (! complete || curl->global_init (CURL_GLOBAL_DEFAULT) != CURLE_OK)
                return std::nullopt;

            const auto* version = curl->version_info (CURLVERSION_NOW);
            if (version == nullptr || version->version_num < 0x075500)
                return std::nullopt;
            curl->quickExit = version->version_num >= 0x075700;
            curl->userAgent = juce::String ("curl/") + version->version;
            return curl;
        }
    };

    /** One transfer's handles, and what its callbacks see. */
    struct Transfer
    {
        explicit Transfer (const Libcurl& l) : curl (l), multi (l.multi_init()), easy (l.easy_init()) {}

        ~Transfer()
        {
            if (added)
                curl.multi_remove_handle (multi, easy);
            if (easy != nullptr)
                curl.easy_cleanup (easy);
            if (multi != nullptr)
                curl.multi_cleanup (multi);
        }

        /** A body of status 200 goes to the caller. Any other is read past, so that the
            transfer ends as libcurl expects (a redirection's target is known then), but only
            so far: a longer one ends it. */
        static size_t write (char* data, size_t size, size_t count, void* context)
        {
            auto& t = *static_cast<Transfer*> (context);
            const auto bytes = size * count;
            long status = 0;
            t.curl.easy_getinfo (t.easy, CURLINFO_RESPONSE_CODE, &status);
            if (status != 200)
            {
                t.skipped += bytes;
                return t.skipped <= maxSkippedBytes ? bytes : CURL_WRITEFUNC_ERROR;
            }
            if (! (*t.body) (data, bytes))
            {
                t.stoppedByBody = true;
                return CURL_WRITEFUNC_ERROR;
            }
            return bytes;
        }

        static constexpr size_t maxSkippedBytes = 65536;

        const Libcurl& curl;
        CURLM* const multi;
        CURL* const easy;
        bool added = false, stoppedByBody = false;
        size_t skipped = 0;
        const CurlBody* body = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Transfer)
    };

    constexpr long pieceBytes = 65536;
    /** Below this a transfer counts as stalled. */
    constexpr long stalledBytesPerSecond = 1;
} // namespace

CurlAnswer curlGet (const juce::String& address, const char* schemes, const FetchLimits& limits, Cancellation& cancellation,
                    const CurlBody& body)
{
    const auto* curl = Libcurl::get();
    if (curl == nullptr || body == nullptr || cancellation.isCancelled() || limits.totalMs <= 0)
        return {};

    Transfer t (*curl);
    if (t.multi == nullptr || t.easy == nullptr)
        return {};
    t.body = &body;

    const long stallSeconds = juce::jmax (1L, ((long) limits.stallMs + 999) / 1000);
    const bool set = curl->easy_setopt (t.easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_PROTOCOLS_STR, schemes) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_REDIR_PROTOCOLS_STR, schemes) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_HTTPGET, 1L) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_USERAGENT, curl->userAgent.toRawUTF8()) == CURLE_OK
                     && (! curl->quickExit || curl->easy_setopt (t.easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK)
                     && curl->easy_setopt (t.easy, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, limits.connectMs)) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_TIMEOUT_MS, (long) limits.totalMs) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_LOW_SPEED_LIMIT, stalledBytesPerSecond) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_BUFFERSIZE, pieceBytes) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_WRITEFUNCTION, &Transfer::write) == CURLE_OK
                     && curl->easy_setopt (t.easy, CURLOPT_WRITEDATA, &t) == CURLE_OK;
    if (! set || curl->multi_add_handle (t.multi, t.easy) != CURLM_OK)
        return {};
    t.added = true;

    // cancel() wakes the wait below at once; the handles stay until the watch has ended. Then
    // the handles go at once too (QUICK_EXIT): a name lookup still running is left to
    // libcurl's thread, which ends by itself.
    if (! cancellation.watch ([curl, multi = t.multi] { curl->multi_wakeup (multi); }))
        return {};

    for (int running = 1; running > 0 && ! cancellation.isCancelled();)
        if (curl->multi_perform (t.multi, &running) != CURLM_OK
            || (running > 0 && curl->multi_poll (t.multi, nullptr, 0, 1000, nullptr) != CURLM_OK))
            break;
    cancellation.unwatch();

    CURLcode result = CURLE_FAILED_INIT;
    int queued = 0;
    while (auto* message = curl->multi_info_read (t.multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == t.easy)
            result = message->data.result;

    CurlAnswer answer;
    long status = 0;
    if (cancellation.isCancelled() || curl->easy_getinfo (t.easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return {};
    answer.status = (int) status;
    answer.finished = result == CURLE_OK || (result == CURLE_WRITE_ERROR && t.stoppedByBody);

    char* target = nullptr;
    if (curl->easy_getinfo (t.easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr)
        answer.redirection = juce::String::fromUTF8 (target);
    return answer;
}
} // namespace vorant::update
