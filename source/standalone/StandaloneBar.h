#pragma once

#include "OfflineRenderer.h"
#include "StandaloneBarModel.h"
#include "StandalonePlayers.h"
#include "theme/IconButton.h"
#include "theme/SegmentedControl.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant { class EqProcessor; }

namespace vorant
{
class FilePlayer;

/**
    The row of controls the editor shows below its panels in the standalone application:
    file or live input, open, play and pause, stop, loop, the timeline, the reference
    track and MIX / REF, export, the device line and the audio settings. Its geometry,
    texts and actions live in StandaloneBarModel.h; this component lays them out, paints
    them and forwards clicks. The editor builds it only in the standalone application, which has the
    players. Message thread.
*/
class StandaloneBar : public juce::Component, private juce::Timer
{
public:
    StandaloneBar (EqProcessor& processor, StandalonePlayers& players);
    ~StandaloneBar() override;

    /** Opens file as the input and plays it (the editor's file drop uses this too);
        shows "Cannot open file" when it cannot. */
    bool openFile (const juce::File& file);
    /** The editor's drag test: the extension is one the input player reads. */
    bool isSupportedAudioFile (const juce::File& file) const;
    /** Play or pause; without a file the open chooser (the editor's Space key uses this). */
    void togglePlayback();

    /** Seeks the input to the timeline place under x. */
    void seekToX (float x);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    /** Whether an export runs, and the last export's outcome, for the painting. */
    bool isExporting() const { return renderer.isThreadRunning(); }
    /** The last export's outcome (or "Exporting..."), in the current language. */
    juce::String getStatusMessage() const { return statusMessage.text(); }
    juce::Rectangle<int> getTimelineArea() const noexcept { return timelineArea; }

    /** Told when the bar saw that the audio device went away (and paused the file): the
        editor stops the views that show what the audio brings. */
    std::function<void()> onAudioDeviceLost;

    /** One poll, as the ticks make it: follows the players and repaints what moved. */
    void timerCallback() override;
    /** The polls' ticks (in a window they ride its vertical blank). */
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }

private:
    void setSource (bool live);
    void showPlayTooltip();
    void openFileChooser();
    void chooseReferenceTrack();
    void referenceChosen (const juce::File& file);
    void exportFile();
    void startExport (const juce::File& chosen, const juce::File& input);
    void beginExport (const juce::File& target, const juce::File& input);
    void exportFinished (bool ok, const i18n::Phrase& message);
    juce::File chooserFolder() const;

    /** What the bar paints besides its child controls. */
    struct Shown
    {
        TimelineView timeline;
        bool exporting = false;
        juce::String exportText, statusMessage, deviceText;
        bool operator== (const Shown& o) const;
    };
    Shown shownNow() const;
    TimelineState timelineState() const;

    EqProcessor& processor;
    StandalonePlayers& players;
    FilePlayer& player;
    /** Full rate while a file plays, an export runs or what the bar shows moves; slow when
        all is still. */
    theme::VBlankTicks ticks { *this, *this, 50, 250, 10 };

    juce::ComboBox sourceBox;
    theme::IconButton openButton, playButton, stopButton, loopButton, exportButton;
    juce::TextButton settingsButton { "Audio settings" }, referenceButton { "REF..." };
    theme::SegmentedControl mixRefSwitch { { "MIX", "REF" } };
    std::unique_ptr<juce::FileChooser> referenceChooser;

    juce::Rectangle<int> timelineArea, statusArea;
    juce::String deviceText;
    // Kept in English with its values: painted in the language of the moment.
    i18n::Phrase statusMessage;
    bool wasPlaying = false;
    int devicesLostSeen = 0;
    Shown lastShown;
    OfflineRenderer renderer;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneBar)
};
} // namespace vorant
