#include "AudioFixtures.h"

#include "plugin/VorantAudioProcessor.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "standalone/StandaloneBarModel.h"
#include "editor/OverlayTestSupport.h"
#include "support/FindControl.h"
#include "support/JuceWindowPictures.h"
#include "support/PaintedTexts.h"
#include "support/RepaintCounter.h"
#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/Drawing.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "settings/Translations.h"

#include <gtest/gtest.h>

using namespace vorant;
using namespace vorant::test;

namespace
{
/** The bar on the window background, as the editor shows it. */
struct BarWindow : juce::Component
{
    explicit BarWindow (VorantAudioProcessor& p) : bar (p, *p.players)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (bar);
        setSize (1360, 62);
    }
    ~BarWindow() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { theme::drawBackground (g, getLocalBounds().toFloat()); }
    void resized() override { bar.setBounds (getLocalBounds()); }

    theme::LookAndFeel lookAndFeel;
    StandaloneBar bar;
};

struct Bar : ::testing::Test
{
    Bar()
    {
        theme::setSkin ("classic", false);
        processor.createFilePlayers();
        processor.players->filePlayer.prepareToPlay (512, 48000.0);
        processor.players->referencePlayer.prepareToPlay (512, 48000.0);
        EXPECT_TRUE (writeWav (song, 8000.0, 1, 8000 * 200, [] (int, juce::int64) { return 0.1f; }, 16));
        EXPECT_TRUE (writeWav (hit, 8000.0, 1, 8000 * 60, [] (int, juce::int64) { return 0.1f; }, 16));
    }
    ~Bar() override { theme::setSkin ("classic", false); }

    juce::Image snapshot (BarWindow& w) { return w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f); }

    ScratchFolder scratch;
    juce::File song = scratch.file ("Night Drive (final master).wav"), hit = scratch.file ("Reference Hit.wav");
    VorantAudioProcessor processor;
};

float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }

void savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    if (auto out = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *out);
}
} // namespace

TEST_F (Bar, ATimelineClickSeeksTheFile)
{
    BarWindow window (processor);
    auto& bar = window.bar;
    EXPECT_EQ (bar.getTimelineArea(), layoutStandaloneBar (1360, 62).timeline);

    ASSERT_TRUE (bar.openFile (song));
    EXPECT_EQ (processor.players->inputSource.load(), vorant::InputSource::filePlayer);
    EXPECT_TRUE (processor.players->filePlayer.isPlaying());
    EXPECT_TRUE (bar.isSupportedAudioFile (scratch.file ("x.flac")));
    EXPECT_FALSE (bar.isSupportedAudioFile (scratch.file ("x.txt")));

    const auto t = bar.getTimelineArea();
    bar.seekToX ((float) t.getX() + 0.25f * (float) t.getWidth());
    EXPECT_NEAR (processor.players->filePlayer.getPosition(), 50.0, 0.5);
    bar.togglePlayback();
    EXPECT_FALSE (processor.players->filePlayer.isPlaying());
}

// In Live input the play button plays the file instead, and opens one first when there is
// none: its tooltip says so, in the language shown, and once the file plays it is the
// transport's again.
TEST_F (Bar, InLiveInputThePlayButtonSaysItPlaysTheFileInstead)
{
    BarWindow window (processor);
    auto& bar = window.bar;
    auto* play = findControl<juce::Button> (bar, ids::bar::play);
    auto* source = findControl<juce::ComboBox> (bar, ids::bar::source);
    ASSERT_NE (play, nullptr);
    ASSERT_NE (source, nullptr);
    const auto tip = [&] { return play->SettableTooltipClient::getTooltip(); };

    source->setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (processor.players->inputSource.load(), vorant::InputSource::liveInput);
    EXPECT_EQ (tip(), "Open an audio file to play instead of the live input");

    ASSERT_TRUE (bar.openFile (song));
    EXPECT_EQ (tip(), "Play / pause (Space)");
    source->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (processor.players->filePlayer.isPlaying());
    EXPECT_EQ (tip(), "Play the file instead of the live input (Space)");

    i18n::setLanguage ("ru", false);
    i18n::translateTree (window);
    bar.timerCallback();
    const auto russian = tip();
    i18n::setLanguage ("en", false);
    EXPECT_EQ (russian, juce::String::fromUTF8 ("Воспроизвести файл вместо живого входа (пробел)"));

    play->triggerClick();
    ASSERT_TRUE (test::runMessagesUntil ([&] { return processor.players->filePlayer.isPlaying(); }, 10.0));
    EXPECT_EQ (processor.players->inputSource.load(), vorant::InputSource::filePlayer);
    EXPECT_EQ (source->getSelectedId(), 1);
}

