/*
 * Checks that theme colours reach the pixels, both when an editor starts in a stored skin and when
 * the skin changes while one is open. Each test renders a component into an image and measures it:
 * icons by counting pixels near a palette colour, text by its contrast and colour. The skin is
 * state of the whole process, which is why expected colours are read from the palette after the
 * skin is in place. The startup case runs in a child process, the two switching cases in the test
 * process itself.
 */
#include "OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "settings/SettingsFile.h"
#include "support/ChildTrials.h"
#include "support/JuceWindowPictures.h"
#include "support/TemporaryDocuments.h"
#include "theme/Skins.h"
#include "panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;
using theme::Role;

namespace
{
// Spelled out as opaque ARGB because the palette answers only for the current skin: once light is
// set, it can no longer supply the colour that must have gone.
constexpr juce::uint32 classicSecondaryText = 0xFF9BA1C8;

/** Pixels of image inside area (editor coordinates) within a small distance of colour. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    // The right and bottom edges are exclusive, so an area at x 10 with width 20 covers columns 10
    // to 29.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test::coloursNear (image.getPixelAt (x, y), colour, 10) ? 1 : 0;
    return n;
}

/** The header's settings and help icons, each where the editor's snapshot shows it. */
std::vector<juce::Rectangle<int>> headerIconAreas (VorantAudioProcessorEditor& editor)
{
    auto& header = editor.getHeaderBar();
    std::vector<juce::Rectangle<int>> areas;
    // Converted from each button's own space, so the areas stay right however deeply the buttons
    // are nested in the editor.
    for (auto* button : { &header.gearButton, &header.helpButton })
        areas.push_back (editor.getLocalArea (button, button->getLocalBounds()));
    return areas;
}

juce::Image snapshot (juce::Component& editor)
{
    // At scale 1 one image pixel is one component unit, so areas in editor coordinates index the
    // picture directly.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace

// The stored skin is applied once per process, by the first editor: the editor is made in a
// child process of its own, so that no editor of an earlier test has used that chance.
TEST (EditorSkin, AStandaloneStartedInLightDrawsTheHeaderIconsInLightsSecondaryText)
{
    constexpr const char* childVariable = "VORANT_LIGHT_START_CHILD";
    // A negative trial means this is the parent: it starts the child, reports its outcome and
    // returns. The child enters this same test with the variable set and goes on to the checks
    // below.
    if (test::childTrial (childVariable) < 0)
    {
        test::runTrialsInChildren (childVariable, 0, 1, 1, [] (unsigned, const test::ChildOutcome& outcome)
                                   { EXPECT_TRUE (outcome.passed()) << outcome.describe() << ":\n" << outcome.output; });
        return;
    }

    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    // Must come before the editor is created, since that is when the stored skin is read.
    writeSetting ("skin", "light");
    VorantAudioProcessor processor;
    processor.createFilePlayers();
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto& editor = dynamic_cast<VorantAudioProcessorEditor&> (*created);
    ASSERT_EQ (theme::currentSkin().id, "light");

    const auto image = snapshot (editor);
    const auto light = theme::paletteColour (Role::textSecondary);
    // If the two colours were this close, one pixel could match both, and the counts below could
    // not tell the skins apart.
    ASSERT_FALSE (test::coloursNear (light, juce::Colour (classicSecondaryText), 10));
    for (const auto& area : headerIconAreas (editor))
    {
        SCOPED_TRACE (area.toString());
        EXPECT_GT (pixelsNear (image, area, light), 15);
        EXPECT_EQ (pixelsNear (image, area, juce::Colour (classicSecondaryText)), 0);
    }
}

TEST (EditorSkin, ASkinSwitchRecoloursTheHeaderIconsOfAnOpenEditor)
{
    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    VorantAudioProcessor processor;
    VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    const auto before = snapshot (editor);
    // Measured once and used for both pictures, which relies on the switch leaving the icons where
    // they are.
    const auto areas = headerIconAreas (editor);
    for (const auto& area : areas)
        EXPECT_GT (pixelsNear (before, area, theme::paletteColour (Role::textSecondary)), 15) << area.toString();

    theme::setSkin ("light", false);
    const auto after = snapshot (editor);
    for (const auto& area : areas)
    {
        SCOPED_TRACE (area.toString());
        EXPECT_GT (pixelsNear (after, area, theme::paletteColour (Role::textSecondary)), 15);
        EXPECT_EQ (pixelsNear (after, area, juce::Colour (classicSecondaryText)), 0);
    }
    editor.removeFromDesktop();
}

// Text typed before a skin switch, in the preset search and in the save dialog's fields, and the
// value a knob's box shows: after it, each reads in the new skin's text colour, on the new skin.
TEST (EditorSkin, ASkinSwitchRecoloursTextAlreadyTypedInEveryTextEditor)
{
    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    VorantAudioProcessor processor;
    VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    auto& search = editor.getPresetSidebar().getSearchBox();
    search.insertTextAtCaret ("warm");

    editor.getPresetActions().saveAs();
    auto* dialog = editor.getPresetActions().getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    auto* name = dialog->getTextEditor ("name");
    auto* description = dialog->getTextEditor ("description");
    ASSERT_TRUE (name != nullptr && description != nullptr);
    name->insertTextAtCaret (" Warm");
    description->insertTextAtCaret ("Air on top");

    // A JUCE text editor keeps a colour with each stretch of text already inserted, so changing
    // its text colour alone affects only later typing. That is why the text goes in before the
    // switch.
    theme::setSkin ("light", false);
    const auto text = theme::paletteColour (Role::text);
    // The border is given as top, left, bottom, right and trims the box to its text: { 6, 30, 6, 4
    // } turns a 200 by 30 box into 166 by 18. The window is a parameter because the dialog is
    // pictured on its own, apart from the editor.
    const auto expectReadable = [&] (juce::Component& window, juce::Component& box, juce::BorderSize<int> inside, const char* what)
    {
        const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        const auto shown = test::textContrast (picture, inside.subtractedFrom (window.getLocalArea (&box, box.getLocalBounds())));
        EXPECT_TRUE (test::coloursNear (shown.text, text, 48)) << what << ": " << shown.describe();
        EXPECT_GE (shown.ratio, 4.5) << what << ": " << shown.describe();
    };
    expectReadable (editor, search, { 6, 30, 6, 4 }, "the search text");
    expectReadable (*dialog, *name, { 3, 4, 3, 4 }, "the typed name");
    expectReadable (*dialog, *description, { 3, 4, 3, 4 }, "the typed description");

    juce::Label* valueBox = nullptr;
    // A JUCE slider shows its value in a child label that it creates itself, so the label has to
    // be searched for among the children.
    for (auto* child : test::control<juce::Slider> (editor, "global.in").getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            valueBox = label;
    ASSERT_NE (valueBox, nullptr);
    expectReadable (editor, *valueBox, { 2, 8, 2, 8 }, "a knob's value");

    // Ends the dialog's modal state while the editor that opened it still exists.
    dialog->exitModalState (0);
    editor.removeFromDesktop();
}
