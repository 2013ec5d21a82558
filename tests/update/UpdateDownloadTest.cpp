#include "SlowLookups.h"
#include "UpdateTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/ChildTrials.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"

#include "update/CurlGet.h"
#include "update/UpdateDownload.h"
#include "update/UpdateNetwork.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <sys/stat.h>

using namespace vorant;
using namespace vorant::update;

namespace
{
juce::String sha256Of (const std::string& bytes)
{
    return juce::SHA256 (bytes.data(), bytes.size()).toHexString();
}

int modeOf (const juce::File& f)
{
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
}

struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("update-test");
};
} // namespace

TEST (UpdateNetwork, FetchTextReadsOnlyAWholeAnswerOf200UpToItsLimit)
{
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    server.serve ("/list", { 200, "{\"format\": 1}" });
    server.serve ("/empty", { 200, "" });
    server.serve ("/missing", { 404, "gone" });
    server.serve ("/long", { 200, std::string (5000, 'x') });
    // Exactly the limit, and then nothing: the fetch ends with the limit, not with a time-out.
    server.serve ("/held", { 200, std::string (5000, 'x'), 4096 });
    server.serve ("/text", { 200, juce::String::fromUTF8 ("Быстрее").toStdString() });

    Cancellation none;
    EXPECT_EQ (fetchText (server.url ("/list"), 1000, none, server.addresses()), "{\"format\": 1}");
    EXPECT_EQ (fetchText (server.url ("/empty"), 1000, none, server.addresses()), "");
    EXPECT_EQ (fetchText (server.url ("/missing"), 1000, none, server.addresses()), "");
    EXPECT_EQ (fetchText (server.url ("/long"), 4096, none, server.addresses()), juce::String::repeatedString ("x", 4096));
    EXPECT_EQ (fetchText (server.url ("/held"), 4096, none, server.addresses()), juce::String::repeatedString ("x", 4096));
    EXPECT_EQ (fetchText (server.url ("/text"), 1000, none, server.addresses()), juce::String::fromUTF8 ("Быстрее"));
    EXPECT_EQ (fetchText ({}, 1000, none, server.addresses()), "");
}

