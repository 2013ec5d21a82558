#pragma once

#include "InstallKind.h"
#include "UpdateDownload.h"
#include "UpdateList.h"
#include "UpdateNetwork.h"
#include "WorkerThreads.h"
#include "theme/CardOverlay.h"
#include "theme/IconButton.h"

#include <functional>
#include <memory>

namespace vorant
{
namespace update
{
    /** The addresses and key this build was configured with (VORANT_WEBSITE_URL and
        VORANT_UPDATE_PUBLIC_KEY, top-level CMakeLists.txt), for the overlay's owner to set. */
    struct Endpoints
    {
        juce::String listUrl, downloadBaseUrl, productPageUrl, publicKey;
    };

    Endpoints builtInEndpoints();

    /** The setting "updateAutoCheck": false only when it reads exactly "0". Message thread. */
    bool readUpdateAutoCheck();

    /** Stores whether the automatic check is on: "1" or "0". Message thread. */
    void writeUpdateAutoCheck (bool on);
} // namespace update

/** Where the update overlay's parts go in an overlay of width x height window pixels: a
    480 x 400 card centred (integer division; it may reach past the edges of a small window),
    the close button in its top right corner and the three buttons in a row at its foot. */
struct UpdateOverlayLayout
{
    juce::Rectangle<int> card, closeButton, primary, second, third;
};

UpdateOverlayLayout updateOverlayLayout (int width, int height);

/** The update check's whole interface, over the whole editor window: hidden until there is
    something to show, then a card with the state of the check or of the download, the
    release notes of an offer and up to three buttons. It holds the check's configuration
    (set by its owner right after construction), fetches and verifies the signed list on a
    worker thread, and in an installed standalone copy downloads and checks the setup
    program on another. Its threads are its own: destroying the overlay cancels their
    transfers and joins them, and a result that arrives later is dropped.

    Message thread; the workers reach it only through posted messages guarded by its alive
    flag (and, for a download, by the job being the current one). */
class UpdateOverlay : public CardOverlay, private juce::Timer
{
public:
    enum class State : int
    {
        idle = 0,        // hidden, nothing to show
        checking = 1,    // a manual check is running
        available = 2,   // a newer release is on offer
        downloading = 3, // the setup program is being downloaded and checked
        upToDate = 4,    // a manual check found nothing newer
        failed = 5       // a manual check could not read or verify the list
    };

    using Job = update::DownloadJob;
    using JobResult = update::JobResult;

    /** Fetches the list and its signature from a list address; the worker thread's
        cancellation aborts a transfer that blocks. */
    using FetchList = std::function<update::ListTexts (const juce::String& listUrl, update::Cancellation& cancellation)>;

    UpdateOverlay();
    ~UpdateOverlay() override;

    // Configuration, set by the owner; each callback may stay empty (its action is then none).
    juce::String currentVersion;
    update::InstallKind installKind = update::InstallKind::plugin;
    juce::String listUrl, downloadBaseUrl, productPageUrl, publicKey;
    /** The download folder; every download empties it first. */
    juce::File tempFolder = update::defaultDownloadFolder();
    std::function<juce::String()> getSkipVersion;
    std::function<void (const juce::String& version)> setSkipVersion;
    /** Runs once for every verified list. */
    std::function<void()> recordCheck;
    /** False while the owner shows another overlay: an automatic offer then waits. */
    std::function<bool()> canShowNow;
    /** Hands the checked setup program over to be started once the application agreed to
        quit (the user may be asked first, and may choose to stay): true when it was taken,
        false when it cannot be started at all. Once quitting was agreed, started reports
        whether the setup program started (the application then quits; it stays when not). */
    std::function<bool (const juce::File& setup, std::function<void (bool started)> started)> startInstaller;
    /** The signer check of a download, on the worker thread. Without it nothing is installed. */
    update::SignatureCheck checkSignature;
    std::function<void()> openProductPage;
    /** HTTPS only (update::fetchUpdateList); an address of another kind fetches nothing. */
    FetchList fetchList = [] (const juce::String& url, update::Cancellation& cancellation)
    {
        return update::fetchUpdateList (url, cancellation);
    };
    /** HTTPS only (update::downloadToFile). */
    update::DownloadFunction download = [] (const juce::URL& url, const juce::File& destination, juce::int64 size,
                                            update::Cancellation& cancellation, const update::DownloadProgress& progress)
    {
        return update::downloadToFile (url, destination, size, cancellation, progress);
    };

