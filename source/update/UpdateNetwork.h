#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace vorant::update
{
/** Stops one worker's network transfer from another thread. The worker registers how to
    wake the transfer it waits in with watch(); cancel() marks the work cancelled and wakes
    that transfer at once, so the worker returns from it and its thread can be joined without
    waiting for the server, a name lookup or a time-out (curlGet). Safe on any thread. */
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

/** The list text and the signature text, as fetched; one that could not be read (no
    answer, another status, an empty body, a limit run out) is empty. */
using ListTexts = std::pair<juce::String, juce::String>;

/** How long the transfers of one fetch may take. Each transfer (the first address, and
    each redirection's target) must connect, its server's name looked up, within connectMs,
    and ends as stalled once libcurl's rate over its last five seconds has stayed below a
    byte a second for stallMs (in whole seconds, rounded up): a body that stops coming ends
    stallMs to about stallMs + 6 s after its last byte. The fetch ends, with nothing, once
    it has run totalMs in all. */
struct FetchLimits
{
    int connectMs = 0, stallMs = 0;
    juce::int64 totalMs = 0;
};

/** The update list and its signature together: 10 s to connect, 10 s stalled, 30 s in
    all. The list the program accepts holds a few KiB of fields (three notes of at most 1200
    characters), which even a link of 1 KB/s brings within that after two slow handshakes,
    and a list of the whole 256 KiB that may be read needs about 10 KB/s. */
inline constexpr FetchLimits listFetchLimits { 10000, 10000, 30000 };

/** How long a download may take: connectMs and stallMs as FetchLimits has them, and in all
    baseMs plus the time its size takes at slowestBytesPerSecond. */
struct DownloadPace
{
    int connectMs = 15000, stallMs = 15000;
    juce::int64 baseMs = 60000, slowestBytesPerSecond = 16384;
};

/** A download of expectedSize bytes at pace: by default 15 s to connect, 15 s stalled, and in
    all one minute plus the size at 16 KiB/s (a 30 MB setup program gets half an hour), which
    a slow but working connection meets and a server that trickles its bytes does not. */
FetchLimits downloadLimits (juce::int64 expectedSize, const DownloadPace& pace = {});

/** Whether url is an HTTPS address with a host: "https://" (any letter case) followed by
    something other than '/'. The update check fetches nothing else. */
bool isHttpsAddress (const juce::String& url);

/** Which addresses a transfer may reach: the first one and every redirection's target. */
using AddressRule = std::function<bool (const juce::String& url)>;

/** One HTTP GET of url (up to 5 redirects, within listFetchLimits) through libcurl: the body
    decoded as UTF-8, read up to maxBytes (the rest is not read). Empty on any failure: an
    address that is not HTTPS (nothing is sent), no connection, a limit run out, a status
    other than 200, an empty body, or a cancellation. Redirections are followed here, each to
    an HTTPS address only, checked before anything is sent there. Worker thread. */
juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation);

/** fetchText with the addresses that allowed accepts instead of the HTTPS ones (each over
    its own scheme, http or https), within limits. */
juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation, const AddressRule& allowed,
                        const FetchLimits& limits = listFetchLimits);

/** The update list at listUrl (at most maxListBytes) and, when the list is not empty, its
    signature at listUrl + ".sig" (at most maxSignatureBytes), over HTTPS only, both within
    one listFetchLimits.totalMs: the signature gets what the list left of it. Worker thread. */
ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation);

/** fetchUpdateList with the addresses that allowed accepts instead of the HTTPS ones, within
    limits. */
ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation, const AddressRule& allowed,
                           const FetchLimits& limits = listFetchLimits);

/** Called with the bytes written so far after each piece of a download; returns whether to
    go on. */
using DownloadProgress = std::function<bool (juce::int64 bytesSoFar)>;

/** Downloads url into destination (up to 5 redirects, status 200 only) in pieces of at most
    64 KiB, to the addresses that allowed accepts (HTTPS only by default, as fetchText) and
    within limits (by default downloadLimits (expectedSize)). Stops with false as soon as more
    than expectedSize bytes arrived, a write fails, progress returns false, a limit runs out or
    the work is cancelled; true only when exactly expectedSize bytes were written. A partly
    written file is left to the caller. Worker thread. */
bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress,
                     const AddressRule& allowed = isHttpsAddress, const std::optional<FetchLimits>& limits = {});
} // namespace vorant::update
