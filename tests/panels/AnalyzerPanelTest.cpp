/*
 * Checks the analyzer panel against the view settings it reads from and writes to the processor's
 * uiState tree. Tests put values into the tree and call refresh, or operate a control and look at
 * the property it wrote; shown gathers the state of all seven controls into one list for
 * comparison. A refresh only reads, so odd stored values survive it until the user picks
 * something. Further tests cover two panels sharing one processor, the layout at small sizes and
 * the translated column labels.
 */
#include "panels/PanelTestSupport.h"
#include "panels/AnalyzerPanel.h"
#include "plugin/VorantAudioProcessor.h"
#include "settings/Translations.h"
#include "support/PaintedTexts.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorant;

namespace
{
struct AnalyzerPanelRig : ::testing::Test
{
    // 258 by 159 is also the size whose exact rectangles the geometry test lists.
    AnalyzerPanelRig() { panel.setSize (258, 159); }

    theme::SegmentedControl& mode (AnalyzerPanel& p) { return test::control<theme::SegmentedControl> (p, "analyzer.mode"); }
    juce::ComboBox& box (AnalyzerPanel& p, const char* id) { return test::control<juce::ComboBox> (p, id); }
    juce::Button& toggle (AnalyzerPanel& p, const char* id) { return test::control<juce::Button> (p, id); }

    /** What the panel shows: mode index, the three boxes' item indices, hold, tilt and SC. */
    std::vector<int> shown (AnalyzerPanel& p)
    {
        // The order here is the order of the expected lists below: { 3, 1, 1, 1, 0, 1, 0 } means
        // the fourth mode, the second item in each box, and only tilt switched on.
        return { mode (p).selectedIndex,
                 box (p, "analyzer.resolution").getSelectedItemIndex(),
                 box (p, "analyzer.speed").getSelectedItemIndex(),
                 box (p, "analyzer.range").getSelectedItemIndex(),
                 toggle (p, "analyzer.hold").getToggleState() ? 1 : 0,
                 toggle (p, "analyzer.tilt").getToggleState() ? 1 : 0,
                 toggle (p, "analyzer.sidechain").getToggleState() ? 1 : 0 };
    }

    // The panel keeps working on this processor, so the processor is declared first: it is built
    // before the panel and destroyed after it.
    VorantAudioProcessor processor;
    AnalyzerPanel panel { processor };
};
} // namespace

TEST_F (AnalyzerPanelRig, WithoutStoredPropertiesItShowsTheDefaults)
{
    // Clearing the tree makes each value come from its default instead of from a stored property.
    processor.uiState.removeAllProperties (nullptr);
    panel.refresh();
    // Both, 4096, Medium, 90 dB, Hold off, Tilt on, SC off.
    EXPECT_EQ (shown (panel), (std::vector<int> { 3, 1, 1, 1, 0, 1, 0 }));
    EXPECT_EQ (processor.uiState.getNumProperties(), 0); // reading wrote nothing
}

