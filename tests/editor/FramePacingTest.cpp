#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraph.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/GraphScenes.h"
#include "theme/FramePace.h"

#include <gtest/gtest.h>

// The X library after JUCE, whose headers its macros would break: the click comes through
// the X server, as a user's does.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>

using namespace vorant;

namespace
{
/** Over the graph, painted with it: counts the graph's paints; once armed, the paint that
    reaches it queues a click on the window through the X server, and notes when. */
struct ClickDuringPaint : juce::Component
{
    ClickDuringPaint() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics&) override
    {
        ++paints;
        if (! armed)
            return;
        armed = false;
        auto* peer = getPeer();
        const auto at = peer->localToGlobal (getScreenBounds().getCentre().toFloat()) - peer->localToGlobal (juce::Point<float>());
        XEvent event {};
        event.xbutton.type = ButtonPress;
        event.xbutton.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = juce::roundToInt (at.x * (float) peer->getPlatformScaleFactor());
        event.xbutton.y = juce::roundToInt (at.y * (float) peer->getPlatformScaleFactor());
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent (display, event.xbutton.window, True, ButtonPressMask, &event);
        event.xbutton.type = ButtonRelease;
        event.xbutton.state = Button1Mask;
        XSendEvent (display, event.xbutton.window, True, ButtonReleaseMask, &event);
        XFlush (display);
        paintsWhenQueued = paints;
        queuedMs = juce::Time::getMillisecondCounterHiRes();
        queued = true;
    }

    ::Display* display = nullptr;
    bool armed = false, queued = false;
    int paints = 0, paintsWhenQueued = 0;
    double queuedMs = 0.0;
};

/** Notes the first press that reaches the editor: the graph's paints by then, and when. */
struct PressSeen : juce::MouseListener
{
    explicit PressSeen (const ClickDuringPaint& graphPaints) : probe (graphPaints) {}

    void mouseDown (const juce::MouseEvent&) override
    {
        if (seen)
            return;
        seen = true;
        paintsWhenSeen = probe.paints;
        seenMs = juce::Time::getMillisecondCounterHiRes();
    }

    const ClickDuringPaint& probe;
    bool seen = false;
    int paintsWhenSeen = 0;
    double seenMs = 0.0;
};
} // namespace

TEST (FramePacing, AClickQueuedDuringAFrameWithEveryLayerOnIsHandledWithinAFewFrames)
{
    // The editor at 200 % with 24 dynamic bells, the pre- and post-EQ spectra at the highest
    // resolution with their hold line, the sidechain's spectrum, the piano strip and a band
    // selected, while a thread plays a moving tone with noise through the processor as a
    // device does. A click that reaches the X server while a frame is painted waits for that
    // frame and, on a machine whose every core is busy, for one or two more that were under
    // way as it came, however long frames take; painting that holds input back paints on.
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    ::Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    theme::FramePace::get().reset();

    VorantAudioProcessor processor;
    for (int i = 0; i < numBands; ++i)
        writeBand (processor.parameters, i, test::graphSceneBand (test::GraphBands::dynamicBells, i));
    auto& ui = processor.uiState;
    ui::write (ui, ui::analyzerMode, ui::AnalyzerMode::both);
    ui::write (ui, ui::analyzerRes, ui::AnalyzerResolution::fft16384);
    ui::write (ui, ui::analyzerHold, true);
    ui::write (ui, ui::analyzerSC, true);
    ui::write (ui, ui::piano, true);
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    processor.prepareToPlay (rate, blockSize);

    std::atomic<bool> playing { true };
    std::thread device ([&]
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        double phase = 0.0;
        auto next = std::chrono::steady_clock::now();
        while (playing.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                phase += 1.0 / rate;
                const float tone = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 200.0 * std::sin (phase)) * phase);
                for (int c = 0; c < 4; ++c)
                    buffer.setSample (c, i, tone + 0.05f * (random.nextFloat() * 2.0f - 1.0f));
            }
            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds ((int) (1.0e6 * blockSize / rate));
            std::this_thread::sleep_until (next);
        }
    });

    {
        VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
        editor.setSize (1440, 962);
        editor.setUiScale (2.0f);
        editor.addToDesktop (0);
        editor.setVisible (true);
        auto& graph = editor.getGraphPanel().getGraph();
        graph.selectBand (11);
        ClickDuringPaint probe;
        probe.display = display;
        editor.addAndMakeVisible (probe);
        probe.setBounds (editor.getLocalArea (&graph, graph.getPlotArea().toNearestInt()).reduced (40));
        PressSeen press (probe);
        editor.addMouseListener (&press, true);

        // Playing for a while, the frames keep coming and the pacing has their cost.
        ASSERT_TRUE (test::runMessagesUntil ([&] { return theme::FramePace::get().framesClosed() >= 20; }, 60.0));

        probe.armed = true;
        ASSERT_TRUE (test::runMessagesUntil ([&] { return press.seen; }, 60.0)) << "the click was never handled";
        ASSERT_TRUE (probe.queued);
        const auto& rule = theme::FramePace::get().getRule();
        std::cout << "frames cost " << rule.costMs() << " ms, interval " << rule.intervalMs() << " ms; the click waited "
                  << press.seenMs - probe.queuedMs << " ms, " << press.paintsWhenSeen - probe.paintsWhenQueued << " more paint(s) of the graph meanwhile\n";
        EXPECT_LE (press.paintsWhenSeen - probe.paintsWhenQueued, 3) << "frames were painted before the click was handled";
        editor.removeMouseListener (&press);
    }
    playing.store (false);
    device.join();
    XCloseDisplay (display);
}
