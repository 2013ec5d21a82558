/*
 * Renders the band card and the Dynamic EQ card off screen, saves the pictures as PNG files and
 * checks a few of their pixels. Both tests go through the skins in one order: set the skin,
 * refresh the palette of the look and feel, build the editor inside Cards, choose the band, then
 * take the snapshot. Skin and language are shared by the whole program, so they outlast a test and
 * have to be put back at its end. The second test also types a frequency and follows it from the
 * text field to the parameter and back to the label.
 */
#include "bands/EQBandComponent.h"

#include "BandRig.h"
#include "editor/OverlayTestSupport.h"
#include "settings/Translations.h"
#include "support/PngFiles.h"
#include "theme/Drawing.h"
#include "theme/LookAndFeel.h"
#include "theme/ParameterKnob.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

using namespace vorant;

namespace
{
/** The band card and the Dynamic EQ card side by side on the editor's background. */
struct Cards : juce::Component
{
    // Held by reference, so the editor has to outlive this component. The tests declare the editor
    // first, and C++ destroys locals in reverse order.
    EQBandComponent& editor;

    explicit Cards (EQBandComponent& e) : editor (e)
    {
        setSize (1060, 240);
        addAndMakeVisible (editor);
        addAndMakeVisible (editor.getDynamicPanel());
        editor.setBounds (10, 10, 640, 220);
        editor.getDynamicPanel().setBounds (660, 10, 390, 220);
    }

    void paint (juce::Graphics& g) override
    {
        theme::drawBackground (g, getLocalBounds().toFloat());
        // The casts give both entries the same pointer type, without which the braced list has no
        // type to deduce. The parent paints before its children, so the panels lie beneath the
        // cards.
        for (auto* c : { static_cast<juce::Component*> (&editor), static_cast<juce::Component*> (&editor.getDynamicPanel()) })
            theme::drawPanel (g, c->getBounds().toFloat(), 12.0f, 1.0f, theme::paletteColour (theme::Role::accent));
    }
};

/** Pixels in the area whose colour is close to the band colour. */
int bandColoured (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The distance is the sum of the three channel differences, and the comparison is made
            // before the addition to n. Differences of 20, 20 and 19 make 59 and count as a match;
            // three times 20 makes 60 and does not.
            n += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                         + std::abs (p.getBlue() - colour.getBlue()) < 60 ? 1 : 0;
        }
    return n;
}
using BandEditorLook = test::BandRig;
} // namespace

/** Renders the band editor for no band, a Bell, a dynamic spectral band and a Brickwall cut in
    every skin into band-editor-pictures/ beside the test program, for a look by eye. */
TEST_F (BandEditorLook, PicturesInEverySkin)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("band-editor-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    auto bellBand = test::band (bell, 1200.0f, 4.5f, 1.4f);
    auto spectral = test::band (highShelf, 6000.0f, 2.0f, 0.8f, 12);
    spectral.dynamic = spectral.spectral = true;
    spectral.range = -8.0f;
    auto brickwall = test::band (lowCut, 60.0f, 0.0f, 0.7071f, brickwallSlope);
    put (2, bellBand);
    put (5, spectral);
    put (9, brickwall);

    theme::LookAndFeel lookAndFeel;
    struct Case { const char* name; int band; };
    // The indices repeat the slots filled by put above; -1 is the editor without a band. Moving a
    // band to another slot means changing both places, and the index 5 tested in the loop as well.
    const Case cases[] = { { "none", -1 }, { "bell", 2 }, { "spectral", 5 }, { "brickwall", 9 } };

    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        lookAndFeel.applyPalette(); // no window is on the desktop for the skin switch to reach
        for (const auto& c : cases)
        {
            // A new editor for each picture, made after the skin and palette are set, so no state
            // carries over from the picture before.
            EQBandComponent editor (processor, actions);
            Cards cards (editor);
            cards.setLookAndFeel (&lookAndFeel);
            editor.setBand (c.band);
            // The live gain has to be published before refresh and the snapshot, or the picture
            // could not show it.
            if (c.band == 5)
                processor.engine.getBandProcessor (5).publishGainDb (-3.2f);
            editor.refresh();

            const auto image = cards.createComponentSnapshot (cards.getLocalBounds(), true, 1.0f);
            cards.setLookAndFeel (nullptr);
            EXPECT_TRUE (test::hasContent (image)) << skin.id << " " << c.name;

            if (c.band >= 0)
            {
                // The curve's bounds are relative to the editor. Adding the editor's position,
                // (10, 10), turns them into coordinates of Cards, which are also image pixels
                // because the snapshot is taken at scale 1.
                const auto curve = editor.getCurveView().getBounds() + editor.getPosition();
                EXPECT_GT (bandColoured (image, curve, theme::bandColour (c.band)), 50) << skin.id << " " << c.name;
            }
            EXPECT_TRUE (test::writePng (image, folder.getChildFile ("band-editor-" + skin.id + "-" + c.name + ".png")));
        }
    }
    theme::setSkin ("classic", false);
}

