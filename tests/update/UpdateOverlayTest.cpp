/*
 * Drives the update overlay through checks, offers, downloads, the hand-over to the installer and
 * its destruction. The fixture points the overlay's hooks at a loopback server and at counters and
 * flags of its own. A check or download runs on a worker, which posts its result to the message
 * thread; a test starts one, delivers messages until the fetch is over or the state leaves
 * downloading, then reads state, message and counters. Results therefore never arrive between two
 * plain statements, and several tests rely on that to hold one back. The last test needs a process
 * of its own.
 */
#include "SlowLookups.h"
#include "UpdateTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "support/ChildTrials.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"

#include "settings/SettingsFile.h"
#include "theme/Skins.h"
#include "update/UpdateOverlay.h"
#include "update/UpdateOverlayIds.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>

using namespace vorant;
using State = UpdateOverlay::State;
using update::InstallKind;

namespace
{
juce::Button& buttonOf (UpdateOverlay& overlay, const char* id)
{
    // The cast also takes the null pointer of an unknown id, so a missing child and a child that
    // is no button end in the same exception. It names the id and fails the test, where a null
    // reference would crash it.
    auto* button = dynamic_cast<juce::Button*> (overlay.findChildWithID (id));
    if (button == nullptr)
        throw std::runtime_error (std::string ("no button ") + id);
    return *button;
}

/** A click as the user makes it: the button's click message, delivered. */
void click (UpdateOverlay& overlay, const char* id)
{
    buttonOf (overlay, id).triggerClick();
    // triggerClick only posts the click. Without this delivery the caller would still see the
    // state from before it.
    test::deliverPostedMessages();
}

/** The overlay with its hooks recorded, a test key pair, a download folder of its own and
    the loopback server as the maker's website. */
class UpdateOverlayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { signer = std::make_unique<test::OpensslSigner>(); }
    static void TearDownTestSuite() { signer.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (signer->error().isEmpty()) << signer->error();
        // Checked before configure, which reads the key and builds the addresses from the running
        // server.
        ASSERT_TRUE (server.isListening());
        downloads.createDirectory();
        configure (overlay);
    }

    void TearDown() override { downloads.deleteRecursively(); }

    // Tests that need a second overlay call this as well. The hooks capture the fixture, so all
    // overlays share its counters, flags and skipped version, and a test that uses several has to
    // reset them in between.
    void configure (UpdateOverlay& o)
    {
        o.setSize (1100, 680);
        o.currentVersion = "1.2.0";
        o.publicKey = signer->publicKey();
        o.listUrl = server.url ("/vorant/update.json");
        o.downloadBaseUrl = server.url ("/downloads/");
        o.fetchList = server.fetchList();
        o.download = server.download();
        o.productPageUrl = "https://www.example.org/plugins/vorant/";
        // A folder below the test's own one. Each download run makes a job folder in it, so
        // counting those shows what a run left behind.
        o.tempFolder = downloads.getChildFile ("update");
        o.getSkipVersion = [this] { return skipped; };
        o.setSkipVersion = [this] (const juce::String& v) { skipped = v; };
        o.recordCheck = [this] { ++recorded; };
        o.canShowNow = [this] { return showNow; };
        o.openProductPage = [this] { ++productPages; };
        o.startInstaller = [this] (const juce::File& f, std::function<void (bool)> report)
        {
            // Noted before anything is reported, so a hand-over counts even when the start then
            // fails. The outcome travels through report, at once or later from reportStart; the
            // return value is true in both cases.
            started.push_back (f);
            if (quitAgreedAtOnce)
                report (startResult);
            else
                reportStart = std::move (report);
            return true;
        };
        // Accepts any file, as the test bytes carry no code signature and would otherwise never
        // get as far as the installer. The row that wants the system's own check puts it in here.
        o.checkSignature = [] (const juce::File&) { return update::SignatureVerdict::accepted; };
    }

    /** The server offers version with a setup program of these bytes, signed by the test key. */
    void publish (const juce::String& version, const std::string& setup = test::setupBytes (100000), const juce::String& file = "Setup-1.3.exe")
    {
        // Hash and size are taken from the given bytes, but the setup program itself is not served
        // here. A test serves it separately and can so deliver bytes that differ from those the
        // list names.
        const auto list = test::listJson (version, file, juce::SHA256 (setup.data(), setup.size()).toHexString(), (juce::int64) setup.size());
        server.serve ("/vorant/update.json", { 200, list.toStdString() });
        server.serve ("/vorant/update.json.sig", { 200, signer->sign (list).toStdString() });
        ASSERT_TRUE (signer->error().isEmpty()) << signer->error();
    }

    /** An installed copy offered 1.3 by a manual check, whose setup program of these bytes the
        server holds. */
    void offerInstalledCopy (const std::string& setup)
    {
        // Set before the check because the kind decides what the primary button does: only an
        // installed copy downloads, the other kinds open a web page.
        overlay.installKind = InstallKind::installed;
        publish ("1.3", setup);
        server.serve ("/downloads/Setup-1.3.exe", { 200, setup });
        checkNow (true);
    }

