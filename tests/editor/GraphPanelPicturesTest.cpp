#include "editor/GraphPanel.h"

#include "bands/BandActions.h"
#include "OverlayTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/UiState.h"
#include "support/PngFiles.h"
#include "theme/Drawing.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;

namespace
{
/** The graph panel on the editor's background and panel frame, at the editor's size. */
struct Framed : juce::Component
{
    GraphPanel& panel;

    explicit Framed (GraphPanel& p) : panel (p)
    {
        setSize (1440, 410);
        addAndMakeVisible (panel);
        panel.setBounds (14, 12, 1412, 386);
    }

    void paint (juce::Graphics& g) override
    {
        theme::drawBackground (g, getLocalBounds().toFloat());
        theme::drawPanel (g, panel.getBounds().toFloat(), 14.0f, 1.0f, theme::paletteColour (theme::Role::accent));
    }
};

/** A processor at 48 kHz, the graph panel on it, and three seconds of a stereo 1 kHz sine at
    -6 dBFS (or silence) played through it with the panel's views ticked as their timers would. */
struct Played
{
    VorantAudioProcessor processor;
    BandActions actions { processor };
    GraphPanel panel { processor, actions };
    Framed framed { panel };

    explicit Played (float amplitude)
    {
        for (auto* t : std::initializer_list<juce::Timer*> { &panel, &panel.getGraph(), &panel.getInputMeter(),
                                                            &panel.getOutputMeter(), &panel.getLoudnessView() })
            t->stopTimer();

        constexpr double rate = 48000.0;
        constexpr int block = 528;   // three blocks make one 33 ms tick
        processor.prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int) (3.0 * rate) / block; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const float x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (b * block + i) / rate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            if (b % 3 == 2)
            {
                panel.getGraph().timerCallback();
                panel.getInputMeter().timerCallback();
                panel.getOutputMeter().timerCallback();
                if (b % 6 == 5)
                    panel.getLoudnessView().timerCallback();
            }
        }
        panel.timerCallback();
    }

    juce::Image picture() { return framed.createComponentSnapshot (framed.getLocalBounds(), true, 1.0f); }
};

template <typename T>
T& child (juce::Component& parent, const juce::String& id)
{
    auto* c = dynamic_cast<T*> (parent.findChildWithID (id));
    jassert (c != nullptr);
    return *c;
}

/** graph-panel-pictures/ beside the test program, created. */
juce::File picturesFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("graph-panel-pictures");
    EXPECT_TRUE (folder.createDirectory().wasOk());
    return folder;
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}
} // namespace

/** Renders the graph panel fed a -6 dBFS stereo sine in every skin into graph-panel-pictures/
    beside the test program, for a look by eye, and probes the meters against a silent panel. */
TEST (GraphPanelPictures, MinusSixDecibelSineInEverySkin)
{
    const auto folder = picturesFolder();
    test::ClassicAfterwards classicAfterwards;

    theme::LookAndFeel lookAndFeel;
    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        lookAndFeel.applyPalette();

        Played sine (0.5f), silent (0.0f);
        for (auto* p : { &sine, &silent })
            p->framed.setLookAndFeel (&lookAndFeel);
        const auto image = sine.picture(), quiet = silent.picture();
        const auto column = sine.framed.createComponentSnapshot ({ 1280, 50, 160, 360 }, true, 2.0f);
        for (auto* p : { &sine, &silent })
            p->framed.setLookAndFeel (nullptr);

        EXPECT_TRUE (test::hasContent (image)) << skin.id;
        EXPECT_TRUE (test::writePng (image, folder.getChildFile ("graph-panel-" + skin.id + ".png")));
        EXPECT_TRUE (test::writePng (column, folder.getChildFile ("graph-panel-meters-" + skin.id + ".png")));

        EXPECT_NEAR (sine.panel.getInputMeter().getChannel (0).peakDb, -6.02f, 0.05f);
        EXPECT_NEAR (sine.panel.getOutputMeter().getChannel (1).rmsDb, -9.03f, 0.05f);
        // A 0 dBFS sine near 1 kHz in one channel reads -3.01 LUFS; two at -6 dBFS read -6.02.
        EXPECT_NEAR (sine.panel.getLoudnessView().getShortTerm(), -6.02f, 0.1f);
        EXPECT_NEAR (sine.panel.getLoudnessView().getIntegrated(), -6.02f, 0.1f);

        // Bar heights: -6 dB peaks and -9 dB RMS in a bar from -60 to +6 dB, 279 px high from 25 px.
        const auto offset = sine.panel.getPosition();
        for (auto* meter : { &sine.panel.getInputMeter(), &sine.panel.getOutputMeter() })
        {
            const auto m = meter->getBounds() + offset;
            const auto at = [&m] (int x, float db)
            { return juce::Point<int> (m.getX() + x, m.getY() + 25 + juce::roundToInt (279.0f * (1.0f - LevelMeter::levelProportion (db)))); };
            for (const int x : { 8, 26 })   // the inner RMS bar of each channel
            {
                const auto lit = at (x, -12.0f), dark = at (x, -3.0f);
                EXPECT_GT (distance (image.getPixelAt (lit.x, lit.y), quiet.getPixelAt (lit.x, lit.y)), 60) << skin.id;
                EXPECT_LT (distance (image.getPixelAt (dark.x, dark.y), quiet.getPixelAt (dark.x, dark.y)), 8) << skin.id;
            }
            // No clip at -6 dBFS: the lamp looks as in silence.
            EXPECT_LT (distance (image.getPixelAt (m.getCentreX(), m.getY() + 18), quiet.getPixelAt (m.getCentreX(), m.getY() + 18)), 8);
        }

        // The short-term bar fills the loudness column from the bottom to about -6 LUFS.
        const auto l = sine.panel.getLoudnessView().getBounds() + offset;
        const int low = l.getY() + 25 + juce::roundToInt (279.0f * 0.5f);
        EXPECT_GT (distance (image.getPixelAt (l.getCentreX(), low), quiet.getPixelAt (l.getCentreX(), low)), 60) << skin.id;
    }
}

/** The toolbar with every switch on, zoomed, in Linear Phase with a spectral band, the finder
    collecting and the input clipped, in each language: graph-panel-states-<language>.png. */
TEST (GraphPanelPictures, SwitchedOnInEveryLanguage)
{
    const auto folder = picturesFolder();
    test::EnglishAfterwards englishAfterwards;
    theme::LookAndFeel lookAndFeel;

    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        Played played (1.2f);
        auto& panel = played.panel;
        auto& p = played.processor;
        p.parameters.getParameter ("mode")->setValueNotifyingHost (1.0f);
        auto band = BandSettings {};
        band.used = band.dynamic = band.spectral = true;
        writeBand (p.parameters, 0, band);
        ui::write (p.uiState, ui::analyzerFreeze, true);
        panel.getGraph().setPianoVisible (true);
        panel.getGraph().setSketchMode (true);
        panel.getGraph().setZoom (30.0, 15000.0);
        panel.getResonanceTool().toggle();
        panel.isMatchOpen = [] { return true; };
        panel.timerCallback();

        played.framed.setLookAndFeel (&lookAndFeel);
        i18n::translateTree (played.framed);
        const auto image = played.picture();
        played.framed.setLookAndFeel (nullptr);

        EXPECT_TRUE (panel.getInputMeter().getChannel (0).clipped);
        EXPECT_TRUE (child<juce::Button> (panel, "graph.fullRange").isVisible());
        EXPECT_TRUE (test::writePng (image, folder.getChildFile ("graph-panel-states-" + language.code + ".png")));
    }
}
