#include "AudioFixtures.h"

#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarModel.h"
#include "standalone/StandaloneShell.h"
#include "settings/Translations.h"
#include "support/TemporaryDocuments.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;
using namespace vorant::test;

TEST (StandaloneBar, PlayTimesReadAsMinutesAndSeconds)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    for (const auto& k : { Case { 0.0, "0:00" }, Case { 187.0, "3:07" }, Case { 75.9, "1:15" }, Case { 4542.0, "75:42" },
                           Case { -3.0, "0:00" }, Case { 59.999, "0:59" }, Case { std::nan (""), "0:00" } })
        EXPECT_EQ (formatPlayTime (k.seconds), k.text) << k.seconds;
}

TEST (StandaloneBar, TheLayoutFillsTheRowAtTheDesignWidth)
{
    const auto l = layoutStandaloneBar (1360, 62);
    EXPECT_EQ (l.sourceBox, juce::Rectangle<int> (16, 10, 118, 42));
    EXPECT_EQ (l.openButton.getX(), 144);
    EXPECT_EQ (l.loopButton, juce::Rectangle<int> (252, 10, 32, 42));
    EXPECT_EQ (l.referenceButton, juce::Rectangle<int> (296, 10, 60, 42));
    EXPECT_EQ (l.mixRefSwitch, juce::Rectangle<int> (360, 10, 100, 42));
    EXPECT_EQ (l.settingsButton, juce::Rectangle<int> (1228, 10, 116, 42));
    EXPECT_EQ (l.status, juce::Rectangle<int> (970, 10, 250, 42));
    EXPECT_EQ (l.exportButton, juce::Rectangle<int> (930, 10, 32, 42));
    EXPECT_EQ (l.timeline, juce::Rectangle<int> (468, 10, 454, 42));

    EXPECT_EQ (layoutStandaloneBar (2400, 62).status.getWidth(), 280); // the status area stops growing
}

TEST (StandaloneBar, NoWidthIsEverNegativeAndNothingOverlaps)
{
    for (int width = 0; width <= 1500; ++width)
    {
        for (const int height : { 0, 10, 62 })
        {
            const auto l = layoutStandaloneBar (width, height);
            const juce::Rectangle<int> inRowOrder[] = { l.sourceBox, l.openButton, l.playButton, l.stopButton, l.loopButton,
                                                         l.referenceButton, l.mixRefSwitch, l.timeline, l.exportButton,
                                                         l.status, l.settingsButton };
            int rightEdge = 0;
            for (const auto& r : inRowOrder)
            {
                ASSERT_GE (r.getWidth(), 0) << width;
                ASSERT_GE (r.getHeight(), 0) << width;
                if (r.getWidth() > 0)
                {
                    ASSERT_GE (r.getX(), rightEdge) << width;
                    rightEdge = r.getRight();
                }
            }
            ASSERT_LE (rightEdge, juce::jmax (16, width - 16)) << width;
        }
    }
}

TEST (StandaloneBar, TheDragTestLooksAtTheExtension)
{
    const juce::String wildcard = "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg;*.opus;*.mp3";
    struct Case
    {
        const char* name;
        bool accepted;
    };
    for (const auto& k : { Case { "song.WAV", true }, Case { "a.opus", true }, Case { "take.wa", true }, Case { "noext", false },
                           Case { "clip.wma", false }, Case { "x.mp4", false } })
        EXPECT_EQ (isSupportedAudioFile (juce::File ("/tmp/" + juce::String (k.name)), wildcard), k.accepted) << k.name;
}

TEST (StandaloneBar, TimelineTextsFollowTheSource)
{
    TimelineState s;
    s.live = true;
    s.activeInput = false;
    EXPECT_EQ (describeTimeline (s).message, "Live input: no input channel is active. Open Audio settings and enable an input.");
    EXPECT_EQ (describeTimeline (s).messageRole, theme::Role::orange);
    s.activeInput = true;
    s.inputMuted = true;
    EXPECT_EQ (describeTimeline (s).message, "Live input is muted (feedback protection). Click here to unmute - use headphones.");
    s.inputMuted = false;
    EXPECT_EQ (describeTimeline (s).messageRole, theme::Role::green);

    s.live = false;
    EXPECT_EQ (describeTimeline (s).message, "Drop an audio file here, or click to open one (WAV, AIFF, FLAC, MP3, OGG)");

    s.inputLoaded = true;
    s.inputName = "mix.wav";
    s.referenceName = "hit.flac";
    s.position = 75.9;
    s.length = 151.8;
    auto v = describeTimeline (s);
    EXPECT_TRUE (v.message.isEmpty());
    EXPECT_EQ (v.name, "mix.wav");
    EXPECT_EQ (v.time, "1:15 / 2:31");
    EXPECT_FLOAT_EQ (v.progress, 0.5f);

    EXPECT_TRUE (v.notice.isEmpty());
    s.incomplete = true;
    s.promisedLength = 960.0;
    EXPECT_EQ (describeTimeline (s).notice, "Incomplete file: its header promises 16:00");
    // A header promising no length a file could have says so, not an absurd length.
    s.damagedHeader = true;
    s.promisedLength = s.length;
    EXPECT_EQ (describeTimeline (s).notice, "Incomplete file: its header is damaged");
    s.incomplete = s.damagedHeader = false;

    s.showReference = true;
    v = describeTimeline (s);
    EXPECT_EQ (v.name, "REF: hit.flac");
    EXPECT_EQ (v.nameRole, theme::Role::orange);
    EXPECT_TRUE (v.reference);

    EXPECT_EQ (exportProgressText (0.426f), "Exporting... 43 %   (click Export again to cancel)");
    EXPECT_EQ (formatDeviceLine ("Built-in", 44100.0, 256), "Built-in  -  44.1 kHz  -  256 samples");
}