    /** Runs a check and waits for its answer. */
    void checkNow (bool manual)
    {
        overlay.check (manual);
        // The answer counts as in only once the message thread has handled it, so state and
        // counters are final after this. ASSERT leaves just this helper: the test is marked as
        // failed, but its caller goes on.
        ASSERT_TRUE (test::runMessagesUntil ([this] { return ! overlay.isFetchInFlight(); }));
    }

    /** Accepts the offer in an installed copy and waits for the download's end. */
    void downloadNow()
    {
        // In any other state the primary button is hidden, disabled or means Close, so a click
        // there would test something else.
        ASSERT_EQ (overlay.getState(), State::available);
        click (overlay, ids::update::primary);
        // The click has been delivered by now, so this wait cannot end on the state from before
        // it.
        ASSERT_TRUE (test::runMessagesUntil ([this] { return overlay.getState() != State::downloading; }));
    }

    juce::StringArray jobFolders() const
    {
        juce::StringArray names;
        for (const auto& f : downloads.getChildFile ("update").findChildFiles (juce::File::findDirectories, false))
            names.add (f.getFileName());
        return names;
    }

    static std::unique_ptr<test::OpensslSigner> signer;
    // Declared before the overlay on purpose: members are destroyed in reverse order, so the
    // overlay and its workers are gone before the server they talk to.
    test::LoopbackServer server;
    // createTempFile only picks an unused name and creates nothing; SetUp turns it into a folder.
    juce::File downloads = juce::File::createTempFile ("update-downloads");
    UpdateOverlay overlay;

    juce::String skipped;
    int recorded = 0, productPages = 0;
    // These steer the hooks: whether an offer may show now, what the installer start reports, and
    // whether it reports at once or leaves the callback in reportStart for the test to call.
    bool showNow = true, startResult = true, quitAgreedAtOnce = true;
    std::function<void (bool)> reportStart;
    std::vector<juce::File> started;
};

std::unique_ptr<test::OpensslSigner> UpdateOverlayTest::signer;
} // namespace

TEST (UpdateOverlayButtons, TextsAndVisibilityFollowStateAndKind)
{
    const juce::String close = "Close", later = "Later", cancel = "Cancel";
    const juce::String update = "Update", page = "Download page";
    const juce::String updateTip = "Download the new version, install it and start VORANT again";
    const juce::String pageTip = "Open the VORANT page on www.example.org in the browser";
    const juce::String laterTip = "Not now: VORANT asks again at a later start";

    // The third button shows only while an offer is open. A running download keeps the primary
    // button in place with its text but disabled, its tooltip back to Close, and turns the second
    // into Cancel. While checking, the primary button is hidden, yet its text is already Close.
    const struct
    {
        State state;
        InstallKind kind;
        juce::String primary, primaryTip;
        bool primaryShown, primaryEnabled;
        juce::String second, secondTip;
        bool secondShown, thirdShown;
    } cases[] = {
        { State::idle, InstallKind::installed, close, close, true, true, later, laterTip, false, false },
        { State::checking, InstallKind::plugin, close, close, false, true, later, laterTip, false, false },
        { State::available, InstallKind::installed, update, updateTip, true, true, later, laterTip, true, true },
        { State::available, InstallKind::plugin, page, pageTip, true, true, later, laterTip, true, true },
        { State::available, InstallKind::portable, page, pageTip, true, true, later, laterTip, true, true },
        { State::downloading, InstallKind::installed, update, close, true, false, cancel, "Stop the download", true, false },
        { State::downloading, InstallKind::portable, page, close, true, false, cancel, "Stop the download", true, false },
        { State::upToDate, InstallKind::installed, close, close, true, true, later, laterTip, false, false },
        { State::failed, InstallKind::plugin, close, close, true, true, later, laterTip, false, false },
    };

    // setState shows each state without a check, so this overlay needs no key, list address or
    // server. The product page is set because its host appears in the tooltip.
    UpdateOverlay overlay;
    overlay.productPageUrl = "https://www.example.org/plugins/vorant/";
    for (const auto& c : cases)
    {
        const auto what = juce::String ((int) c.state) + "/" + juce::String ((int) c.kind);
        const auto looks = updateButtonLooks (c.state, c.kind, "www.example.org");
        EXPECT_EQ (looks.primary.text, c.primary) << what;
        EXPECT_EQ (looks.primary.tooltip, c.primaryTip) << what;
        EXPECT_EQ (looks.primary.visible, c.primaryShown) << what;
        EXPECT_EQ (looks.primary.enabled, c.primaryEnabled) << what;
        EXPECT_EQ (looks.second.text, c.second) << what;
        EXPECT_EQ (looks.second.tooltip, c.secondTip) << what;
        EXPECT_EQ (looks.second.visible, c.secondShown) << what;
        EXPECT_EQ (looks.third.visible, c.thirdShown) << what;
        EXPECT_EQ (looks.third.text, "Skip this version");
        EXPECT_EQ (looks.third.tooltip, "Do not offer this version again. The next one is offered as usual.");

        // The overlay's own buttons show the same.
        overlay.installKind = c.kind;
        // The kind is set first, so that this call brings the buttons in line with both.
        overlay.setState (c.state);
        EXPECT_EQ (buttonOf (overlay, ids::update::primary).getButtonText(), c.primary) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::primary).getTooltip(), c.primaryTip) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::primary).isVisible(), c.primaryShown) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::primary).isEnabled(), c.primaryEnabled) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::later).getButtonText(), c.second) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::later).isVisible(), c.secondShown) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::skip).isVisible(), c.thirdShown) << what;
        EXPECT_EQ (buttonOf (overlay, ids::update::close).getTooltip(), close);
    }
}