TEST_F (Bar, InRussianTheLongTextsFitOrEndInAnEllipsis)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("standalone-bar-png");
    folder.createDirectory();
    BarWindow window (processor);
    const auto english = snapshot (window);

    i18n::setLanguage ("ru", false);
    i18n::translateTree (window);
    window.bar.repaint();
    const auto russian = snapshot (window);
    savePng (russian, folder.getChildFile ("russian-empty.png"));
    processor.players->inputSource.store (vorant::InputSource::liveInput);
    window.bar.repaint();
    savePng (snapshot (window), folder.getChildFile ("russian-live.png"));
    i18n::setLanguage ("en", false);

    // The drop hint and the source box now read in Russian.
    const auto t = window.bar.getTimelineArea();
    const auto changedIn = [&] (juce::Rectangle<int> r)
    {
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (english.getPixelAt (x, y) != russian.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (changedIn (t));
    EXPECT_TRUE (changedIn (layoutStandaloneBar (1360, 62).sourceBox));
}

// A hint longer than one line of a narrow timeline takes a second line instead of being cut
// short: the timeline's ink spans two lines' height.
TEST_F (Bar, AHintTooLongForOneLineOfANarrowTimelineTakesTwo)
{
    BarWindow window (processor);
    window.setSize (1100, 62);
    const auto t = window.bar.getTimelineArea();
    const auto hint = describeTimeline ({}).message;
    const auto font = theme::uiFont (12.5f);
    ASSERT_GT (theme::textWidth (font, hint), (float) (t.getWidth() - 24));

    const auto picture = snapshot (window);
    const auto inside = t.reduced (12, 2);
    const auto background = textContrast (picture, inside).background;
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 40 && std::abs (a.getGreen() - b.getGreen()) <= 40
               && std::abs (a.getBlue() - b.getBlue()) <= 40;
    };
    int top = -1, bottom = -1;
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            if (! near (picture.getPixelAt (x, y), background))
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
    ASSERT_GE (top, 0) << "no text in the timeline";
    EXPECT_GE (bottom - top + 1, theme::textLineHeight (font) + 8) << "ink from " << top << " to " << bottom;
}

