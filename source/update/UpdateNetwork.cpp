#include "UpdateNetwork.h"

#include "UpdateList.h"

#include <vector>

namespace vorant::update
{
namespace
{
    constexpr int listTimeoutMs = 10000, downloadTimeoutMs = 15000, maxRedirects = 5;
    constexpr int pieceBytes = 65536, writeBufferBytes = 16384;

    /** Holds stream registered with cancellation for its own lifetime. */
    struct Watched
    {
        Watched (juce::WebInputStream& s, Cancellation& c) : cancellation (c), ok (c.watch (s)) {}
        ~Watched()
        {
            if (ok)
                cancellation.unwatch();
        }

        Cancellation& cancellation;
        const bool ok;
    };
} // namespace

void Cancellation::cancel()
{
    cancelled = true;
    const std::lock_guard<std::mutex> guard (lock);
    if (stream != nullptr)
        stream->cancel();
}

bool Cancellation::watch (juce::WebInputStream& s)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled)
        return false;
    stream = &s;
    return true;
}

void Cancellation::unwatch()
{
    const std::lock_guard<std::mutex> guard (lock);
    stream = nullptr;
}

juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation)
{
    if (url.isEmpty() || maxBytes <= 0)
        return {};

    juce::WebInputStream stream (juce::URL (url), false);
    stream.withConnectionTimeout (listTimeoutMs).withNumRedirectsToFollow (maxRedirects);
    const Watched watched (stream, cancellation);
    if (! watched.ok || ! stream.connect (nullptr) || stream.getStatusCode() != 200 || cancellation.isCancelled())
        return {};

    juce::MemoryBlock body;
    std::vector<char> piece ((size_t) juce::jmin (maxBytes, pieceBytes));
    while ((int) body.getSize() < maxBytes && ! cancellation.isCancelled())
    {
        const int wanted = juce::jmin ((int) piece.size(), maxBytes - (int) body.getSize());
        const int got = stream.read (piece.data(), wanted);
        if (got <= 0)
            break;
        body.append (piece.data(), (size_t) got);
    }

    if (cancellation.isCancelled() || body.isEmpty())
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}

ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation)
{
    auto list = fetchText (listUrl, maxListBytes, cancellation);
    if (list.isEmpty())
        return {};
    auto signature = fetchText (listUrl + ".sig", maxSignatureBytes, cancellation);
    return { std::move (list), std::move (signature) };
}

bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress)
{
    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (downloadTimeoutMs).withNumRedirectsToFollow (maxRedirects);
    const Watched watched (stream, cancellation);
    if (! watched.ok || ! stream.connect (nullptr) || stream.getStatusCode() != 200)
        return false;

    juce::FileOutputStream out (destination, writeBufferBytes);
    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return false;

    std::vector<char> piece ((size_t) pieceBytes);
    juce::int64 total = 0;
    for (;;)
    {
        if (cancellation.isCancelled())
            return false;
        const int got = stream.read (piece.data(), pieceBytes);
        if (got <= 0)
            break;

        total += got;
        if (total > expectedSize || ! out.write (piece.data(), (size_t) got))
            return false;
        if (progress != nullptr && ! progress (total))
            return false;
        if (stream.isExhausted())
            break;
    }

    out.flush();
    return ! cancellation.isCancelled() && out.getStatus().wasOk() && total == expectedSize;
}
} // namespace vorant::update