// The standalone window is never smaller than Compact: there the timeline's hints, in every
// language, wrap into the two lines it has, none of them cut short, and the notice of an
// incomplete file fits the line it has below the name.
TEST (StandaloneBar, EveryTimelineHintFitsTwoLinesOfTheNarrowestTimelineInEveryLanguage)
{
    test::TemporaryDocuments documents;
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } english;
    VorantAudioProcessor processor;
    processor.createFilePlayers();
    VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
    const auto compact = windowSizeChoices (true)[0];
    editor.setSize (compact.width, compact.height);
    auto* bar = editor.getStandaloneBar();
    ASSERT_NE (bar, nullptr);
    const auto timeline = layoutStandaloneBar (bar->getWidth(), bar->getHeight()).timeline;
    const float room = (float) (timeline.getWidth() - 24);
    const auto font = theme::uiFont (12.5f);
    ASSERT_GE (timeline.getHeight(), 2 * theme::textLineHeight (font));

    TimelineState states[4];
    states[0].live = true;
    states[0].activeInput = false;
    states[1].live = true;
    states[1].inputMuted = true;
    states[2].live = true;
    for (const auto& language : i18n::languageList())
    {
        i18n::chooseLanguage (language.code, false);
        for (const auto& state : states)
        {
            const auto message = describeTimeline (state).message;
            const auto lines = theme::wrapText (font, message, room);
            EXPECT_LE (lines.size(), 2) << language.code << ": " << message << "\n" << lines.joinIntoString ("\n");
            for (const auto& line : lines)
                EXPECT_LE (theme::textWidth (font, line), room) << language.code << ": " << line;
        }

        for (const bool damaged : { false, true })
        {
            TimelineState incomplete;
            incomplete.inputLoaded = incomplete.incomplete = true;
            incomplete.promisedLength = 4000.0;
            incomplete.damagedHeader = damaged;
            const auto notice = describeTimeline (incomplete).notice;
            EXPECT_LE (theme::textWidth (theme::uiFont (11.5f), notice), room) << language.code << ": " << notice;
        }
    }
}

TEST (StandaloneBar, TextsFollowTheLanguageAndKeepTheirValues)
{
    i18n::setLanguage ("es", false);
    TimelineState s;
    EXPECT_EQ (describeTimeline (s).message,
               "Suelta aquí un archivo de audio o haz clic para abrir uno (WAV, AIFF, FLAC, MP3, OGG)");
    EXPECT_EQ (exportProgressText (0.5f), "Exportando... 50 %   (pulsa Exportar otra vez para cancelar)");
    i18n::setLanguage ("ru", false);
    EXPECT_EQ (formatDeviceLine ("hw:0", 48000.0, 128), juce::String::fromUTF8 ("hw:0  -  48.0 kHz  -  128 сэмплов"));
    i18n::setLanguage ("en", false);
    EXPECT_EQ (formatDeviceLine ("hw:0", 48000.0, 128), "hw:0  -  48.0 kHz  -  128 samples");
}

TEST (StandaloneBar, WithoutAShellTheDeviceFunctionsStayQuiet)
{
    EXPECT_TRUE (isInputMuted());
    EXPECT_FALSE (hasActiveInput());
    EXPECT_TRUE (describeAudioDevice().isEmpty());
    unmuteInput();
    showAudioSettings();
}

TEST (StandaloneBar, TheExportTargetIsDecidedBeforeAnyoneIsAsked)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("song.wav").replaceWithText ("an earlier export"));
    ASSERT_TRUE (scratch.file ("demo.flac").replaceWithText ("the user's flac"));

    struct Case
    {
        const char* chosen;
        const char* target;
        bool ask;
    };
    for (const auto& k : { Case { "song.flac", "song.wav", true }, Case { "demo.flac", "demo.wav", false },
                           Case { "song", "song.wav", true }, Case { "new.wav", "new.wav", false } })
    {
        const auto choice = chooseExportTarget (scratch.file (k.chosen));
        EXPECT_EQ (choice.target, scratch.file (k.target)) << k.chosen;
        EXPECT_EQ (choice.askToReplace, k.ask) << k.chosen;
    }
    EXPECT_EQ (replaceQuestion (scratch.file ("song.wav")), "\"song.wav\" already exists. Replace it with the export?");

    VorantAudioProcessor processor;
    EXPECT_TRUE (bypassNotice (processor).isEmpty());
    setParameterValue (processor.parameters, "bypass", 1.0f);
    EXPECT_EQ (bypassNotice (processor), "VORANT is bypassed; the file is exported with the EQ applied anyway.");
}