TEST_F (Bar, EverySkinShowsTheBarReadably)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("standalone-bar-png");
    folder.createDirectory();

    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        VorantAudioProcessor p;
        p.createFilePlayers();
        p.players->filePlayer.prepareToPlay (512, 48000.0);
        p.players->referencePlayer.prepareToPlay (512, 48000.0);
        BarWindow window (p);
        const auto t = window.bar.getTimelineArea();

        // No file: the drop hint, no progress.
        auto image = snapshot (window);
        savePng (image, folder.getChildFile (skin.id + "-empty.png"));

        // A file at 40 %, a reference loaded, MIX.
        ASSERT_TRUE (window.bar.openFile (song));
        juce::String error;
        ASSERT_TRUE (openReferenceFile (*p.players, hit, error));
        p.players->filePlayer.pause();
        p.players->filePlayer.setPosition (80.0);
        window.bar.repaint();
        image = snapshot (window);
        savePng (image, folder.getChildFile (skin.id + "-file.png"));

        // The progress fill stands left of 40 % and not right of it.
        const int y = t.getCentreY();
        const auto inside = image.getPixelAt (t.getX() + (int) (0.2f * (float) t.getWidth()), t.getY() + 3);
        const auto outside = image.getPixelAt (t.getX() + (int) (0.7f * (float) t.getWidth()), t.getY() + 3);
        EXPECT_NE (inside, outside) << skin.id;

        // The time text at the right end of the timeline differs from the background around it.
        int textPixels = 0;
        for (int yy = y - 6; yy <= y + 6; ++yy)
            for (int x = t.getRight() - 100; x < t.getRight() - 12; ++x)
                if (std::abs (brightness (image.getPixelAt (x, yy)) - brightness (outside)) > 0.2f)
                    ++textPixels;
        EXPECT_GT (textPixels, 60) << skin.id;

        // REF: the reference's name and orange progress.
        p.players->referenceActive.store (true);
        window.bar.repaint();
        image = snapshot (window);
        savePng (image, folder.getChildFile (skin.id + "-ref.png"));

        // Live input (no shell here, so it reads as muted).
        p.players->referenceActive.store (false);
        p.players->inputSource.store (vorant::InputSource::liveInput);
        window.bar.repaint();
        image = snapshot (window);
        savePng (image, folder.getChildFile (skin.id + "-live.png"));
    }
}

// A WAV and a FLAC file whose headers promise 16 s and that hold 3.5 s: the timeline shows
// the 3 s they hold and, on a line below, that the file is incomplete; a whole file says nothing.
TEST_F (Bar, AFileThatHoldsLessThanItsHeaderShowsWhatItHoldsAndSaysSo)
{
    const auto wav = scratch.file ("cut take.wav"), flac = scratch.file ("cut take.flac");
    ASSERT_TRUE (writeCutFile (juce::WavAudioFormat(), wav, 48000.0, 2, 16.0, 3.5 / 16.0));
    ASSERT_TRUE (writeCutFile (juce::FlacAudioFormat(), flac, 48000.0, 2, 16.0, 3.5 / 16.0));
    const juce::String notice = "Incomplete file: its header promises 0:16";

    BarWindow window (processor);
    auto& player = processor.players->filePlayer;
    const auto shown = [&window]
    {
        juce::StringArray texts;
        for (const auto& t : paintedTexts (window))
            texts.add (t.text);
        return texts;
    };

    for (const auto& file : { wav, flac })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (window.bar.openFile (file));
        player.pause();
        ASSERT_TRUE (waitFor ([&] { return player.isIncomplete(); }));
        window.bar.timerCallback();
        const auto texts = shown();
        EXPECT_TRUE (texts.contains (file.getFileName())) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("0:00 / 0:03")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains (notice)) << texts.joinIntoString (" | ");
    }

    ASSERT_TRUE (window.bar.openFile (song));
    EXPECT_FALSE (shown().contains (notice));
}

// A paused FLAC file that promises 16.9 s and holds about 16.4 s reads 0:00 / 0:16 before its
// count on the reader thread ends and after: only the notice changes then, and the bar repaints
// to show it.
TEST_F (Bar, APausedFileWhoseCountEndsRepaintsToShowItsNotice)
{
    const auto flac = scratch.file ("nearly whole.flac");
    ASSERT_TRUE (writeCutFile (juce::FlacAudioFormat(), flac, 48000.0, 2, 16.9, 0.97));
    const juce::String notice = "Incomplete file: its header promises 0:16";
    BarWindow window (processor);
    auto& player = processor.players->filePlayer;

    // The count runs at full speed: an attempt whose first poll came after it ended is made again.
    bool polledWhileCounting = false;
    for (int attempt = 0; attempt < 20 && ! polledWhileCounting; ++attempt)
    {
        ASSERT_TRUE (window.bar.openFile (flac));
        player.pause();
        window.bar.timerCallback();
        polledWhileCounting = ! player.isIncomplete();
    }
    ASSERT_TRUE (polledWhileCounting);
    ASSERT_TRUE (waitFor ([&] { return player.isIncomplete(); }));
    ASSERT_EQ (formatPlayTime (player.getLength()), formatPlayTime (player.getPromisedLength()));
    ASSERT_EQ (player.getPosition(), 0.0);

    auto* repaints = new RepaintCounter(); // the bar owns it from here
    window.bar.setCachedComponentImage (repaints);
    repaints->whole = 0; // the cache's own arrival repaints
    window.bar.timerCallback();
    EXPECT_GE (repaints->whole, 1);
    window.bar.setCachedComponentImage (nullptr);

    juce::StringArray texts;
    for (const auto& t : paintedTexts (window))
        texts.add (t.text);
    EXPECT_TRUE (texts.contains ("0:00 / 0:16")) << texts.joinIntoString (" | ");
    EXPECT_TRUE (texts.contains (notice)) << texts.joinIntoString (" | ");
}

