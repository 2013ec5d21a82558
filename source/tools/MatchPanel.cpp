/*
 * Runs the EQ match card: it builds the controls, places and paints them, and turns clicks, menu
 * choices and timer ticks into calls on the session, which holds both spectra, their statuses and
 * the learning mode. A reference comes from a file read in the background, from a tap being
 * learned or from a genre curve, and its spectrum ends up in the session. After a change there,
 * spectraChanged recomputes the preview curve, the button states and the picture together. The
 * timer does the polling: it feeds running learning, watches the sidechain and picks up the
 * standalone reference track. Callbacks that can arrive after the panel is gone check that it
 * still exists before they touch it.
 */
#include "MatchPanel.h"

#include "audiofiles/ChooserFolder.h"
#include "processor/EqProcessor.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Skins.h"

#include <tuple>

namespace vorant
{

using theme::Role;

namespace
{
    constexpr int bandCounts[] = { 4, 6, 8, 12 };
    // Has to be one of bandCounts, since the box selects its item by this number.
    constexpr int defaultBandCount = 8;

    // Layout, px.
    constexpr int insetX = 18, insetY = 12;
    // cardButtonRoom is the strip kept free at the right end of the title row, beyond the Match
    // button.
    constexpr int rowHeight = 24, titleHeight = 22, titleWidth = 100, cardButtonRoom = 14;
    constexpr int controlsColumn = 360, previewGap = 12, previewGapBelow = 8, minimumPreviewHeight = 24;
    constexpr int wideContent = 520;
    constexpr int labelWidth = 34;
    constexpr int minimumInlineStatus = 140, statusLineHeight = 16;

    juce::String inputTooltip()
    {
        return i18n::translate ("Reference from the EQ input: play the reference through VORANT, click to start and again to stop");
    }

    juce::String standaloneInputTooltip()
    {
        return i18n::translate ("In the Standalone app the EQ input is your MIX file, not the reference: load the reference "
                                "with REF... (used here automatically) or with File...");
    }

