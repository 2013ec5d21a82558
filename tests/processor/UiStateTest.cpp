/*
 * Checks how single UI settings are read from and written to a ValueTree. Descriptors such as
 * ui::displayRange name the property, and ui::read turns whatever is stored there into a usable
 * value, limited or replaced by the default where needed. The tests set raw properties to imitate
 * restored or odd states, and call ui::write where the stored type or the round trip matters.
 */
#include "processor/UiState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorant;

TEST (UiState, ReadsLimitTheStoredValueAndFallBackOnWhatIsNoNumber)
{
    // As a restored chunk leaves them (text) and as a writer leaves them (numbers).
    struct Case
    {
        // Goes into three properties with different ranges at once: 9 reads as 3, 1100 and 2.0.
        juce::var stored;
        int displayRange, editorWidth;
        double uiScale;
    };
    // Neither is a usable number, so both read as the defaults; infinity does not end at the upper
    // limit as 9 does.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] {
        { juce::var(), 2, 1440, 1.0 },       // absent: the defaults
        { "1", 1, 1100, 1.0 },               // text converts; 1 px and scale 1 as given, the width limited
        { "2.7", 2, 1100, 2.0 },             // towards zero, as juce::var's int conversion
        { 9, 3, 1100, 2.0 },                 // the upper ends
        { -4, 0, 1100, 0.75 },               // the lower ends
        { 1500.9, 3, 1500, 2.0 },
        { "not a number", 0, 1100, 0.75 },   // text that is no number reads as 0, then limited
        { nan, 2, 1440, 1.0 },
        { inf, 2, 1440, 1.0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree (ui::treeType);
        // A void value stands for a missing property, so nothing is set.
        if (! c.stored.isVoid())
            for (const auto* id : { &ui::displayRange.id, &ui::editorWidth.id, &ui::uiScale.id })
                tree.setProperty (*id, c.stored, nullptr);

        EXPECT_EQ ((int) ui::read (tree, ui::displayRange), c.displayRange) << c.stored.toString();
        EXPECT_EQ (ui::read (tree, ui::editorWidth), c.editorWidth) << c.stored.toString();
        EXPECT_DOUBLE_EQ (ui::read (tree, ui::uiScale), c.uiScale) << c.stored.toString();
    }
}

TEST (UiState, FlagsAndTextsReadAsStoredOrTheirDefaults)
{
    juce::ValueTree tree (ui::treeType);
    EXPECT_TRUE (ui::read (tree, ui::sidebar));
    EXPECT_EQ (ui::read (tree, ui::presetName), "Init");
    EXPECT_EQ (ui::read (tree, ui::presetId), "");

    // Flags can be stored as text, and "0" has to read as off although the text is not empty.
    tree.setProperty (ui::sidebar.id, "0", nullptr);
    EXPECT_FALSE (ui::read (tree, ui::sidebar));
    tree.setProperty (ui::sidebar.id, "1", nullptr);
    EXPECT_TRUE (ui::read (tree, ui::sidebar));

    ui::write (tree, ui::presetName, "Warm Vocal");
    EXPECT_EQ (ui::read (tree, ui::presetName), "Warm Vocal");
}

TEST (UiState, TheStandaloneEditorHeightIsTheSamePropertyWithItsOwnDefaultAndFloor)
{
    // Compares addresses: the plugin case returns the very same descriptor, while the standalone
    // one only has to share its id.
    EXPECT_EQ (&ui::editorHeightFor (false), &ui::editorHeight);
    EXPECT_EQ (ui::editorHeightFor (true).id, ui::editorHeight.id);

    juce::ValueTree tree (ui::treeType);
    EXPECT_EQ (ui::read (tree, ui::editorHeightFor (false)), 900);
    EXPECT_EQ (ui::read (tree, ui::editorHeightFor (true)), 962);
    tree.setProperty (ui::editorHeight.id, 700, nullptr);
    EXPECT_EQ (ui::read (tree, ui::editorHeightFor (false)), 700);
    // The same stored 700 is fine for the plugin but below the standalone floor, so it reads as
    // 742 there; the property itself is not changed.
    EXPECT_EQ (ui::read (tree, ui::editorHeightFor (true)), 742);
    tree.setProperty (ui::editorHeight.id, 5000, nullptr);
    EXPECT_EQ (ui::read (tree, ui::editorHeightFor (true)), 2400);
}

TEST (UiState, WritesStoreTheTreesTypesAndSkipAnInvalidTree)
{
    juce::ValueTree tree (ui::treeType);
    ui::write (tree, ui::analyzerMode, ui::AnalyzerMode::post);
    ui::write (tree, ui::zoomLow, 25.0);
    ui::write (tree, ui::piano, true);
    // juce::var has no enum type, so the mode is stored as its int value, 2 for post.
    EXPECT_TRUE (tree[ui::analyzerMode.id].isInt());
    EXPECT_EQ ((int) tree[ui::analyzerMode.id], 2);
    EXPECT_TRUE (tree[ui::zoomLow.id].isDouble());
    EXPECT_TRUE (tree[ui::piano.id].isBool());

    // A default-constructed ValueTree is invalid and has nowhere to keep a property; the write
    // must leave it that way.
    juce::ValueTree none;
    ui::write (none, ui::piano, true);
    EXPECT_FALSE (none.isValid());
}