// The mode control shows the nearest segment; a box shows no selection (-1) for an index that
// names none of its items.
TEST_F (AnalyzerPanelRig, OutOfRangeValuesShowNoSelectionInABoxAndTheNearestModeAndAreNotWrittenBack)
{
    struct Case
    {
        juce::var modeValue, resolutionValue, speedValue, rangeValue;
        std::vector<int> expected;
    };
    // Hold, tilt and SC are not set in these cases, so their last three numbers stay at the
    // defaults 0, 1, 0. A text that is no number reads as 0, which is why "rubbish" selects the
    // first mode, while 2.6 and 0.4 select items 2 and 0.
    const Case cases[] = {
        { 7, 9, 5, 3, { 3, -1, -1, -1, 0, 1, 0 } },
        { -2, -3, -1, -8, { 0, -1, -1, -1, 0, 1, 0 } },
        { "rubbish", 2.6, 0.4, 1, { 0, 2, 0, 1, 0, 1, 0 } }, // numbers are read as integers, towards zero
        { 1, 3, 2, 2, { 1, 3, 2, 2, 0, 1, 0 } },           // the last items
        { 2, 4, 3, 3, { 2, -1, -1, -1, 0, 1, 0 } },        // one past them
    };
    for (const auto& c : cases)
    {
        auto& ui = processor.uiState;
        ui.setProperty (ui::analyzerMode.id, c.modeValue, nullptr);
        ui.setProperty (ui::analyzerRes.id, c.resolutionValue, nullptr);
        ui.setProperty (ui::analyzerSpeed.id, c.speedValue, nullptr);
        ui.setProperty (ui::analyzerRange.id, c.rangeValue, nullptr);
        panel.refresh();

        EXPECT_EQ (shown (panel), c.expected) << c.modeValue.toString();
        // The raw value has to come back, not the one displayed: a stored 7 stays 7 although the
        // control shows segment 3, and "rubbish" stays a text.
        EXPECT_EQ (ui[ui::analyzerMode.id], c.modeValue);
        EXPECT_EQ (ui[ui::analyzerRes.id], c.resolutionValue);
        EXPECT_EQ (ui[ui::analyzerSpeed.id], c.speedValue);
        EXPECT_EQ (ui[ui::analyzerRange.id], c.rangeValue);
    }

    // Until the user picks an item, which is then written.
    ASSERT_EQ (box (panel, "analyzer.resolution").getSelectedItemIndex(), -1);
    // The last case left 4 in the resolution property, one past its items, so the box has no
    // selection and picking item 0 is a real change. The synchronous notification makes the write
    // happen before the next line reads it.
    box (panel, "analyzer.resolution").setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.uiState[ui::analyzerRes.id], juce::var (0));
    panel.refresh();
    EXPECT_EQ (box (panel, "analyzer.resolution").getSelectedItemIndex(), 0);
}