/** The FREQ knob's text entry, open with a value typed and after Return, in every skin and
    language, into band-editor-pictures/: entry-<open|done>-<skin>-<language>.png. The box
    being typed in wears the skin's field colour; after Return it shows the new value on the
    card's ground again. */
TEST_F (BandEditorLook, TheFrequencyEntryInEverySkinAndLanguage)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("band-editor-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // A named object, not a temporary, as it has to live until the loop has gone through every
    // language.
    test::EnglishAfterwards english;

    theme::LookAndFeel lookAndFeel;
    for (const auto& skin : theme::skinList())
        for (const auto& language : i18n::languageList())
        {
            SCOPED_TRACE (skin.id + " " + language.code);
            theme::setSkin (skin.id, false);
            i18n::setLanguage (language.code, false);
            lookAndFeel.applyPalette();
            // Written again in every round, because the previous round left this band at 3000 Hz.
            // Without it, the later rounds would pass even if the typed value were ignored.
            put (2, test::band (bell, 1200.0f, 4.5f, 1.4f));

            EQBandComponent editor (processor, actions);
            Cards cards (editor);
            cards.setLookAndFeel (&lookAndFeel);
            editor.setBand (2);
            i18n::translateTree (cards);
            auto& slider = *editor.getFrequencyKnob();
            // The slider keeps its text box as a child Label without a public accessor, so it is
            // found by its type.
            juce::Label* box = nullptr;
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    box = label;
            ASSERT_NE (box, nullptr);
            // Converted to coordinates of Cards, so that the area can be used directly as pixels
            // of the snapshots.
            const auto boxArea = cards.getLocalArea (box, box->getLocalBounds());

            slider.showTextBox();
            auto* field = box->getCurrentTextEditor();
            ASSERT_NE (field, nullptr);
            field->setText ("3k");
            const auto open = cards.createComponentSnapshot (cards.getLocalBounds(), true, 1.0f);
            // The same point is read in both pictures: first it must show the field's ground,
            // later the card's.
            const auto inside = juce::Point<int> (boxArea.getRight() - 8, boxArea.getCentreY()); // right of the text
            EXPECT_TRUE (test::coloursNear (open.getPixelAt (inside.x, inside.y), theme::paletteColour (theme::Role::surfaceLow), 12))
                << "the field's ground";
            EXPECT_TRUE (test::writePng (open.getClippedImage (editor.getBounds()),
                                         folder.getChildFile ("entry-open-" + skin.id + "-" + language.code + ".png")));

            // Ending the entry takes messages that are posted, so they are delivered before
            // anything is checked. The label deletes its editor when editing ends, so field must
            // not be used after this.
            field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            test::deliverPostedMessages();
            EXPECT_FALSE (box->isBeingEdited());
            // The parameter names count bands from 1, so index 2 is b03. The 0.5 Hz leaves room
            // for rounding in the parameter's range.
            EXPECT_NEAR (processor.parameters.getRawParameterValue ("b03_freq")->load(), 3000.0f, 0.5f);
            EXPECT_EQ (box->getText(), knobValueText ("Hz", 3000.0));
            const auto done = cards.createComponentSnapshot (cards.getLocalBounds(), true, 1.0f);
            // A tolerance of 3 here against 12 above: a card ground that merely resembles the
            // field colour must not be taken for a field still open.
            EXPECT_FALSE (test::coloursNear (done.getPixelAt (inside.x, inside.y), theme::paletteColour (theme::Role::surfaceLow), 3))
                << "the field is gone";
            EXPECT_TRUE (test::writePng (done.getClippedImage (editor.getBounds()),
                                         folder.getChildFile ("entry-done-" + skin.id + "-" + language.code + ".png")));
            cards.setLookAndFeel (nullptr);
        }
    theme::setSkin ("classic", false);
}
