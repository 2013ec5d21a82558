#include "editor/GraphPanel.h"

#include "OverlayTestSupport.h"
#include "bands/BandActions.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/BandMaker.h"
#include "support/PaintedTexts.h"
#include "support/PngFiles.h"
#include "support/TemporaryDocuments.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace vorant;

namespace
{
/** A graph panel at the editor's size on a processor of its own (48 kHz until prepared). */
struct GraphPanelTest : ::testing::Test
{
    VorantAudioProcessor processor;
    BandActions actions { processor };
    std::unique_ptr<GraphPanel> panel;

    void open (int w = 1412, int h = 386)
    {
        panel = std::make_unique<GraphPanel> (processor, actions);
        panel->stopTimer();
        panel->setSize (w, h);
    }

    void tick() { panel->timerCallback(); }

    void setParameter (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    template <typename T>
    T& child (const juce::String& id)
    {
        auto* c = dynamic_cast<T*> (panel->findChildWithID (id));
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    /** Clicks the button as a user would (the click runs from the message loop). */
    juce::Button& click (const juce::String& id)
    {
        auto& button = child<juce::Button> (id);
        button.triggerClick();
        test::deliverPostedMessages();
        return button;
    }
};
} // namespace

TEST_F (GraphPanelTest, StatusNamesTheModeAndTheLatencyAt48Kilohertz)
{
    open();
    ASSERT_DOUBLE_EQ (processor.getSampleRate(), 48000.0);

    struct Case { int mode, lpres; bool spectralBand; const char* status; };
    for (const auto c : { Case { 0, 1, false, "Zero Latency" }, Case { 2, 0, false, "Linear Phase  |  107 ms" },
                          Case { 1, 1, false, "Natural Phase  |  27 ms" },
                          Case { 0, 1, true, "Zero Latency + spectral  |  43 ms" } })
    {
        setParameter ("mode", (float) c.mode);
        setParameter ("lpres", (float) c.lpres);
        auto band = test::band (bell, 1000.0f, 3.0f);
        band.dynamic = c.spectralBand;
        band.spectral = c.spectralBand;
        writeBand (processor.parameters, 0, band);

        EXPECT_EQ (panel->statusText(), c.status);
        EXPECT_EQ (graphStatusText (c.mode, c.spectralBand, processor.computeLatency(), 48000.0), c.status);
    }

    // Milliseconds follow the rate even where the samples stay (the spectral stage's 2048).
    EXPECT_EQ (graphStatusText (0, true, 2048, 44100.0), "Zero Latency + spectral  |  46 ms");
    EXPECT_EQ (graphStatusText (2, false, 4096, 48000.0), "Linear Phase  |  85 ms");
    EXPECT_EQ (graphStatusText (1, false, 0, 0.0), "Natural Phase");
}

// Where the status has not the room for all of it, the mode's words are shortened first, then
// "spectral", then the separator; the latency figure, the part a user looks for, goes last:
// every form but the full one is what is drawn in the width between it and the longer one.
TEST (GraphToolbar, TheStatusShortensTheModesWordsBeforeItDropsTheLatency)
{
    test::EnglishAfterwards english;
    struct Case
    {
        const char* language;
        int mode;
        bool spectral;
        int latencySamples; // at 48 kHz
        std::vector<const char*> forms;
    } cases[] = {
        { "en", 2, true, 6144,
          { "Linear Phase + spectral  |  128 ms", "Linear + spectral  |  128 ms", "Linear + spec.  |  128 ms", "Linear + spec. | 128 ms", "128 ms" } },
        { "ru", 2, true, 6144,
          { "Линейная фаза + спектральная  |  128 ms", "Лин. + спектральная  |  128 ms", "Лин. + спектр.  |  128 ms",
            "Лин. + спектр. | 128 ms", "128 ms" } },
        { "es", 2, true, 6144,
          { "Fase lineal + espectral  |  128 ms", "Lineal + espectral  |  128 ms", "Lineal + espec.  |  128 ms", "Lineal + espec. | 128 ms",
            "128 ms" } },
        { "es", 0, true, 2048,
          { "Latencia cero + espectral  |  43 ms", "Lat. cero + espectral  |  43 ms", "Lat. cero + espec.  |  43 ms",
            "Lat. cero + espec. | 43 ms", "43 ms" } },
        { "ru", 1, false, 1296, { "Натуральная фаза  |  27 ms", "Натур.  |  27 ms", "Натур. | 27 ms", "27 ms" } },
        { "en", 0, false, 0, { "Zero Latency", "Zero Lat." } },
    };

    const auto font = theme::uiFont (12.5f);
    for (const auto& c : cases)
    {
        i18n::setLanguage (c.language, false);
        std::vector<juce::String> forms;
        for (const auto* form : c.forms)
            forms.push_back (juce::String::fromUTF8 (form));
        SCOPED_TRACE (forms.front());

        EXPECT_EQ (graphStatusTexts (c.mode, c.spectral, c.latencySamples, 48000.0), forms);
        EXPECT_EQ (graphStatusText (c.mode, c.spectral, c.latencySamples, 48000.0), forms.front());
        for (size_t i = 0; i < forms.size(); ++i)
        {
            const float width = theme::textWidth (font, forms[i]);
            EXPECT_EQ (fittedGraphStatusText (c.mode, c.spectral, c.latencySamples, 48000.0, width, font), forms[i]);
            EXPECT_EQ (fittedGraphStatusText (c.mode, c.spectral, c.latencySamples, 48000.0, width - 0.5f, font),
                       forms[std::min (i + 1, forms.size() - 1)])
                << "half a pixel short of " << forms[i];
        }
    }
}

// The user's case: Linear Phase at High with a spectral band, at every window size of the
// plug-in and the standalone application and in every language: the toolbar's status shows
// the latency, whole.
TEST (GraphToolbar, TheStatusShowsTheLatencyAtEveryWindowSizeAndLanguage)
{
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    int shown = 0;
    for (const bool standalone : { false, true })
    {
        VorantAudioProcessor processor;
        processor.isStandalone = standalone;
        if (standalone)
            processor.createFilePlayers();
        auto band = test::band (bell, 1000.0f, 3.0f);
        band.dynamic = band.spectral = true;
        writeBand (processor.parameters, 0, band);
        for (const auto& [id, value] : { std::pair { "mode", 2.0f }, std::pair { "lpres", 2.0f } })
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
        const auto latency = juce::String (juce::roundToInt (processor.computeLatency() * 1000.0 / processor.getSampleRate())) + " ms";

        VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
        auto& panel = editor.getGraphPanel();
        for (const auto& language : i18n::languageList())
            for (const auto& size : windowSizeChoices (standalone))
            {
                i18n::setLanguage (language.code, false);
                editor.setSize (size.width, size.height);
                panel.timerCallback();
                SCOPED_TRACE (language.code + (standalone ? " standalone " : " plug-in ") + size.name + ": status "
                              + juce::String (panel.getLayout().status.getWidth()) + " px");
                if (panel.getLayout().status.getWidth() <= 150)
                    continue; // no status at all
                ++shown;
                bool found = false;
                for (const auto& text : test::paintedTexts (panel))
                    if (text.painter == &panel && panel.getLayout().status.toFloat().contains (text.room))
                    {
                        found = true;
                        EXPECT_TRUE (text.text.endsWith (latency)) << text.text;
                        EXPECT_FALSE (text.cutShort) << text.text;
                    }
                EXPECT_TRUE (found) << "no status painted";
            }
    }
    EXPECT_GT (shown, 0);
}

TEST_F (GraphPanelTest, ToolbarNarrowsBelowItsThresholds)
{
    constexpr float shortCaption = 42.0f; // "Analyzer": its 70 px area holds it
    struct Case { int width; bool fullRange, narrow; };
    for (const auto c : { Case { 1028, false, false }, Case { 1027, false, true }, Case { 1128, true, false },
                          Case { 1127, true, true } })
    {
        const auto l = graphPanelLayout (c.width, 386, c.fullRange, true, shortCaption);
        EXPECT_EQ (l.narrow, c.narrow) << c.width;
        EXPECT_EQ (l.piano.getWidth(), c.narrow ? 56 : 66) << c.width;
        EXPECT_EQ (l.freeze.getWidth(), c.narrow ? 62 : 74) << c.width;
        EXPECT_EQ (l.analyzerBox.getWidth(), c.narrow ? 110 : 132) << c.width;
        EXPECT_EQ (l.resonances.getWidth(), c.narrow ? 86 : 96) << c.width;
        EXPECT_EQ (l.analyzerLabel.getWidth(), c.narrow ? 0 : 70) << "the Analyzer caption only when wide";
        EXPECT_EQ (l.fullRange.getWidth(), c.fullRange ? 92 : 0);
    }

    // A caption longer than its least area (a longer translation) gets room for all of it,
    // and the toolbar turns narrow that much sooner.
    constexpr float longCaption = 90.0f;
    EXPECT_GE (analyzerCaptionArea (graphPanelLayout (1600, 386, false, true, longCaption)).getWidth(), 90);
    EXPECT_TRUE (graphPanelLayout (1055, 386, false, true, longCaption).narrow);
    EXPECT_FALSE (graphPanelLayout (1056, 386, false, true, longCaption).narrow);

    // Captions of fractional widths (a translation is rarely a whole number of pixels wide)
    // get an area of their whole width rounded up, never a pixel short, at every panel
    // width where the toolbar is wide.
    for (const float caption : { 61.7f, 62.0f, 62.01f, 70.5f, 80.3f, 80.99f, 90.5f, 101.9f, 120.25f })
    {
        const int areaWidth = (int) std::ceil (caption);
        for (const int width : { 1056, 1100, 1200, 1412, 1600, 2400 })
        {
            const auto l = graphPanelLayout (width, 386, false, true, caption);
            if (l.narrow)
                continue;
            const auto area = analyzerCaptionArea (l);
            EXPECT_GE ((float) area.getWidth(), caption) << caption << " in " << width;
            EXPECT_EQ (area.getWidth(), std::max (62, areaWidth)) << caption << " in " << width;
            EXPECT_EQ (area.getRight() + 8, l.analyzerBox.getX()) << caption << " in " << width;
            EXPECT_GE (area.getX(), l.piano.getRight() + 8) << caption << " in " << width;
        }
        // The threshold moves by the whole extra width too (the caption's width rounded up).
        const int extra = std::max (0, areaWidth + 8 - 70);
        EXPECT_TRUE (graphPanelLayout (1028 + extra - 1, 386, false, true, caption).narrow) << caption;
        EXPECT_FALSE (graphPanelLayout (1028 + extra, 386, false, true, caption).narrow) << caption;
    }

    // And every tenth of a pixel between: never a pixel short.
    for (int tenths = 400; tenths <= 1400; ++tenths)
    {
        const float caption = (float) tenths / 10.0f + 0.01f;
        EXPECT_GE ((float) analyzerCaptionArea (graphPanelLayout (2400, 386, true, true, caption)).getWidth(), caption);
    }

    // The editor's graph panel: the meter column of 124, IN and OUT 35 px each.
    const auto l = graphPanelLayout (1412, 386, false, true, shortCaption);
    EXPECT_EQ (l.toolbar, juce::Rectangle<int> (16, 12, 1380, 34));
    EXPECT_EQ (l.range, juce::Rectangle<int> (16, 12, 260, 34));
    EXPECT_EQ (l.fullScreen, juce::Rectangle<int> (1362, 12, 34, 34));
    EXPECT_EQ (l.graph, juce::Rectangle<int> (16, 54, 1256, 320));
    EXPECT_EQ (l.inMeter, juce::Rectangle<int> (1282, 54, 35, 320));
    EXPECT_EQ (l.outMeter, juce::Rectangle<int> (1323, 54, 35, 320));
    EXPECT_EQ (l.loudness, juce::Rectangle<int> (1362, 54, 34, 320));

    // Without Tracks (the standalone application) the status takes its place.
    const auto standalone = graphPanelLayout (1412, 386, false, false, shortCaption);
    EXPECT_TRUE (standalone.tracks.isEmpty());
    EXPECT_EQ (standalone.status.getWidth(), l.status.getWidth() + 66 + 6);

    // Every size keeps every part inside the panel.
    for (const int w : { 0, 10, 40, 150, 400, 800 })
        for (const int h : { 0, 20, 60 })
        {
            const auto s = graphPanelLayout (w, h, true, true, shortCaption);
            for (const auto& r : { s.range, s.fullScreen, s.freeze, s.analyzerBox, s.piano, s.sketch, s.match, s.resonances,
                                   s.tracks, s.fullRange, s.status, s.graph, s.inMeter, s.outMeter, s.loudness })
            {
                EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
                EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
                EXPECT_LE (r.getRight(), std::max (w, 16)) << w << " x " << h;
            }
        }
}

// A caption as the panel draws it (fitted, right-aligned, in its font) in the area the
// layout gives a text of its measured width: whole, at its own width (not squeezed), inside
// the area. Texts of many fractional widths, as translations have.
TEST (GraphToolbar, ACaptionOfAFractionalWidthIsDrawnWholeInItsArea)
{
    const auto font = theme::uiFont (analyzerCaptionFontHeight);
    int fractional = 0;
    for (const juce::String text : { "Analyzer", "Analizador", "Анализатор", "Analysator", "Spectrum analyser",
                                     "Analizador de espectro", "Анализатор спектра", "Frequenzanalyse", "WWWWWWWW",
                                     "iiiiiiiiiiiiiiiiiiii", "Análisis", "Analyzer:" })
    {
        const float width = theme::textWidth (font, text);
        fractional += width != std::floor (width) ? 1 : 0;
        const auto l = graphPanelLayout (2400, 386, false, true, width);
        ASSERT_FALSE (l.narrow) << text;
        const auto area = analyzerCaptionArea (l);

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), juce::Justification::centredRight, 1, 0.75f);
        ASSERT_EQ (glyphs.getNumGlyphs(), text.length()) << text;
        const float left = glyphs.getGlyph (0).getLeft(), right = glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight();
        EXPECT_NEAR (right - left, width, 0.01f) << text << " at its own width, " << area.toString();
        EXPECT_GE (left, (float) area.getX() - 0.001f) << text;
        EXPECT_LE (right, (float) area.getRight() + 0.001f) << text;
    }
    EXPECT_GT (fractional, 6) << "the texts are of fractional widths";
}

