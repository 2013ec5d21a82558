#include "UpdateNetwork.h"

#include "UpdateList.h"

#include <vector>

namespace vorant::update
{
namespace
{
    constexpr int listTimeoutMs = 10000, downloadTimeoutMs = 15000, maxRedirects = 5;
    constexpr int pieceBytes = 65536, writeBufferBytes = 16384;

    /** Whether a web stream can be made. JUCE loads libcurl only when the first stream
        needs it, and cannot make one without it (a system without libcurl.so.4): then every
        transfer fails here instead. */
    bool webStreamsAvailable()
    {
       #if JUCE_USE_CURL && JUCE_LOAD_CURL_SYMBOLS_LAZILY
        static const bool available = []
        {
            // The names JUCE tries, in its order; the library stays loaded, as JUCE keeps it.
            static juce::DynamicLibrary libcurl;
            for (const char* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
                if (libcurl.open (name))
                    return true;
            return false;
        }();
        return available;
       #else
        return true;
       #endif
    }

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
    if (url.isEmpty() || maxBytes <= 0 || ! webStreamsAvailable())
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
    if (! webStreamsAvailable())
        return false;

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