TEST_F (AnalyzerPanelRig, EachControlWritesItsOwnPropertyAndNothingElse)
{
    auto& ui = processor.uiState;
    // createCopy makes a separate tree, so the writes below do not reach it and it can serve as
    // the state before them.
    const auto before = ui.createCopy();

    mode (panel).setSelectedIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (ui::read (ui, ui::analyzerMode), ui::AnalyzerMode::pre);
    box (panel, "analyzer.resolution").setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (ui::read (ui, ui::analyzerRes), ui::AnalyzerResolution::fft16384);
    box (panel, "analyzer.speed").setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (ui::read (ui, ui::analyzerSpeed), ui::AnalyzerSpeed::fast);
    box (panel, "analyzer.range").setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (ui::read (ui, ui::analyzerRange), ui::AnalyzerRange::db60);

    // A click flips the switch, so the expected values are the opposites of the defaults: hold and
    // SC go on, tilt goes off.
    test::click (toggle (panel, "analyzer.hold"));
    EXPECT_TRUE (ui::read (ui, ui::analyzerHold));
    test::click (toggle (panel, "analyzer.tilt"));
    EXPECT_FALSE (ui::read (ui, ui::analyzerTilt));
    test::click (toggle (panel, "analyzer.sidechain"));
    EXPECT_TRUE (ui::read (ui, ui::analyzerSC));

    // The graph's other view settings stay as they were, and nothing went into the undo history.
    EXPECT_EQ (ui[ui::analyzerFreeze.id], before[ui::analyzerFreeze.id]);
    EXPECT_EQ (ui[ui::displayRange.id], before[ui::displayRange.id]);
    // An equal count shows that the controls overwrote properties already in the tree and added
    // none under another name.
    EXPECT_EQ (ui.getNumProperties(), before.getNumProperties());
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (AnalyzerPanelRig, TwoPanelsOfOneProcessorAgreeAfterOneTick)
{
    AnalyzerPanel other (processor);
    mode (panel).setSelectedIndex (2, juce::sendNotificationSync);
    box (panel, "analyzer.speed").setSelectedItemIndex (0, juce::sendNotificationSync);
    test::click (toggle (panel, "analyzer.hold"));
    // The second panel must still show the old state here. Otherwise the comparison after its
    // refresh would prove nothing.
    ASSERT_NE (shown (other), shown (panel));

    other.refresh();
    EXPECT_EQ (shown (other), shown (panel));

    // And by itself, within the timer's period.
    box (other, "analyzer.range").setSelectedItemIndex (2, juce::sendNotificationSync);
    // No refresh is called on the first panel this time. The message loop has to run, because JUCE
    // delivers timer callbacks through it.
    EXPECT_TRUE (test::runMessagesUntil ([&] { return shown (panel) == shown (other); }));
}

TEST_F (AnalyzerPanelRig, ASmallPanelShrinksFromTheBottomAndNeverGoesNegative)
{
    // The three columns run from 12 to 246 with gaps of 6: 12 + 68 = 80, then 86 + 86 = 172, then
    // 178 + 68 = 246, which leaves 12 px on the right as on the left.
    const auto full = analyzerPanelGeometry (258, 159);
    EXPECT_EQ (test::rectangles ({ full.title, full.mode, full.resolutionLabel, full.speedLabel, full.rangeLabel, full.resolution,
                                   full.speed, full.range, full.hold, full.tilt, full.sidechain }),
               test::rectangles ({ { 18, 12, 222, 22 }, { 18, 40, 222, 28 }, { 12, 74, 68, 14 }, { 86, 74, 86, 14 },
                                   { 178, 74, 68, 14 }, { 12, 88, 68, 28 }, { 86, 88, 86, 28 }, { 178, 88, 68, 28 },
                                   { 18, 124, 74, 22 }, { 92, 124, 74, 22 }, { 166, 124, 74, 22 } }));

    // At a height of 110 the boxes still start at 88 but end at 98, 12 px above the bottom edge,
    // so 10 px remain of their 28. The switch row would start at 124 and gets no height at all.
    const auto low = analyzerPanelGeometry (258, 110);
    EXPECT_EQ (low.hold.getHeight(), 0);
    EXPECT_EQ (low.resolution.getHeight(), 10);

    // The sizes cover a panel small both ways, an empty one, one narrow but tall and one wide but
    // low, so that each direction runs out of room on its own as well.
    for (const auto& [w, h] : { std::pair { 40, 30 }, { 0, 0 }, { 30, 200 }, { 258, 60 } })
    {
        const auto g = analyzerPanelGeometry (w, h);
        EXPECT_TRUE (test::insidePanel ({ g.title, g.mode, g.resolutionLabel, g.speedLabel, g.rangeLabel, g.resolution, g.speed,
                                          g.range, g.hold, g.tilt, g.sidechain },
                                        w, h))
            << w << " x " << h;
    }

    // The same rule checked on the real child components. One that got no room may have its empty
    // bounds anywhere, so only those with an area must lie inside.
    panel.setSize (40, 30);
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (panel.getLocalBounds().contains (child->getBounds()) || child->getBounds().isEmpty()) << child->getComponentID();
}

// The three column labels speak the language, RANGE too, beside the band editor's knob RANGE
// that stays English; each is painted whole.
TEST_F (AnalyzerPanelRig, TheColumnLabelsAreTranslatedAllThree)
{
    // The language is shared by the whole process. Restoring it in a destructor also works when an
    // ASSERT leaves the test early, so later tests that compare English texts are not disturbed.
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } english;
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "en", { "RESOLUTION", "SPEED", "RANGE" } },
        { "ru", { juce::String::fromUTF8 ("РАЗРЕШЕНИЕ"), juce::String::fromUTF8 ("СКОРОСТЬ"), juce::String::fromUTF8 ("ДИАПАЗОН") } },
        { "es", { juce::String::fromUTF8 ("RESOLUCIÓN"), "VELOCIDAD", "RANGO" } },
    };
    for (const auto& [language, labels] : cases)
    {
        i18n::setLanguage (language, false);
        const auto painted = test::paintedTexts (panel);
        for (const auto& label : labels)
        {
            const auto found = std::find_if (painted.begin(), painted.end(), [&] (const auto& t) { return t.text == label; });
            // This has to stop the test and not just record a failure, since the next line
            // dereferences the iterator.
            ASSERT_NE (found, painted.end()) << language << ": " << label;
            EXPECT_FALSE (found->cutShort) << found->describe();
        }
    }
    // The language is still Spanish here, as English returns only when the test ends. The plain
    // key must stay RANGE although the column label has just been painted as RANGO.
    EXPECT_EQ (i18n::translate ("RANGE"), "RANGE");
}
