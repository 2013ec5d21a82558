/*
 * Runs the transport bar on top of the shared players object: user actions go to free functions
 * that open, play, seek and sync, and a timer reads the players back, so changes made elsewhere
 * show up too. An export passes from the file chooser through an optional replace question to a
 * background renderer, whose result returns on the message thread. Painting and the timer's change
 * test both start from describeTimeline (timelineState()), so they must keep covering the same
 * things. Chooser, question and render callbacks hold a SafePointer, as they may arrive after the
 * bar is gone.
 */
#include "StandaloneBar.h"

#include "FilePlayer.h"
#include "processor/EqProcessor.h"
#include "ReferenceTrack.h"
#include "settings/Translations.h"
#include "StandaloneBarIds.h"
#include "StandaloneBarModel.h"
#include "StandaloneShell.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
using theme::paletteColour;
using theme::Role;
constexpr float corner = 6.0f;
// A ComboBox uses id 0 for "nothing selected", so the items start at 1.
constexpr int fileItem = 1, liveItem = 2;
} // namespace

StandaloneBar::StandaloneBar (EqProcessor& p, StandalonePlayers& sp)
    : processor (p),
      players (sp),
      player (sp.filePlayer),
      openButton (theme::Icon::folder, Role::textSecondary),
      playButton (theme::Icon::play, Role::cyan),
      stopButton (theme::Icon::stop, Role::textSecondary),
      loopButton (theme::Icon::loop, Role::cyan),
      exportButton (theme::Icon::exportFile, Role::textSecondary)
{
    sourceBox.addItem ("Audio file", fileItem);
    sourceBox.addItem ("Live input", liveItem);
    sourceBox.setSelectedId (players.inputSource.load() == InputSource::liveInput ? liveItem : fileItem, juce::dontSendNotification);
    loopButton.setClickingTogglesState (true);
    loopButton.setToggleState (player.isLooping(), juce::dontSendNotification);
    mixRefSwitch.accent = Role::orange;

    for (auto* b : { &openButton, &playButton, &stopButton, &loopButton, &exportButton })
        b->framed = true;

    sourceBox.setTooltip ("What VORANT processes: an audio file, or the input of your audio interface");
    openButton.setTooltip ("Open an audio file (or drag one onto the window)");
    playButton.setTooltip ("Play / pause (Space)");
    stopButton.setTooltip ("Stop and return to the start");
    loopButton.setTooltip ("Loop the file");
    exportButton.setTooltip ("Export: render the file through the current EQ into a new WAV file");
    settingsButton.setTooltip ("Choose the audio output (and input) device, sample rate and buffer size");
    referenceButton.setTooltip ("Load a reference track (a song to compare with). It plays along with the file; "
                                "switch with MIX / REF. Its level is matched to the file automatically.");
    mixRefSwitch.setTooltip ("MIX: your file through the EQ.  REF: the reference track, unprocessed and level-matched.");

    sourceBox.onChange = [this] { setSource (sourceBox.getSelectedId() != fileItem); };
    openButton.onClick = [this] { openFileChooser(); };
    playButton.onClick = [this] { togglePlayback(); };
    stopButton.onClick = [this]
    {
        stopInput (players);
        // Shows the new position at once instead of at the next tick.
        repaint();
    };
    loopButton.onClick = [this] { player.setLooping (loopButton.getToggleState()); };
    exportButton.onClick = [this] { exportFile(); };
    settingsButton.onClick = [] { showAudioSettings(); };
    referenceButton.onClick = [this] { chooseReferenceTrack(); };
    mixRefSwitch.onChange = [this] (int index)
    {
        const int shown = selectMixOrReference (players, index);
        // Choosing REF without a loaded reference is refused and answered with 0, so the switch
        // has to be moved back to what is really active.
        if (shown != mixRefSwitch.selectedIndex)
        {
            mixRefSwitch.selectedIndex = shown;
            mixRefSwitch.repaint();
        }
        repaint (timelineArea);
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &sourceBox, &openButton, &playButton, &stopButton, &loopButton,
                                                                       &exportButton, &settingsButton, &referenceButton, &mixRefSwitch })
        addAndMakeVisible (c);

    sourceBox.setComponentID (ids::bar::source);
    openButton.setComponentID (ids::bar::open);
    playButton.setComponentID (ids::bar::play);
    stopButton.setComponentID (ids::bar::stop);
    loopButton.setComponentID (ids::bar::loop);
    exportButton.setComponentID (ids::bar::exportFile);
    settingsButton.setComponentID (ids::bar::audioSettings);
    referenceButton.setComponentID (ids::bar::reference);
    mixRefSwitch.setComponentID (ids::bar::mixRef);

    // The bar clears a mute in three places: here, when the live input is chosen, and on a click
    // on the timeline while the input is live.
    if (isInputMuted())
        unmuteInput();

    // The baseline for the loss count, taken before the first timerCallback so that a device lost
    // before this bar existed is not reported as a new loss.
    devicesLostSeen = audioDeviceLossCount();
    // One pass by hand fills the device text, the tooltips and the switch before the first paint,
    // without waiting for the timer.
    timerCallback();
    ticks.start();
}

