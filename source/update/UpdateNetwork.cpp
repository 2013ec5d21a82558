#include "UpdateNetwork.h"

#include "CurlGet.h"
#include "UpdateList.h"

#include <cmath>

namespace vorant::update
{
namespace
{
    constexpr int maxRedirects = 5;
    constexpr int writeBufferBytes = 16384;

    /** When a fetch that starts now must have ended. */
    double deadlineOf (const FetchLimits& limits)
    {
        return juce::Time::getMillisecondCounterHiRes() + (double) limits.totalMs;
    }

    /** limits with what is left until deadline as its total. */
    FetchLimits until (double deadline, FetchLimits limits)
    {
        limits.totalMs = (juce::int64) std::floor (deadline - juce::Time::getMillisecondCounterHiRes());
        return limits;
    }

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    /** The one scheme libcurl may use for an address the rule let through: the address's
        own, so that libcurl itself holds the transfer to what the rule checked. */
    const char* schemeOf (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("https:") ? "https" : "http";
    }

    /** One GET of address that follows up to maxRedirects redirections itself, so that the
        first address and every target must pass allowed before anything is sent there;
        libcurl reads each answer and resolves each target. Each answer is asked within
        limits, and all of them by deadline. The body of the answer of status 200 goes to
        body. True when it was taken whole or body stopped it; false when an address is
        refused, on another status, too many redirections, no connection, a limit run out or
        a cancellation. */
    bool transfer (juce::String address, const FetchLimits& limits, double deadline, Cancellation& cancellation,
                   const AddressRule& allowed, const CurlBody& body)
    {
        for (int hop = 0; hop <= maxRedirects; ++hop)
        {
            if (address.isEmpty() || allowed == nullptr || ! allowed (address))
                return false;

            const auto answer = curlGet (address, schemeOf (address), until (deadline, limits), cancellation, body);
            if (answer.status == 200)
                return answer.finished;
            if (! isRedirect (answer.status))
                return false;
            address = answer.redirection;
        }
        return false;
    }

    /** fetchText's GET, which must have ended by deadline. */
    juce::String fetchTextBy (const juce::String& url, int maxBytes, Cancellation& cancellation, const AddressRule& allowed,
                              const FetchLimits& limits, double deadline)
    {
        if (maxBytes <= 0)
            return {};

        juce::MemoryBlock body;
        const bool read = transfer (url, limits, deadline, cancellation, allowed, [&] (const char* data, size_t size)
        {
            const auto room = (size_t) maxBytes - body.getSize();
            body.append (data, juce::jmin (size, room));
            return body.getSize() < (size_t) maxBytes;
        });

        if (! read || cancellation.isCancelled() || body.isEmpty())
            return {};
        return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
    }
} // namespace

void Cancellation::cancel()
{
    cancelled = true;
    const std::lock_guard<std::mutex> guard (lock);
    if (wakeTransfer != nullptr)
        wakeTransfer();
}

bool Cancellation::watch (std::function<void()> wake)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled)
        return false;
    wakeTransfer = std::move (wake);
    return true;
}

void Cancellation::unwatch()
{
    const std::lock_guard<std::mutex> guard (lock);
    wakeTransfer = nullptr;
}

FetchLimits downloadLimits (juce::int64 expectedSize, const DownloadPace& pace)
{
    const auto sizeMs = juce::jmax ((juce::int64) 0, expectedSize) * 1000 / juce::jmax ((juce::int64) 1, pace.slowestBytesPerSecond);
    return { pace.connectMs, pace.stallMs, pace.baseMs + sizeMs };
}

bool isHttpsAddress (const juce::String& url)
{
    static const juce::String scheme ("https://");
    return url.startsWithIgnoreCase (scheme) && url.length() > scheme.length() && url[scheme.length()] != '/';
}

juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation)
{
    return fetchText (url, maxBytes, cancellation, isHttpsAddress);
}

juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation, const AddressRule& allowed,
                        const FetchLimits& limits)
{
    return fetchTextBy (url, maxBytes, cancellation, allowed, limits, deadlineOf (limits));
}

ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation)
{
    return fetchUpdateList (listUrl, cancellation, isHttpsAddress);
}

ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation, const AddressRule& allowed,
                           const FetchLimits& limits)
{
    const auto deadline = deadlineOf (limits);
    auto list = fetchTextBy (listUrl, maxListBytes, cancellation, allowed, limits, deadline);
    if (list.isEmpty())
        return {};
    auto signature = fetchTextBy (listUrl + ".sig", maxSignatureBytes, cancellation, allowed, limits, deadline);
    return { std::move (list), std::move (signature) };
}

bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress, const AddressRule& allowed,
                     const std::optional<FetchLimits>& chosenLimits)
{
    const auto limits = chosenLimits.value_or (downloadLimits (expectedSize));
    // Opened with the first piece of an answer of status 200, so no other answer touches it.
    std::unique_ptr<juce::FileOutputStream> out;
    juce::int64 total = 0;
    bool failed = false;
    const bool read = transfer (url.toString (true), limits, deadlineOf (limits), cancellation, allowed, [&] (const char* data, size_t size)
    {
        if (out == nullptr)
        {
            out = std::make_unique<juce::FileOutputStream> (destination, writeBufferBytes);
            if (! out->openedOk() || ! out->setPosition (0) || out->truncate().failed())
                failed = true;
        }

        total += (juce::int64) size;
        failed = failed || cancellation.isCancelled() || total > expectedSize || ! out->write (data, size)
                 || (progress != nullptr && ! progress (total));
        return ! failed;
    });

    if (out == nullptr)
        return false;
    out->flush();
    return read && ! failed && out->getStatus().wasOk() && ! cancellation.isCancelled() && total == expectedSize;
}
} // namespace vorant::update