    // The length is rounded to whole seconds: 187.6 s of "song.wav" gives "song.wav (188 s)".
    juce::String fileStatusName (const ReferenceAnalysis& result)
    {
        return result.fileName + " (" + juce::String (juce::roundToInt (result.seconds)) + " s)";
    }
} // namespace

// Wires the controls first, then sets their starting state with the same update methods that later
// changes use. The session gets the processor's two match taps by reference, so the processor has
// to outlive the panel.
MatchPanel::MatchPanel (EqProcessor& p, BandActions& bandActions)
    : clock ([] { return juce::Time::getMillisecondCounter(); }),
      processor (p),
      actions (bandActions),
      session (p.matchInputTap, p.matchSidechainTap)
{
    fileButton.setTooltip (i18n::translate ("Reference from an audio file (a song with the tone you want)"));
    inputButton.setTooltip (inputTooltip());
    sidechainButton.setTooltip (i18n::translate ("Reference from the sidechain input: route the reference track to VORANT's sidechain in the DAW"));
    genreButton.setTooltip (i18n::translate ("Reference from a genre target curve: the typical tonal balance of a genre, as a "
                                             "starting point (designed curves, not measured from particular songs). Lower the "
                                             "amount for a gentler result."));
    learnButton.setTooltip (i18n::translate ("Learn the current track: play a typical part, click to start and again to stop "
                                             "(a few seconds or more)"));
    matchButton.setTooltip (i18n::translate ("Add bells that move this track's tone towards the reference. Matching again "
                                             "replaces them; Ctrl+Z undoes."));
    replaceButton.setTooltip (i18n::translate ("On: Match replaces all bands (for example a sketch). Off: the bands you have "
                                               "stay, and the match adds only what is still missing, so the total is the match "
                                               "either way."));
    bandCountBox.setTooltip (i18n::translate ("How many bells the match may use"));
    amountSlider.setTooltip (i18n::translate ("Amount of the match: 100 % = the full difference, less for a gentler result"));

    fileButton.onClick = [this] { chooseReferenceFile(); };
    inputButton.onClick = [this] { toggleLearning (LearnMode::referenceFromInput); };
    sidechainButton.onClick = [this] { toggleLearning (LearnMode::referenceFromSidechain); };
    learnButton.onClick = [this] { toggleLearning (LearnMode::currentFromInput); };
    genreButton.onClick = [this] { showGenreMenu(); };
    matchButton.onClick = [this] { match(); };

    replaceButton.setClickingTogglesState (true);
    // Set without a notification, as are the other starting values here, so that no change
    // callback runs while the panel is still being built.
    replaceButton.setToggleState (true, juce::dontSendNotification);
    matchButton.setEnabled (false);

    // The item id is the band count itself, so match() reads the count straight from the selected
    // id. An id of 0 means "nothing selected" to a ComboBox, so a count of 0 could not be listed.
    for (const int n : bandCounts)
        bandCountBox.addItem (i18n::translate (juce::String (n) + " bands"), n);
    bandCountBox.setSelectedId (defaultBandCount, juce::dontSendNotification);

    amountSlider.setRange (0.0, 150.0, 1.0);
    amountSlider.setValue (100.0, juce::dontSendNotification);
    amountSlider.setTextValueSuffix (" %");
    amountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    // The amount scales the curve but changes neither the spectra nor the statuses, so the buttons
    // stay as they are and only the preview is redrawn.
    amountSlider.onValueChange = [this]
    {
        updateCorrection();
        repaint (previewArea);
    };

    const std::pair<juce::Component*, const char*> controls[] = {
        { &fileButton, "match.file" },     { &inputButton, "match.input" },     { &sidechainButton, "match.sidechain" },
        { &genreButton, "match.genre" },   { &learnButton, "match.learn" },     { &matchButton, "match.apply" },
        { &replaceButton, "match.replace" }, { &bandCountBox, "match.bands" }, { &amountSlider, "match.amount" },
    };
    // The IDs stay the same while the captions change with the language and with running learning,
    // so a control can be found by its ID at any time.
    for (const auto& [control, id] : controls)
    {
        control->setComponentID (id);
        addAndMakeVisible (*control);
    }

    // Called by hand to give the buttons their "on" colours without waiting for a change of look
    // and feel.
    lookAndFeelChanged();
    updateButtons();
    // A button starts enabled, so this changes something only when no sidechain is active: it
    // disables the button and swaps its tooltip.
    updateSidechainButton();
    // Started last, so that the first tick finds the controls and the session set up.
    ticks.start();
}

// Ends everything that could still call back into the panel while the members exist: the ticks,
// the file being read (its callback holds a plain this) and the learning, which switches the taps
// off. Resetting alive makes the weak pointer held by an open genre menu expire.
MatchPanel::~MatchPanel()
{
    stopTimer();
    analyser.cancel();
    session.stopLearning();
    alive.reset();
}

//==============================================================================
void MatchPanel::setReferenceTrackSource (std::function<juce::File()> source)
{
    referenceTrack = std::move (source);
    // Tests the member after the move, since source may be left empty by it. Passing an empty
    // function brings the normal tooltip back and stops the polling in timerCallback.
    inputButton.setTooltip (referenceTrack ? standaloneInputTooltip() : inputTooltip());
}

// Pressing the button of another mode switches over directly: the session ends the running mode,
// keeping its result, before it starts the new one.
void MatchPanel::toggleLearning (LearnMode mode)
{
    if (session.getLearnMode() == mode)
        stopLearning();
    else
        startLearning (mode);
}

// Learning the current track leaves a file being read alone, because the two fill different
// spectra. Cancelling comes first because it puts the older reference status back, which must not
// overwrite what the new learning reports.
void MatchPanel::startLearning (LearnMode mode)
{
    // A reference being learned replaces a file still being read.
    if (mode != LearnMode::currentFromInput)
        cancelReading();

    // Learning that ran until now ends here with its result, which may be a new spectrum.
    session.startLearning (mode, processor.getSampleRate(), clock());
    spectraChanged();
}

void MatchPanel::stopLearning()
{
    // Nothing running means nothing changed, so the curve is not recomputed and nothing is
    // repainted.
    if (! session.isLearning())
        return;

    session.stopLearning();
    spectraChanged();
}

void MatchPanel::chooseReferenceFile()
{
    // Formats that the owner registered are left as they are. This has to happen before the
    // wildcard is built below, which lists the file types of the registered formats.
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    // The chooser is a member because launchAsync returns at once and the dialog needs its
    // FileChooser to live until the user is done. Opening it again replaces the earlier one.
    chooser = std::make_unique<juce::FileChooser> (i18n::translate ("Reference audio file"), referenceChooserFolder(),
                                                   formats.getWildcardForAllFormats());
    // The panel can be deleted while the dialog is open; the SafePointer then reads as null and
    // the answer is dropped.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<MatchPanel> (this)] (const juce::FileChooser& fc)
                          {
                              if (safe == nullptr)
                                  return;
                              // A dismissed dialog returns an empty File, which leaves the present
                              // reference alone.
                              if (const auto file = fc.getResult(); file != juce::File())
                                  safe->loadReferenceFile (file);
                          });
}