TEST (UpdateOverlayButtons, TextsFollowTheLanguageAfterRefresh)
{
    test::EnglishAfterwards english;
    UpdateOverlay overlay;
    overlay.installKind = InstallKind::installed;
    overlay.setState (State::available);
    i18n::setLanguage ("ru", false);
    overlay.refreshButtons();
    EXPECT_EQ (buttonOf (overlay, ids::update::primary).getButtonText(), juce::String::fromUTF8 ("Обновить"));
    EXPECT_EQ (buttonOf (overlay, ids::update::skip).getButtonText(), juce::String::fromUTF8 ("Пропустить эту версию"));
    EXPECT_EQ (buttonOf (overlay, ids::update::close).getTooltip(), juce::String::fromUTF8 ("Закрыть"));
    // No list was read, so the offered version is empty and the title ends at the blank in front
    // of it.
    EXPECT_EQ (overlay.statusTitle(), juce::String::fromUTF8 ("Доступна версия VORANT "));
}

TEST (UpdateOverlayLayout, TheCardStaysCentredAndReachesPastASmallWindow)
{
    const auto big = updateOverlayLayout (1100, 680);
    // The card is centred: (1100 - 480) / 2 = 310 and (680 - 400) / 2 = 140. The button row starts
    // 32 px inside it at 342 and leaves gaps of 8: 342 + 130 + 8 = 480 and 480 + 96 + 8 = 584. It
    // ends at 758, again 32 px before the card's right edge at 790.
    EXPECT_EQ (test::rectangles ({ big.card, big.closeButton, big.primary, big.second, big.third }),
               test::rectangles ({ { 310, 140, 480, 400 }, { 744, 154, 30, 30 }, { 342, 484, 130, 34 }, { 480, 484, 96, 34 },
                                   { 584, 484, 174, 34 } }));
    const auto small = updateOverlayLayout (461, 300);
    // (461 - 480) / 2 is -9.5, which integer division makes -9 where rounding down would give -10.
    // Height gives (300 - 400) / 2 = -50. The card keeps its size and runs past the window's
    // edges.
    EXPECT_EQ (small.card, juce::Rectangle<int> (-9, -50, 480, 400)); // rounded toward zero

    UpdateOverlay overlay;
    // At this size the card spans x from -10 to 470 and y from 100 to 500, so it covers the full
    // width. Only a strip above or below is left for a click outside.
    overlay.setSize (460, 600);
    overlay.setState (State::failed);
    overlay.present();
    test::pressMouse (overlay, { 230, 300 }); // on the card
    EXPECT_TRUE (overlay.isVisible());
    test::pressMouse (overlay, { 230, 50 }); // above it
    EXPECT_FALSE (overlay.isVisible());
    // Dismissing a failed check drops it back to idle. An open offer behaves differently and is
    // kept when the overlay hides.
    EXPECT_EQ (overlay.getState(), State::idle);
}

TEST (UpdateOverlaySettings, TheAutomaticCheckIsOffOnlyForExactlyZero)
{
    test::TemporaryDocuments documents;
    // Read before anything is written: a missing setting counts as on.
    EXPECT_TRUE (update::readUpdateAutoCheck());
    // The text is compared as it stands, neither trimmed nor read as a number, so " 0" leaves the
    // check on.
    for (const auto& [value, on] : { std::pair<const char*, bool> { "0", false }, { "1", true }, { "", true }, { " 0", true }, { "off", true } })
    {
        ASSERT_TRUE (writeSetting ("updateAutoCheck", value));
        EXPECT_EQ (update::readUpdateAutoCheck(), on) << value;
    }
}

TEST_F (UpdateOverlayTest, AManualCheckShowsAtOnceThenTheOffer)
{
    publish ("1.3");
    overlay.check (true);
    // No message has been delivered since the call, so this is what check itself sets, before any
    // answer.
    EXPECT_EQ (overlay.getState(), State::checking);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.statusTitle(), "Checking for updates...");

    ASSERT_TRUE (test::runMessagesUntil ([this] { return ! overlay.isFetchInFlight(); }));
    EXPECT_EQ (overlay.getState(), State::available);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getOffered().version, "1.3");
    EXPECT_EQ (overlay.statusTitle(), "VORANT 1.3 is available");
    EXPECT_EQ (recorded, 1);
    EXPECT_EQ (server.requestsFor ("/vorant/update.json.sig"), 1);
}

