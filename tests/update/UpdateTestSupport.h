#pragma once

// Helpers of the update tests and the update gallery: an RSA key pair made by openssl and
// signatures made by it (the independent oracle of the list signature), and an HTTP server
// on the loopback interface with canned responses, so nothing reaches the internet. The
// deliverables fetch over HTTPS only; the tests reach the plain HTTP server through the
// transfers' address rule (LoopbackServer::addresses).

#include "update/UpdateList.h"
#include "update/UpdateDownload.h"
#include "update/UpdateNetwork.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <thread>

namespace vorant::test
{
/** Runs openssl with arguments (no shell) and returns its exit code, or -1 when it could not
    be started or did not finish within a minute; output collects what it printed. */
inline int runOpenssl (const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command { "openssl" };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        output = "openssl could not be started: install it (scripts/deps.sh does)";
        return -1;
    }
    output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        output << "\nopenssl did not finish";
        return -1;
    }
    return (int) process.getExitCode();
}

/** An RSA key pair made by openssl in a temporary folder, and list signatures made with it
    the way a maker signs a list: openssl hashes the signing prefix and the list with
    SHA-256, pads the bare digest with PKCS #1 v1.5 and signs it; the signature's bytes are
    then reversed (least significant first) and written as Base64. */
class OpensslSigner
{
public:
    explicit OpensslSigner (int bits = 2048)
    {
        folder = juce::File::createTempFile ("update-keys");
        folder.createDirectory();
        key = folder.getChildFile ("key.pem");

        juce::String output;
        if (runOpenssl ({ "genrsa", "-out", key.getFullPathName(), juce::String (bits) }, output) != 0)
        {
            problem = "openssl genrsa failed: " + output;
            return;
        }
        if (runOpenssl ({ "rsa", "-in", key.getFullPathName(), "-noout", "-text" }, output) != 0)
        {
            problem = "openssl rsa -text failed: " + output;
            return;
        }
        const auto exponent = output.fromFirstOccurrenceOf ("publicExponent:", false, false)
                                  .fromFirstOccurrenceOf ("(0x", false, false)
                                  .upToFirstOccurrenceOf (")", false, false);
        if (runOpenssl ({ "rsa", "-in", key.getFullPathName(), "-noout", "-modulus" }, output) != 0 || exponent.isEmpty())
        {
            problem = "openssl rsa -modulus failed: " + output;
            return;
        }
        keyText = exponent + "," + output.fromFirstOccurrenceOf ("Modulus=", false, false).trim();
    }

    ~OpensslSigner() { folder.deleteRecursively(); }

    /** Empty when the key pair was made; otherwise what went wrong. */
    const juce::String& error() const noexcept { return problem; }

    /** The public key as the program reads it: hexadecimal exponent, a comma, hexadecimal modulus. */
    const juce::String& publicKey() const noexcept { return keyText; }

    juce::BigInteger modulus() const
    {
        juce::BigInteger n;
        n.parseString (keyText.fromFirstOccurrenceOf (",", false, false), 16);
        return n;
    }

    /** openssl's signature of the UTF-8 bytes of prefix followed by list, big-endian as
        openssl writes it; empty (with error() set) when openssl failed. */
    juce::MemoryBlock signatureBytes (const juce::String& list, const juce::String& prefix = update::signingPrefix)
    {
        const auto message = folder.getChildFile ("message.bin"), digest = folder.getChildFile ("digest.bin"),
                   signature = folder.getChildFile ("signature.bin");
        const auto text = prefix + list;
        message.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());

        juce::String output;
        if (runOpenssl ({ "dgst", "-sha256", "-binary", "-out", digest.getFullPathName(), message.getFullPathName() }, output) != 0
            || runOpenssl ({ "pkeyutl", "-sign", "-inkey", key.getFullPathName(), "-in", digest.getFullPathName(), "-out",
                             signature.getFullPathName(), "-pkeyopt", "rsa_padding_mode:pkcs1" },
                           output)
                   != 0)
        {
            problem = "openssl could not sign: " + output;
            return {};
        }
        juce::MemoryBlock bytes;
        signature.loadFileAsData (bytes);
        return bytes;
    }

    /** The signature text of list as the website serves it: Base64 of the reversed bytes. */
    juce::String sign (const juce::String& list, const juce::String& prefix = update::signingPrefix)
    {
        const auto bytes = reversed (signatureBytes (list, prefix));
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }

    static juce::MemoryBlock reversed (const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock out (bytes.getSize());
        for (size_t i = 0; i < bytes.getSize(); ++i)
            out[i] = bytes[bytes.getSize() - 1 - i];
        return out;
    }

private:
    juce::File folder, key;
    juce::String keyText, problem;
};