StandaloneBar::~StandaloneBar()
{
    stopTimer();
    // This only asks the render to stop; the wait for its thread is in OfflineRenderer's
    // destructor. Asking here lets it wind down while the rest of the bar is cleaned up.
    renderer.signalThreadShouldExit();
    fileChooser.reset();
}

//==============================================================================
bool StandaloneBar::openFile (const juce::File& file)
{
    juce::String error;
    // On failure the source box is left alone, so it goes on showing the source selected before
    // the attempt.
    if (! openInputFile (players, file, error))
    {
        showInfoMessage (this, "Cannot open file", error);
        return false;
    }

    sourceBox.setSelectedId (fileItem, juce::dontSendNotification);
    showPlayTooltip();
    repaint();
    return true;
}

bool StandaloneBar::isSupportedAudioFile (const juce::File& file) const
{
    return vorant::isSupportedAudioFile (file, player.getWildcard());
}

void StandaloneBar::togglePlayback()
{
    // When the toggle reports false, the user gets the file chooser instead and the source box
    // stays as it was.
    if (! toggleInputPlayback (players))
    {
        openFileChooser();
        return;
    }
    sourceBox.setSelectedId (fileItem, juce::dontSendNotification);
    showPlayTooltip();
    repaint();
}

void StandaloneBar::setSource (bool live)
{
    setInputSource (players, live);
    // Set without notification, since the box's onChange calls this method and would bring the
    // change round a second time.
    sourceBox.setSelectedId (live ? liveItem : fileItem, juce::dontSendNotification);
    if (live && isInputMuted())
        unmuteInput();
    showPlayTooltip();
    repaint();
}

void StandaloneBar::showPlayTooltip()
{
    // The stored text, not getTooltip(), which adds the button's key shortcut.
    const auto tip = playTooltip (players.inputSource.load() == InputSource::liveInput, player.hasFile());
    // This runs on each timer tick, so the tooltip is replaced only when its text differs.
    if (tip != playButton.SettableTooltipClient::getTooltip())
        playButton.setTooltip (tip);
}

juce::File StandaloneBar::chooserFolder() const
{
    return audioChooserFolder (player.hasFile() ? player.getFile() : juce::File());
}

void StandaloneBar::openFileChooser()
{
    // The chooser must stay alive while its dialog is open, hence the member. Export uses the same
    // member, so opening either dialog replaces the other.
    fileChooser = std::make_unique<juce::FileChooser> (i18n::translate ("Open an audio file to process with VORANT"),
                                                       chooserFolder(), player.getWildcard());
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::Component::SafePointer<StandaloneBar> (this)] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();
                                  // A cancelled dialog gives an empty File, which is not passed
                                  // on.
                                  if (safe != nullptr && file != juce::File())
                                      safe->openFile (file);
                              });
}