TEST_F (UpdateOverlayTest, EachOutcomeOfACheck)
{
    const auto list13 = test::listJson ("1.3"), list120 = test::listJson ("1.2.0");
    const auto sig13 = signer->sign (list13), sig120 = signer->sign (list120);
    // Changed after signing and of the same length, so the list still reads well and only its
    // signature fails.
    const auto changed = list13.replace ("Faster", "Fester");
    const juce::String notVerified = "The update list on the website could not be verified, so no update is offered.";
    const juce::String notRead = "The update list could not be read. Check the internet connection and try again.";

    // An automatic check stays silent unless there is an offer; a manual one shows every outcome,
    // even over another overlay. The check is recorded once the list has verified, whether or not
    // it holds an offer, and not when it was unreadable or refused.
    const struct
    {
        const char* what;
        juce::String list, signature, skip;
        bool manual, canShow;
        State state;
        bool shown, pending;
        int recorded;
        juce::String message;
    } cases[] = {
        { "offer, automatic", list13, sig13, "", false, true, State::available, true, false, 1, "" },
        { "offer while another overlay shows", list13, sig13, "", false, false, State::available, false, true, 1, "" },
        { "offer, manual, another overlay shows", list13, sig13, "", true, false, State::available, true, false, 1, "" },
        { "skipped, automatic", list13, sig13, "1.3.0", false, true, State::idle, false, false, 1, "" },
        { "skipped, manual", list13, sig13, "1.3.0", true, true, State::available, true, false, 1, "" },
        { "not newer, automatic", list120, sig120, "", false, true, State::idle, false, false, 1, "" },
        { "not newer, manual", list120, sig120, "", true, true, State::upToDate, true, false, 1, "" },
        { "changed after signing, automatic", changed, sig13, "", false, true, State::idle, false, false, 0, "" },
        { "changed after signing, manual", changed, sig13, "", true, true, State::failed, true, false, 0, notVerified },
        { "unreadable, automatic", "", "", "", false, true, State::idle, false, false, 0, "" },
        { "unreadable, manual", "", "", "", true, true, State::failed, true, false, 0, notRead },
        // A list whose signature could not be fetched was not read; one that came is checked.
        { "signature unreadable, automatic", list13, "", "", false, true, State::idle, false, false, 0, "" },
        { "signature unreadable, manual", list13, "", "", true, true, State::failed, true, false, 0, notRead },
        { "not a signature, manual", list13, "bm90IGEgc2lnbmF0dXJl", "", true, true, State::failed, true, false, 0, notVerified },
    };

    for (const auto& c : cases)
    {
        // A fresh overlay for each row, since a state, message or waiting offer left by the row
        // before would colour the next. The counters live in the fixture and are reset by hand.
        UpdateOverlay o;
        configure (o);
        recorded = 0;
        skipped = c.skip;
        showNow = c.canShow;
        // The hook owns copies of its texts because it runs on a worker. An empty text stands for
        // a transfer that failed, which is why an empty signature reads as "could not be read" and
        // a wrong one as "could not be verified".
        o.fetchList = [list = c.list, signature = c.signature] (const juce::String&, update::Cancellation&)
        { return update::ListTexts { list, signature }; };

        o.check (c.manual);
        ASSERT_TRUE (test::runMessagesUntil ([&o] { return ! o.isFetchInFlight(); })) << c.what;
        EXPECT_EQ (o.getState(), c.state) << c.what;
        EXPECT_EQ (o.isVisible(), c.shown) << c.what;
        EXPECT_EQ (o.isPendingShow(), c.pending) << c.what;
        EXPECT_EQ (recorded, c.recorded) << c.what;
        EXPECT_EQ (o.getMessage(), c.message) << c.what;
        // A check leaves a message only when it failed, so the error mark and a non-empty message
        // go together here. A download also has messages that are no errors.
        EXPECT_EQ (o.isMessageError(), c.message.isNotEmpty()) << c.what;
    }
}

TEST_F (UpdateOverlayTest, AnOfferThatHadToWaitShowsOnceTheOtherOverlayCloses)
{
    publish ("1.3");
    showNow = false;
    checkNow (false);
    ASSERT_TRUE (overlay.isPendingShow());

    // Asking too early costs nothing: canShowNow is consulted again and the offer keeps waiting.
    overlay.showPendingOffer();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (overlay.isPendingShow());

    showNow = true;
    overlay.showPendingOffer();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.isPendingShow());
}

