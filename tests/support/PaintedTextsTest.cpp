#include "support/PaintedTexts.h"
#include "theme/Fonts.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
/** A component that paints with a function of its own. */
struct Painter : juce::Component
{
    std::function<void (juce::Graphics&)> draw;
    void paint (juce::Graphics& g) override { draw (g); }
};

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

// What the text-room checks see of a paint: the characters drawn (the built-in face measures
// the same everywhere), their blanks put back, and whether JUCE cut a text short with its dots;
// a whole text that ends in dots is not cut short, nor is one squeezed as its drawing allows.
TEST (PaintedTexts, TheLinesDrawnAndWhetherEachWasCutShort)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> draw;
        juce::StringArray lines;
        bool cutShort;
    };
    const auto font = theme::uiFont (13.0f);
    const Case cases[] = {
        { "a title with room", [&] (juce::Graphics& g) { g.setFont (font); g.drawText ("Dynamic EQ", 10, 10, 200, 20, juce::Justification::centredLeft, true); },
          { "Dynamic EQ" }, false },
        { "a Russian title in 70 px", [&] (juce::Graphics& g)
          { g.setFont (font); g.drawText (utf8 ("ДИНАМИЧЕСКИЙ EQ"), 10, 10, 70, 20, juce::Justification::centredLeft, true); },
          { utf8 ("ДИНАМИЧ...") }, true },
        { "centred, cut short", [&] (juce::Graphics& g) { g.setFont (font); g.drawText ("Archivo de audio", 0, 0, 60, 20, juce::Justification::centred, true); },
          { "Archivo d..." }, true },
        { "a whole text ending in dots", [&] (juce::Graphics& g)
          { g.setFont (font); g.drawText ("Check for updates...", 0, 0, 300, 20, juce::Justification::centredLeft, true); },
          { "Check for updates..." }, false },
        { "squeezed to fit", [&] (juce::Graphics& g)
          { g.setFont (font); g.drawFittedText ("Entrada en directo", 0, 0, 100, 20, juce::Justification::centredLeft, 1, 0.8f); },
          { "Entrada en directo" }, false },
        { "fitted, cut short", [&] (juce::Graphics& g)
          { g.setFont (font); g.drawFittedText ("Entrada en directo", 0, 0, 70, 20, juce::Justification::centredLeft, 1, 1.0f); },
          { "Entrada en ..." }, true },
        { "two lines, the second cut short", [&] (juce::Graphics& g)
          { g.setFont (font); g.drawFittedText ("Nothing happens until the signal goes above the threshold", 0, 0, 150, 40,
                                                juce::Justification::topLeft, 2, 1.0f); },
          { "Nothing happens until the", "signal goes above the thres..." }, true },
        { "upwards on a strip", [&] (juce::Graphics& g)
          {
              g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (20.0f, 150.0f));
              g.setFont (font);
              g.drawText ("PROCESSING MODE", 0, -9, 60, 18, juce::Justification::centredLeft, true);
          },
          { "PROCESS..." }, true },
    };

    for (const auto& c : cases)
    {
        Painter painter;
        painter.setSize (400, 200);
        painter.draw = c.draw;
        const auto texts = test::paintedTexts (painter);

        juce::StringArray lines;
        bool cut = false;
        for (const auto& t : texts)
        {
            lines.add (t.text);
            cut = cut || t.cutShort;
            EXPECT_EQ (t.painter, &painter) << c.what;
            EXPECT_TRUE (t.room.contains (t.bounds.getCentre())) << c.what << ": " << t.bounds.toString() << " in " << t.room.toString();
        }
        EXPECT_EQ (lines.joinIntoString ("|"), c.lines.joinIntoString ("|")) << c.what;
        EXPECT_EQ (cut, c.cutShort) << c.what;
    }
}

// Only what shows is read: a hidden child, a child its parent cuts away and a text drawn
// outside the clip draw nothing; the child's texts come in its parent's coordinates.
TEST (PaintedTexts, OnlyWhatShowsIsReadInTheRootsCoordinates)
{
    Painter root, shown, hidden, outside;
    root.setSize (300, 100);
    for (auto* child : { &shown, &hidden, &outside })
    {
        root.addAndMakeVisible (child);
        child->setSize (100, 40);
    }
    shown.setTopLeftPosition (50, 30);
    hidden.setVisible (false);
    outside.setTopLeftPosition (310, 0);

    const auto font = theme::uiFont (13.0f);
    root.draw = [] (juce::Graphics&) {};
    shown.draw = [&] (juce::Graphics& g)
    {
        g.setFont (font);
        g.drawText ("Shown", 0, 0, 100, 20, juce::Justification::centredLeft, true);
        g.reduceClipRegion (0, 0, 100, 20);
        g.drawText ("Clipped away", 0, 20, 100, 20, juce::Justification::centredLeft, true);
    };
    hidden.draw = outside.draw = [&] (juce::Graphics& g)
    {
        g.setFont (font);
        g.drawText ("Not shown", 0, 0, 100, 20, juce::Justification::centredLeft, true);
    };

    const auto texts = test::paintedTexts (root);
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0].text, "Shown");
    EXPECT_EQ (texts[0].room, juce::Rectangle<float> (50.0f, 30.0f, 100.0f, 20.0f));
}
