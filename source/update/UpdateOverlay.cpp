/*
 * Runs the update card: it checks for a newer release, offers it, downloads it and hands the
 * installer over, all driven by one state value. A check fetches the list on a worker and posts
 * the texts back to the message thread, where onListFetched verifies them and picks the next
 * state. An accepted offer starts a job on a worker in the same way, and onJobFinished takes its
 * result. The weak alive flag guards results that arrive after the overlay is gone, and the shared
 * job pointer guards those of an abandoned download. State changes go through setState, which
 * keeps buttons and painting in step.
 */
#include "UpdateOverlay.h"

#include "UpdateOverlayIds.h"

#include "settings/SettingsFile.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

#include "VorantIdentity.h"

#include <set>

namespace vorant
{
namespace
{
    using theme::Role;
    using i18n::translate;

    constexpr juce::uint8 cardFillAlpha = 245;
    constexpr int cardWidth = 480, cardHeight = 400;
    // The text column leaves the same margin on both sides: 480 - 2 * 32 = 416.
    constexpr int columnX = 32, columnWidth = 416;
    constexpr int repaintIntervalMs = 100;
    const char* const autoCheckKey = "updateAutoCheck";

    // Turns a position measured from the card's top left into the component's coordinates, so the
    // layout numbers hold wherever the card is centred.
    juce::Rectangle<int> onCard (juce::Rectangle<int> card, int x, int y, int w, int h)
    {
        return { card.getX() + x, card.getY() + y, w, h };
    }

    /** text wrapped at word breaks to the area's width, from its top left, in up to maxLines
        lines; a text that needs more lines is drawn smaller to fit. Never squeezed sideways. */
    void drawWrapped (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, Role role, const juce::Font& font,
                      int maxLines)
    {
        g.setColour (theme::readableText (role));
        g.setFont (font);

        // Laid out once without a line limit, to learn how many lines the text needs at full size.
        // addJustifiedText takes the first baseline as its y, hence the ascent added to the area's
        // top.
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText (font, text, (float) area.getX(), (float) area.getY() + font.getAscent(), (float) area.getWidth(),
                                 juce::Justification::left);
        // Glyphs of one line share a baseline, so the number of different baselines is the number
        // of lines. An empty text has none and draws nothing.
        std::set<float> baselines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            baselines.insert (glyphs.getGlyph (i).getBaselineY());

        if ((int) baselines.size() <= maxLines)
            glyphs.draw (g);
        else
            g.drawFittedText (text, area, juce::Justification::topLeft, maxLines, 1.0f);
    }

    juce::String megabytes (juce::int64 bytes)
    {
        // The unit is 1024 * 1024 bytes with one decimal: 31457280 bytes give "30.0".
        return juce::String ((double) bytes / 1048576.0, 1);
    }

    juce::String jobMessage (UpdateOverlay::JobResult result)
    {
        using R = UpdateOverlay::JobResult;
        // There is no default case, so a compiler that warns about unhandled enum values points
        // here when a result is added. The cancelled case leaves the switch for the last return.
        switch (result)
        {
            case R::readyToInstall: return translate ("The installer has started. VORANT closes now and starts again when it is done.");
            case R::downloadFailed: return translate ("The download did not finish. Check the internet connection and try again.");
            case R::fileMismatch:
                return translate ("The downloaded file is not the one the signed list names: it was incomplete or changed on the way. "
                                  "Nothing was installed.");
            case R::notSignedByMaker:
                return translate ("The update is not signed by {maker}: it was not installed.", { { "maker", identity::companyName } });
            case R::signatureUnchecked:
                return translate ("The update's signature could not be checked: the certificate service could not be reached. "
                                  "Nothing was installed. Try again later.");
            case R::cannotSave: return translate ("The update could not be saved in the download folder. Nothing was installed.");
            case R::cancelled: break;
        }
        return translate ("The download was cancelled.");
    }
} // namespace

namespace update
{
    Endpoints builtInEndpoints()
    {
        // Filled by position, so the order must stay that of the fields of Endpoints: list
        // address, download base, product page, public key.
        return { identity::updateListUrl, identity::updateDownloadUrl, identity::productPageUrl, identity::updatePublicKey };
    }