// The toolbar in every graph panel an editor window gives it: each window size of the view
// menu, the least and the largest and a few between, at each interface scale, with and
// without the sidebar, as a plug-in (with Tracks) and as the standalone application; in each
// language, with and without Full range. Every control keeps its whole width, no two parts
// (the controls, the caption's text, the status dot and text) meet, and the caption has room
// for its whole text or is not there.
TEST (GraphToolbar, NoTwoPartsMeetAndTheCaptionIsWholeOrHiddenAtEveryWindowSizeScaleAndLanguage)
{
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    int layouts = 0, narrow = 0, withCaption = 0;

    for (const bool standalone : { false, true })
    {
        VorantAudioProcessor processor;
        processor.isStandalone = standalone;
        if (standalone)
            processor.createFilePlayers();
        VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
        auto& panel = editor.getGraphPanel();
        ASSERT_EQ (editor.getStandaloneBar() != nullptr, standalone);
        const bool tracks = ! standalone;
        const int extra = standalone ? 62 : 0;

        std::vector<juce::Point<int>> sizes { { 1100, 680 + extra }, { 1250, 800 + extra }, { 2560, 1440 }, { 3840, 2400 } };
        for (const auto& choice : windowSizeChoices (standalone))
            sizes.push_back ({ choice.width, choice.height });

        for (const int percent : interfaceScalePercents)
            for (const bool sidebar : { true, false })
                for (const auto size : sizes)
                {
                    editor.setUiScale ((float) percent / 100.0f);
                    editor.setSidebarVisible (sidebar);
                    editor.setSize (size.x, size.y);
                    const int w = panel.getWidth(), h = panel.getHeight();

                    for (const auto& language : i18n::languageList())
                        for (const bool fullRange : { false, true })
                        {
                            i18n::setLanguage (language.code, false);
                            const float caption = analyzerCaptionWidth();
                            const auto l = graphPanelLayout (w, h, fullRange, tracks, caption);
                            SCOPED_TRACE (language.code + (standalone ? " standalone " : " plug-in ") + juce::String (size.x) + " x "
                                          + juce::String (size.y) + " at " + juce::String (percent) + " %"
                                          + (sidebar ? ", sidebar" : "") + (fullRange ? ", Full range" : "") + ": panel "
                                          + juce::String (w) + (l.narrow ? " narrow" : " wide"));
                            ++layouts;
                            narrow += l.narrow ? 1 : 0;

                            const int g = l.narrow ? 56 : 66;
                            struct Part { const char* name; juce::Rectangle<int> bounds; int width; };
                            std::vector<Part> parts { { "range", l.range, l.range.getWidth() },
                                                      { "full screen", l.fullScreen, 34 },
                                                      { "Freeze", l.freeze, l.narrow ? 62 : 74 },
                                                      { "analyser box", l.analyzerBox, l.narrow ? 110 : 132 },
                                                      { "Piano", l.piano, g },
                                                      { "Sketch", l.sketch, g },
                                                      { "Match", l.match, g },
                                                      { "Resonances", l.resonances, l.narrow ? 86 : 96 } };
                            if (tracks)
                                parts.push_back ({ "Tracks", l.tracks, g });
                            if (fullRange)
                                parts.push_back ({ "Full range", l.fullRange, 92 });
                            EXPECT_GE (l.range.getWidth(), 150);

                            EXPECT_EQ (l.analyzerLabel.isEmpty(), l.narrow) << "the caption only in the wide layout";
                            if (! l.analyzerLabel.isEmpty())
                            {
                                ++withCaption;
                                const auto area = analyzerCaptionArea (l);
                                EXPECT_GE ((float) area.getWidth(), caption) << "the caption is whole";
                                const auto text = juce::Rectangle<float> ((float) area.getRight() - caption, (float) area.getY(), caption,
                                                                          (float) area.getHeight());
                                parts.push_back ({ "caption", text.getSmallestIntegerContainer(), text.getSmallestIntegerContainer().getWidth() });
                            }
                            if (l.status.getWidth() > 150)
                                parts.push_back ({ "status", l.status.withLeft (l.status.getX() - 1), l.status.getWidth() + 1 });

                            for (size_t i = 0; i < parts.size(); ++i)
                            {
                                EXPECT_EQ (parts[i].bounds.getWidth(), parts[i].width) << parts[i].name << " has its whole width";
                                EXPECT_TRUE (l.toolbar.contains (parts[i].bounds)) << parts[i].name << " at " << parts[i].bounds.toString();
                                for (size_t j = i + 1; j < parts.size(); ++j)
                                    EXPECT_FALSE (parts[i].bounds.intersects (parts[j].bounds))
                                        << parts[i].name << " at " << parts[i].bounds.toString() << " meets " << parts[j].name << " at "
                                        << parts[j].bounds.toString();
                            }
                        }

                    // The panel itself lays its toolbar out so.
                    i18n::setLanguage ("en", false);
                    panel.resized();
                    EXPECT_TRUE (sameToolbar (panel.getLayout(), graphPanelLayout (w, h, false, tracks, analyzerCaptionWidth())));
                }
    }
    // The table holds both layouts, and wide ones with their caption.
    EXPECT_GT (narrow, 0);
    EXPECT_GT (withCaption, 0);
    EXPECT_GT (layouts - narrow, 0);
}