TEST_F (UpdateOverlayTest, ACheckDuringAFetchWaitsForItAndMakesItManual)
{
    std::promise<void> gate;
    // A shared_future can be copied, and std::function needs a hook that can be copied; a plain
    // future can only be moved.
    auto opened = gate.get_future().share();
    std::atomic<int> fetches { 0 };
    const auto list = test::listJson ("1.2.0"); // nothing newer: only a manual check shows that
    const auto signature = signer->sign (list);
    overlay.fetchList = [&, opened] (const juce::String&, update::Cancellation&)
    {
        ++fetches;
        opened.wait();
        return update::ListTexts { list, signature };
    };

    overlay.check (false);
    // Starts no second fetch but turns the running one into a manual check. The gate keeps the
    // fetch blocked until both calls are made, so the second surely falls within it.
    overlay.check (true);
    EXPECT_EQ (overlay.getState(), State::checking);
    gate.set_value();
    ASSERT_TRUE (test::runMessagesUntil ([this] { return ! overlay.isFetchInFlight(); }));

    // One fetch, and the outcome is shown as for a manual check. Had the check stayed automatic,
    // an equal version would have ended in idle with nothing visible.
    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (overlay.getState(), State::upToDate);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (recorded, 1);
}

TEST_F (UpdateOverlayTest, LaterAndEscapeKeepTheOfferSkipStoresTheVersion)
{
    publish ("1.3");
    checkNow (true);
    ASSERT_EQ (overlay.getState(), State::available);

    click (overlay, ids::update::later);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getState(), State::available);

    // A manual check shows the kept offer again, refreshed by the new list.
    checkNow (true);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getState(), State::available);

    // Escape with Shift does not dismiss and is left to the window; plain Escape hides, the offer stays.
    EXPECT_FALSE (test::pressKey (overlay, juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (test::pressKey (overlay, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getState(), State::available);

    // Brings the hidden offer back without a new check, so the skip below acts on the offer
    // already held.
    overlay.present();
    click (overlay, ids::update::skip);
    EXPECT_EQ (skipped, "1.3");
    // Later and Escape leave the offer open; skipping gives it up.
    EXPECT_EQ (overlay.getState(), State::idle);
    EXPECT_FALSE (overlay.isVisible());

    // The skipped version stays quiet in an automatic check and shows in a manual one.
    checkNow (false);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getState(), State::idle);
    checkNow (true);
    EXPECT_EQ (overlay.getState(), State::available);
}

TEST_F (UpdateOverlayTest, OtherKindsOpenTheProductPageAndPackagesNeverCheck)
{
    int downloadCalls = 0;
    // Replaces the transfer with a counter, so that a download started by mistake would be seen
    // and would fetch nothing.
    overlay.download = [&] (const juce::URL&, const juce::File&, juce::int64, update::Cancellation&, const update::DownloadProgress&)
    {
        ++downloadCalls;
        return false;
    };
    publish ("1.3");
    for (const auto kind : { InstallKind::plugin, InstallKind::portable })
    {
        overlay.installKind = kind;
        checkNow (true);
        click (overlay, ids::update::primary);
        // The page opens and the overlay hides, but the offer stays, since nothing has been
        // installed yet. The second kind starts from this kept offer.
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_EQ (overlay.getState(), State::available);
    }
    EXPECT_EQ (productPages, 2);
    EXPECT_EQ (downloadCalls, 0);

    overlay.installKind = InstallKind::packaged;
    overlay.dismiss();
    // The rounds above have made requests already, so the count is taken here and must stay the
    // same.
    const int requests = server.requestsFor ("/vorant/update.json");
    overlay.check (true);
    test::deliverPostedMessages();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isFetchInFlight());
    EXPECT_EQ (server.requestsFor ("/vorant/update.json"), requests);
}

TEST_F (UpdateOverlayTest, EachEndOfADownloadSaysWhatHappened)
{
    const auto setup = test::setupBytes (300000);
    auto flipped = setup;
    // Flips one bit and keeps the length, so the size still fits and only the hash can tell.
    flipped[123456] = (char) (flipped[123456] ^ 0x40);

    const juce::String startedText = "The installer has started. VORANT closes now and starts again when it is done.";
    // One byte too many, 300001 against the 300000 listed, counts as a transfer that went wrong,
    // not as a wrong file. The number of starts is also the number of job folders expected to
    // remain: a file handed to the installer must stay on disk, even when the start fails.
    const struct
    {
        const char* what;
        std::string served;
        bool useSystemSignerCheck, installerStarts;
        juce::String message;
        bool error;
        size_t starts;
    } cases[] = {
        { "exact and signed", setup, false, true, startedText, false, 1 },
        { "the installer does not start", setup, false, false, "The installer could not be started. Nothing was changed.", true, 1 },
        { "one byte too many", setup + "!", false, true, "The download did not finish. Check the internet connection and try again.", true, 0 },
        { "one byte flipped", flipped, false, true,
          "The downloaded file is not the one the signed list names: it was incomplete or changed on the way. Nothing was installed.", true, 0 },
        { "this system's signer check", setup, true, true, "The update is not signed by CALDERWYNSOUNDS: it was not installed.", true, 0 },
    };

    overlay.installKind = InstallKind::installed;
    // Published once, from the intact bytes. The rows change only what the server delivers, so the
    // signed list goes on naming the original.
    publish ("1.3", setup);
    checkNow (true);
    for (const auto& c : cases)
    {
        server.serve ("/downloads/Setup-1.3.exe", { 200, c.served });
        // Cleared for each row. The folders need no such step: the first two rows each expect
        // exactly one and the third none, so a new run also clears away the folder an earlier one
        // left.
        started.clear();
        startResult = c.installerStarts;
        // Never set back, so the row that uses the system's check has to stay last.
        if (c.useSystemSignerCheck)
            overlay.checkSignature = update::checkInstallerSignature;

        downloadNow();
        EXPECT_EQ (overlay.getState(), State::available) << c.what;
        EXPECT_EQ (overlay.getMessage(), c.message) << c.what;
        EXPECT_EQ (overlay.isMessageError(), c.error) << c.what;
        EXPECT_EQ (started.size(), c.starts) << c.what;
        // The file handed over is the checked one; a failed run leaves no folder behind.
        EXPECT_EQ (jobFolders().size(), c.starts) << c.what;
        for (const auto& f : started)
            EXPECT_TRUE (overlay.getOffered().matchesFile (f)) << c.what;
    }
}

