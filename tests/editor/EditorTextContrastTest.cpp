// Every text the standalone editor paints, measured in a picture of the editor against what
// shows behind it: at least 4.5:1 in every skin, with a file loaded, bands and a selected band,
// with the graph's banners and a notice, with the getting-started card and a band's label,
// with the help and about overlays open, and after bands and a reference track came while the
// window showed. Each picture is what the window shows: it repaints only what the editor
// asked to have repainted since the window opened, so a text that changed its colour without
// a repaint is measured as it still shows. The pictures, for a look by eye, go to
// text-contrast-pictures/ beside the test program.

#include "OverlayTestSupport.h"
#include "browser/PresetSidebar.h"
#include "editor/HeaderBar.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "panels/AnalyzerPanel.h"
#include "panels/GlobalPanel.h"
#include "panels/ProcessingPanel.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "processor/UiState.h"
#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/SilentAudioDevice.h"
#include "standalone/StandaloneBarModel.h"
#include "standalone/StandaloneShell.h"
#include "standalone/StandalonePlayers.h"
#include "support/BandMaker.h"
#include "support/FindControl.h"
#include "support/JuceWindowPictures.h"
#include "support/PaintedTexts.h"
#include "support/PngFiles.h"
#include "support/ShownPicture.h"
#include "support/StandaloneProcessor.h"
#include "support/TemporaryDocuments.h"
#include "theme/Contrast.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>
#include <memory>

using namespace vorant;

namespace
{
/** The standalone application's shell on a silent device, so that the bar shows its device
    line. */
struct SilentShell
{
    SilentShell()
    {
        auto& devices = holder.deviceManager;
        devices.addAudioDeviceType (std::make_unique<test::SilentAudioDeviceType>());
        devices.setCurrentAudioDeviceType ("Silent", true);
        setStandaloneHolder (&holder);
    }
    ~SilentShell() { setStandaloneHolder (nullptr); }

    juce::StandalonePluginHolder holder { nullptr, false, {}, nullptr, {}, false };
};

/** The standalone editor at its opening size with a file loaded and playing at 60 %, a low
    shelf and a selected bell, in a window that has shown it once. */
struct StandaloneEditor
{
    StandaloneEditor()
    {
        processor = test::standaloneProcessor();
        writeBand (processor->parameters, 0, test::band (lowShelf, 120.0f, 3.0f, 0.7f));
        writeBand (processor->parameters, 1, test::band (bell, 1000.0f, 5.0f, 1.0f));

        editor = std::make_unique<VorantAudioProcessorEditor> (*processor, processor->presetManager, processor->players.get());
        editor->setSize (1440, 962);
        window = std::make_unique<test::ShownPicture> (*editor);
        EXPECT_TRUE (test::writeWav (song, 8000.0, 1, 8000 * 4, [] (int, juce::int64) { return 0.1f; }, 16));
        EXPECT_TRUE (editor->getStandaloneBar()->openFile (song));
        auto& player = processor->players->filePlayer;
        player.setPosition (0.6 * player.getLength());
        editor->getBandsPanel().refresh();
        editor->getBandActions().selection.selectOnly (1);
        refresh();
        window->take();
    }

    FrequencyGraph& graph() { return editor->getGraphPanel().getGraph(); }

    /** Every view polls what it shows, as its timer does. */
    void refresh()
    {
        editor->getStandaloneBar()->timerCallback();
        graph().updateCurves (true);
        graph().timerCallback();
        editor->getGraphPanel().timerCallback();
        editor->getHeaderBar().timerCallback();
        editor->getPresetSidebar().timerCallback();
        editor->getBandEditor().refresh();
        editor->getBandsPanel().refresh();
        test::findFirst<AnalyzerPanel> (*editor)->refresh();
        test::findFirst<ProcessingPanel> (*editor)->refresh();
        test::findFirst<GlobalPanel> (*editor)->refresh();
    }

    void hover (juce::Point<float> p)
    {
        const auto time = juce::Time::getCurrentTime();
        graph().mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &graph(),
                             &graph(), time, p, time, 0, false });
    }

    test::TemporaryDocuments documents;
    test::ScratchFolder scratch;
    juce::File song = scratch.file ("song.wav");
    std::unique_ptr<VorantAudioProcessor> processor;
    std::unique_ptr<VorantAudioProcessorEditor> editor;
    std::unique_ptr<test::ShownPicture> window;
    std::unique_ptr<SilentShell> shell;
};

/** Whether c and every component between it and root are enabled and visible (root, on no
    window, is not). */
bool enabledAndShowing (const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        if (! p->isEnabled() || ! p->isVisible())
            return false;
    return root.isEnabled();
}

/** Whether text is drawn again a moment later, where it is, by the same painter: the earlier
    copies are a halo or an outline of the text, which is the later one. */
bool drawnOverLater (const std::vector<test::PaintedText>& texts, size_t i)
{
    const auto& t = texts[i];
    for (size_t j = i + 1; j < texts.size(); ++j)
        if (texts[j].painter == t.painter && texts[j].text == t.text
            && texts[j].bounds.getCentre().getDistanceFrom (t.bounds.getCentre()) <= 2.0f)
            return true;
    return false;
}

/** The least contrast of text in picture along its line: with inPieces, its glyphs' box cut
    into pieces about twice as wide as it is high, so that a text lying partly on a fill (the
    bar's progress) is measured on each. A text of a known colour is measured as that colour
    over what lies behind it, free of how its glyphs were smoothed. */
