#pragma once

#include "audiofiles/ChooserFolder.h" // where the bar's choosers open
#include "theme/Skins.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vorant { class EqProcessor; }

namespace vorant
{
class StandalonePlayers;
/** What the standalone bar decides, apart from how it looks: its geometry, its texts and
    its actions on the processor and the two players. The bar component lays out, paints
    and forwards clicks to these. Message thread. */

/** The bar's controls and areas for a bar of width x height. No width is ever negative;
    a bar too narrow for every control gives zero widths to the controls at the end. */
struct StandaloneBarLayout
{
    juce::Rectangle<int> sourceBox, openButton, playButton, stopButton, loopButton,
        referenceButton, mixRefSwitch, timeline, exportButton, status, settingsButton;
};
StandaloneBarLayout layoutStandaloneBar (int width, int height, int sourceWidth = 118) noexcept;

/** The source box's width in a bar height px high: 118, or what the widest of its items
    needs in the box's font where that is more (a language with longer names widens it). */
int sourceBoxWidth (const juce::StringArray& items, int height);

/** Whole seconds as minutes and two-digit seconds: 0:00, 3:07, 75:42; below 0 gives 0:00. */
juce::String formatPlayTime (double seconds);

/** Whether a file's extension (with its dot, lower-cased) appears after "*" in the
    lower-cased wildcard; a name without an extension gives false. The drag test is this
    loose on purpose: the open itself reports a file it cannot read. */
bool isSupportedAudioFile (const juce::File& file, const juce::String& wildcard);

/** The place a press at x picks on the timeline, 0..1; none when it is narrower than 1 px. */
std::optional<double> timelineFraction (float x, juce::Rectangle<int> timeline) noexcept;

/** The play button's tooltip, translated: what a press does with the source and the file as
    they are. In Live input a press switches to the file, and opens one first when there is
    none, so the button says so there. */
juce::String playTooltip (bool liveInput, bool hasFile);

/** The device line: "<name>  -  <kHz, one decimal> kHz  -  <n> samples". */
juce::String formatDeviceLine (const juce::String& deviceName, double sampleRate, int bufferSize);

/** What the timeline shows: a message in live mode or without a file, else the shown
    player's name, progress and time. Colours are palette roles. */
struct TimelineView
{
    juce::String message;      // live mode or the drop hint; empty when a file is shown
    theme::Role messageRole = theme::Role::textSecondary;
    juce::String name;         // file name, "REF: " in front for the reference
    theme::Role nameRole = theme::Role::text;
    juce::String time;         // "<position> / <length>"
    juce::String notice;       // a line below: the shown file holds less than its header promises
    float progress = 0.0f;     // 0..1
    bool reference = false;    // the reference's orange gradient instead of the accent one
};

struct TimelineState
{
    bool live = false, activeInput = true, inputMuted = false;
    bool inputLoaded = false, showReference = false; // REF active with a reference loaded
    juce::String inputName, referenceName;
    double position = 0.0, length = 0.0; // of the shown player
    bool incomplete = false;             // the shown player's file holds less than its header promises
    double promisedLength = 0.0;         // what that header promises
    bool damagedHeader = false;          // that header promises a negative length or more than a week
};
TimelineView describeTimeline (const TimelineState& state);

/** Where an export of the file chosen in the save chooser goes. The ".wav" name is
    decided first and the question about replacing is asked about that file (the chooser
    itself asks nothing), so an existing "song.wav" is never replaced unasked when
    "song.flac" was typed. */
struct ExportChoice
{
    juce::File target;
    bool askToReplace = false;
};
ExportChoice chooseExportTarget (const juce::File& chosen);

/** The question asked before an export replaces an existing file. */
juce::String replaceQuestion (const juce::File& target);

/** The notice shown before exporting while the equaliser is bypassed; empty otherwise. */
juce::String bypassNotice (EqProcessor& processor);

/** The overlay text while an export runs, progress 0..1 (shown as a whole percentage). */
juce::String exportProgressText (float progress);

//==============================================================================
// Actions on the processor (its input source switch and its two players).

/** Live input (true) or the file (false); live pauses the file where it stands. */
void setInputSource (StandalonePlayers& players, bool live);

/** Opens file as the input, switches to it and plays it at once, re-matches and syncs the
    reference. On failure sets error and changes nothing. */
bool openInputFile (StandalonePlayers& players, const juce::File& file, juce::String& error);

/** Play or pause the input file (switching the source to it); false when there is no file
    to play, so the caller opens a chooser instead. */
bool toggleInputPlayback (StandalonePlayers& players);

/** Stops the input file at 0 and syncs the reference. */
void stopInput (StandalonePlayers& players);

/** Pauses the input file where it stands and syncs the reference: the audio device went
    away, and the file goes on from there once the user plays it again. */
void pauseInput (StandalonePlayers& players);

/** Seeks the input to a fraction of its length and syncs the reference. */
void seekInputTo (StandalonePlayers& players, double fraction);

/** Loads a reference track (always looping); REF is not switched on by it. */
bool openReferenceFile (StandalonePlayers& players, const juce::File& file, juce::String& error);
} // namespace vorant