// The setup program starts only once the application may quit, which can take a question
// first: meanwhile the overlay says so; then it says whether the program started, or, when the
// user chose to stay, keeps the offer as it was.
TEST_F (UpdateOverlayTest, TheInstallerWaitsUntilQuittingIsAgreed)
{
    const auto setup = test::setupBytes (50000);
    offerInstalledCopy (setup);
    quitAgreedAtOnce = false;

    for (const bool starts : { true, false })
    {
        // Emptied so that a callback left from the first round cannot pass for one from this
        // round.
        reportStart = nullptr;
        downloadNow();
        ASSERT_TRUE (reportStart != nullptr);
        // The download itself is over by now. Waiting for the user's answer is no state of its own
        // and shows only in the message.
        EXPECT_EQ (overlay.getState(), State::available);
        EXPECT_EQ (overlay.getMessage(), "The installer starts once VORANT has closed. Where presets hold unsaved changes, it asks first.");
        EXPECT_FALSE (overlay.isMessageError());

        // The message changes within this call, with nothing posted in between. A failed start
        // leaves the offer open, so the button can be used again.
        reportStart (starts);
        EXPECT_EQ (overlay.getMessage(), starts ? "The installer has started. VORANT closes now and starts again when it is done."
                                                : "The installer could not be started. Nothing was changed.");
        EXPECT_EQ (overlay.isMessageError(), ! starts);
    }
}

TEST_F (UpdateOverlayTest, TheFileIsProvedAgainRightBeforeItStarts)
{
    const auto setup = test::setupBytes (50000);
    offerInstalledCopy (setup);

    // Called directly because click delivers messages, which could hand over the result before the
    // file is changed.
    overlay.update(); // the primary button's action, with no message delivered meanwhile
    // The worker has posted its result; before the message thread takes it, the file changes.
    ASSERT_TRUE (test::waitUntil ([this] { return overlay.runningWorkers() == 0; }));
    // The job folder's name is chosen by the run, so it is read from the disk.
    const auto folders = jobFolders();
    ASSERT_EQ (folders.size(), 1);
    const auto file = downloads.getChildFile ("update").getChildFile (folders[0]).getChildFile ("Setup-1.3.exe");
    ASSERT_TRUE (file.existsAsFile());
    // The worker has already accepted the file by this point. What stops it now is the second
    // comparison with the list, made when the message thread takes the result.
    file.replaceWithText ("something else");

    ASSERT_TRUE (test::runMessagesUntil ([this] { return overlay.getState() != State::downloading; }));
    EXPECT_TRUE (started.empty());
    EXPECT_TRUE (overlay.isMessageError());
    EXPECT_TRUE (overlay.getMessage().startsWith ("The downloaded file is not the one the signed list names"));
    EXPECT_FALSE (file.exists());
}