/** n bytes of a fixed, varied pattern: the stand-in for a setup program. */
inline std::string setupBytes (size_t n)
{
    std::string bytes (n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (char) ((i * 2654435761u) >> 13);
    return bytes;
}

/** A list text as the website serves it, with the given release and setup fields. */
inline juce::String listJson (const juce::String& version, const juce::String& file = "Setup-1.3_x64.exe",
                              const juce::String& sha256 = juce::String::repeatedString ("ab", 32), juce::int64 size = 1234,
                              const juce::String& extra = {})
{
    return "{\"format\": 1, \"version\": \"" + version + "\", \"date\": \"2025-03-07\", \"setup\": {\"file\": \"" + file
           + "\", \"sha256\": \"" + sha256 + "\", \"size\": " + juce::String (size)
           + "}, \"notes\": {\"en\": \"Faster analyser.\", \"ru\": \"" + juce::String::fromUTF8 ("Быстрее анализатор.")
           + "\", \"es\": \"\"}" + extra + "}";
}

/** A small HTTP server on 127.0.0.1 (a port the system picks) that answers GET requests
    from a table of canned responses on its own thread, one connection at a time. A
    response may stall after part of its body until release() or until the client gives up
    on it, or trickle its body a few bytes at a time; the test can wait for these events.
    Paths without a response get 404. */
class LoopbackServer
{
public:
    struct Response
    {
        Response (int statusCode = 200, std::string content = {}, long long stall = -1, std::string redirection = {})
            : status (statusCode), body (std::move (content)), stallAfter (stall), location (std::move (redirection))
        {
        }

        /** The same answer with its Location header named name (servers behind CDNs and over
            HTTP/2 write "location") and, when first, as the first header line. */
        Response withLocationHeader (std::string name, bool first) const
        {
            auto r = *this;
            r.locationName = std::move (name);
            r.locationFirst = first;
            return r;
        }

        int status = 200;
        std::string body;
        /** Send only this many bytes of the body, then hold the connection. -1: all of it. */
        long long stallAfter = -1;
        /** The Location header of a redirection (status 301, 302, 303, 307 or 308). */
        std::string location;
        std::string locationName = "Location";
        /** Location as the first header line; by default the last, after the others. */
        bool locationFirst = false;
        /** When set: the body (all of it, or up to stallAfter) goes out trickleBytes at a
            time, one piece every trickleMs, as a server at the far end of a poor link, or
            one that means to hold the client, sends it. */
        int trickleBytes = 0, trickleMs = 0;

        /** An answer of status 200 whose body trickles out bytes at a time, a piece every ms. */
        static Response trickling (std::string content, int bytes, int ms)
        {
            Response r (200, std::move (content));
            r.trickleBytes = bytes;
            r.trickleMs = ms;
            return r;
        }
    };

    LoopbackServer()
    {
        // A client that gives up closes its end while a response is still being written:
        // that must fail the write, not end the test program.
        ::signal (SIGPIPE, SIG_IGN);
        // A proxy set in the environment must not see loopback requests.
        ::setenv ("no_proxy", "127.0.0.1", 1);
        ::setenv ("NO_PROXY", "127.0.0.1", 1);
        if (listener.createListener (0, "127.0.0.1"))
            thread = std::thread ([this] { run(); });
    }

    ~LoopbackServer()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
        listener.close();
    }

    bool isListening() const { return thread.joinable(); }

    juce::String url (const std::string& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + juce::String (path);
    }

    /** The rule that lets a transfer reach this server's plain HTTP addresses (with a path
        or without), and nothing else: the tests' stand-in for the deliverables' HTTPS-only
        rule. */
    update::AddressRule addresses() const
    {
        return [origin = url ({})] (const juce::String& address)
        {
            return address.startsWith (origin)
                   && (address.length() == origin.length() || juce::String ("/?#").containsChar (address[origin.length()]));
        };
    }

    /** update::fetchUpdateList limited to this server's addresses, within limits. */
    std::function<update::ListTexts (const juce::String&, update::Cancellation&)>
        fetchList (update::FetchLimits limits = update::listFetchLimits) const
    {
        return [rule = addresses(), limits] (const juce::String& listUrl, update::Cancellation& cancellation)
        {
            return update::fetchUpdateList (listUrl, cancellation, rule, limits);
        };
    }

    /** update::downloadToFile limited to this server's addresses. */
    update::DownloadFunction download() const
    {
        return [rule = addresses()] (const juce::URL& url, const juce::File& destination, juce::int64 size,
                                     update::Cancellation& cancellation, const update::DownloadProgress& progress)
        {
            return update::downloadToFile (url, destination, size, cancellation, progress, rule);
        };
    }

    void serve (const std::string& path, Response response)
    {
        const std::lock_guard<std::mutex> guard (lock);
        responses[path] = std::move (response);
    }

    int requestsFor (const std::string& path) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto it = requests.find (path);
        return it == requests.end() ? 0 : it->second;
    }

    /** Waits until count responses in all have reached their stall. */
    bool waitForStalls (int count) { return waitFor ([&] { return stalls >= count; }); }

    /** Waits until count stalled or trickling connections in all were closed by their
        client before their body was sent. */
    bool waitForAbandoned (int count) { return waitFor ([&] { return abandoned >= count; }); }

    /** Lets every stalled response, now and later, send the rest of its body. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            released = true;
        }
        changed.notify_all();
    }

private:
    static constexpr int pollMs = 20;

    template <typename Done>
    bool waitFor (Done done)
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, std::chrono::seconds (20), done);
    }

    bool isStopping()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return stopping;
    }

    void run()
    {
        while (! isStopping())
        {
            if (listener.waitUntilReady (true, pollMs) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                answer (*client);
        }
    }

    /** The request's path, read up to the blank line that ends its headers. */
    std::string readRequestPath (juce::StreamingSocket& client)
    {
        std::string head;
        char c = 0;
        while (head.find ("\r\n\r\n") == std::string::npos && head.size() < 16384 && ! isStopping())
        {
            const int ready = client.waitUntilReady (true, pollMs);
            if (ready < 0 || (ready == 1 && client.read (&c, 1, true) != 1))
                return {};
            if (ready == 1)
                head += c;
        }
        const auto start = head.find (' ') + 1, end = head.find (' ', start);
        return start > 0 && end != std::string::npos ? head.substr (start, end - start) : std::string();
    }

    void answer (juce::StreamingSocket& client)
    {
        const auto path = readRequestPath (client);
        if (path.empty())
            return;

        Response response { 404, "not here", -1 };
        {
            const std::lock_guard<std::mutex> guard (lock);
            ++requests[path];
            if (const auto it = responses.find (path); it != responses.end())
                response = it->second;
        }
        changed.notify_all();

        const auto reason = response.status == 200 ? " OK" : response.location.empty() ? " Not Found" : " Moved";
        const auto location = response.location.empty() ? std::string() : response.locationName + ": " + response.location + "\r\n";
        const auto head = "HTTP/1.1 " + std::to_string (response.status) + reason + "\r\n" + (response.locationFirst ? location : "")
                          + "Content-Length: " + std::to_string (response.body.size()) + "\r\nConnection: close\r\n"
                          + (response.locationFirst ? "" : location) + "\r\n";
        send (client, head);

        const auto first = response.stallAfter < 0 ? response.body.size()
                                                   : std::min (response.body.size(), (size_t) response.stallAfter);
        if (response.trickleBytes > 0)
        {
            if (! trickle (client, response.body.substr (0, first), (size_t) response.trickleBytes, response.trickleMs))
                return;
        }
        else
            send (client, response.body.substr (0, first));
        if (first == response.body.size())
            return;

        {
            const std::lock_guard<std::mutex> guard (lock);
            ++stalls;
        }
        changed.notify_all();
        if (holdUntilReleased (client))
            send (client, response.body.substr (first));
    }

    /** Sends bytes a piece at a time, waiting ms after each piece but the last; false (and
        counted as abandoned) when the client closed the connection first, or the server stops. */
    bool trickle (juce::StreamingSocket& client, const std::string& bytes, size_t piece, int ms)
    {
        for (size_t done = 0; done < bytes.size(); done += piece)
        {
            if (isStopping())
                return false;
            const auto n = std::min (piece, bytes.size() - done);
            if (client.write (bytes.data() + done, (int) n) != (int) n || (done + n < bytes.size() && closedWithin (client, ms)))
            {
                {
                    const std::lock_guard<std::mutex> guard (lock);
                    ++abandoned;
                }
                changed.notify_all();
                return false;
            }
        }
        return true;
    }

    /** Whether the client closes its end within ms (the wait ends early then). */
    static bool closedWithin (juce::StreamingSocket& client, int ms)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
        for (double left = ms; left > 0; left = end - juce::Time::getMillisecondCounterHiRes())
        {
            const int ready = client.waitUntilReady (true, (int) std::ceil (left));
            char c = 0;
            if (ready < 0 || (ready == 1 && client.read (&c, 1, true) <= 0))
                return true;
        }
        return false;
    }

    /** True when released; false when the client closed the connection or the server stops. */
    bool holdUntilReleased (juce::StreamingSocket& client)
    {
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                if (released)
                    return true;
                if (stopping)
                    return false;
            }
            const int ready = client.waitUntilReady (true, pollMs);
            char c = 0;
            if (ready < 0 || (ready == 1 && client.read (&c, 1, true) <= 0))
            {
                {
                    const std::lock_guard<std::mutex> guard (lock);
                    ++abandoned;
                }
                changed.notify_all();
                return false;
            }
        }
    }

    /** Writes all of bytes; stops when the client is gone. The socket blocks (it is only
        ever read in blocking mode, once it is ready), so a full buffer waits in write. */
    static void send (juce::StreamingSocket& client, const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();)
        {
            const int n = client.write (bytes.data() + done, (int) juce::jmin ((size_t) 65536, bytes.size() - done));
            if (n <= 0)
                return;
            done += (size_t) n;
        }
    }

    juce::StreamingSocket listener;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, Response> responses;
    std::map<std::string, int> requests;
    int stalls = 0, abandoned = 0;
    bool released = false, stopping = false;
    std::thread thread;
};
} // namespace vorant::test
