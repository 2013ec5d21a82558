#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraph.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/GraphScenes.h"
#include "support/PictureDifference.h"
#include "support/PngFiles.h"
#include "support/WindowReadBack.h"
#include "theme/FramePace.h"
#include "theme/Skins.h"
#include "theme/WindowRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

using namespace vorant;

namespace
{
/** A processor with the 24 dynamic bells, both analyser curves, and its editor, fed the same
    moving tone with noise block by block as any other of its kind. */
struct PlayingEditor
{
    explicit PlayingEditor (int width = 1440, int height = 962)
    {
        for (int i = 0; i < numBands; ++i)
            writeBand (processor.parameters, i, test::graphSceneBand (test::GraphBands::dynamicBells, i));
        ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::both);
        processor.prepareToPlay (rate, blockSize);
        editor = std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, processor.players.get());
        editor->setSize (width, height);
    }

    ~PlayingEditor() { editor = nullptr; }

    /** A frame's worth of audio through the processor, then the graph's tick. */
    void frame()
    {
        play();
        static_cast<juce::Timer&> (editor->getGraphPanel().getGraph()).timerCallback();
    }

    /** A frame's worth of audio through the processor, its three blocks. */
    void play()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                phase += 1.0 / rate;
                const float tone = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 200.0 * std::sin (phase)) * phase);
                noise = noise * 1664525u + 1013904223u;
                const float n = 0.05f * ((float) (noise >> 8) / (float) (1u << 24) * 2.0f - 1.0f);
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, tone + n);
            }
            processor.processBlock (buffer, midi);
        }
    }

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;
    VorantAudioProcessor processor;
    std::unique_ptr<VorantAudioProcessorEditor> editor;
    double phase = 0.0;
    juce::uint32 noise = 1;
};

/** What a window shows of the editor where clip (device pixels) was repainted: painted as
    JUCE's window peer paints, through the renderer the look-and-feel gives it. */
void paintAsTheWindow (juce::Component& editor, juce::Image& image, float scale, const juce::RectangleList<int>& clip)
{
    auto context = editor.getLookAndFeel().createGraphicsContext (image, {}, clip);
    juce::Graphics g (*context);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, true);
}
} // namespace

// What a user sees does not change with the kept layers and the windows' renderer: the editor
// with 24 dynamic bells moving and both analyser curves, painted frame by frame as its window
// repaints it (the plot each frame, then the whole window in two halves), shows the picture a
// new editor in the same state paints at once through JUCE's own renderer, in every skin and
// at two display scales. Kept pictures that went stale, a row copy that missed its place or a
// background left out under the graph differ by tens of levels; the blends' rounding by a few.
TEST (WindowPictures, TheWindowShowsWhatANewEditorPaintsThroughJucesRendererInEverySkin)
{
    for (const auto& skin : theme::skinList())
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE ((skin.id + " at " + juce::String (scale)).toStdString());
            theme::setSkin (skin.id, false);
            PlayingEditor shown, fresh;
            auto& editor = *shown.editor;
            const auto devicePixels = [scale] (juce::Rectangle<int> area) { return (area.toFloat() * scale).getSmallestIntegerContainer(); };
            const auto window = devicePixels (editor.getLocalBounds());
            juce::Image seen (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            paintAsTheWindow (editor, seen, scale, window);

            const auto& graph = editor.getGraphPanel().getGraph();
            const auto plot = devicePixels (editor.getLocalArea (&graph, graph.getLocalBounds()));
            for (int i = 0; i < 40; ++i)
            {
                shown.frame();
                fresh.frame();
                paintAsTheWindow (editor, seen, scale, plot);
            }
            shown.frame();
            fresh.frame();
            juce::RectangleList<int> halves (window.withWidth (window.getWidth() / 2));
            halves.add (window.withTrimmedLeft (window.getWidth() / 2));
            paintAsTheWindow (editor, seen, scale, halves);

            juce::Image expected (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale (scale));
                fresh.editor->paintEntireComponent (g, true);
            }
            const auto d = test::pictureDifference (seen, expected);
            EXPECT_LE (d.worst, 12) << d;
            EXPECT_LE (d.pixelsBeyond, window.getWidth() * window.getHeight() / 1000) << d;
            if (d.worst > 12)
            {
                const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
                test::writePng (seen, folder.getChildFile ("window-pictures-seen-" + skin.id + ".png"));
                test::writePng (expected, folder.getChildFile ("window-pictures-expected-" + skin.id + ".png"));
                std::cout << "pictures in " << folder.getFullPathName() << "\n";
            }
        }
    theme::setSkin ("classic", false);
}