void StandaloneBar::chooseReferenceTrack()
{
    // Has its own member, so choosing a reference does not close an open or export dialog that is
    // still up.
    referenceChooser = std::make_unique<juce::FileChooser> (i18n::translate ("Reference track"), chooserFolder(), player.getWildcard());
    referenceChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [safe = juce::Component::SafePointer<StandaloneBar> (this)] (const juce::FileChooser& chooser)
                                   {
                                       const auto file = chooser.getResult();
                                       if (safe != nullptr && file != juce::File())
                                           safe->referenceChosen (file);
                                   });
}

void StandaloneBar::referenceChosen (const juce::File& file)
{
    juce::String error;
    // A reference that cannot be opened is reported in a box; the bar is repainted in both cases.
    if (! openReferenceFile (players, file, error))
        showInfoMessage (this, "Reference track", error);
    repaint();
}

//==============================================================================
void StandaloneBar::exportFile()
{
    if (! player.hasFile())
    {
        showInfoMessage (this, "Export", "Open an audio file first. The export renders that file through the current EQ settings.");
        return;
    }

    if (renderer.isThreadRunning())
    {
        // While a render runs, the export button works as its cancel button. The outcome still
        // arrives through exportFinished.
        renderer.signalThreadShouldExit();
        return;
    }

    // The chooser asks nothing about replacing: the question comes once the ".wav" name
    // the export really writes is known.
    const auto input = player.getFile();
    fileChooser = std::make_unique<juce::FileChooser> (i18n::translate ("Export processed audio"), defaultExportFile (input), "*.wav");
    // The input is captured by value, so the export renders the file that was loaded when the
    // button was pressed, even if another one is opened while the dialog is up.
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::Component::SafePointer<StandaloneBar> (this), input] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->startExport (chooser.getResult(), input);
                              });
}

void StandaloneBar::startExport (const juce::File& chosen, const juce::File& input)
{
    if (chosen == juce::File())
        return;

    const auto choice = chooseExportTarget (chosen);
    if (! choice.askToReplace)
    {
        beginExport (choice.target, input);
        return;
    }

    // The box returns at once and the answer comes later, so target and input are copied into the
    // callback. A result of 0 means cancelled or dismissed and starts nothing.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, i18n::translate ("Export"),
                                        replaceQuestion (choice.target), i18n::translate ("OK"), i18n::translate ("Cancel"), this,
                                        juce::ModalCallbackFunction::create (
                                            [safe = juce::Component::SafePointer<StandaloneBar> (this), target = choice.target, input] (int result)
                                            {
                                                if (safe != nullptr && result != 0)
                                                    safe->beginExport (target, input);
                                            }));
}

void StandaloneBar::beginExport (const juce::File& target, const juce::File& input)
{
    // The settings are copied here, after the dialogs: edits made while a dialog was open are
    // rendered, edits made from now on are not.
    const auto job = makeExportJob (processor, input, target);

    if (const auto notice = bypassNotice (processor); notice.isNotEmpty())
        showInfoMessage (this, "Export", notice);

    // Kept as a Phrase rather than as finished text, so that it is put into words when it is shown
    // and follows a change of language.
    statusMessage = i18n::Phrase ("Exporting...");
    renderer.start (job, [safe = juce::Component::SafePointer<StandaloneBar> (this)] (bool ok, const i18n::Phrase& message)
    {
        if (safe != nullptr)
            safe->exportFinished (ok, message);
    });
    repaint();
}

void StandaloneBar::exportFinished (bool ok, const i18n::Phrase& message)
{
    statusMessage = message;
    repaint();
    // Success is told by the status line alone; any other outcome also opens a box, as it could be
    // overlooked there.
    if (! ok)
        showInfoMessage (this, "Export", message.text());
}

//==============================================================================
void StandaloneBar::seekToX (float x)
{
    if (! player.hasFile())
        return;
    // Where the position gives no fraction, nothing is sought and the timeline is merely
    // repainted.
    if (const auto fraction = timelineFraction (x, timelineArea))
        seekInputTo (players, *fraction);
    repaint (timelineArea);
}