//==============================================================================
struct StandaloneActions : ::testing::Test
{
    StandaloneActions()
    {
        processor.createFilePlayers();
        input().prepareToPlay (512, 48000.0);
        processor.players->referencePlayer.prepareToPlay (512, 48000.0);
    }

    FilePlayer& input() { return processor.players->filePlayer; }

    juce::File makeFile (const juce::String& name, double seconds)
    {
        const auto f = scratch.file (name);
        EXPECT_TRUE (writeWav (f, 8000.0, 1, (juce::int64) (seconds * 8000.0), [] (int, juce::int64) { return 0.1f; }, 16));
        return f;
    }

    ScratchFolder scratch;
    VorantAudioProcessor processor;
};

TEST_F (StandaloneActions, OpeningAFileSwitchesToItAndPlays)
{
    juce::String error;
    EXPECT_FALSE (toggleInputPlayback (*processor.players)); // no file: the bar opens its chooser

    setInputSource (*processor.players, true);
    ASSERT_TRUE (openInputFile (*processor.players, makeFile ("a.wav", 3.0), error)) << error;
    EXPECT_EQ (processor.players->inputSource.load(), vorant::InputSource::filePlayer);
    EXPECT_TRUE (input().isPlaying());

    // Live input pauses the file where it stands; back to the file does not start it.
    input().setPosition (1.25);
    setInputSource (*processor.players, true);
    EXPECT_FALSE (input().isPlaying());
    EXPECT_DOUBLE_EQ (input().getPosition(), 1.25);
    setInputSource (*processor.players, false);
    EXPECT_FALSE (input().isPlaying());

    // Play from live input switches to the file.
    setInputSource (*processor.players, true);
    EXPECT_TRUE (toggleInputPlayback (*processor.players));
    EXPECT_EQ (processor.players->inputSource.load(), vorant::InputSource::filePlayer);
    EXPECT_TRUE (input().isPlaying());
    EXPECT_TRUE (toggleInputPlayback (*processor.players));
    EXPECT_FALSE (input().isPlaying());

    // A failed open leaves the file and the source as they were.
    setInputSource (*processor.players, true);
    EXPECT_FALSE (openInputFile (*processor.players, scratch.file ("gone.wav"), error));
    EXPECT_EQ (error, "File not found: " + scratch.file ("gone.wav").getFullPathName());
    EXPECT_EQ (processor.players->inputSource.load(), vorant::InputSource::liveInput);
    EXPECT_EQ (input().getFile(), scratch.file ("a.wav"));
}

TEST_F (StandaloneActions, ATimelineClickSeeksAndTheReferenceFollows)
{
    juce::String error;
    ASSERT_TRUE (openInputFile (*processor.players, makeFile ("three minutes.wav", 180.0), error)) << error;
    ASSERT_TRUE (openReferenceFile (*processor.players, makeFile ("minute.wav", 60.0), error)) << error;
    EXPECT_TRUE (processor.players->referencePlayer.isLooping());

    const juce::Rectangle<int> timeline (100, 10, 50, 40);
    const auto fraction = timelineFraction (125.0f, timeline);
    ASSERT_TRUE (fraction.has_value());
    seekInputTo (*processor.players, *fraction);
    EXPECT_DOUBLE_EQ (input().getPosition(), 90.0);
    EXPECT_DOUBLE_EQ (processor.players->referencePlayer.getPosition(), 30.0);
    EXPECT_TRUE (processor.players->referencePlayer.isPlaying());

    // Drags beyond the ends are pinned to them; a timeline under 1 px picks nothing.
    EXPECT_EQ (timelineFraction (20.0f, timeline), 0.0);
    EXPECT_EQ (timelineFraction (400.0f, timeline), 1.0);
    EXPECT_FALSE (timelineFraction (5.0f, { 0, 0, 0, 10 }).has_value());

    stopInput (*processor.players);
    EXPECT_EQ (input().getPosition(), 0.0);
    EXPECT_EQ (processor.players->referencePlayer.getPosition(), 0.0);
    EXPECT_FALSE (processor.players->referencePlayer.isPlaying());
}

TEST (StandaloneBar, ChoosersOpenInAFolderThatExists)
{
    const auto root = juce::File::createTempFile ("choosers");
    ASSERT_TRUE (root.createDirectory());
    const auto home = root.getChildFile ("home"), music = home.getChildFile ("Music"), songs = root.getChildFile ("songs");
    ASSERT_TRUE (home.createDirectory() && songs.createDirectory());
    const auto song = songs.getChildFile ("a.wav");

    EXPECT_EQ (chooserStartFolder ({}, music, home), home) << "no Music folder";
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (chooserStartFolder ({}, music, home), music);
    EXPECT_EQ (chooserStartFolder (song, music, home), songs);
    ASSERT_TRUE (songs.deleteRecursively());
    EXPECT_EQ (chooserStartFolder (song, music, home), music) << "the playing file's folder went away";
    root.deleteRecursively();
}
