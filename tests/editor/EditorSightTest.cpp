#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraph.h"
#include "plugin/VorantAudioProcessor.h"
#include "theme/FramePace.h"

#include <gtest/gtest.h>

// The X library after JUCE, whose headers its macros would break: the test hides and shows
// windows behind JUCE's back, as a host or the desktop does.
#include <X11/Xlib.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace vorant;

namespace
{
/** Over the graph, painted with it: how many paints reached it, and how many spectrum frames
    the post-EQ analyser had computed by the last of them. */
struct PaintProbe : juce::Component
{
    explicit PaintProbe (const FrequencyGraph& shown) : graph (shown) { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics&) override
    {
        ++paints;
        transformsAtPaint = graph.getPostSpectrum().getTransforms();
    }

    const FrequencyGraph& graph;
    int paints = 0;
    std::uint64_t transformsAtPaint = 0;
};

/** An editor in a window of a stand-in host: a plain X window of a connection of the test's
    own, with the editor's window inside it, as a plug-in host embeds a view. */
struct HostedEditor
{
    HostedEditor()
    {
        host = XCreateSimpleWindow (display, DefaultRootWindow (display), 80, 80, 1100, 720, 0, 0, 0);
        XStoreName (display, host, "stand-in host");
        XMapWindow (display, host);
        XSync (display, False);

        editor = std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, processor.players.get());
        editor->setSize (1100, 720);
        editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) host);
        editor->setVisible (true);
        auto& graph = editor->getGraphPanel().getGraph();
        probe = std::make_unique<PaintProbe> (graph);
        editor->addAndMakeVisible (*probe);
        probe->setBounds (editor->getLocalArea (&graph, graph.getLocalBounds()));
        audio.resize (256);
    }

    ~HostedEditor()
    {
        probe = nullptr;
        editor->removeFromDesktop();
        editor = nullptr;
        XDestroyWindow (display, host);
        XCloseDisplay (display);
    }

    ::Window view() const { return (::Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle(); }
    const FrequencyGraph& graph() const { return editor->getGraphPanel().getGraph(); }
    std::uint64_t transforms() const { return graph().getPostSpectrum().getTransforms(); }
    int skippedTicks() const { return graph().getTicks().hiddenBlanks(); }

    /** Runs the message loop, with audio arriving in the analyser's taps as it would while a
        host plays, until done holds. */
    bool playUntil (const std::function<bool()>& done)
    {
        return test::runMessagesUntil ([&]
        {
            for (auto& s : audio)
            {
                phase += 0.07;
                s = 0.4f * (float) std::sin (phase) + 0.05f * (float) std::sin (phase * 13.1);
            }
            const float* channels[] { audio.data() };
            processor.preTap.push (channels, 1, (int) audio.size());
            processor.postTap.push (channels, 1, (int) audio.size());
            return done();
        }, 30.0);
    }

    void sync() { XSync (display, False); }

    ::Display* display = XOpenDisplay (nullptr);
    ::Window host = 0;
    VorantAudioProcessor processor;
    std::unique_ptr<VorantAudioProcessorEditor> editor;
    std::unique_ptr<PaintProbe> probe;
    std::vector<float> audio;
    double phase = 0.0;
};
} // namespace

TEST (EditorSight, AHiddenEditorStartsNoPaintAndNoSpectrumFrameAndPaintsTheCurrentStateAtOnceWhenShown)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";

    struct Case
    {
        const char* name;
        std::function<void (HostedEditor&, bool shown)> show;
    };
    const Case cases[] {
        { "the view's window unmapped", [] (HostedEditor& h, bool shown)
          { shown ? XMapWindow (h.display, h.view()) : XUnmapWindow (h.display, h.view()); h.sync(); } },
        { "the host's window hidden with the view still in it", [] (HostedEditor& h, bool shown)
          { shown ? XMapWindow (h.display, h.host) : XUnmapWindow (h.display, h.host); h.sync(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostedEditor hosted;
        ASSERT_NE (hosted.display, nullptr);
        auto& sight = hosted.editor->getSight();

        // Shown and playing: the analyser computes and the graph paints.
        ASSERT_TRUE (hosted.playUntil ([&] { return hosted.probe->paints > 2 && hosted.transforms() > 2 && ! sight.isHidden(); }));

        c.show (hosted, false);
        ASSERT_TRUE (hosted.playUntil ([&] { return sight.isHidden(); })) << "the editor never found its window hidden";
        // From the first tick it skips, nothing more is computed or painted, however long the
        // audio goes on arriving.
        const int firstSkipped = hosted.skippedTicks() + 1;
        ASSERT_TRUE (hosted.playUntil ([&] { return hosted.skippedTicks() >= firstSkipped; }));
        const int paints = hosted.probe->paints;
        const auto transforms = hosted.transforms();
        ASSERT_TRUE (hosted.playUntil ([&] { return hosted.skippedTicks() >= firstSkipped + 30; }));
        EXPECT_EQ (hosted.probe->paints, paints) << "paints while no one could see the window";
        EXPECT_EQ (hosted.transforms(), transforms) << "spectrum frames while no one could see the window";

        // Shown again, its first paint shows the spectrum of the audio that came meanwhile.
        c.show (hosted, true);
        ASSERT_TRUE (hosted.playUntil ([&] { return hosted.probe->paints > paints; })) << "no paint after the window showed again";
        EXPECT_GT (hosted.probe->transformsAtPaint, transforms) << "the first paint showed the spectrum of before";
        EXPECT_FALSE (sight.isHidden());
    }
}