TEST_F (UpdateOverlayTest, CancelSaysSoAtOnceAndTheLateResultChangesNothing)
{
    test::ClassicAfterwards classic;
    const auto setup = test::setupBytes (200000);
    overlay.installKind = InstallKind::installed;
    publish ("1.3", setup);
    server.serve ("/downloads/Setup-1.3.exe", { 200, setup, 0 }); // headers, then nothing until released
    checkNow (true);

    click (overlay, ids::update::primary);
    // The server has reached its stall, so the transfer is under way and no byte of the file has
    // been sent.
    ASSERT_TRUE (server.waitForStalls (1));
    EXPECT_EQ (overlay.getState(), State::downloading);
    EXPECT_EQ (overlay.downloadedBytes(), 0);

    // Before the first byte the bar is already 6 px long, in the highlight over the track.
    const auto card = updateOverlayLayout (overlay.getWidth(), overlay.getHeight()).card;
    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
    // 34 px from the card's edge falls within the first 6 px of the bar, 60 px lies past them on
    // the bare track. With 0 bytes received, a bar drawn strictly to scale would show no highlight
    // at all.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (card.getX() + 34, card.getY() + 289), theme::paletteColour (theme::Role::cyan), 40));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (card.getX() + 60, card.getY() + 289), theme::paletteColour (theme::Role::outline), 40));

    click (overlay, ids::update::later); // "Cancel" while downloading
    // The state changes with the click; the worker has not yet been waited for.
    EXPECT_EQ (overlay.getState(), State::available);
    EXPECT_EQ (overlay.getMessage(), "The download was cancelled.");
    EXPECT_FALSE (overlay.isMessageError());
    // -1 means that no download is running, as opposed to 0 for one that has received nothing so
    // far.
    EXPECT_EQ (overlay.downloadedBytes(), -1);

    // A second download starts while the first one's worker is still winding down; the
    // first one's late result must not end the second.
    click (overlay, ids::update::primary);
    // The server counts stalls and closed connections over the whole test: one abandoned is the
    // first transfer, two stalls mean the second has begun as well.
    ASSERT_TRUE (server.waitForAbandoned (1));
    ASSERT_TRUE (server.waitForStalls (2));
    // Only the second worker is left. The first has finished, so its result is either delivered
    // here or by the next line.
    ASSERT_TRUE (test::runMessagesUntil ([this] { return overlay.runningWorkers() == 1; }));
    test::deliverPostedMessages();
    EXPECT_EQ (overlay.getState(), State::downloading);
    // A new download clears the message left by the cancelled one.
    EXPECT_EQ (overlay.getMessage(), "");
    EXPECT_EQ (jobFolders().size(), 1); // the cancelled run's folder is gone

    server.release();
    ASSERT_TRUE (test::runMessagesUntil ([this] { return overlay.getState() != State::downloading; }));
    EXPECT_EQ (overlay.getMessage(), "The installer has started. VORANT closes now and starts again when it is done.");
    ASSERT_EQ (started.size(), 1u);
    EXPECT_TRUE (overlay.getOffered().matchesFile (started[0]));
}

TEST_F (UpdateOverlayTest, DestroyedMidFetchOrMidDownloadItReturnsAtOnceAndNothingRunsLater)
{
    // The transfers' own time-outs are 10 s (list) and 15 s (download); a destructor that
    // waited for the stalled server would take that long.
    constexpr double deadlineMs = 5000.0;
    publish ("1.3");
    // Sends 5 bytes and then stalls, so the worker hangs in the middle of a transfer.
    server.serve ("/vorant/update.json", { 200, "{\"format\": 1, \"version\": ", 5 });
    const auto list = test::listJson ("1.3");
    const auto signature = signer->sign (list);

    std::atomic<bool> fetchReturned { false };
    auto fetching = std::make_unique<UpdateOverlay>();
    configure (*fetching);
    // Makes the real transfer, so cancelling it is what ends the wait, then throws its answer away
    // and returns a valid list. A result handled after destruction would then show in the recorded
    // count.
    fetching->fetchList = [&] (const juce::String& url, update::Cancellation& cancellation)
    {
        server.fetchList() (url, cancellation);
        fetchReturned = true;
        return update::ListTexts { list, signature }; // would offer and record, were it handled
    };
    fetching->check (false);
    ASSERT_TRUE (server.waitForStalls (1));

    auto start = juce::Time::getMillisecondCounterHiRes();
    fetching.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, deadlineMs);
    // The hook uses local variables by reference, which holds only because the destructor waits
    // for the worker to leave it. The flag being set right after reset proves that it did.
    EXPECT_TRUE (fetchReturned.load());
    EXPECT_TRUE (server.waitForAbandoned (1));
    // Gives anything the worker had posted its chance to run, now that the overlay is gone.
    test::deliverPostedMessages();
    EXPECT_EQ (recorded, 0);

    // The same for a download the server stalls in the middle of.
    const auto setup = test::setupBytes (100000);
    // Also puts a complete list back in place of the stalled one, so that the second overlay gets
    // its offer.
    publish ("1.3", setup);
    server.serve ("/downloads/Setup-1.3.exe", { 200, setup, 30000 });
    std::atomic<int> signerChecks { 0 };
    auto downloading = std::make_unique<UpdateOverlay>();
    configure (*downloading);
    downloading->installKind = InstallKind::installed;
    // The signature is looked at only after a complete file, so any call would mean that the run
    // went on past the broken transfer.
    downloading->checkSignature = [&] (const juce::File&)
    {
        ++signerChecks;
        return update::SignatureVerdict::accepted;
    };
    downloading->check (true);
    ASSERT_TRUE (test::runMessagesUntil ([&] { return downloading->getState() == State::available; }));
    click (*downloading, ids::update::primary);
    // The second stall of this test; the list fetch above was the first. The server has sent 30000
    // of the 100000 bytes.
    ASSERT_TRUE (server.waitForStalls (2));

    start = juce::Time::getMillisecondCounterHiRes();
    downloading.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, deadlineMs);
    EXPECT_TRUE (server.waitForAbandoned (2));
    test::deliverPostedMessages();
    EXPECT_EQ (signerChecks.load(), 0);
    EXPECT_TRUE (started.empty());
    // The partial file and its folder go with the destroyed overlay, before reset returns.
    EXPECT_TRUE (jobFolders().isEmpty());
}

