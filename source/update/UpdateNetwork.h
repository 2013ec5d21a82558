#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace vorant::update
{
/** Stops one worker's network transfer from another thread. The worker registers how to
    wake the transfer it waits in with watch(); cancel() marks the work cancelled and wakes
    that transfer at once, so the worker returns from it and its thread can be joined without
    waiting for the server or a time-out. Safe on any thread. */
class Cancellation
{
public:
    /** Marks the work cancelled and wakes the watched transfer, if any. */
    void cancel();

    bool isCancelled() const noexcept { return cancelled.load(); }

    /** Registers wake so cancel() calls it; false (and nothing registered) when the work is
        cancelled already. What wake touches must stay alive until unwatch(). */
    bool watch (std::function<void()> wake);

    /** Forgets what watch() registered; once this returns, cancel() no longer calls it. */
    void unwatch();

private:
    std::atomic<bool> cancelled { false };
    std::mutex lock;
    std::function<void()> wakeTransfer;
};

/** The list text and the signature text, as fetched (either may be empty). */
using ListTexts = std::pair<juce::String, juce::String>;

/** Whether url is an HTTPS address with a host: "https://" (any letter case) followed by
    something other than '/'. The update check fetches nothing else. */
bool isHttpsAddress (const juce::String& url);

/** Which addresses a transfer may reach: the first one and every redirection's target. */
using AddressRule = std::function<bool (const juce::String& url)>;

/** One HTTP GET of url (10 s time-out, up to 5 redirects) through libcurl: the body decoded
    as UTF-8, read up to maxBytes (the rest is not read). Empty on any failure: an address that
    is not HTTPS (nothing is sent), no connection, a status other than 200, an empty body, or a
    cancellation. Redirections are followed here, each to an HTTPS address only, checked
    before anything is sent there. Worker thread. */
juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation);

/** fetchText with the addresses that allowed accepts instead of the HTTPS ones (each over
    its own scheme, http or https). */
juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation, const AddressRule& allowed);

/** The update list at listUrl (at most maxListBytes) and, when the list is not empty, its
    signature at listUrl + ".sig" (at most maxSignatureBytes), over HTTPS only. Worker thread. */
ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation);

/** fetchUpdateList with the addresses that allowed accepts instead of the HTTPS ones. */
ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation, const AddressRule& allowed);

/** Called with the bytes written so far after each piece of a download; returns whether to
    go on. */
using DownloadProgress = std::function<bool (juce::int64 bytesSoFar)>;

/** Downloads url into destination (15 s time-out, up to 5 redirects, status 200 only) in
    pieces of at most 64 KiB, over HTTPS only (as fetchText). Stops with false as soon as
    more than expectedSize bytes arrived, a write fails, progress returns false or the work
    is cancelled; true only when exactly expectedSize bytes were written. A partly written
    file is left to the caller. Worker thread. */
bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress);

/** downloadToFile with the addresses that allowed accepts instead of the HTTPS ones. */
bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress, const AddressRule& allowed);
} // namespace vorant::update