juce::File MatchPanel::referenceChooserFolder() const
{
    // A file chosen here takes precedence over the standalone input file, even if reading it
    // failed, since loadReferenceFile remembers it before the analysis.
    auto inUse = lastReferenceFile;
    if (inUse == juce::File() && inputFile != nullptr)
        inUse = inputFile();
    return audioChooserFolder (inUse);
}

// Used both by the file chooser and by the timer for the standalone reference track. It returns
// before the file is read; the result arrives in referenceAnalysed, and isReferenceTrack travels
// with it in the callback.
void MatchPanel::loadReferenceFile (const juce::File& file, bool isReferenceTrack)
{
    // The standalone reference track is not remembered, so it does not move the folder in which
    // the file chooser opens.
    if (! isReferenceTrack)
        lastReferenceFile = file;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    analyser.start (file, formats, maxReferenceSeconds,
                    [this, isReferenceTrack] (const ReferenceAnalysis& result) { referenceAnalysed (result, isReferenceTrack); });
    // Until the file is read the status says so, and Match waits for the new reference.
    session.startReadingReference (file.getFileName());
    spectraChanged();
}

// Both halves belong together: without the session's part the status would go on saying that the
// file is being read. With no file being read, the session's part does nothing.
void MatchPanel::cancelReading()
{
    analyser.cancel();
    session.cancelReadingReference();
}

// The reading state ends first, whatever the outcome. Only a successful analysis hands over a
// spectrum; a failure passes on nothing but a status.
void MatchPanel::referenceAnalysed (const ReferenceAnalysis& result, bool isReferenceTrack)
{
    session.finishReadingReference();
    if (result.ok())
    {
        const auto name = fileStatusName (result);
        // The name goes in as a separate value, not joined to the text, so the pattern can be
        // translated each time the status is drawn. result.error is in English only and is
        // therefore not shown.
        session.setReference (result.spectrum, isReferenceTrack ? MatchStatus::filled ("REF track: {name}", "name", name)
                                                                : MatchStatus::filled ("{name}", "name", name));
    }
    else if (result.outcome == ReferenceAnalysis::Outcome::tooShort)
    {
        session.setReferenceStatus (MatchStatus::filled ("{file} is too short (less than 0.2 s)", "file", result.fileName));
    }
    else
    {
        session.setReferenceStatus (MatchStatus::filled ("Could not read {file}", "file", result.fileName));
    }

    spectraChanged();
}

void MatchPanel::showGenreMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (i18n::translate ("Genre target curve"));
    const auto& names = genreNames();
    // Ids are the genre index plus one, because a menu that is dismissed reports 0. "Rap" has
    // index 2, gets id 3, and the callback turns it back into 2.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, i18n::translate (names[i]));

    // The menu can outlive the panel. The destructor resets alive, the only lasting owner of the
    // flag, so lock() then fails and this is not used.
    std::weak_ptr<bool> weakAlive = alive;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&genreButton).withMousePosition(),
                        [this, weakAlive] (int result)
                        {
                            if (weakAlive.lock() != nullptr && result > 0)
                                setGenreTarget (result - 1);
                        });
}

void MatchPanel::setGenreTarget (int genre)
{
    // Without this a file still being read would replace the chosen genre as soon as its analysis
    // finished.
    cancelReading();
    session.setGenreTarget (genre);
    spectraChanged();
}