void StandaloneBar::mouseDown (const juce::MouseEvent& e)
{
    if (! timelineArea.contains (e.getPosition()))
        return;

    // A click means one of three things: with the live input it lifts a mute, with a loaded file
    // it seeks, and with neither it offers to open a file.
    if (players.inputSource.load() == InputSource::liveInput)
    {
        if (isInputMuted())
            unmuteInput();
    }
    else if (player.hasFile())
        seekToX (e.position.x);
    else
        openFileChooser();
}

void StandaloneBar::mouseDrag (const juce::MouseEvent& e)
{
    // Judged by where the drag began, so the pointer may leave the timeline while seeking, and a
    // drag that began elsewhere on the bar does not seek.
    if (players.inputSource.load() != InputSource::liveInput && timelineArea.contains (e.getMouseDownPosition()))
        seekToX (e.position.x);
}

void StandaloneBar::timerCallback()
{
    // Live audio flowing moves nothing the bar shows: only a playing file, an export and what
    // the painting compares below do.
    bool moved = player.isPlaying() || renderer.isThreadRunning();
    showPlayTooltip();

    // The device went away: the file stands where it was, and the transport says so.
    if (const int lostNow = audioDeviceLossCount(); lostNow != devicesLostSeen)
    {
        // A count, not a flag, so no reset is needed: going from 2 to 4 between ticks is handled
        // as one loss. This comes before the play state comparison below, so that a pause made
        // here can be picked up in the same tick.
        devicesLostSeen = lostNow;
        pauseInput (players);
        moved = true;
        if (onAudioDeviceLost)
            onAudioDeviceLost();
    }

    // The play state is polled, so a stop from any cause, not just this bar's button, changes the
    // icon and brings the reference into line.
    if (player.isPlaying() != wasPlaying)
    {
        moved = true;
        wasPlaying = player.isPlaying();
        playButton.icon = wasPlaying ? theme::Icon::pause : theme::Icon::play;
        playButton.repaint();
        syncReference (players);
    }

    // Stored before shownNow, which compares this text, and before paint, which draws it.
    deviceText = describeAudioDevice();

    auto& reference = players.referencePlayer;
    const bool hasRef = reference.hasFile();
    mixRefSwitch.setEnabled (hasRef);
    // The flag alone is not enough: with no reference loaded the switch shows MIX whatever the
    // flag says.
    const int index = hasRef && players.referenceActive.load() ? 1 : 0;
    if (mixRefSwitch.selectedIndex != index)
    {
        mixRefSwitch.selectedIndex = index;
        mixRefSwitch.repaint();
    }
    if (hasRef)
        referenceButton.setTooltip (referenceTooltip (reference.getFile().getFileName(), players.referenceGain.load()));

    // Only what the painting shows is compared, so that a tick where nothing moved paints nothing.
    auto shown = shownNow();
    if (! (shown == lastShown))
    {
        moved = true;
        lastShown = std::move (shown);
        repaint();
    }

    ticks.tick (moved);
}

StandaloneBar::Shown StandaloneBar::shownNow() const
{
    Shown s;
    s.timeline = describeTimeline (timelineState());
    s.exporting = renderer.isThreadRunning();
    // Left empty when no export runs, so the progress of a finished render cannot count as a
    // change.
    if (s.exporting)
        s.exportText = exportProgressText (renderer.getProgress());
    // Compared as translated text, so a change of language also makes a difference and causes a
    // repaint.
    s.statusMessage = statusMessage.text();
    s.deviceText = deviceText;
    return s;
}

// Has to name each field that paint draws from; one left out would stay stale on screen until
// something else changed. The progress is compared exactly, so even a small step repaints.
bool StandaloneBar::Shown::operator== (const Shown& o) const
{
    const auto& a = timeline;
    const auto& b = o.timeline;
    return a.message == b.message && a.messageRole == b.messageRole && a.name == b.name && a.nameRole == b.nameRole
        && a.time == b.time && a.notice == b.notice && a.progress == b.progress && a.reference == b.reference && exporting == o.exporting
        && exportText == o.exportText && statusMessage == o.statusMessage && deviceText == o.deviceText;
}