TEST_F (GraphPanelTest, TracksOnlyInThePlugIns)
{
    open();
    EXPECT_TRUE (child<juce::Button> ("graph.tracks").isVisible());

    processor.isStandalone = true;
    open();
    EXPECT_FALSE (child<juce::Button> ("graph.tracks").isVisible());
    EXPECT_TRUE (panel->getLayout().tracks.isEmpty());
}

TEST_F (GraphPanelTest, ControlsFollowTheUiTreeAndWriteIt)
{
    processor.uiState.setProperty ("displayRange", 7, nullptr);
    open();
    auto& range = child<theme::SegmentedControl> ("graph.range");
    EXPECT_EQ (range.selectedIndex, 3) << "7 shows 30 dB";
    processor.uiState.setProperty ("displayRange", -1, nullptr);
    tick();
    EXPECT_EQ (range.selectedIndex, 0) << "-1 shows 3 dB";
    range.setSelectedIndex (2, juce::sendNotification);
    EXPECT_EQ ((int) processor.uiState["displayRange"], 2);

    auto& analyzer = child<juce::ComboBox> ("graph.analyzerMode");
    EXPECT_EQ (analyzer.getSelectedId(), 4) << "Pre + Post by default";
    analyzer.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) processor.uiState["analyzerMode"], 1);

    auto& freeze = click ("graph.freeze");
    EXPECT_TRUE ((bool) processor.uiState["analyzerFreeze"]);
    EXPECT_TRUE (freeze.getToggleState());

    auto& piano = click ("graph.piano");
    EXPECT_TRUE (panel->getGraph().isPianoVisible());
    EXPECT_TRUE ((bool) processor.uiState["piano"]);
    EXPECT_TRUE (piano.getToggleState());

    auto& sketch = click ("graph.sketch");
    EXPECT_TRUE (panel->getGraph().isSketchMode());
    EXPECT_TRUE (sketch.getToggleState());

    bool matchOpen = false;
    panel->isMatchOpen = [&matchOpen] { return matchOpen; };
    panel->onToggleMatch = [&matchOpen] { matchOpen = ! matchOpen; };
    auto& match = click ("graph.match");
    EXPECT_TRUE (matchOpen);
    EXPECT_TRUE (match.getToggleState());

    juce::Component* fullScreenTarget = nullptr;
    panel->onFullScreen = [&fullScreenTarget] (juce::Component* c) { fullScreenTarget = c; };
    auto& fullScreen = click ("graph.fullScreen");
    EXPECT_EQ (fullScreenTarget, &fullScreen);
}