int MatchPanel::match()
{
    MatchSession::MatchOptions options;
    options.replace = replaceButton.getToggleState();
    // getSelectedId returns 0 when nothing is selected; at least one band is then asked for.
    options.bandCount = juce::jmax (1, bandCountBox.getSelectedId());
    options.amountPercent = amountSlider.getValue();

    const int written = session.match (actions, options);
    // Needed even when no band was written: a match ends running learning, which can bring a new
    // spectrum and changes the caption of the Learn button.
    spectraChanged();
    return written;
}

//==============================================================================
void MatchPanel::timerCallback()
{
    const auto now = clock();

    // The track is compared by path, so it is loaded once. A genre or file chosen afterwards stays
    // the reference until the player holds a file with another path. While learning runs the check
    // is skipped, and a new track is picked up on the first tick after it ends.
    if (referenceTrack && ! session.isLearning())
    {
        const auto file = referenceTrack();
        if (file != juce::File() && file.getFullPathName() != lastReferenceTrack)
        {
            // Remembered also when it fails, so a broken file is not read on every tick.
            lastReferenceTrack = file.getFullPathName();
            loadReferenceFile (file, true);
        }
    }

    updateSidechainButton();

    // Only the status line of the side being learned is redrawn. The spectra change when learning
    // stops, so the preview need not be recomputed on each tick.
    if (session.isLearning())
    {
        session.updateLearning (now);
        repaint (session.getLearnMode() == LearnMode::currentFromInput ? currentStatusArea : referenceStatusArea);
    }

    // Learning counts as activity even when the panel is hidden, since each tick drains the tap
    // and a slower rate would let more audio pile up in it.
    ticks.tick (isShowing() || session.isLearning());
}

// When the panel appears while ticking slowly, it returns to the full rate and runs one tick at
// once, so the sidechain button and the reference track are up to date without waiting for the
// next slow tick.
void MatchPanel::visibilityChanged()
{
    if (isShowing() && ticks.isSlow())
    {
        ticks.wake();
        timerCallback();
    }
}

// The text depends on whether the button is enabled, so a caller that changes that state has to do
// so before asking for the tooltip.
juce::String MatchPanel::sidechainTooltip() const
{
    if (sidechainButton.isEnabled())
        return i18n::translate ("Reference from the sidechain input: route the reference track to VORANT's sidechain in the DAW");
    return i18n::translate ("No sidechain is connected. In a DAW route the reference track to VORANT's sidechain; in the "
                            "Standalone app load the reference with REF... or File...");
}

void MatchPanel::updateSidechainButton()
{
    // While learning from the sidechain the button is the Stop button, so it stays enabled even if
    // the sidechain is disconnected meanwhile.
    const bool available = processor.sidechainActive.load() || session.getLearnMode() == LearnMode::referenceFromSidechain;
    // This runs on each tick; the tooltip is only set again when the availability has changed.
    if (available == sidechainButton.isEnabled())
        return;

    sidechainButton.setEnabled (available);
    sidechainButton.setTooltip (sidechainTooltip());
}

void MatchPanel::updateButtons()
{
    // There is a single learning mode, so at most one of the three buttons shows "Stop" and is
    // lit.
    const auto mode = session.getLearnMode();
    const std::tuple<juce::TextButton*, LearnMode, juce::String> learners[] = {
        { &inputButton, LearnMode::referenceFromInput, i18n::translate ("Input") },
        // "SC" stays English in every language, like the band editor's EXT SC.
        { &sidechainButton, LearnMode::referenceFromSidechain, juce::String ("SC") },
        { &learnButton, LearnMode::currentFromInput, i18n::translate ("Learn") },
    };

    for (const auto& [button, buttonMode, caption] : learners)
    {
        const bool running = mode == buttonMode;
        button->setToggleState (running, juce::dontSendNotification);
        button->setButtonText (running ? i18n::translate ("Stop") : caption);
    }

    matchButton.setEnabled (session.canMatch());
}

void MatchPanel::updateCorrection()
{
    correction = session.correction (amountSlider.getValue());
}

void MatchPanel::spectraChanged()
{
    updateCorrection();
    updateButtons();
    repaint();
}