    /** Fetches the list (one fetch at a time; a manual request during an automatic fetch
        makes its result manual). A manual check shows the overlay at once. Nothing happens
        in a packaged copy or without fetchList. */
    void check (bool manual);

    /** What a fetch brought: offers a verified newer release, or (manual checks only) says
        that nothing is newer, that the list could not be verified, or that it could not be
        read: the list or its signature is empty (a network failure, a limit run out). */
    void onListFetched (const juce::String& listText, const juce::String& signatureText, bool manual);

    /** Shows an offer that had to wait, once canShowNow allows it. */
    void showPendingOffer();

    /** The primary button on an offer: opens the product page, or in an installed copy
        downloads and checks the setup program. */
    void update();

    /** Stops the running download; the offer stays. */
    void cancelDownload();

    /** The current job's outcome: starts the installer after one more check of the file,
        or says why not. */
    void onJobFinished (JobResult result, const juce::File& installer);

    /** The buttons' texts, tooltips and visibility for the state, in the current language. */
    void refreshButtons();

    /** Hides the overlay; an offer stays, a running download is cancelled. */
    void dismiss();

    /** Stores the offered version as skipped and hides the overlay. */
    void skipThisVersion();

    /** Shows the overlay in front of its siblings, with the keyboard focus. */
    void present();

    void setState (State newState);
    /** text is in the current language already. */
    void setMessage (const juce::String& text, bool isError);

    /** The card's title for the state, in the current language (empty when idle). */
    juce::String statusTitle() const;

    State getState() const noexcept { return state; }
    const update::UpdateInfo& getOffered() const noexcept { return offered; }
    const juce::String& getMessage() const noexcept { return message; }
    bool isMessageError() const noexcept { return messageIsError; }
    bool isPendingShow() const noexcept { return pendingShow; }
    bool isFetchInFlight() const noexcept { return fetchInFlight; }
    /** Bytes of the current download so far; -1 when none runs. */
    juce::int64 downloadedBytes() const noexcept { return job != nullptr ? job->bytesDone.load() : -1; }
    /** Worker threads whose task has not returned yet. */
    int runningWorkers() const { return workers.running(); }

    void resized() override;

private:
    juce::Rectangle<int> cardBounds() const override;
    void paintOnCard (juce::Graphics& g) override;
    void closeOverlay() override { dismiss(); }
    void timerCallback() override;

    void fetchFinished (const update::ListTexts& texts);
    void paintProgressOrMessage (juce::Graphics& g, juce::Rectangle<int> card);
    void paintBody (juce::Graphics& g, juce::Rectangle<int> card);

    State state = State::idle;
    update::UpdateInfo offered;
    juce::String message;
    bool messageIsError = false;
    bool pendingShow = false, fetchInFlight = false, manualCheck = false;
    std::shared_ptr<Job> job;
    juce::TextButton primaryButton, secondButton, thirdButton;
    theme::IconButton closeButton;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    update::WorkerThreads workers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateOverlay)
};

/** What one of the overlay's buttons shows. */
struct UpdateButtonLook
{
    juce::String text, tooltip;
    bool visible = false, enabled = true;
};

/** The overlay's primary, second and third buttons in a state, for an install kind, in the
    current language; productDomain is the website named by the tooltip of "Download page". */
struct UpdateButtonLooks
{
    UpdateButtonLook primary, second, third;
};

UpdateButtonLooks updateButtonLooks (UpdateOverlay::State state, update::InstallKind kind, const juce::String& productDomain);
} // namespace vorant