// A choice from the analyser box's menu is told a turn of the message loop later: the panel's
// poll in between keeps it, and the "UI" tree takes the choice.
TEST_F (GraphPanelTest, APollBeforeTheAnalyserChoiceIsToldKeepsIt)
{
    open();
    auto& analyzer = child<juce::ComboBox> ("graph.analyzerMode");
    ASSERT_EQ (analyzer.getSelectedId(), 4);
    analyzer.setSelectedId (2);
    tick();
    test::deliverPostedMessages();
    EXPECT_EQ ((int) processor.uiState["analyzerMode"], 1);
    EXPECT_EQ (analyzer.getSelectedId(), 2);
}

TEST_F (GraphPanelTest, FullRangeShowsWhileZoomedAndRestoresTheWholeAxis)
{
    open();
    auto& fullRange = child<juce::Button> ("graph.fullRange");
    EXPECT_FALSE (fullRange.isVisible());
    const int statusWidth = panel->getLayout().status.getWidth();

    panel->getGraph().setZoom (100.0, 5000.0);
    tick();
    EXPECT_TRUE (fullRange.isVisible());
    EXPECT_EQ (fullRange.getBounds(), panel->getLayout().fullRange);
    EXPECT_EQ (panel->getLayout().status.getWidth(), statusWidth - 100);

    click ("graph.fullRange");
    EXPECT_DOUBLE_EQ (panel->getGraph().getZoomLow(), 10.0);
    EXPECT_DOUBLE_EQ (panel->getGraph().getZoomHigh(), 40000.0);
    EXPECT_FALSE (fullRange.isVisible());
    EXPECT_EQ (panel->getLayout().status.getWidth(), statusWidth);
}