    bool readUpdateAutoCheck()
    {
        // Anything other than "0" counts as on, so only an explicit refusal turns the automatic
        // check off.
        return readSetting (autoCheckKey) != "0";
    }

    void writeUpdateAutoCheck (bool on)
    {
        writeSetting (autoCheckKey, on ? "1" : "0");
    }
} // namespace update

UpdateOverlayLayout updateOverlayLayout (int width, int height)
{
    // Centred in the overlay: at 800 x 600 the card starts at (160, 100). A window smaller than
    // the card gives a negative start, so the card is cut off evenly rather than shrunk.
    const juce::Rectangle<int> card ((width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight);
    UpdateOverlayLayout layout;
    layout.card = card;
    layout.closeButton = onCard (card, 434, 14, 30, 30);
    // The three buttons fill the text column with gaps of 8: 32 + 130 + 8 = 170, 170 + 96 + 8 =
    // 274, and 274 + 174 = 448 is the column's right edge. A change to one width has to move its
    // neighbours.
    layout.primary = onCard (card, 32, 344, 130, 34);
    layout.second = onCard (card, 170, 344, 96, 34);
    layout.third = onCard (card, 274, 344, 174, 34);
    return layout;
}

// Derives the whole button row from the state and the install kind, starting from a plain Close
// button and overriding it step by step. The texts are translated on each call, so a language
// change shows after the next refreshButtons.
UpdateButtonLooks updateButtonLooks (UpdateOverlay::State state, update::InstallKind kind, const juce::String& productDomain)
{
    using S = UpdateOverlay::State;
    const bool offer = state == S::available || state == S::downloading;
    const bool installed = kind == update::InstallKind::installed;

    UpdateButtonLooks looks;
    looks.primary = { translate ("Close"), translate ("Close"), state != S::checking, true };
    looks.second = { translate ("Later"), translate ("Not now: VORANT asks again at a later start"), offer, true };
    looks.third = { translate ("Skip this version"),
                    translate ("Do not offer this version again. The next one is offered as usual."), state == S::available, true };

    // Only an installed copy updates itself; the other kinds get a button for the download page,
    // matching the branch in update().
    if (offer)
    {
        if (installed)
            looks.primary = { translate ("Update"), translate ("Download the new version, install it and start VORANT again"), true, true };
        else
            looks.primary = { translate ("Download page"),
                              translate ("Open the VORANT page on {domain} in the browser", { { "domain", productDomain } }), true, true };
    }
    // Must come after the offer block, which assigns the whole primary look and would switch the
    // button on again. The primary text stays as it was, and the second button becomes the way to
    // stop.
    if (state == S::downloading)
    {
        looks.primary.tooltip = translate ("Close");
        looks.primary.enabled = false;
        looks.second.text = translate ("Cancel");
        looks.second.tooltip = translate ("Stop the download");
    }
    return looks;
}

UpdateOverlay::UpdateOverlay()
    : CardOverlay (cardFillAlpha),
      currentVersion (identity::versionString),
      closeButton (theme::Icon::close, Role::textSecondary)
{
    primaryButton.setComponentID (ids::update::primary);
    secondButton.setComponentID (ids::update::later);
    thirdButton.setComponentID (ids::update::skip);
    closeButton.setComponentID (ids::update::close);

    // The primary and second buttons change meaning with the state, so the handlers look at it
    // when clicked. These tests must agree with the texts updateButtonLooks chooses.
    primaryButton.onClick = [this]
    {
        if (state == State::available)
            update();
        else
            dismiss();
    };
    secondButton.onClick = [this]
    {
        if (state == State::downloading)
            cancelDownload();
        else
            dismiss();
    };
    thirdButton.onClick = [this] { skipThisVersion(); };
    closeButton.onClick = [this] { dismiss(); };

    for (juce::Component* c : { (juce::Component*) &primaryButton, (juce::Component*) &secondButton,
                                (juce::Component*) &thirdButton, (juce::Component*) &closeButton })
        addAndMakeVisible (c);

    setVisible (false);
    refreshButtons();
}

UpdateOverlay::~UpdateOverlay()
{
    // Shutdown order matters: the running job is cancelled first, so its transfer wakes, then the
    // flag expires, so results already posted are ignored, and last the workers are told to stop.
    stopTimer();
    if (job != nullptr)
        job->cancellation.cancel();
    // Results posted from now on find the flag expired and do nothing; the workers' own
    // destructor cancels what still runs and joins every thread before the overlay is gone.
    alive.reset();
    workers.cancelAll();
}

//==============================================================================
void UpdateOverlay::check (bool manual)
{
    if (installKind == update::InstallKind::packaged || fetchList == nullptr)
        return;

    // A download in progress is not disturbed by a new list; a manual request only brings its card
    // to the front.
    if (state == State::downloading)
    {
        if (manual)
            present();
        return;
    }

    if (manual)
    {
        pendingShow = false;
        setMessage ({}, false);
        setState (State::checking);
        present();
    }

    // A manual request made while an automatic fetch runs starts no second fetch. It marks the
    // running one as manual, so its result is shown to the user whatever it is.
    manualCheck = manualCheck || manual;
    if (fetchInFlight)
        return;

    fetchInFlight = true;
    auto cancellation = std::make_shared<update::Cancellation>();
    const std::weak_ptr<bool> weakAlive = alive;
    // The worker uses its own copies of the fetch function and the address and only carries the
    // overlay's pointer along. That pointer is used on the message thread alone, after the alive
    // flag has been tested, which relies on the overlay being destroyed on that thread too.
    const bool started = workers.start ([this, weakAlive, cancellation, fetch = fetchList, url = listUrl]
    {
        auto texts = fetch (url, *cancellation);
        juce::MessageManager::callAsync ([this, weakAlive, texts = std::move (texts)]
        {
            if (weakAlive.lock() != nullptr)
                fetchFinished (texts);
        });
    }, cancellation);

    // Empty texts take the ordinary failure path, which also clears fetchInFlight; without this no
    // later check could start.
    if (! started)
        fetchFinished ({});
}

void UpdateOverlay::fetchFinished (const update::ListTexts& texts)
{
    // Both flags are reset before the result is handled, so the next check starts fresh and is
    // automatic unless asked for.
    fetchInFlight = false;
    const bool manual = manualCheck;
    manualCheck = false;
    onListFetched (texts.first, texts.second, manual);
}

void UpdateOverlay::onListFetched (const juce::String& listText, const juce::String& signatureText, bool manual)
{
    // The user may have started the download while this list was on its way. Taking it now could
    // replace offered, against which the finished file is still to be proved.
    if (state == State::downloading)
        return;

    // A text that could not be fetched comes as an empty one, and a signature is never empty:
    // a list whose signature ran out of time, or met a network error, is a network failure,
    // not a list that failed its check.
    const bool read = listText.isNotEmpty() && signatureText.isNotEmpty();
    const auto info = read ? update::parseUpdateList (listText, signatureText, publicKey) : std::nullopt;
    if (! info.has_value())
    {
        // An automatic check that fails says nothing and leaves an offer already made standing;
        // only a manual one reports the reason.
        if (manual)
        {
            setMessage (read ? translate ("The update list on the website could not be verified, so no update is offered.")
                             : translate ("The update list could not be read. Check the internet connection and try again."),
                        true);
            setState (State::failed);
            present();
        }
        else if (state == State::checking)
            setState (State::idle);
        return;
    }

    // Reached only with a verified list, so a failed check is not recorded as done.
    if (recordCheck != nullptr)
        recordCheck();
    const auto skip = getSkipVersion != nullptr ? getSkipVersion() : juce::String();

    // With 1.2 running and 1.3 both offered and skipped, an automatic check gives skipped and a
    // manual one gives offer.
    switch (update::offerDecision (info->version, currentVersion, skip, manual))
    {
        case update::OfferDecision::offer:
            offered = *info;
            setMessage ({}, false);
            setState (State::available);
            // An automatic offer does not interrupt when canShowNow refuses. It is kept as state
            // available with pendingShow set, and showPendingOffer brings it up later.
            if (manual || isVisible() || canShowNow == nullptr || canShowNow())
            {
                pendingShow = false;
                present();
            }
            else
                pendingShow = true;
            break;

        case update::OfferDecision::upToDate:
            // An automatic check that finds nothing newer falls through to the silent case; only a
            // manual one shows that the program is up to date.
            if (manual)
            {
                setMessage ({}, false);
                setState (State::upToDate);
                present();
                break;
            }
            [[fallthrough]];
        case update::OfferDecision::skipped:
            if (state == State::checking)
                setState (State::idle);
            break;
    }
}

// Can be called at any time and as often as needed: while canShowNow still refuses, the offer
// stays pending for the next call.
void UpdateOverlay::showPendingOffer()
{
    if (! pendingShow || state != State::available)
        return;
    if (canShowNow == nullptr || canShowNow())
    {
        pendingShow = false;
        present();
    }
}

//==============================================================================
void UpdateOverlay::update()
{
    if (state != State::available)
        return;

    if (installKind != update::InstallKind::installed)
    {
        if (openProductPage != nullptr)
            openProductPage();
        // dismiss() leaves the state at available, so the offer survives the trip to the browser.
        dismiss();
        return;
    }

    if (download == nullptr)
        return;

    // Each download gets a new Job, because a Cancellation that was cancelled cannot be reset, and
    // because the pointer's identity tells this download's result from an earlier one's.
    auto newJob = std::make_shared<Job>();
    job = newJob;
    setMessage ({}, false);
    setState (State::downloading);
    startTimer (repaintIntervalMs);

    // Base and file name are joined as they stand, so the base address must already end with its
    // separator.
    update::DownloadRequest request { juce::URL (downloadBaseUrl + offered.file), offered, tempFolder, download, checkSignature };
    const std::weak_ptr<bool> weakAlive = alive;
    const bool started = workers.start ([this, weakAlive, newJob, request = std::move (request)]
    {
        const auto outcome = update::runUpdateJob (request, *newJob);
        juce::MessageManager::callAsync ([this, weakAlive, newJob, outcome]
        {
            // cancelDownload resets job and a later download replaces it, so the result of an
            // abandoned download fails this comparison and is dropped.
            if (weakAlive.lock() != nullptr && job == newJob)
                onJobFinished (outcome.result, outcome.installer);
        });
    }, std::shared_ptr<update::Cancellation> (newJob, &newJob->cancellation));

    if (! started)
        onJobFinished (JobResult::downloadFailed, {});
}

void UpdateOverlay::cancelDownload()
{
    if (state != State::downloading)
        return;

    // Cancelling wakes the worker's transfer, and dropping the pointer makes its late result be
    // ignored. The worker holds its own reference, so the Job lives until it returns.
    if (job != nullptr)
        job->cancellation.cancel();
    job.reset();
    stopTimer();
    setState (State::available);
    setMessage (translate ("The download was cancelled."), false);
}

void UpdateOverlay::onJobFinished (JobResult result, const juce::File& installer)
{
    stopTimer();
    job.reset();
    if (state != State::downloading)
        return;

    // The offer is open again before the outcome is known, so after a failure the user can simply
    // press the button once more.
    setState (State::available);
    if (result != JobResult::readyToInstall)
    {
        setMessage (jobMessage (result), result != JobResult::cancelled);
        return;
    }

    // The file is proved once more right before it is started: it must still be the one the
    // signed list names.
    if (startInstaller != nullptr && ! offered.matchesFile (installer))
    {
        // The whole folder goes, not just the file, so a job must deliver its installer in a
        // folder that holds nothing else of value.
        installer.getParentDirectory().deleteRecursively();
        setMessage (jobMessage (JobResult::fileMismatch), true);
    }
    else
    {
        // Said before the hand-off, which may answer at once, or after a question, or never
        // (the user chose to stay: the offer stands).
        setMessage (translate ("The installer starts once VORANT has closed. Where presets hold unsaved changes, it asks first."), false);
        // The answer may come long after this method has returned, even after the overlay is gone,
        // hence the weak flag tested before any member is touched.
        const auto started = [this, weak = std::weak_ptr<bool> (alive)] (bool ok)
        {
            if (weak.expired())
                return;
            if (ok)
                setMessage (jobMessage (JobResult::readyToInstall), false);
            else
                setMessage (translate ("The installer could not be started. Nothing was changed."), true);
        };
        // A return of false is reported here as a failed start, so startInstaller should not call
        // started as well in that case.
        if (startInstaller == nullptr || ! startInstaller (installer, started))
            started (false);
    }
}

//==============================================================================
void UpdateOverlay::refreshButtons()
{
    const auto looks = updateButtonLooks (state, installKind, juce::URL (productPageUrl).getDomain());
    const std::pair<juce::TextButton*, const UpdateButtonLook*> buttons[] = {
        { &primaryButton, &looks.primary }, { &secondButton, &looks.second }, { &thirdButton, &looks.third }
    };
    for (const auto& [button, look] : buttons)
    {
        button->setButtonText (look->text);
        button->setTooltip (look->tooltip);
        button->setVisible (look->visible);
        button->setEnabled (look->enabled);
    }
    closeButton.setTooltip (translate ("Close"));
}

void UpdateOverlay::dismiss()
{
    pendingShow = false;
    manualCheck = false;
    // Must run before the test below: it turns downloading into available, which keeps the offer.
    // The other way round, the state would already be idle, cancelDownload would return early and
    // the job would run on.
    if (state == State::downloading)
        cancelDownload();
    if (state != State::available)
        setState (State::idle);
    setVisible (false);
}

void UpdateOverlay::skipThisVersion()
{
    if (state == State::available && setSkipVersion != nullptr)
        setSkipVersion (offered.version);
    // Idle rather than available, so showPendingOffer cannot bring the skipped version back.
    setState (State::idle);
    pendingShow = false;
    manualCheck = false;
    setVisible (false);
}

void UpdateOverlay::present()
{
    bringUp();
}

void UpdateOverlay::setState (State newState)
{
    // The state is stored first because refreshButtons and painting read it.
    state = newState;
    refreshButtons();
    resized();
    repaint();
}

void UpdateOverlay::setMessage (const juce::String& text, bool isError)
{
    message = text;
    messageIsError = isError;
    repaint();
}

juce::String UpdateOverlay::statusTitle() const
{
    switch (state)
    {
        case State::checking: return translate ("Checking for updates...");
        case State::available:
        case State::downloading: return translate ("VORANT {version} is available", { { "version", offered.version } });
        case State::upToDate: return translate ("VORANT is up to date");
        case State::failed: return translate ("The update check did not work");
        case State::idle: break;
    }
    return {};
}

//==============================================================================
juce::Rectangle<int> UpdateOverlay::cardBounds() const
{
    return updateOverlayLayout (getWidth(), getHeight()).card;
}

void UpdateOverlay::resized()
{
    const auto layout = updateOverlayLayout (getWidth(), getHeight());
    closeButton.setBounds (layout.closeButton);
    primaryButton.setBounds (layout.primary);
    secondButton.setBounds (layout.second);
    thirdButton.setBounds (layout.third);
}

void UpdateOverlay::timerCallback()
{
    // The worker does not notify the overlay of progress; each tick repaints and reads bytesDone
    // afresh.
    repaint();
}

void UpdateOverlay::paintOnCard (juce::Graphics& g)
{
    const auto card = cardBounds();

    g.setColour (theme::readableText (Role::cyan));
    g.setFont (theme::uiFont (12.5f, juce::Font::bold));
    g.drawText (translate ("UPDATE"), onCard (card, columnX, 26, columnWidth, 20), juce::Justification::centredLeft, true);

    // The rows are fixed and meet closely: title 52 to 100, notes 126 to 230, explanation 236 to
    // 286, message 286 to 330, buttons from 344. A taller row needs the ones below it moved.
    drawWrapped (g, statusTitle(), onCard (card, columnX, 52, columnWidth, 48), Role::text,
                 theme::uiFont (19.0f, juce::Font::bold), 2);

    paintProgressOrMessage (g, card);
    paintBody (g, card);
}

void UpdateOverlay::paintProgressOrMessage (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (state == State::downloading && job != nullptr && offered.size > 0)
    {
        // The count comes from the worker through an atomic; the clamp keeps the bar inside its
        // track whatever is read.
        const auto done = juce::jlimit ((juce::int64) 0, offered.size, job->bytesDone.load());
        const auto track = onCard (card, columnX, 286, columnWidth, 6).toFloat();
        g.setColour (theme::paletteColour (Role::outline));
        g.fillRoundedRectangle (track, 3.0f);
        // At least 6 wide, twice the corner radius, so the bar keeps its round ends at the very
        // start. Half of the file gives 416 * 0.5 = 208.
        const float w = juce::jmax (6.0f, (float) columnWidth * (float) ((double) done / (double) offered.size));
        g.setColour (theme::paletteColour (Role::cyan));
        g.fillRoundedRectangle (track.withWidth (w), 3.0f);

        drawWrapped (g, translate ("Downloading: {done} of {total} MB", { { "done", megabytes (done) }, { "total", megabytes (offered.size) } }),
                    onCard (card, columnX, 298, columnWidth, 32), Role::textSecondary, theme::uiFont (12.5f), 1);
        return;
    }

    if (message.isNotEmpty())
        drawWrapped (g, message, onCard (card, columnX, 286, columnWidth, 44), messageIsError ? Role::orange : Role::textSecondary,
                     theme::uiFont (12.5f), 3);
}

void UpdateOverlay::paintBody (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (state == State::upToDate)
    {
        drawWrapped (g, translate ("You have the latest version: VORANT {version}.", { { "version", currentVersion } }),
                    onCard (card, columnX, 100, columnWidth, 40), Role::textSecondary, theme::uiFont (13.5f), 2);
        return;
    }
    // Idle, checking and failed have no body; their card shows just the title and any message.
    if (state != State::available && state != State::downloading)
        return;

    drawWrapped (g, translate ("You have VORANT {version}.", { { "version", currentVersion } }),
                onCard (card, columnX, 100, columnWidth, 20), Role::textSecondary, theme::uiFont (13.5f), 1);
    // The notes come from the list, in the list's languages; they are not translated here.
    drawWrapped (g, update::notesFor (offered, i18n::currentLanguage().code), onCard (card, columnX, 126, columnWidth, 104),
                Role::text, theme::uiFont (13.5f), 8);

    juce::String explanation;
    switch (installKind)
    {
        case update::InstallKind::installed:
            explanation = translate ("Update downloads the new version, closes VORANT, installs it and starts VORANT again.");
            break;
        case update::InstallKind::plugin:
            explanation = translate ("Your DAW holds the plug-in while it runs, so VORANT does not install the update itself. "
                                     "The button opens the download page; close the DAW before you install.");
            break;
        case update::InstallKind::packaged:
        case update::InstallKind::portable:
            explanation = translate ("This copy runs from its own folder (the portable archive), so VORANT does not install the "
                                     "update itself. The button opens the download page.");
            break;
    }
    drawWrapped (g, explanation, onCard (card, columnX, 236, columnWidth, 50), Role::textSecondary, theme::uiFont (12.0f), 3);
}
} // namespace vorant
