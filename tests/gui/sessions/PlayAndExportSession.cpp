/*
 * Takes a generated tone through the standalone application: written to a temporary folder, opened
 * in the chooser, played, paused, exported and read back. Transport state comes from the player,
 * while the sound is measured by a separate JACK client, so a moving position alone does not count
 * as audible output. Order matters: the device has to run before the probe connects, and the
 * output has to be silent before the probe is reset. Steps that later ones depend on return early;
 * other failures are counted and the run continues.
 */
#include "Sessions.h"

#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "support/FindControl.h"
#include "theme/IconButton.h"
#include "settings/Translations.h"
#include "theme/Icons.h"

#include <cmath>
#include <iostream>

namespace vorant::test
{
namespace
{
// The export is held against these same values: 4 * 44100 = 176400 frames, and a peak between
// 0.125 and 0.5, half and twice the level.
constexpr double fixtureRate = 44100.0;
constexpr int fixtureFrames = 4 * 44100;
constexpr float fixtureLevel = 0.25f;

/** A 4 s stereo 440 Hz tone at -12 dBFS as a 24-bit WAV file. */
bool writeTone (const juce::File& file)
{
    juce::AudioBuffer<float> tone (2, fixtureFrames);
    for (int i = 0; i < fixtureFrames; ++i)
    {
        // The whole phase is worked out in double and only the sample is narrowed to float, which
        // keeps the tone accurate up to the last frame.
        const auto v = fixtureLevel * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / fixtureRate);
        tone.setSample (0, i, v);
        tone.setSample (1, i, v);
    }

    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), fixtureRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // From here the writer owns the stream and deletes it; without the release both pointers
    // would. When no writer was made, the stream is still owned by out, so this has to follow the
    // null test.
    out.release();
    // The writer is destroyed on return, which completes the WAV header and closes the file before
    // the caller opens it.
    return writer->writeFromAudioSampleBuffer (tone, 0, fixtureFrames);
}

// Searches the current editor on each call. The result can be null, so callers test it before they
// click.
theme::IconButton* barButton (StandaloneSession& s, const char* id)
{
    return findControl<theme::IconButton> (s.editor(), id);
}

/** In the chooser on top: types path into its file name box and presses its button
    (Open or Save) as a user does. */
bool chooseInDialog (StandaloneSession& s, const juce::String& picture, const juce::File& path, const juce::String& buttonText)
{
    auto* chooser = s.expectModal<juce::FileChooserDialogBox> ("the file chooser opens (" + buttonText + ")");
    if (chooser == nullptr)
        return false;

    // The folder is read on a thread: the picture is taken once the list holds all of it.
    s.expectSoon ([chooser]
    {
        // A part that is not found counts as not ready yet, so the wait goes on until its time
        // limit instead of failing at once.
        auto* browser = StandaloneSession::find<juce::FileBrowserComponent> (chooser);
        auto* shown = browser != nullptr ? browser->getDisplayComponent() : nullptr;
        auto* list = StandaloneSession::find<juce::ListBox> (chooser);
        return shown != nullptr && ! shown->directoryContentsList.isStillLoading() && list != nullptr
               && list->getModel() != nullptr && list->getModel()->getNumRows() == shown->directoryContentsList.getNumFiles();
    }, "the chooser has read its folder (" + buttonText + ")");
    s.snapshot (picture, chooser);

    // The filter passes over text boxes that the chooser holds but does not show.
    auto* nameBox = StandaloneSession::find<juce::TextEditor> (chooser, [] (juce::TextEditor& t) { return t.isShowing(); });
    auto* button = StandaloneSession::find<juce::TextButton> (chooser, [&] (juce::TextButton& b)
    {
        // buttonText is the untranslated key, while the button carries the translated text, so the
        // key is translated before the comparison.
        return b.getButtonText() == juce::translate (buttonText);
    });
    if (! s.check (nameBox != nullptr && button != nullptr, "the chooser has its name box and " + buttonText + " button"))
        return false;

    // Return after a path takes the path: the box then shows the file name alone.
    const auto typed = s.check (s.typeInto (*nameBox, path.getFullPathName()), "typed the path into the chooser")
                    && s.expectSoon ([&]
                       {
                           // Each poll repeats the whole gesture, click and key, so a Return that
                           // had no effect is sent again. A path ending in "export/tone
                           // processed.flac" has to leave "tone processed.flac" in the box.
                           return s.clickToFocus (*nameBox) && s.press (*nameBox, juce::KeyPress (juce::KeyPress::returnKey))
                               && nameBox->getText() == path.getFileName();
                       }, "Return takes the typed path");
    if (! typed)
    {
        // Cancel is clicked so that the modal chooser does not stay over the main window after the
        // failed step.
        if (auto* cancel = StandaloneSession::find<juce::TextButton> (chooser, [] (juce::TextButton& b)
                                                                     { return b.getButtonText() == juce::translate ("Cancel"); }))
            s.click (*cancel);
        return false;
    }
    // This click may delete the chooser along with its name box and button, so none of the three
    // pointers is used afterwards.
    s.click (*button);
    return s.expectSoon ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, "the chooser closes");
}

} // namespace