namespace
{
/** Stands in for a window's paint: a window on the desktop that keeps its picture between
    paints and paints again only the areas its components asked for (JUCE 7 paints only what
    changed), so whatever a component leaves out of those areas stays as it was, as on the
    screen. */
struct KeptPicture : juce::Component
{
    /** Collects the areas asked for, in the picture's coordinates. */
    struct AskedAreas : juce::CachedComponentImage
    {
        explicit AskedAreas (juce::Component& c) : owner (c) {}
        juce::Component& owner;
        juce::RectangleList<int> areas;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.add (owner.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return false;
        }
        void releaseResources() override {}
    };

    explicit KeptPicture (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        // On the desktop, as only what shows asks for paints when it moves.
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        asked = new AskedAreas (*this);
        setCachedComponentImage (asked); // owned by the component from here
        picture = fresh();
        asked->areas.clear();
    }

    ~KeptPicture() override
    {
        setCachedComponentImage (nullptr);
        removeFromDesktop();
    }

    // The editor's background behind the panel, which paints none.
    void paint (juce::Graphics& g) override { theme::drawBackground (g, getLocalBounds().toFloat()); }

    /** The whole picture painted now. */
    juce::Image fresh()
    {
        juce::Image image (juce::Image::RGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        paintEntireComponent (g, true);
        return image;
    }

    /** Paints the areas asked for since the last time into the kept picture. */
    void paintAskedAreas()
    {
        for (const auto& area : asked->areas)
        {
            juce::Graphics g (picture);
            g.reduceClipRegion (area);
            paintEntireComponent (g, true);
        }
        asked->areas.clear();
    }

    AskedAreas* asked = nullptr;
    juce::Image picture;
};

/** How many pixels of area differ between two pictures by more than a trace. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! test::coloursNear (a.getPixelAt (x, y), b.getPixelAt (x, y), 6))
                ++n;
    return n;
}
} // namespace

// The toolbar lays itself out again when Full range comes and goes (in the standalone window of
// 1440 x 962 it then turns narrow and drops the "Analyzer" caption): what the window shows
// afterwards, painted only where the panel asked for it, is what a whole new paint shows, in
// every skin and language. Nothing of the caption or the status stays behind the buttons' new
// places. The standalone's toolbar goes to graph-panel-pictures/ beside the test program at
// each step, as the window shows it: toolbar-<skin>-<language>-<step>-<wide|narrow>.png.
TEST_F (GraphPanelTest, ARelaidToolbarLeavesNothingOfItsEarlierLayoutOnTheScreen)
{
    test::EnglishAfterwards english;
    test::ClassicAfterwards classic;
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("graph-panel-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The standalone's window in every skin; the plug-in's at two widths in the first skin.
    struct Case { bool standalone; int width; };
    for (const auto& skin : theme::skinList())
        for (const auto c : { Case { true, 1112 }, Case { false, 1112 }, Case { false, 1412 } })
            for (const auto& language : i18n::languageList())
            {
                if (! c.standalone && skin.id != theme::skinList().front().id)
                    continue;
                SCOPED_TRACE (skin.id + " " + language.code + (c.standalone ? " standalone " : " plug-in ") + juce::String (c.width));
                theme::setSkin (skin.id, false);
                i18n::setLanguage (language.code, false);
                theme::LookAndFeel lookAndFeel;
                processor.isStandalone = c.standalone;
                open (c.width, 386);
                KeptPicture window (*panel);
                window.setLookAndFeel (&lookAndFeel);
                i18n::translateTree (window);
                window.picture = window.fresh();
                window.asked->areas.clear();
                const auto toolbar = panel->getLayout().toolbar;

                int step = 0;
                for (const bool zoomed : { true, false, true })
                {
                    const bool wasNarrow = panel->getLayout().narrow;
                    panel->getGraph().setZoom (zoomed ? 100.0 : 10.0, zoomed ? 5000.0 : 40000.0);
                    tick();
                    ASSERT_EQ (child<juce::Button> ("graph.fullRange").isVisible(), zoomed);
                    window.paintAskedAreas();
                    const auto how = panel->getLayout().narrow ? "narrow" : "wide";
                    EXPECT_EQ (differingPixels (window.picture, window.fresh(), toolbar), 0)
                        << (zoomed ? "Full range came" : "Full range went") << (wasNarrow != panel->getLayout().narrow ? ", the toolbar turned " : " ")
                        << how;
                    if (c.standalone)
                    {
                        EXPECT_TRUE (test::writePng (window.picture.getClippedImage (toolbar.expanded (16, 12)),
                                                     folder.getChildFile ("toolbar-" + skin.id + "-" + language.code + "-"
                                                                          + juce::String (++step) + "-" + how + ".png")));
                    }
                }
                window.setLookAndFeel (nullptr);
                window.removeChildComponent (panel.get());
            }
}

TEST_F (GraphPanelTest, KeepsItsHundredMillisecondTickAtRestAndShowsFullRangeOnIt)
{
    // The panel's own timer: quiet ticks leave it at 100 ms, so what changes while the
    // editor rests (a zoom, a button's state) shows within one tick.
    panel = std::make_unique<GraphPanel> (processor, actions);
    panel->setSize (1412, 386);
    for (int i = 0; i < 50; ++i)
        tick();
    ASSERT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), 100);

    auto& fullRange = child<juce::Button> ("graph.fullRange");
    auto& freeze = child<juce::Button> ("graph.freeze");
    ASSERT_FALSE (fullRange.isVisible());
    panel->getGraph().setZoom (100.0, 5000.0);
    ui::write (processor.uiState, ui::analyzerFreeze, true);
    EXPECT_TRUE (test::runMessagesUntil ([&] { return fullRange.isVisible() && freeze.getToggleState(); }));
    EXPECT_EQ (panel->getTimerInterval(), 100);
}

TEST_F (GraphPanelTest, TheResonancesButtonRunsTheFinderAndItsTextsBecomeTheGraphsNotice)
{
    open();
    auto& resonances = click ("graph.resonances");
    EXPECT_TRUE (panel->getResonanceTool().isCollecting());
    EXPECT_TRUE (resonances.getToggleState());
    EXPECT_TRUE (processor.resonanceTap.enabled.load());
    EXPECT_EQ (panel->getGraph().notice, "Resonances: play the material (0.0 of 8 s)");

    click ("graph.resonances");
    EXPECT_FALSE (panel->getResonanceTool().isCollecting());
    EXPECT_FALSE (resonances.getToggleState());
    EXPECT_EQ (panel->getGraph().notice, "Resonances: too short, play at least 2 s");
}

TEST_F (GraphPanelTest, MetersSitInTheColumnAndTheOutputMeterHasItsColours)
{
    open();
    EXPECT_EQ (child<LevelMeter> ("meters.in").getBounds(), panel->getLayout().inMeter);
    EXPECT_EQ (child<LevelMeter> ("meters.out").getBounds(), panel->getLayout().outMeter);
    EXPECT_EQ (child<LoudnessView> ("meters.loudness").getBounds(), panel->getLayout().loudness);
    EXPECT_FALSE (panel->getInputMeter().outputStyle);
    EXPECT_TRUE (panel->getOutputMeter().outputStyle);
}