TimelineState StandaloneBar::timelineState() const
{
    auto& reference = players.referencePlayer;
    const bool showReference = players.referenceActive.load() && reference.hasFile();
    // Position, length and the notes about a damaged or incomplete file come from the track being
    // heard, while inputLoaded and inputName stay with the input file.
    auto& shown = showReference ? reference : player;

    TimelineState state;
    state.live = players.inputSource.load() == InputSource::liveInput;
    state.activeInput = hasActiveInput();
    state.inputMuted = isInputMuted();
    state.inputLoaded = player.hasFile();
    state.showReference = showReference;
    state.inputName = player.getFile().getFileName();
    state.referenceName = reference.getFile().getFileName();
    state.position = shown.getPosition();
    state.length = shown.getLength();
    state.incomplete = shown.isIncomplete();
    state.promisedLength = shown.getPromisedLength();
    state.damagedHeader = shown.hasDamagedHeader();
    return state;
}

//==============================================================================
void StandaloneBar::resized()
{
    // The box's width depends on the texts it holds at the moment, so they are collected anew at
    // each layout.
    juce::StringArray items;
    for (int i = 0; i < sourceBox.getNumItems(); ++i)
        items.add (sourceBox.getItemText (i));
    const auto l = layoutStandaloneBar (getWidth(), getHeight(), sourceBoxWidth (items, getHeight()));
    sourceBox.setBounds (l.sourceBox);
    openButton.setBounds (l.openButton);
    playButton.setBounds (l.playButton);
    stopButton.setBounds (l.stopButton);
    loopButton.setBounds (l.loopButton);
    referenceButton.setBounds (l.referenceButton);
    mixRefSwitch.setBounds (l.mixRefSwitch);
    exportButton.setBounds (l.exportButton);
    settingsButton.setBounds (l.settingsButton);
    // The timeline and the status text are not components: the bar paints them itself and tests
    // mouse positions against these rectangles, so both must be set here.
    timelineArea = l.timeline;
    statusArea = l.status;
}