void MatchPanel::setBandCountTexts()
{
    // Read before the texts change: the box reports an id only while its displayed text equals
    // that item's text, so afterwards it would return 0. Selecting the id again also puts the
    // translated text into the closed box.
    const int selected = bandCountBox.getSelectedId();
    for (const int n : bandCounts)
        bandCountBox.changeItemText (n, i18n::translate (juce::String (n) + " bands"));
    bandCountBox.setSelectedId (selected, juce::dontSendNotification);
}

// The status lines need only the repaint, because they are translated when drawn. The genre menu
// is built anew each time it opens.
void MatchPanel::languageChanged()
{
    setBandCountTexts();
    updateButtons();
    sidechainButton.setTooltip (sidechainTooltip());
    repaint();
}

void MatchPanel::lookAndFeelChanged()
{
    // The buttons' "on" colours follow the skin: looked up again whenever it changes.
    for (auto* b : { &fileButton, &inputButton, &sidechainButton, &genreButton, &learnButton, &matchButton })
        theme::setThemedColour (*b, juce::TextButton::buttonOnColourId, theme::Tint (Role::red, 0xbf / 255.0f));
    theme::setThemedColour (replaceButton, juce::TextButton::buttonOnColourId, theme::Tint (Role::accent, 0xb2 / 255.0f));
}

//==============================================================================
void MatchPanel::resized()
{
    // Rows are cut off the top of one shrinking rectangle and controls off the left of each row,
    // so the order of the statements is the order on screen. In the title row the buttons are cut
    // from the right, Match before Replace, so Match is the outer one.
    auto content = getLocalBounds().reduced (insetX, insetY);
    const int b = content.getWidth();

    auto row = content.removeFromTop (titleHeight);
    titleArea = row.removeFromLeft (titleWidth);
    row.removeFromRight (cardButtonRoom);
    matchButton.setBounds (row.removeFromRight (74));
    row.removeFromRight (6);
    replaceButton.setBounds (row.removeFromRight (68));

    content.removeFromTop (6);
    auto controls = content;

    // A wide card keeps the controls in a column and shows the preview beside them; a
    // narrower one shows it in what the controls leave below them, when that is enough.
    previewArea = {};
    // The width compared is the one inside the insets. A panel 600 px wide has 564 px of content:
    // the controls take 360, the preview starts at 372 and ends 12 px before the right edge, which
    // leaves it 180 px.
    const bool previewBeside = b > wideContent;
    if (previewBeside)
    {
        controls = content.withWidth (controlsColumn);
        previewArea = content.withTrimmedLeft (controlsColumn + previewGap).withTrimmedRight (previewGap);
    }

    // A row that runs out of width gives its last controls what is left, down to nothing, so they
    // do not reach beyond the row.
    const auto take = [] (juce::Rectangle<int>& r, int width) { return r.removeFromLeft (juce::jmin (width, r.getWidth())); };
    const auto gap = [] (juce::Rectangle<int>& r, int width) { r.removeFromLeft (juce::jmin (width, r.getWidth())); };

    row = controls.removeFromTop (rowHeight);
    referenceLabelArea = take (row, labelWidth);
    fileButton.setBounds (take (row, 60));
    gap (row, 4);
    inputButton.setBounds (take (row, 50));
    gap (row, 4);
    sidechainButton.setBounds (take (row, 40));
    gap (row, 4);
    genreButton.setBounds (take (row, 62));
    gap (row, 8);

    // The card is seldom wide enough for the reference status beside its four buttons (a
    // file name with its length needs room): it then gets a line of its own under them.
    int rowGap = 6;
    // Label, buttons and gaps use 266 px, so the status fits beside them from 406 px of content.
    // The 360 px column of the wide layout leaves only 94 px, so there the status always goes
    // underneath.
    if (row.getWidth() >= minimumInlineStatus)
    {
        referenceStatusArea = row;
    }
    else
    {
        // Starts at the left edge of the File button, not under the REF label, and keeps the right
        // edge of the column.
        referenceStatusArea = controls.removeFromTop (juce::jmin (statusLineHeight, controls.getHeight()))
                                  .withLeft (fileButton.getX());
        rowGap = 4;
    }

    controls.removeFromTop (juce::jmin (rowGap, controls.getHeight()));
    row = controls.removeFromTop (rowHeight);
    currentLabelArea = take (row, labelWidth);
    learnButton.setBounds (take (row, 60));
    gap (row, 8);
    currentStatusArea = row;

    controls.removeFromTop (juce::jmin (rowGap + 2, controls.getHeight()));
    row = controls.removeFromTop (rowHeight);
    bandCountBox.setBounds (take (row, 100));
    gap (row, 8);
    amountSlider.setBounds (row);

    if (! previewBeside)
    {
        controls.removeFromTop (juce::jmin (previewGapBelow, controls.getHeight()));
        // With the status on its own line the rows need 126 px of content height, so the preview
        // appears from 158 px, a panel 182 px high. Below that previewArea stays empty and paint
        // leaves the preview out.
        if (controls.getHeight() >= minimumPreviewHeight)
            previewArea = controls;
    }
}