void playAndExport (StandaloneSession& s)
{
    // An unused name is picked, so files left by an earlier run cannot mix with this one's.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vorant-session", "");
    const auto exportFolder = folder.getChildFile ("export");
    const auto input = folder.getChildFile ("tone.wav");
    // Creating the export folder also creates its parent, where the tone is written, so it has to
    // come first in this condition.
    if (! s.check (exportFolder.createDirectory() && writeTone (input), "test file written"))
        return;

    auto& processor = s.processor();
    auto& player = processor.players->filePlayer;
    auto& devices = s.holder().deviceManager;

    s.expectSoon ([&] { return devices.getCurrentAudioDevice() != nullptr && devices.getCurrentAudioDevice()->isPlaying(); },
                  "the audio device from the settings file runs");
    // The probe can only hear an application that plays through JACK; with another device type it
    // would find no outputs to connect to.
    s.check (devices.getCurrentAudioDeviceType() == "JACK", "the device is JACK (" + devices.getCurrentAudioDeviceType() + ")");

    StandaloneBar* bar = nullptr;
    // The condition also sets bar, which later steps dereference, so the session cannot go on when
    // this wait fails.
    if (! s.expectSoon ([&]
                        {
                            auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (s.editor());
                            return editor != nullptr && (bar = editor->getStandaloneBar()) != nullptr && bar->isShowing();
                        },
                        "the editor shows the standalone bar"))
        return;

    // Made after the device runs, because connectToApplication() searches the ports that exist at
    // that moment and succeeds only with two connections.
    JackOutputProbe probe;
    s.check (probe.connectToApplication(), "a JACK probe listens to the application's outputs");
    s.snapshot ("01-started");

    // Open: the bar's open button, the chooser, the file.
    auto* openButton = barButton (s, ids::bar::open);
    if (! s.check (openButton != nullptr && s.click (*openButton), "clicked the open button"))
        return;
    if (! chooseInDialog (s, "02-open-chooser", input, "Open"))
        return;
    s.expectSoon ([&] { return player.hasFile() && player.getFile() == input; }, "the player holds the file");
    s.expectSoon ([&] { return player.isPlaying(); }, "an opened file plays");

    // Stop returns to the start; the play button then plays from there.
    auto* stopButton = barButton (s, ids::bar::stop);
    auto* playButton = barButton (s, ids::bar::play);
    if (! s.check (playButton != nullptr, "the bar has its play button"))
        return;
    s.check (stopButton != nullptr && s.click (*stopButton), "clicked the stop button");
    // The comparison with 0.0 is exact: a pause in place, at 0.3 s for example, would not pass.
    s.expectSoon ([&] { return ! player.isPlaying() && player.getPosition() == 0.0; }, "stop pauses at 0:00");
    s.expectSoon ([&] { return playButton->icon == theme::Icon::play; }, "the play button shows Play");
    s.snapshot ("03-before-play");

    // The probe starts counting once the stopped output has fallen silent, so the tone it
    // then hears comes from the play button.
    s.expectSoon ([&] { return probe.lastBlockPeak() < 1.0e-4f; }, "the device receives silence while stopped");
    // peak() holds the loudest sample since this reset, not that of the newest block. Without the
    // reset, the tone heard when the file opened could satisfy the level check below before the
    // play button had any effect.
    probe.reset();
    s.check (s.click (*playButton), "clicked the play button");
    s.expectSoon ([&] { return player.isPlaying(); }, "the play button plays");
    s.expectSoon ([&] { return player.getPosition() > 1.0; }, "the position advances past 0:01 on the device's clock");
    // The threshold is 0.5 * 0.25 = 0.125, about 6 dB below the tone's own peak; one sample above
    // it is enough.
    if (! s.expectSoon ([&] { return probe.peak() > 0.5f * fixtureLevel; }, "the device receives the processed tone"))
        std::cout << "loudest sample the device received: " << probe.peak() << std::endl;
    s.expectSoon ([&] { return playButton->icon == theme::Icon::pause; }, "the play button shows Pause");
    s.snapshot ("04-playing");

    // Space pauses once the editor has the focus: a click into its empty margin gives it.
    s.check (s.clickToFocus (*s.editor(), juce::Point<float> (4.0f, 4.0f)), "a click gives the editor the focus");
    // press() tells whether the key was consumed; the wait that follows tells whether the player
    // reacted to it.
    s.check (s.press (*s.editor(), juce::KeyPress (juce::KeyPress::spaceKey)), "Space is taken");
    s.expectSoon ([&] { return ! player.isPlaying(); }, "Space pauses");

    // Export: the chosen ".flac" name is written as ".wav" in the chosen folder.
    auto* exportButton = barButton (s, ids::bar::exportFile);
    if (! s.check (exportButton != nullptr && s.click (*exportButton), "clicked the export button"))
        return;
    const auto target = exportFolder.getChildFile ("tone processed.wav");
    if (! chooseInDialog (s, "05-export-chooser", exportFolder.getChildFile ("tone processed.flac"), "Save"))
        return;
    // Both parts are needed: the export is no longer running, and the message has moved on from
    // its progress text, because the next check reads that message for the file name.
    s.expectSoon ([&] { return ! bar->isExporting() && bar->getStatusMessage() != i18n::translate ("Exporting..."); },
                  "the export finishes", 60.0);
    s.check (bar->getStatusMessage().contains (target.getFileName()), "the bar reports \"" + bar->getStatusMessage() + "\"");
    // Folders are counted as well as files. The input tone lies one level up and stays out of the
    // count, so a leftover beside the WAV would make it 2.
    s.check (exportFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 1,
             "the export folder holds the WAV alone (no part file)");

    juce::AudioFormatManager formats;
    // Without registered formats the manager could not create a reader for the file.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
    if (s.check (reader != nullptr, "the export reads as audio"))
    {
        s.check (reader->getFormatName() == "WAV file" && reader->bitsPerSample == 24 && reader->numChannels == 2,
                 "24-bit stereo WAV (" + juce::String (reader->bitsPerSample) + " bit, " + juce::String (reader->numChannels) + " channels)");
        // Both comparisons are exact: a single frame more or less than 176400 fails.
        s.check (reader->sampleRate == fixtureRate && reader->lengthInSamples == fixtureFrames,
                 "the input's rate and length (" + juce::String (reader->lengthInSamples) + " frames at "
                     + juce::String (reader->sampleRate) + " Hz)");

        // Sized by the reader's own length, so the level is still measured over the whole file
        // when the length check above has failed.
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        const auto peak = audio.getMagnitude (0, audio.getNumSamples());
        // The bounds are 0.125 and 0.5, a factor of two either way from 0.25. A silent export
        // fails the lower one, a doubled level the upper one.
        s.check (peak > 0.5f * fixtureLevel && peak < 2.0f * fixtureLevel,
                 "the exported tone keeps its level within 6 dB (peak " + juce::String (peak, 3) + ")");
    }
    s.snapshot ("06-exported");

    // Removes the input, the export folder and the WAV together, so it has to follow the reading
    // of the export.
    folder.deleteRecursively();
}
} // namespace vorant::test
