/*
 * Checks the overlay of other plugin instances on two levels. The menu and the collision opacity
 * come from plain functions, tested with hand-made values. The fixture's tests instead create real
 * processors, which appear in the graph's snapshot, and follow a chain: showing an instance or
 * switching collisions on subscribes the graph, the subscription switches the processor's registry
 * tap on, and losing the last reason switches it off again. The fixture's graph is null until open
 * has run.
 */
#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"
#include "graph/InstanceOverlay.h"
#include "support/PngFiles.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;

namespace
{
// Holds copies of an item's text and state, since the menus passed to linesOf are temporaries that
// are gone once the list is built. It is filled by position, so the field order must match
// linesOf.
struct MenuLine
{
    juce::String text;
    int id;
    bool enabled, ticked, header;
};

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // The iterator starts before the first item, so next has to run before getItem. Separators are
    // left out, which makes the indices in the tests count text lines only.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            lines.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader });
    }
    return lines;
}

InstanceRegistry::Instance instanceOf (int id, const juce::String& name)
{
    InstanceRegistry::Instance i;
    i.id = id;
    i.name = name;
    i.colour = instanceColour (id);
    i.spectrum.assign (240, -120.0f);
    i.curve.assign (240, 0.0f);
    return i;
}

struct InstanceOverlayTest : vorant::test::BandRig
{
    std::unique_ptr<FrequencyGraph> graph;
    // A second call would build the new graph before the old one is destroyed, so a test that
    // wants to see the closing sets the pointer to null first.
    void open()
    {
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (700, 300);
    }
    bool tapsOn() const { return processor.registryTap.enabled.load(); }
};
} // namespace

TEST (InstanceOverlay, LoneInstanceMenuExplainsAndDisables)
{
    const std::vector<InstanceRegistry::Instance> alone { instanceOf (1, "VORANT 1") };
    const auto lines = linesOf (buildInstanceMenu (alone, 1, {}, false));
    // A header, the own instance, three lines of explanation and the two commands make seven. With
    // others present the explanation goes, so three instances give 1 + 3 + 2 = 6 lines.
    ASSERT_EQ (lines.size(), 7u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "VORANT instances in this project (1)");
    EXPECT_EQ (lines[1].text, "VORANT 1  (this one)");
    EXPECT_FALSE (lines[1].enabled);
    EXPECT_EQ (lines[2].text, "No other VORANT instance is loaded");
    for (size_t i = 2; i <= 4; ++i)
        EXPECT_FALSE (lines[i].enabled) << lines[i].text;
    EXPECT_EQ (lines[5].id, instanceMenuCollisions);
    EXPECT_FALSE (lines[5].enabled);
    EXPECT_EQ (lines[6].id, instanceMenuHideAll);
    EXPECT_FALSE (lines[6].enabled);

    EXPECT_TRUE (linesOf (buildInstanceMenu (alone, 1, {}, true))[5].enabled) << "a display that is on can be switched off";

    const std::vector<InstanceRegistry::Instance> three { instanceOf (1, "Kick"), instanceOf (2, "Bass"), instanceOf (3, "VORANT 3") };
    const auto shared = linesOf (buildInstanceMenu (three, 2, { 3 }, true));
    ASSERT_EQ (shared.size(), 6u);
    EXPECT_EQ (shared[0].text, "VORANT instances in this project (3)");
    EXPECT_EQ (shared[1].text, "Show Kick");
    EXPECT_EQ (shared[1].id, instanceMenuBase + 1);
    EXPECT_FALSE (shared[1].ticked);
    EXPECT_FALSE (shared[2].enabled);
    EXPECT_EQ (shared[3].id, instanceMenuBase + 3);
    EXPECT_TRUE (shared[3].ticked);
    EXPECT_TRUE (shared[4].ticked && shared[4].enabled);
    EXPECT_TRUE (shared[5].enabled);
}

TEST (InstanceOverlay, CollisionAlphaFollowsTheMeasure)
{
    EXPECT_FALSE (collisionAlphas (0.04f).has_value());
    // A NaN is not below a threshold in a plain comparison, so it takes deliberate handling to get
    // no alpha for it.
    EXPECT_FALSE (collisionAlphas (std::numeric_limits<float>::quiet_NaN()).has_value());
    struct Case { float m; int column, bar; };
    // The values fit m * 0.16 * 255 and m * 0.85 * 255, rounded: 0.5 gives 20.4 and 108.4, so 20
    // and 108. At 2.0 the bar would reach 433.5 and stops at 255.
    for (const auto& c : { Case { 0.05f, 2, 11 }, Case { 0.5f, 20, 108 }, Case { 1.0f, 41, 217 }, Case { 2.0f, 82, 255 } })
    {
        const auto a = collisionAlphas (c.m);
        ASSERT_TRUE (a.has_value()) << c.m;
        EXPECT_EQ (a->column, c.column) << c.m;
        EXPECT_EQ (a->bar, c.bar) << c.m;
    }
}