void MatchPanel::paint (juce::Graphics& g)
{
    theme::drawSectionLabel (g, "EQ Match", titleArea.toFloat(), theme::readableText (Role::textSecondary));

    g.setFont (theme::uiFont (11.0f, juce::Font::bold));
    g.setColour (theme::readableText (Role::textSecondary));
    // Codes, the same in every language (as in the standalone bar's MIX / REF).
    g.drawText ("REF", referenceLabelArea, juce::Justification::centredLeft, false);
    g.drawText ("MIX", currentLabelArea, juce::Justification::centredLeft, false);

    g.setFont (theme::uiFont (11.5f));
    // The colour depends on whether a spectrum is held, not on the status text: the text is dim
    // until that side has one.
    const auto drawStatus = [&g] (const MatchStatus& status, bool known, juce::Rectangle<int> area)
    {
        g.setColour (theme::readableText (known ? Role::text : Role::textDim));
        g.drawText (status.shown(), area, juce::Justification::centredLeft, true);
    };
    drawStatus (session.getReferenceStatus(), ! session.getReferenceSpectrum().empty(), referenceStatusArea);
    drawStatus (session.getCurrentStatus(), ! session.getCurrentSpectrum().empty(), currentStatusArea);

    if (previewArea.isEmpty())
        return;

    const auto area = previewArea.toFloat();
    const auto previewFill = theme::paletteColour (Role::shadow, 0x40 / 255.0f);
    g.setColour (previewFill);
    g.fillRoundedRectangle (area, 4.0f);

    // The correction is empty until both spectra are there, so the hint takes its place. Its
    // vertical inset shrinks with the strip: 24 px of height gives 5 px and leaves 14 for the
    // text, while 30 px or more gives the full 8.
    if (correction.size() != (size_t) matchGridSize)
    {
        // A low strip under the controls still has room for one line.
        const int insetY = juce::jlimit (0, 8, (previewArea.getHeight() - 14) / 2);
        g.setColour (theme::readableOnFill (theme::paletteColour (Role::textDim), previewFill));
        g.drawFittedText (i18n::translate ("Set a reference and learn the mix to see the difference"),
                          previewArea.reduced (8, insetY), juce::Justification::centred, 2);
        return;
    }

    // The zero line only under a curve: the hint alone would be crossed out by it.
    const float middle = area.getCentreY();
    g.setColour (theme::paletteColour (Role::ink, 0x1f / 255.0f));
    g.fillRect (area.getX(), std::floor (middle), area.getWidth(), 1.0f);

    juce::Path curve;
    for (int i = 0; i < matchGridSize; ++i)
    {
        const float x = area.getX() + (float) i * area.getWidth() / (float) (matchGridSize - 1);
        // Subtracted because y grows downwards, so a boost is drawn above the zero line. A value
        // of correctionLimitDb moves the curve by 45 % of the height: 45 px in a preview 100 px
        // high.
        const float y = middle - correction[(size_t) i] / (float) MatchSession::correctionLimitDb * 0.45f * area.getHeight();
        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    theme::strokeWithGlow (g, curve, theme::paletteColour (Role::cyan), 1.6f, 5.0f);
}

} // namespace vorant