TEST_F (UpdateOverlayTest, AManualCheckOfAListThatTricklesSaysWhenItRunsOut)
{
    // 160 B/s, never stalled: the 256 KiB read of this list would take half an hour, and the
    // check gives up after its total time (2 s here).
    server.serve ("/vorant/update.json", test::LoopbackServer::Response::trickling (std::string (update::maxListBytes, ' '), 16, 100));
    // The first two limits, 10 s each, do not end the wait: 16 bytes arrive every 100 ms, so the
    // transfer never falls silent. Only the third, the total of 2000 ms, stops it.
    overlay.fetchList = server.fetchList ({ 10000, 10000, 2000 });
    overlay.check (true);
    EXPECT_EQ (overlay.getState(), State::checking);

    ASSERT_TRUE (test::runMessagesUntil ([this] { return ! overlay.isFetchInFlight(); }));
    EXPECT_EQ (overlay.getState(), State::failed);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getMessage(), "The update list could not be read. Check the internet connection and try again.");
    EXPECT_TRUE (overlay.isMessageError());
    // Without a list there is nothing to verify, so the signature is not even asked for.
    EXPECT_EQ (server.requestsFor ("/vorant/update.json.sig"), 0);
}

TEST_F (UpdateOverlayTest, AManualCheckWhoseSignatureRunsOutOfTimeSaysTheListCouldNotBeRead)
{
    // The list comes at once and takes nothing of the check's total time (2 s here); its
    // signature, valid, trickles at 32 B/s, never stalled, and would take ten seconds.
    const auto list = test::listJson ("1.3");
    const auto signature = signer->sign (list).toStdString();
    ASSERT_TRUE (signer->error().isEmpty()) << signer->error();
    server.serve ("/vorant/update.json", { 200, list.toStdString() });
    server.serve ("/vorant/update.json.sig", test::LoopbackServer::Response::trickling (signature, 16, 500));
    // The total covers list and signature together. At 16 bytes every 500 ms only some 64 bytes of
    // the signature arrive within the 2 s.
    overlay.fetchList = server.fetchList ({ 10000, 10000, 2000 });

    checkNow (true);
    EXPECT_EQ (overlay.getState(), State::failed);
    EXPECT_EQ (overlay.getMessage(), juce::String ("The update list could not be read. Check the internet connection and try again."));
    EXPECT_TRUE (overlay.isMessageError());
    EXPECT_EQ (server.requestsFor ("/vorant/update.json.sig"), 1);
    EXPECT_TRUE (server.waitForAbandoned (1)) << "the signature's transfer was closed";
    // A list without its whole signature counts as not read, so no check is recorded.
    EXPECT_EQ (recorded, 0);

    // The same signature, served at once, verifies.
    server.serve ("/vorant/update.json.sig", { 200, signature });
    checkNow (true);
    EXPECT_EQ (overlay.getState(), State::available);
    // The same overlay recovers: a new check clears the earlier error along with the failed state.
    EXPECT_EQ (overlay.getMessage(), "");
}

TEST (UpdateOverlayClosing, ClosedWhileTheServersNameIsLookedUpItReturnsAtOnce)
{
    // The automatic check starts as the editor opens, and the user closes it while a name
    // server that does not answer holds the lookup (a resolver preloaded into a fresh
    // process of this program: update/SlowResolver.cpp, 30 s). Closing must not wait for it.
    if (! test::inProcessWithSlowLookups ("VORANT_SLOW_LOOKUP_CHILD"))
        return;

    const test::SlowLookups resolver;
    // Fatal, as the functions copied below come from the preloaded resolver, and without it the
    // name would be looked up in the ordinary way.
    ASSERT_TRUE (resolver.preloaded()) << "the stand-in resolver is not preloaded";
    const auto begun = resolver.begun;
    const auto ended = resolver.ended;
    const auto release = resolver.release;

    auto overlay = std::make_unique<UpdateOverlay>();
    overlay->installKind = InstallKind::plugin;
    // The .test domain is reserved and has no public entries, so the name belongs to this test
    // alone.
    overlay->listUrl = "https://slow-lookup.test/vorant/update.json";
    overlay->check (false);
    // Closing before the lookup has begun would measure nothing, so the test waits until the
    // resolver has been entered.
    ASSERT_TRUE (test::waitUntil ([&] { return begun() == 1; })) << "the list's address was not looked up";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    overlay.reset();
    const auto joinMs = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("joinMs=%.1f\n", joinMs);
    // Far below the 30 s for which the resolver holds the name, yet with room for a slow machine.
    EXPECT_LT (joinMs, 2000.0) << "closing waited for the name lookup";
    // Shows that the overlay returned while the lookup was still held. Otherwise a short time
    // would prove nothing.
    EXPECT_EQ (ended(), 0) << "the lookup had ended by itself";

    // The lookup left behind ends in libcurl, which is still there.
    release();
    // Waits for the lookup to come back before the test ends, so that its thread does not run on
    // into the process's exit. Messages posted by then are delivered last and find no overlay.
    EXPECT_TRUE (test::waitUntil ([&] { return ended() == 1; }));
    test::deliverPostedMessages();
}
