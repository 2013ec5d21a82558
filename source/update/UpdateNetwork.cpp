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

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    /** The address a redirection's Location names, resolved against the address that
        answered with it: absolute ("scheme:..."), without a scheme ("//host/path"), from the
        host's root ("/path") or beside the answering path ("name"). Empty when there is none. */
    juce::String redirectTarget (const juce::String& from, const juce::String& locationHeader)
    {
        const auto location = locationHeader.trim();
        if (location.isEmpty())
            return {};

        const int schemeEnd = from.indexOf ("://");
        if (location.startsWith ("//"))
            return from.substring (0, schemeEnd + 1) + location;

        const auto scheme = location.upToFirstOccurrenceOf (":", false, false);
        if (location.contains (":") && scheme.isNotEmpty() && juce::CharacterFunctions::isLetter (scheme[0])
            && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-"))
            return location;

        if (schemeEnd < 0)
            return {};
        const int pathStart = from.indexOfChar (schemeEnd + 3, '/');
        const auto origin = pathStart < 0 ? from : from.substring (0, pathStart);
        if (location.startsWithChar ('/'))
            return origin + location;

        const auto path = pathStart < 0 ? juce::String ("/") : from.substring (pathStart).upToFirstOccurrenceOf ("?", false, false);
        return origin + path.upToLastOccurrenceOf ("/", true, false) + location;
    }

    /** One GET of address that follows up to maxRedirects redirections itself, so that the
        first address and every target must pass allowed before anything is sent there. On
        status 200 it hands the connected stream to readBody and returns what that returns;
        false when an address is refused, on another status, too many redirections, no
        connection or a cancellation. The stream is registered with cancellation throughout. */
    template <typename ReadBody>
    bool transfer (juce::String address, int timeoutMs, Cancellation& cancellation, const AddressRule& allowed, ReadBody&& readBody)
    {
        if (! webStreamsAvailable())
            return false;

        for (int hop = 0; hop <= maxRedirects; ++hop)
        {
            if (address.isEmpty() || allowed == nullptr || ! allowed (address))
                return false;

            juce::WebInputStream stream (juce::URL (address), false);
            stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
            const Watched watched (stream, cancellation);
            if (! watched.ok || ! stream.connect (nullptr) || cancellation.isCancelled())
                return false;

            const int status = stream.getStatusCode();
            if (status == 200)
                return readBody (stream);
            if (! isRedirect (status))
                return false;
            // JUCE 7.0.5's libcurl stream loses the first header line of a response; a
            // redirection whose Location is that line finds none here and is not followed.
            address = redirectTarget (address, stream.getResponseHeaders()["Location"]);
        }
        return false;
    }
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

bool isHttpsAddress (const juce::String& url)
{
    static const juce::String scheme ("https://");
    return url.startsWithIgnoreCase (scheme) && url.length() > scheme.length() && url[scheme.length()] != '/';
}

juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation)
{
    return fetchText (url, maxBytes, cancellation, isHttpsAddress);
}

juce::String fetchText (const juce::String& url, int maxBytes, Cancellation& cancellation, const AddressRule& allowed)
{
    if (maxBytes <= 0)
        return {};

    juce::MemoryBlock body;
    const bool read = transfer (url, listTimeoutMs, cancellation, allowed, [&] (juce::WebInputStream& stream)
    {
        std::vector<char> piece ((size_t) juce::jmin (maxBytes, pieceBytes));
        while ((int) body.getSize() < maxBytes && ! cancellation.isCancelled())
        {
            const int wanted = juce::jmin ((int) piece.size(), maxBytes - (int) body.getSize());
            const int got = stream.read (piece.data(), wanted);
            if (got <= 0)
                break;
            body.append (piece.data(), (size_t) got);
        }
        return true;
    });

    if (! read || cancellation.isCancelled() || body.isEmpty())
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}

ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation)
{
    return fetchUpdateList (listUrl, cancellation, isHttpsAddress);
}

ListTexts fetchUpdateList (const juce::String& listUrl, Cancellation& cancellation, const AddressRule& allowed)
{
    auto list = fetchText (listUrl, maxListBytes, cancellation, allowed);
    if (list.isEmpty())
        return {};
    auto signature = fetchText (listUrl + ".sig", maxSignatureBytes, cancellation, allowed);
    return { std::move (list), std::move (signature) };
}

bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress)
{
    return downloadToFile (url, destination, expectedSize, cancellation, progress, isHttpsAddress);
}

bool downloadToFile (const juce::URL& url, const juce::File& destination, juce::int64 expectedSize,
                     Cancellation& cancellation, const DownloadProgress& progress, const AddressRule& allowed)
{
    juce::int64 total = 0;
    bool written = false;
    const bool read = transfer (url.toString (true), downloadTimeoutMs, cancellation, allowed, [&] (juce::WebInputStream& stream)
    {
        juce::FileOutputStream out (destination, writeBufferBytes);
        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
            return false;

        std::vector<char> piece ((size_t) pieceBytes);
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
        written = out.getStatus().wasOk();
        return true;
    });

    return read && written && ! cancellation.isCancelled() && total == expectedSize;
}
} // namespace vorant::update