TEST (UpdateNetwork, OnlyHttpsAddressesAreFetched)
{
    const struct
    {
        const char* url;
        bool https;
    } cases[] = {
        { "https://www.example.com/vorant/update.json", true },
        { "HTTPS://127.0.0.1:48443/vorant/update.json", true },
        { "https://h", true },
        { "http://www.example.com/vorant/update.json", false },
        { "ftp://www.example.com/update.json", false },
        { "file:///etc/passwd", false },
        { "//www.example.com/update.json", false },
        { "https://", false },
        { "https:///update.json", false },
        { " https://www.example.com/", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isHttpsAddress (c.url), c.https) << c.url;

    // The deliverables' transfers send nothing to a plain HTTP address: the server that
    // would answer sees no request at all.
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    server.serve ("/vorant/update.json", { 200, "list" });
    server.serve ("/vorant/update.json.sig", { 200, "signature" });
    server.serve ("/downloads/Setup.exe", { 200, "setup" });
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("Setup.exe");

    Cancellation none;
    EXPECT_EQ (fetchText (server.url ("/vorant/update.json"), 1000, none), "");
    EXPECT_EQ (fetchUpdateList (server.url ("/vorant/update.json"), none), ListTexts());
    EXPECT_FALSE (downloadToFile (juce::URL (server.url ("/downloads/Setup.exe")), file, 5, none, nullptr));
    EXPECT_EQ (server.requestsFor ("/vorant/update.json"), 0);
    EXPECT_EQ (server.requestsFor ("/vorant/update.json.sig"), 0);
    EXPECT_EQ (server.requestsFor ("/downloads/Setup.exe"), 0);
    EXPECT_FALSE (file.exists());

    // The same transfers reach the server once its addresses are allowed.
    EXPECT_EQ (fetchUpdateList (server.url ("/vorant/update.json"), none, server.addresses()), ListTexts ("list", "signature"));
    EXPECT_TRUE (downloadToFile (juce::URL (server.url ("/downloads/Setup.exe")), file, 5, none, nullptr, server.addresses()));
}

TEST (UpdateNetwork, RedirectionsAreFollowedAsServersSendThemAndEachTargetMustPassTheRuleFirst)
{
    test::LoopbackServer server, elsewhere;
    ASSERT_TRUE (server.isListening());
    ASSERT_TRUE (elsewhere.isListening());
    server.serve ("/dir/list", { 200, "list" });
    elsewhere.serve ("/dir/list", { 200, "not this one" });
    const auto hostAndPort = server.url ({}).fromFirstOccurrenceOf ("//", false, false);
    const update::AddressRule httpsTargets = [first = server.url ("/dir/to-http")] (const juce::String& address)
    { return address == first || isHttpsAddress (address); };

    // Each form of Location a server may send, in any place among the headers and in either
    // letter case, resolved as RFC 3986 resolves a reference against the address asked.
    using Response = test::LoopbackServer::Response;
    const struct
    {
        const char* what;
        std::string path;
        Response response;
        juce::String expected;
        const update::AddressRule* rule = nullptr;
        juce::String address = {}; // the address asked, when it is not the path's on the server
    } cases[] = {
        { "from the root", "/dir/root", { 302, "moved", -1, "/dir/list" }, "list" },
        { "beside the path", "/dir/beside", { 301, "moved", -1, "list" }, "list" },
        { "from a path with a query holding /", "/dir/query?x=/a/b", { 302, "", -1, "list" }, "list" },
        { "from no path, with a query holding /", "/?x=/dir/b", { 302, "", -1, "dir/list" }, "list", nullptr,
          server.url ({}) + "?x=/dir/b" },
        { "up from a folder", "/dir/sub/up", { 302, "", -1, "../list" }, "list" },
        { "without a scheme", "/dir/noscheme", { 307, "", -1, ("//" + hostAndPort + "/dir/list").toStdString() }, "list" },
        { "absolute", "/dir/absolute", { 308, "", -1, server.url ("/dir/list").toStdString() }, "list" },
        { "see other", "/dir/see-other", { 303, "", -1, server.url ("/dir/list").toStdString() }, "list" },
        { "Location first", "/dir/first", Response (302, "moved", -1, "/dir/list").withLocationHeader ("Location", true), "list" },
        { "location in lower case", "/dir/lower", Response (302, "moved", -1, "list").withLocationHeader ("location", false), "list" },
        { "location first, in lower case", "/dir/lower-first", Response (301, "", -1, "list").withLocationHeader ("location", true), "list" },
        { "to an address the rule refuses", "/dir/away", { 302, "", -1, elsewhere.url ("/dir/list").toStdString() }, "" },
        { "to an http address under the HTTPS rule", "/dir/to-http", { 302, "", -1, server.url ("/dir/list").toStdString() }, "", &httpsTargets },
        { "without a target", "/dir/nowhere", { 302, "", -1, "" }, "" },
    };
    Cancellation none;
    int followed = 0;
    for (const auto& c : cases)
    {
        server.serve (c.path, c.response);
        const auto asked = c.address.isNotEmpty() ? c.address : server.url (c.path);
        EXPECT_EQ (fetchText (asked, 1000, none, c.rule != nullptr ? *c.rule : server.addresses()), c.expected) << c.what;
        EXPECT_EQ (server.requestsFor (c.path), 1) << c.what;
        followed += c.expected.isNotEmpty() ? 1 : 0;
        EXPECT_EQ (server.requestsFor ("/dir/list"), followed) << c.what << ": nothing is sent to a refused target";
    }
    EXPECT_EQ (elsewhere.requestsFor ("/dir/list"), 0);

    // At most five redirections are followed, whatever their header looks like.
    for (int i = 0; i < 6; ++i)
        server.serve ("/hop" + std::to_string (i),
                      Response (302, "", -1, "/hop" + std::to_string (i + 1)).withLocationHeader (i % 2 == 0 ? "location" : "Location", i % 3 == 0));
    server.serve ("/hop5", { 200, "five" });
    server.serve ("/hop6", { 200, "six" });
    EXPECT_EQ (fetchText (server.url ("/hop0"), 1000, none, server.addresses()), "five");
    server.serve ("/hop5", { 302, "", -1, "/hop6" });
    EXPECT_EQ (fetchText (server.url ("/hop0"), 1000, none, server.addresses()), "");
    EXPECT_EQ (server.requestsFor ("/hop6"), 0);
}

TEST (UpdateNetwork, LibcurlItselfHoldsATransferToTheSchemeItIsGiven)
{
    // The second guard behind the address rule: told "https", libcurl sends nothing to an
    // http address, whatever the caller's rule let through.
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    server.serve ("/list", { 200, "list" });

    Cancellation none;
    std::string body;
    const CurlBody take = [&] (const char* data, size_t size) { body.append (data, size); return true; };
    EXPECT_EQ (curlGet (server.url ("/list"), "https", listFetchLimits, none, take).status, 0);
    EXPECT_EQ (server.requestsFor ("/list"), 0);

    const auto answer = curlGet (server.url ("/list"), "http", listFetchLimits, none, take);
    EXPECT_EQ (answer.status, 200);
    EXPECT_TRUE (answer.finished);
    EXPECT_EQ (body, "list");
}

TEST (UpdateNetwork, LibcurlIsLoadedWhenTheFirstTransferStartsAndNotBeforeAndStaysUntilTheProcessEnds)
{
    // A host that loads the plug-in and never checks for updates never maps libcurl (and its
    // TLS libraries) into its process. Once loaded it stays, through the static destructors
    // that also run when a plug-in is unloaded: a name lookup of a cancelled transfer may
    // still be running in it. A fresh process of this program tells.
    constexpr const char* childVariable = "VORANT_CURL_LOAD_CHILD";
    if (test::childTrial (childVariable) < 0)
    {
        test::runTrialsInChildren (childVariable, 0, 1, 1, [] (unsigned, const test::ChildOutcome& outcome)
                                   { EXPECT_TRUE (outcome.passed()) << outcome.describe() << ":\n" << outcome.output; });
        return;
    }

    const auto libcurlMapped = []
    {
        std::ifstream maps ("/proc/self/maps");
        const std::string text { std::istreambuf_iterator<char> (maps), std::istreambuf_iterator<char>() };
        return text.find ("/libcurl") != std::string::npos;
    };
    {
        test::TemporaryDocuments documents;
        VorantAudioProcessor processor;
        processor.prepareToPlay (48000, 512);
        ASSERT_FALSE (libcurlMapped()) << "an instance that checks nothing loaded libcurl";
    }

    // Registered before libcurl is loaded, so it runs after every static destructor of the
    // transfers' code.
    static bool (*const mapped)() = libcurlMapped;
    std::atexit ([]
    {
        if (! mapped())
        {
            std::fputs ("libcurl was unloaded before the process ended\n", stderr);
            std::_Exit (3);
        }
    });

    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    server.serve ("/list", { 200, "list" });
    Cancellation none;
    EXPECT_EQ (fetchText (server.url ("/list"), 1000, none, server.addresses()), "list");
    EXPECT_TRUE (libcurlMapped());
}

TEST (UpdateNetwork, TheSignatureIsAskedForOnlyWhenThereIsAList)
{
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    server.serve ("/a/update.json", { 200, "list" });
    server.serve ("/a/update.json.sig", { 200, "signature" });
    server.serve ("/b/update.json.sig", { 200, "signature" });

    Cancellation none;
    EXPECT_EQ (fetchUpdateList (server.url ("/a/update.json"), none, server.addresses()), ListTexts ("list", "signature"));
    EXPECT_EQ (fetchUpdateList (server.url ("/b/update.json"), none, server.addresses()), ListTexts());
    EXPECT_EQ (server.requestsFor ("/b/update.json"), 1);
    EXPECT_EQ (server.requestsFor ("/b/update.json.sig"), 0);
}

TEST (UpdateNetwork, CancellingAbortsAStalledTransferAtOnce)
{
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    server.serve ("/slow", { 200, std::string (1000, 'x'), 10 });

    Cancellation cancellation;
    auto fetched = std::async (std::launch::async, [&] { return fetchText (server.url ("/slow"), 4096, cancellation, server.addresses()); });
    ASSERT_TRUE (server.waitForStalls (1));
    cancellation.cancel();

    // The server never sends the rest: only the cancellation can end the read, long before
    // the transfer's own time-out of ten seconds.
    ASSERT_EQ (fetched.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (fetched.get(), "");
    EXPECT_TRUE (server.waitForAbandoned (1));

    // Once cancelled, nothing more is fetched.
    EXPECT_EQ (fetchText (server.url ("/slow"), 4096, cancellation, server.addresses()), "");
}

namespace
{
/** What fetch returned, on a thread of its own, and whether it returned within boundMs; one
    still running then is cancelled, so a fetch without a bound fails the test instead of
    holding it. */
template <typename Result>
std::pair<Result, bool> within (double boundMs, const std::function<Result (Cancellation&)>& fetch)
{
    Cancellation cancellation;
    auto running = std::async (std::launch::async, [&] { return fetch (cancellation); });
    const bool inTime = running.wait_for (std::chrono::duration<double, std::milli> (boundMs)) == std::future_status::ready;
    cancellation.cancel();
    return { running.get(), inTime };
}
} // namespace

TEST (UpdateNetwork, TheListAndItsSignatureEndWithinTheirTotalTimeWhenTheServerTricklesThem)
{
    // 16 bytes every 100 ms: 160 B/s, never slow enough to count as stalled. A list of the
    // 256 KiB that is read would take half an hour, its signature's 4 KiB half a minute.
    using Response = test::LoopbackServer::Response;
    const auto endless = [] (size_t n) { return Response::trickling (std::string (n, 'x'), 16, 100); };
    constexpr juce::int64 totalMs = 3000;
    // The third list takes about 2 s of the 3: were the signature given 3 s of its own, the
    // pair would end a second after the bound.
    const auto slowList = std::string (10 * 64, 'l');
    const struct
    {
        const char* what;
        Response list, signature;
        ListTexts expected;
    } cases[] = {
        { "the list trickles", endless (maxListBytes), { 200, "signature" }, {} },
        { "the signature trickles", { 200, "list" }, endless (maxSignatureBytes), { "list", "" } },
        { "the list takes half the time, then the signature trickles", Response::trickling (slowList, 64, 220),
          endless (maxSignatureBytes), { slowList, "" } },
    };

    for (const auto& c : cases)
    {
        test::LoopbackServer server;
        ASSERT_TRUE (server.isListening());
        server.serve ("/update.json", c.list);
        server.serve ("/update.json.sig", c.signature);

        const auto [texts, inTime] = within<ListTexts> (totalMs + 1000.0, [&] (Cancellation& cancellation)
        {
            return fetchUpdateList (server.url ("/update.json"), cancellation, server.addresses(), { 10000, 10000, totalMs });
        });
        EXPECT_TRUE (inTime) << c.what;
        EXPECT_EQ (texts, c.expected) << c.what;
        EXPECT_TRUE (server.waitForAbandoned (1)) << c.what << ": the trickling transfer was closed";
    }
}

TEST (UpdateNetwork, ADownloadEndsWhenItStallsAndWithinTheTimeItsSizeAllows)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("Setup.exe");
    const auto body = test::setupBytes (65536);
    using Response = test::LoopbackServer::Response;
    const struct
    {
        const char* what;
        Response response;
        FetchLimits limits;
        double boundMs; // far below what the server would take
    } cases[] = {
        // 10 KiB/s, 6.4 s for all of it, where the limits allow 1.5 s.
        { "a download that trickles", Response::trickling (body, 1024, 100), { 15000, 15000, 1500 }, 4000.0 },
        // Nothing after the first 1000 bytes; the stall is measured over libcurl's last five
        // seconds, so it ends within six.
        { "a download that stalls", { 200, body, 1000 }, { 15000, 1000, 60000 }, 15000.0 },
    };
    for (const auto& c : cases)
    {
        test::LoopbackServer server;
        ASSERT_TRUE (server.isListening());
        server.serve ("/setup", c.response);
        file.deleteFile();

        const auto [ok, inTime] = within<bool> (c.boundMs, [&] (Cancellation& cancellation)
        {
            return downloadToFile (juce::URL (server.url ("/setup")), file, (juce::int64) body.size(), cancellation, nullptr,
                                   server.addresses(), c.limits);
        });
        EXPECT_TRUE (inTime) << c.what;
        EXPECT_FALSE (ok) << c.what;
        EXPECT_TRUE (server.waitForAbandoned (1)) << c.what;
    }
}

TEST (UpdateNetwork, ADownloadOverASlowButWorkingLinkGetsTheTimeItsSizeNeeds)
{
    using Response = test::LoopbackServer::Response;
    const struct
    {
        const char* what;
        int pieces, pieceMs;
        std::optional<FetchLimits> limits;
    } cases[] = {
        // The deliverables' rule at a pace scaled for the test: in all two seconds plus the
        // size at 16 KiB/s, where a download is given a minute plus the size. These 64 KiB
        // need four seconds at that rate, twice the base alone; served at 20 KiB/s they take
        // about three (in few pieces, so that a busy machine's late wake-ups add little).
        { "at a pace scaled for the test", 16, 200, downloadLimits (16 * 4096, { 15000, 15000, 2000, 16384 }) },
        // The limits a download gets when its caller names none, as the update overlay's
        // does: a piece a second, 34 s in all, beyond the 30 s an update list gets in all and
        // well within the minute a download gets at least.
        { "with no limits given", 35, 1000, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto body = test::setupBytes ((size_t) c.pieces * 4096);
        test::LoopbackServer server;
        ASSERT_TRUE (server.isListening());
        server.serve ("/setup", Response::trickling (body, 4096, c.pieceMs));
        TemporaryFolder temp;
        const auto file = temp.folder.getChildFile ("Setup.exe");

        Cancellation none;
        juce::int64 received = 0;
        EXPECT_TRUE (downloadToFile (juce::URL (server.url ("/setup")), file, (juce::int64) body.size(), none,
                                     [&] (juce::int64 bytes) { received = bytes; return true; }, server.addresses(), c.limits));
        EXPECT_EQ (received, (juce::int64) body.size());
        EXPECT_EQ (juce::SHA256 (file).toHexString(), sha256Of (body));
    }
}

TEST (UpdateNetwork, AServerThatNeverAnswersEndsTheTransferAtTheConnectLimit)
{
    // A name server that does not answer (a resolver preloaded into a fresh process of this
    // program: update/SlowResolver.cpp) holds the lookup of the server's name for 30 s. The
    // list, and a download from a mirror that is gone, give up at the connect limit of 1 s,
    // not at the total of 30 s (nor at libcurl's own connect limit of 300 s).
    if (! test::inProcessWithSlowLookups ("VORANT_CONNECT_LIMIT_CHILD"))
        return;

    const test::SlowLookups resolver;
    ASSERT_TRUE (resolver.preloaded()) << "the stand-in resolver is not preloaded";
    const auto begun = resolver.begun;
    const auto ended = resolver.ended;
    const auto release = resolver.release;

    constexpr FetchLimits limits { 1000, 10000, 30000 };
    // Far below the total, and far above the connect limit on a busy machine.
    constexpr double boundMs = 10000.0;
    const AddressRule slowHost = [] (const juce::String& address) { return address.startsWith ("http://slow-lookup.test/"); };
    TemporaryFolder temp;
    const struct
    {
        const char* what;
        std::function<bool (Cancellation&)> fetch;
    } cases[] = {
        { "the list", [&] (Cancellation& c)
          { return fetchText ("http://slow-lookup.test/vorant/update.json", maxListBytes, c, slowHost, limits).isNotEmpty(); } },
        { "a download", [&] (Cancellation& c)
          {
              return downloadToFile (juce::URL ("http://slow-lookup.test/downloads/Setup.exe"), temp.folder.getChildFile ("Setup.exe"),
                                     1000, c, nullptr, slowHost, limits);
          } },
    };
    for (const auto& c : cases)
    {
        const int lookups = begun();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto [fetched, inTime] = within<bool> (boundMs, c.fetch);
        std::printf ("%s ended after %.0f ms\n", c.what, juce::Time::getMillisecondCounterHiRes() - start);
        EXPECT_TRUE (inTime) << c.what;
        EXPECT_FALSE (fetched) << c.what;
        EXPECT_EQ (begun(), lookups + 1) << c.what << ": the server's name was looked up";
        EXPECT_EQ (ended(), 0) << c.what << ": the lookup ended by itself, not the transfer's limit";
    }

    // The lookups left behind end in libcurl, which is still there.
    release();
    EXPECT_TRUE (test::waitUntil ([&] { return ended() == begun(); }));
}

TEST (UpdateNetwork, DownloadStopsAtTheFirstByteTooManyAndNeedsTheExactSize)
{
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    const auto body = test::setupBytes (200000);
    server.serve ("/setup", { 200, body });
    server.serve ("/missing", { 404, "gone" });
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("Setup.exe");

    server.serve ("/moved", test::LoopbackServer::Response (302, "", -1, "setup").withLocationHeader ("location", true));
    const struct
    {
        const char* path;
        juce::int64 expected;
        bool ok;
    } cases[] = {
        { "/setup", (juce::int64) body.size(), true },
        { "/moved", (juce::int64) body.size(), true }, // the setup program's address may redirect
        { "/setup", (juce::int64) body.size() - 1, false }, // one byte too many
        { "/setup", (juce::int64) body.size() + 1, false }, // one byte short
        { "/missing", 4, false },
    };
    for (const auto& c : cases)
    {
        file.deleteFile();
        Cancellation none;
        juce::int64 lastProgress = 0;
        const bool ok = downloadToFile (juce::URL (server.url (c.path)), file, c.expected, none, [&] (juce::int64 n)
        {
            EXPECT_GT (n, lastProgress);
            lastProgress = n;
            return true;
        }, server.addresses());
        EXPECT_EQ (ok, c.ok) << c.path << " expecting " << c.expected;
        if (c.ok)
        {
            EXPECT_EQ (file.getSize(), c.expected);
            EXPECT_EQ (sha256Of (body), juce::SHA256 (file).toHexString());
        }
        EXPECT_LE (file.getSize(), c.expected) << "written past the expected size";
    }

    // A progress callback that says stop ends the download.
    Cancellation none;
    EXPECT_FALSE (downloadToFile (juce::URL (server.url ("/setup")), file, (juce::int64) body.size(), none,
                                  [] (juce::int64) { return false; }, server.addresses()));
}

TEST (UpdateDownload, PrivateFoldersAreTheUsersAlone)
{
    TemporaryFolder temp;
    const auto fresh = temp.folder.getChildFile ("a").getChildFile ("update");
    ASSERT_TRUE (createPrivateFolder (fresh));
    EXPECT_EQ (modeOf (fresh), 0700);

    const auto open = temp.folder.getChildFile ("open");
    ASSERT_TRUE (open.createDirectory());
    ::chmod (open.getFullPathName().toRawUTF8(), 0777);
    ASSERT_TRUE (createPrivateFolder (open));
    EXPECT_EQ (modeOf (open), 0700);

    const auto link = temp.folder.getChildFile ("link");
    ASSERT_TRUE (open.createSymbolicLink (link, true));
    EXPECT_FALSE (createPrivateFolder (link));

    const auto file = temp.folder.getChildFile ("file");
    file.replaceWithText ("x");
    EXPECT_FALSE (createPrivateFolder (file));
    EXPECT_FALSE (createPrivateFolder (file.getChildFile ("below")));
}

TEST (UpdateDownload, TheDownloadFolderIsPerUser)
{
    const char* old = std::getenv ("XDG_CACHE_HOME");
    const juce::String saved = old != nullptr ? old : "";
    ::setenv ("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ (defaultDownloadFolder().getFullPathName(), "/somewhere/cache/VORANT/update");
    ::setenv ("XDG_CACHE_HOME", "relative/cache", 1);
    EXPECT_EQ (defaultDownloadFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache/VORANT/update"));
    if (old != nullptr)
        ::setenv ("XDG_CACHE_HOME", saved.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_CACHE_HOME");
}

TEST (UpdateDownload, OnlyAnExactFileWithTheMakersSignerIsReadyToInstall)
{
    test::LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    const auto body = test::setupBytes (150000);
    auto flipped = body;
    flipped[70000] = (char) (flipped[70000] ^ 0x01);
    server.serve ("/good/Setup.exe", { 200, body });
    server.serve ("/long/Setup.exe", { 200, body + "x" });
    server.serve ("/flipped/Setup.exe", { 200, flipped });

    UpdateInfo offered;
    offered.version = "1.3";
    offered.file = "Setup.exe";
    offered.size = (juce::int64) body.size();
    offered.sha256 = sha256Of (body);

    const auto verdict = [] (SignatureVerdict v) { return SignatureCheck ([v] (const juce::File&) { return v; }); };
    const struct
    {
        const char* what;
        const char* folder;
        SignatureCheck check;
        JobResult expected;
    } cases[] = {
        { "exact, accepted", "/good/", verdict (SignatureVerdict::accepted), JobResult::readyToInstall },
        { "one byte too many", "/long/", verdict (SignatureVerdict::accepted), JobResult::downloadFailed },
        { "one byte flipped", "/flipped/", verdict (SignatureVerdict::accepted), JobResult::fileMismatch },
        { "refused", "/good/", verdict (SignatureVerdict::refused), JobResult::notSignedByMaker },
        { "unsigned running copy", "/good/", verdict (SignatureVerdict::unsignedBuild), JobResult::notSignedByMaker },
        { "revocation unknown", "/good/", verdict (SignatureVerdict::revocationUnknown), JobResult::signatureUnchecked },
        { "no signer check", "/good/", {}, JobResult::notSignedByMaker },
        { "this system's signer check", "/good/", checkInstallerSignature, JobResult::notSignedByMaker },
        { "not on the server", "/none/", verdict (SignatureVerdict::accepted), JobResult::downloadFailed },
    };

    TemporaryFolder temp;
    const auto folder = temp.folder.getChildFile ("update");
    for (const auto& c : cases)
    {
        // A left-over of an earlier run goes with the next run.
        folder.getChildFile ("0123").createDirectory();
        DownloadJob job;
        const auto outcome = runUpdateJob ({ juce::URL (server.url (c.folder) + offered.file), offered, folder, server.download(), c.check }, job);

        EXPECT_EQ (outcome.result, c.expected) << c.what;
        EXPECT_FALSE (folder.getChildFile ("0123").exists()) << c.what;
        EXPECT_EQ (modeOf (folder), 0700) << c.what;
        const auto subfolders = folder.findChildFiles (juce::File::findDirectories, false);
        if (c.expected == JobResult::readyToInstall)
        {
            ASSERT_EQ (subfolders.size(), 1) << c.what;
            EXPECT_EQ (outcome.installer.getParentDirectory(), subfolders[0]);
            EXPECT_EQ (outcome.installer.getFileName(), "Setup.exe");
            EXPECT_EQ (modeOf (subfolders[0]), 0700);
            EXPECT_TRUE (offered.matchesFile (outcome.installer));
            EXPECT_EQ (job.bytesDone.load(), offered.size);
        }
        else
        {
            EXPECT_TRUE (subfolders.isEmpty()) << c.what << ": the download's folder is still there";
            EXPECT_EQ (outcome.installer, juce::File()) << c.what;
        }
    }

    // A download folder that cannot be made.
    const auto blocker = temp.folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    DownloadJob job;
    EXPECT_EQ (runUpdateJob ({ juce::URL (server.url ("/good/Setup.exe")), offered, blocker.getChildFile ("update"), server.download(),
                               verdict (SignatureVerdict::accepted) },
                             job)
                   .result,
               JobResult::cannotSave);
}

TEST (UpdateDownload, MatchingTheListNeedsSizeAndDigestOfTheWholeFile)
{
    TemporaryFolder temp;
    const auto body = test::setupBytes (1000);
    const auto file = temp.folder.getChildFile ("Setup.exe");
    file.replaceWithData (body.data(), body.size());

    UpdateInfo info;
    info.size = 1000;
    info.sha256 = sha256Of (body);
    EXPECT_TRUE (info.matchesFile (file));
    EXPECT_FALSE (info.matchesFile (temp.folder));
    EXPECT_FALSE (info.matchesFile (temp.folder.getChildFile ("none.exe")));
    EXPECT_FALSE (info.matchesFile ({}));
    info.size = 999;
    EXPECT_FALSE (info.matchesFile (file));
    info.size = 1000;
    info.sha256 = sha256Of (body.substr (0, 999) + "!");
    EXPECT_FALSE (info.matchesFile (file));
}

TEST (UpdateDownload, SignerRulesCompareSubjectAndIssuer)
{
    const SignerInfo maker { SignerStatus::none, "CN=Maker", "CN=Issuer", "AB", "" };
    const auto signedBy = [] (const char* subject, const char* issuer, SignerStatus status)
    { return SignerInfo { status, subject, issuer, "CD", "" }; };

    EXPECT_EQ (signatureVerdict ({}, signedBy ("CN=Maker", "CN=Issuer", SignerStatus::trusted)), SignatureVerdict::unsignedBuild);
    EXPECT_EQ (signatureVerdict (maker, signedBy ("CN=Maker", "CN=Issuer", SignerStatus::trusted)), SignatureVerdict::accepted);
    EXPECT_EQ (signatureVerdict (maker, signedBy ("CN=Maker", "CN=Other", SignerStatus::trusted)), SignatureVerdict::refused);
    EXPECT_EQ (signatureVerdict (maker, signedBy ("CN=maker", "CN=Issuer", SignerStatus::trusted)), SignatureVerdict::refused);
    EXPECT_EQ (signatureVerdict (maker, signedBy ("", "", SignerStatus::none)), SignatureVerdict::refused);
    EXPECT_EQ (signatureVerdict (maker, signedBy ("CN=Maker", "CN=Issuer", SignerStatus::revocationUnknown)),
               SignatureVerdict::revocationUnknown);
    EXPECT_EQ (signatureVerdict (maker, signedBy ("CN=Maker", "CN=Issuer", SignerStatus::untrusted)), SignatureVerdict::refused);

    // Linux programs carry no signature: this copy reads as unsigned.
    EXPECT_EQ (readSignerInfo (juce::File::getSpecialLocation (juce::File::currentExecutableFile), true).subject, "");
    EXPECT_EQ (readSignerInfo ({}, true).detail, "no such file");
}

TEST (UpdateDownload, TheSetupProgramGetsTheInterfaceLanguage)
{
    EXPECT_EQ (installerArguments ("es"), "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=es /AUTOUPDATE");
    EXPECT_EQ (installerArguments ("ru"), "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=ru /AUTOUPDATE");
    EXPECT_EQ (installerArguments ("de"), "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=en /AUTOUPDATE");
    EXPECT_EQ (installerArguments ("en"), "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=en /AUTOUPDATE");
}