test::TextContrast leastContrast (const juce::Image& picture, const test::PaintedText& text, bool inPieces)
{
    const auto box = text.bounds.getSmallestIntegerContainer();
    const int pieces = inPieces ? juce::jmax (1, box.getWidth() / juce::jmax (1, 2 * box.getHeight())) : 1;
    test::TextContrast least;
    least.ratio = 100.0;
    for (int i = 0; i < pieces; ++i)
    {
        const int x0 = box.getX() + box.getWidth() * i / pieces, x1 = box.getX() + box.getWidth() * (i + 1) / pieces;
        const auto piece = box.withX (x0).withRight (x1);
        const auto shown = text.colour.has_value() ? test::drawnTextContrast (picture, piece, *text.colour) : test::textContrast (picture, piece);
        if (shown.ratio < least.ratio)
            least = shown;
    }
    return least;
}

struct Scene
{
    const char* name;
    /** Sets the editor up; returns the component whose texts are measured (the editor, or
        the overlay that covers it). */
    std::function<juce::Component& (StandaloneEditor&)> set;
    int atLeast; // texts measured, so that a scene that shows nothing fails
    /** Whether texts are measured piece by piece (leastContrast). The getting-started card
        lies under the bands, whose handles and curves cross its lines: there each text is
        measured on what lies behind most of it. */
    bool inPieces = true;
};
} // namespace

TEST (EditorTextContrast, EveryEnabledTextReadsInEverySkin)
{
    test::ClassicAfterwards classic;
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("text-contrast-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const Scene scenes[] = {
        { "playing",
          [] (StandaloneEditor& s) -> juce::Component&
          {
              s.shell = std::make_unique<SilentShell>();
              s.refresh();
              EXPECT_TRUE (describeAudioDevice().startsWith ("Silent")) << describeAudioDevice();
              return *s.editor;
          },
          120 },
        { "banners",
          [] (StandaloneEditor& s) -> juce::Component&
          {
              s.graph().setZoom (315.0, 1600.0);
              s.graph().setSketchMode (true);
              s.processor->engine.setSoloBand (1);
              ui::write (s.processor->uiState, ui::analyzerFreeze, true);
              s.graph().notice = "Resonances: none found (nothing stands out by 4.5 dB or more)";
              s.graph().noticeTime = juce::Time::getMillisecondCounter();
              s.refresh();
              return *s.editor;
          },
          120 },
        { "paused",
          [] (StandaloneEditor& s) -> juce::Component&
          {
              s.processor->players->filePlayer.pause();
              s.refresh();
              s.hover (s.graph().handlePosition (0));
              return *s.editor;
          },
          120, false },
        { "changed while shown",
          [] (StandaloneEditor& s) -> juce::Component&
          {
              // The window opens with both bands switched off: SCALE, which scales only the
              // gain bands that sound, is disabled; and MIX / REF without a reference track.
              const auto shelfBand = test::band (lowShelf, 120.0f, 3.0f, 0.7f), bellBand = test::band (bell, 1000.0f, 5.0f, 1.0f);
              for (auto [band, settings] : { std::pair { 0, shelfBand }, std::pair { 1, bellBand } })
              {
                  settings.on = false;
                  writeBand (s.processor->parameters, band, settings);
              }
              s.refresh();
              s.window.reset();
              s.window = std::make_unique<test::ShownPicture> (*s.editor);
              s.window->take();

              writeBand (s.processor->parameters, 0, shelfBand);
              writeBand (s.processor->parameters, 1, bellBand);
              juce::String error;
              EXPECT_TRUE (openReferenceFile (*s.processor->players, s.song, error)) << error;
              s.refresh();
              return *s.editor;
          },
          120 },
        { "help",
          [] (StandaloneEditor& s) -> juce::Component&
          {
              s.editor->showHelp();
              return s.editor->getHelpOverlay();
          },
          10 },
        { "about",
          [] (StandaloneEditor& s) -> juce::Component&
          {
              s.editor->getAboutOverlay().show();
              return s.editor->getAboutOverlay();
          },
          5 },
    };

    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        for (const auto& scene : scenes)
        {
            StandaloneEditor shown;
            auto& measured = scene.set (shown);
            auto& editor = *shown.editor;
            const auto picture = shown.window->take();
            EXPECT_TRUE (test::writePng (picture, folder.getChildFile (juce::String (scene.name).replaceCharacter (' ', '-') + "-" + skin.id + ".png")));
            // What the editor paints now, all of it: where the window shows something else, it
            // missed a repaint.
            const auto painted = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

            const auto texts = test::paintedTexts (editor);
            int count = 0;
            for (size_t i = 0; i < texts.size(); ++i)
            {
                const auto& t = texts[i];
                // A disabled control's text stays dim on purpose: it tells that it does nothing now.
                if (t.text.trim().isEmpty() || t.bounds.isEmpty() || ! enabledAndShowing (*t.painter, editor)
                    || ! (t.painter == &measured || measured.isParentOf (t.painter)) || drawnOverLater (texts, i))
                    continue;
                ++count;
                const auto box = t.bounds.getSmallestIntegerContainer();
                if (! test::ShownPicture::showsTheSame (picture, painted, box))
                {
                    ADD_FAILURE() << skin.id << ", " << scene.name << ": " << t.describe() << " at " << t.bounds.toString()
                                  << ": the window still shows an earlier paint there, " << test::textContrast (picture, box).describe();
                    continue;
                }
                const auto shownContrast = leastContrast (picture, t, scene.inPieces);
                EXPECT_GE (shownContrast.ratio, theme::readableContrast)
                    << skin.id << ", " << scene.name << ": " << t.describe() << " at " << t.bounds.toString() << ": " << shownContrast.describe();
            }
            EXPECT_GE (count, scene.atLeast) << skin.id << ", " << scene.name;
        }
    }
}