// The window itself, painted as it asks while audio plays through the 24 dynamic bells with
// both analyser curves: each tick repaints only what moved, over kept pictures, so a change
// that asks too little of the window leaves stale pixels there. Once the audio stops and the
// last repaints are done, the graph's pixels on the X server are what the graph paints of its
// state now, in every skin and at two scales of the desktop. (The meters beside it go on
// falling of their own accord and are not compared.)
TEST (WindowPictures, OnTheScreenTheGraphShowsItsStateAfterFramesThatRepaintedOnlyWhatMoved)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    for (const auto& skin : theme::skinList())
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE ((skin.id + " at " + juce::String (scale)).toStdString());
            theme::setSkin (skin.id, false);
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);
            {
                PlayingEditor shown (1100, 720);
                auto& editor = *shown.editor;
                editor.setTopLeftPosition (0, 0);
                editor.addToDesktop (0);
                editor.setVisible (true);
                auto* peer = editor.getPeer();
                ASSERT_NE (peer, nullptr);
                const auto& graph = editor.getGraphPanel().getGraph();

                // Playing: the window's own ticks pull the audio and repaint what moved.
                const int framesBefore = theme::FramePace::get().framesClosed();
                ASSERT_TRUE (test::runMessagesUntil ([&]
                {
                    shown.play();
                    return theme::FramePace::get().framesClosed() >= framesBefore + 30;
                }, 60.0)) << "the window painted no frames";
                // Stopped: the ticks that take what is left in the taps, then the repaints.
                const int ticks = graph.getTicks().vblankTicksRun();
                ASSERT_TRUE (test::runMessagesUntil ([&] { return graph.getTicks().vblankTicksRun() >= ticks + 3; }, 30.0))
                    << "the graph's ticks stopped";
                peer->performAnyPendingRepaintsNow();

                const auto area = (editor.getLocalArea (&graph, graph.getLocalBounds()).toFloat() * scale).getSmallestIntegerContainer();
                const auto seen = test::readBackWindow (*peer, area);
                ASSERT_TRUE (seen.isValid()) << "the window could not be read back";

                juce::Image expected (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                                      juce::roundToInt ((float) editor.getHeight() * scale), true);
                {
                    juce::Graphics g (expected);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    editor.paintEntireComponent (g, true);
                }
                // A handle or a live curve that moved by less than a pixel is not painted
                // again: its antialiased edge may differ by a few dozen levels at a few pixels.
                // Anything left stale differs at thousands.
                const auto state = expected.getClippedImage (area).createCopy();
                const auto d = test::pictureDifference (seen, state, 12);
                EXPECT_LE (d.pixelsBeyond, area.getWidth() * area.getHeight() / 2000) << d;
                if (d.pixelsBeyond > area.getWidth() * area.getHeight() / 2000)
                {
                    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
                    test::writePng (seen, folder.getChildFile ("window-pictures-screen-" + skin.id + ".png"));
                    test::writePng (state, folder.getChildFile ("window-pictures-state-" + skin.id + ".png"));
                    std::cout << "pictures in " << folder.getFullPathName() << "\n";
                }
                editor.removeFromDesktop();
            }
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        }
    theme::setSkin ("classic", false);
}