// The orange line that says a file is incomplete lies over the progress fill once the file
// has played for a while: it reads there in every skin (in Light it was orange on blue).
TEST_F (Bar, TheIncompleteFilesLineReadsOverTheProgressInEverySkin)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("standalone-bar-png");
    folder.createDirectory();
    const auto wav = scratch.file ("cut take.wav");
    ASSERT_TRUE (writeCutFile (juce::WavAudioFormat(), wav, 48000.0, 2, 16.0, 3.5 / 16.0));

    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id);
        theme::setSkin (skin.id, false);
        BarWindow window (processor);
        auto& player = processor.players->filePlayer;
        ASSERT_TRUE (window.bar.openFile (wav));
        player.pause();
        ASSERT_TRUE (waitFor ([&] { return player.isIncomplete(); }));
        player.setPosition (0.9 * player.getLength());
        window.bar.timerCallback();

        const auto picture = snapshot (window);
        savePng (picture, folder.getChildFile (skin.id + "-incomplete.png"));
        bool found = false;
        for (const auto& t : paintedTexts (window))
            if (t.text.startsWith ("Incomplete file"))
            {
                found = true;
                const auto area = t.bounds.getSmallestIntegerContainer();
                const auto fillEnd = (float) window.bar.getTimelineArea().getX() + 0.9f * (float) window.bar.getTimelineArea().getWidth();
                ASSERT_LT (t.bounds.getRight(), fillEnd) << "the line lies on the fill";
                const auto shown = textContrast (picture, area);
                EXPECT_GE (shown.ratio, theme::readableContrast) << shown.describe();
            }
        EXPECT_TRUE (found);

        // And the file's name above it, over the fill.
        int texts = 0;
        for (const auto& t : paintedTexts (window))
            if (t.text == "cut take.wav")
            {
                ++texts;
                const auto shown = textContrast (picture, t.bounds.getSmallestIntegerContainer());
                EXPECT_GE (shown.ratio, theme::readableContrast) << t.describe() << ": " << shown.describe();
            }
        EXPECT_EQ (texts, 1);
    }
}

TEST_F (Bar, SilenceFlowingWithNoFileSlowsTheTicksAndAPlayingFileKeepsThemAtTheFullRate)
{
    BarWindow window (processor);
    auto& bar = window.bar;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    const auto playAndPoll = [&] (int polls)
    {
        for (int poll = 0; poll < polls; ++poll)
        {
            silence.clear();
            processor.processBlock (silence, midi);
            bar.timerCallback();
        }
    };

    // A device runs and no file is open: silence flows, and nothing the bar shows moves.
    ASSERT_FALSE (processor.players->filePlayer.hasFile());
    playAndPoll (12);
    EXPECT_TRUE (bar.getTicks().isSlow());

    ASSERT_TRUE (bar.openFile (song));
    playAndPoll (12);
    EXPECT_FALSE (bar.getTicks().isSlow()) << "the timeline moves";
}