TEST_F (InstanceOverlayTest, SubscriptionFollowsWhatIsShown)
{
    auto bass = std::make_unique<VorantAudioProcessor>();
    auto vocal = std::make_unique<VorantAudioProcessor>();
    open();
    ASSERT_FALSE (graph->isSubscribedToInstances());
    ASSERT_FALSE (tapsOn());

    graph->setInstanceShown (bass->instanceId, true);
    EXPECT_TRUE (graph->isSubscribedToInstances());
    EXPECT_TRUE (tapsOn()) << "the registry analyses while someone watches";
    EXPECT_EQ (graph->getInstanceSnapshot().size(), 3u);

    // Collisions measure against the shown instances only, or all others when none is shown.
    graph->setShowCollisions (true);
    EXPECT_TRUE ((bool) processor.uiState[ui::collisions.id]);
    EXPECT_EQ (graph->getCollisionSources(), 1);
    EXPECT_EQ (graph->getCollisions().size(), 240u);
    graph->handleInstanceMenuResult (instanceMenuHideAll);
    EXPECT_TRUE (graph->getShownInstances().empty());
    EXPECT_TRUE (graph->isSubscribedToInstances()) << "collisions still on";
    // Sources go from one to two though nothing is shown: with an empty set both bass and vocal
    // count.
    EXPECT_EQ (graph->getCollisionSources(), 2);

    graph->handleInstanceMenuResult (instanceMenuBase + vocal->instanceId);
    EXPECT_EQ (graph->getShownInstances(), (std::set<int> { vocal->instanceId }));

    // A closed track leaves the shown set on the next refresh.
    vocal.reset();
    graph->refreshInstances();
    EXPECT_TRUE (graph->getShownInstances().empty());
    EXPECT_EQ (graph->getInstanceSnapshot().size(), 2u);
    EXPECT_EQ (graph->getCollisionSources(), 1);

    graph->handleInstanceMenuResult (instanceMenuCollisions);
    EXPECT_FALSE (graph->isShowingCollisions());
    EXPECT_FALSE (graph->isSubscribedToInstances());
    EXPECT_FALSE (tapsOn()) << "the last view leaving stops the analysis";
    EXPECT_TRUE (graph->getInstanceSnapshot().empty());
    EXPECT_TRUE (graph->getCollisions().empty());

    // A restored "on" subscribes when the graph opens; closing it unsubscribes.
    graph->setShowCollisions (true);
    graph = nullptr;
    EXPECT_FALSE (tapsOn());
    // The new graph gets no call to switch collisions on; the setting comes from
    // processor.uiState, which outlives the graph.
    open();
    EXPECT_TRUE (graph->isSubscribedToInstances());
    graph = nullptr;
    EXPECT_FALSE (tapsOn());
}

TEST_F (InstanceOverlayTest, TheNamesOfShownInstancesStartRightOfThePlacementLegend)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("instance-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    auto bass = std::make_unique<VorantAudioProcessor>();
    auto vocal = std::make_unique<VorantAudioProcessor>();
    auto mid = test::band (bell, 1000.0f, 6.0f);
    mid.placement = placeMid;
    put (0, mid);
    open();
    graph->setSize (900, 360);
    graph->setInstanceShown (bass->instanceId, true);
    graph->setInstanceShown (vocal->instanceId, true);
    // Ticks by hand through the juce::Timer base, where timerCallback is public, so that the graph
    // is brought up to date without a running message loop.
    static_cast<juce::Timer&> (*graph).timerCallback();

    const auto plot = graph->getPlotArea();
    const float legendRight = graph->placementLegendRight();
    ASSERT_GT (legendRight, plot.getX() + 40.0f) << "the mid band shows the legend";
    EXPECT_GT (graph->instanceNamesLeft(), legendRight);

    put (0, test::band (bell, 1000.0f, 6.0f));
    static_cast<juce::Timer&> (*graph).timerCallback();
    EXPECT_FLOAT_EQ (graph->placementLegendRight(), plot.getX()) << "stereo bands only: no legend";
    EXPECT_FLOAT_EQ (graph->instanceNamesLeft(), plot.getX() + 10.0f) << "the names take the corner";

    put (0, mid);
    static_cast<juce::Timer&> (*graph).timerCallback();
    theme::LookAndFeel lookAndFeel;
    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        lookAndFeel.applyPalette();
        graph->setLookAndFeel (&lookAndFeel);
        const auto image = graph->createComponentSnapshot (graph->getLocalBounds(), true, 1.0f);
        // The local LookAndFeel is destroyed before the fixture's graph, so the graph must not
        // keep pointing to it.
        graph->setLookAndFeel (nullptr);
        EXPECT_TRUE (test::writePng (image, folder.getChildFile ("instances-" + skin.id + ".png")));
    }
    // The skin is set through a free function and outlasts this test, so a fixed one is left for
    // the tests that follow.
    theme::setSkin ("classic", false);
}
