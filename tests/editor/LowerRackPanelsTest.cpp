/*
 * Checks the four lower rack panels inside a complete editor on a real processor, not as single
 * components. Controls are looked up by id under the editor and then judged by their place in
 * their card, by their colour in a snapshot, or by the texts they show. The translation test walks
 * the component tree, so a control added to a panel is covered without being listed here.
 */
#include "panels/PanelTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "settings/TranslationTables.h"
#include "support/PngFiles.h"
#include "support/TemporaryDocuments.h"
#include "theme/SegmentedControl.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
// Members are destroyed in reverse order: the editor goes before the processor it refers to, and
// both go before the three support objects, which are set up first.
struct LowerRackPanels : ::testing::Test
{
    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
    VorantAudioProcessorEditor editor { processor, processor.presetManager, processor.players.get() };
};

// The part before the dot is the id of the card that holds the control, and the first test relies
// on that. The match card has no entry.
const char* const controlIds[] = {
    "analyzer.mode", "analyzer.resolution", "analyzer.speed", "analyzer.range", "analyzer.hold", "analyzer.tilt",
    "analyzer.sidechain", "bands.add", "bands.clear", "processing.mode", "processing.invert", "processing.analog",
    "processing.gainQ", "global.in", "global.out", "global.scale", "global.character", "global.autoGain", "global.levelMatch",
};
} // namespace

TEST_F (LowerRackPanels, EveryControlIsShownInsideItsCardInTheDefaultLayout)
{
    auto& rack = editor.getLowerRack();
    for (const auto* id : controlIds)
    {
        auto* control = test::findById (editor, id);
        ASSERT_NE (control, nullptr) << id;
        // isVisible tells only a component's own flag, so each parent up to the editor is asked
        // too. A control in the hidden content of a collapsed card fails here.
        for (auto* c = control; c != &editor; c = c->getParentComponent())
            EXPECT_TRUE (c->isVisible()) << id << ": " << c->getName();

        // Inside the card of its panel, clear of the card's open/collapse button in the top right corner.
        auto* card = control->findParentComponentOfClass<ModuleCard>();
        ASSERT_NE (card, nullptr) << id;
        EXPECT_TRUE (juce::String (id).startsWith (card->id)) << id << " in " << card->id;
        // A control may sit several levels below its card, so its bounds are converted to the
        // card's coordinates before they are compared.
        const auto bounds = card->getLocalArea (control, control->getLocalBounds());
        EXPECT_TRUE (card->getLocalBounds().contains (bounds)) << id << " " << bounds.toString();
        EXPECT_FALSE (bounds.intersects (juce::Rectangle<int> (card->getWidth() - 29, 7, 22, 22))) << id << " " << bounds.toString();
        EXPECT_TRUE (rack.isParentOf (card)) << id;
    }
}

TEST_F (LowerRackPanels, TheSnapshotShowsTheAnalyserModeSelectedInItsAccent)
{
    auto& mode = test::control<theme::SegmentedControl> (editor, "analyzer.mode");
    // At scale 1 a pixel of the image is a point of the editor, so the points from pillCentre can
    // index it directly.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (test::hasContent (image));

    const auto pillCentre = [&] (int index)
    {
        return editor.getLocalPoint (&mode, mode.segmentBounds (index).getCentre().toInt().translated (0, -6));
    };
    // The selected segment (Both) sits on a blue pill; Off beside it shows the panel's body.
    const auto blue = theme::paletteColour (theme::Role::blue);
    const auto both = image.getPixelAt (pillCentre (3).x, pillCentre (3).y);
    const auto off = image.getPixelAt (pillCentre (0).x, pillCentre (0).y);
    // The two segments are compared with each other instead of with an exact colour: if Off has a
    // blue value of 30, Both needs more than 70.
    EXPECT_GT (both.getBlue(), off.getBlue() + 40) << both.toDisplayString (true) << " " << off.toDisplayString (true);
    EXPECT_GT (blue.getBlue(), blue.getRed());
}

TEST_F (LowerRackPanels, EveryTextTheFourPanelsShowHasRussianAndSpanish)
{
    // Numbers with units and the sidechain's short name stay as they are in every language.
    const juce::StringArray keptAsTheyAre { "SC", "2048", "4096", "8192", "16384", "60 dB", "90 dB", "120 dB" };
    juce::StringArray texts;
    // A std::function, because the walk calls itself for the children and a plain lambda has no
    // name to call.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        // The four casts are independent of each other, so a button with a tooltip gives both its
        // tooltip and its caption.
        if (auto* tip = dynamic_cast<juce::TooltipClient*> (&c))
            texts.add (tip->getTooltip());
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            texts.add (button->getButtonText());
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            for (int i = 0; i < box->getNumItems(); ++i)
                texts.add (box->getItemText (i));
        if (auto* segments = dynamic_cast<theme::SegmentedControl*> (&c))
            texts.addArray (segments->items);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    // The handle and the icon buttons are left out only as direct children of a card. Inside the
    // content, icon buttons are collected like other components.
    for (auto* card : editor.getLowerRack().getChildren())
        if (auto* module = dynamic_cast<ModuleCard*> (card); module != nullptr && module->id != "match")
            for (auto* child : module->getChildren())
                if (dynamic_cast<ModuleHandle*> (child) == nullptr && dynamic_cast<theme::IconButton*> (child) == nullptr)
                    collect (*child);

    texts.removeEmptyStrings();
    texts.removeDuplicates (false);
    // Guards the loop below, which would pass without checking anything if the walk found no
    // texts.
    EXPECT_GT (texts.size(), 40);

    const auto& tables = i18n::translationTables().tables;
    for (const auto& text : texts)
    {
        if (keptAsTheyAre.contains (text))
            continue;
        EXPECT_EQ (tables[i18n::russianTable].count (text), 1u) << "no Russian for " << text;
        EXPECT_EQ (tables[i18n::spanishTable].count (text), 1u) << "no Spanish for " << text;
    }
}