void StandaloneBar::paint (juce::Graphics& g)
{
    const auto t = timelineArea.toFloat();
    // Partly transparent (0x47 of 255 is about 28 %), which is why later text colours are chosen
    // against this colour and not against an opaque one.
    const auto track = paletteColour (Role::shadow).withAlpha ((juce::uint8) 0x47);
    g.setColour (track);
    g.fillRoundedRectangle (t, corner);
    g.setColour (paletteColour (Role::ink).withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (t.reduced (0.5f), corner, 1.0f);

    const auto view = describeTimeline (timelineState());

    // Leaves 12 px at either side; on a timeline 20 px wide the width would be -4, and jmax makes
    // it 0.
    const juce::Rectangle<int> text (timelineArea.getX() + 12, timelineArea.getY(), juce::jmax (0, timelineArea.getWidth() - 24),
                                     timelineArea.getHeight());
    g.setFont (theme::uiFont (12.5f));

    if (view.message.isNotEmpty())
    {
        // A hint too long for one line of a narrow timeline takes a second one.
        g.setColour (theme::readableOnFill (paletteColour (view.messageRole), track));
        theme::drawTextInLines (g, view.message, theme::uiFont (12.5f), text, 2);
    }
    else
    {
        const auto left = view.reference ? paletteColour (Role::orange).withAlpha ((juce::uint8) 0x59) : paletteColour (Role::accent).withAlpha ((juce::uint8) 0x59);
        const auto right = view.reference ? paletteColour (Role::orange).withAlpha ((juce::uint8) 0x26) : paletteColour (Role::cyan).withAlpha ((juce::uint8) 0x59);
        // The gradient spans the whole timeline and not just the filled part, so a colour stays in
        // its place while the progress grows.
        g.setGradientFill (juce::ColourGradient (left, t.getX(), 0.0f, right, t.getRight(), 0.0f, false));
        // A progress of 0.25 on a timeline 400 px wide fills the first 100 px.
        g.fillRoundedRectangle (t.withWidth (t.getWidth() * view.progress), corner);

        // The name and the time read on the track and on the progress that comes over them,
        // in one colour that does not change as it passes.
        const auto onTimeline = [&] (Role role)
        {
            // Each step starts from the colour the step before it gave: first the bare track, then
            // the track under the left end of the fill, then under the right end.
            const auto onTrack = theme::readableOnFill (paletteColour (role), track);
            return theme::readableOnFill (theme::readableOnFill (onTrack, track.overlaidWith (left)), track.overlaidWith (right));
        };

        // A notice takes a line of its own below the name and the time.
        auto line = text;
        if (view.notice.isNotEmpty())
        {
            const auto noticeFont = theme::uiFont (11.5f);
            // Both lines are centred as one block; jmin keeps the block inside a timeline that is
            // lower than two lines.
            auto lines = text.withSizeKeepingCentre (text.getWidth(), juce::jmin (text.getHeight(), theme::textLineHeight (theme::uiFont (12.5f))
                                                                                                      + theme::textLineHeight (noticeFont)));
            // removeFromTop also shortens lines, so what is left in it is the notice's row.
            line = lines.removeFromTop (theme::textLineHeight (theme::uiFont (12.5f)));
            // On a backing of its own: over the progress fill an orange line would not read.
            const auto backing = lines.toFloat()
                                     .withWidth (juce::jmin ((float) lines.getWidth(), theme::textWidth (noticeFont, view.notice)))
                                     .expanded (5.0f, 0.0f)
                                     .getIntersection (t);
            g.setColour (paletteColour (Role::surface));
            g.fillRoundedRectangle (backing, 4.0f);
            g.setFont (noticeFont);
            g.setColour (theme::readableOn (paletteColour (Role::orange), paletteColour (Role::surface)));
            g.drawText (view.notice, lines, juce::Justification::centredLeft, true);
            // The notice changed the font, and the name below is drawn with whatever is set.
            g.setFont (theme::uiFont (12.5f));
        }
        g.setColour (onTimeline (view.nameRole));
        // The time shares this line at its right end; the 110 px kept free make a long name end in
        // an ellipsis before reaching it.
        g.drawText (view.name, line.withTrimmedRight (110), juce::Justification::centredLeft, true);
        g.setFont (theme::monoFont (12.0f));
        g.setColour (onTimeline (Role::textSecondary));
        g.drawText (view.time, line, juce::Justification::centredRight, true);
    }

    const bool exporting = renderer.isThreadRunning();
    if (exporting)
    {
        // Drawn over the finished timeline: at 0xcc of 255 (80 %) the name and progress fade
        // behind the export text, whose colour is chosen against the veil laid on the track.
        const auto veil = paletteColour (Role::bgBottom).withAlpha ((juce::uint8) 0xcc);
        g.setColour (veil);
        g.fillRoundedRectangle (t, corner);
        g.setColour (theme::readableOnFill (paletteColour (Role::orange), track.overlaidWith (veil)));
        g.setFont (theme::uiFont (12.5f, juce::Font::bold));
        g.drawText (exportProgressText (renderer.getProgress()), text, juce::Justification::centredLeft, true);
    }

    g.setFont (theme::uiFont (11.5f));
    g.setColour (theme::readableText (Role::textDim));
    const auto s = statusArea;
    // While an export runs, its progress is on the timeline, so the device text has the status
    // area to itself.
    if (! statusMessage.isEmpty() && ! exporting)
    {
        // Both rows take the larger half: with a height of 25 each is 13 high and the second
        // starts at 12, so it ends exactly at the bottom edge.
        g.drawText (statusMessage.text(), s.getX(), s.getY(), s.getWidth(), s.getHeight() - s.getHeight() / 2, juce::Justification::centredRight, true);
        g.drawText (deviceText, s.getX(), s.getY() + s.getHeight() / 2, s.getWidth(), s.getHeight() - s.getHeight() / 2,
                    juce::Justification::centredRight, true);
    }
    else
        g.drawText (deviceText, s, juce::Justification::centredRight, true);
}
} // namespace vorant
