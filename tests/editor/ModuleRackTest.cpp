/*
 * Tests the rack of module cards on three levels: the functions that compute card bounds and read
 * layout texts, a whole row of five cards, and a single card's own layout. The row tests change
 * the state by setOpen, setLayout, a new size or mouse events made by hand, then read it back as a
 * layout text that lists the cards from left to right with 1 for open. The rack also keeps the
 * order in which cards were opened, which decides the one to collapse when the row gets too
 * narrow. A counter on the change callback tells user actions from the rack's own adjustments.
 */
#include "editor/ModuleRack.h"
#include "editor/OverlayTestSupport.h"
#include "theme/Icons.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace vorant;

namespace
{
std::vector<int> widthsOf (const std::vector<juce::Rectangle<int>>& bounds)
{
    std::vector<int> widths;
    for (const auto& r : bounds)
        widths.push_back (r.getWidth());
    return widths;
}

/** The lower row as the editor builds it, 1112 x 159 (the editor at 1440 x 900). */
struct LowerRow : ::testing::Test
{
    LowerRow()
    {
        const std::array<std::pair<const char*, int>, 5> modules { { { "analyzer", 235 }, { "bands", 275 },
                                                                     { "processing", 170 }, { "match", 320 },
                                                                     { "global", 250 } } };
        for (size_t i = 0; i < modules.size(); ++i)
        {
            cards.push_back (std::make_unique<ModuleCard> (modules[i].first, modules[i].first, contents[i],
                                                           modules[i].second, true));
            rack.add (*cards.back());
        }
        // Set before the layout and the bounds, so a report from either would spoil the counts the
        // tests expect. The layout comes while the rack has no width yet, and its four open cards
        // must still be open at 1112 px.
        rack.onLayoutChanged = [this] { ++reports; };
        rack.setLayout ("analyzer:1,bands:1,processing:1,match:0,global:1");
        rack.setBounds (0, 0, 1112, 159);
    }

    ModuleCard& card (const char* id)
    {
        for (auto& c : cards)
            if (c->id == id)
                return *c;
        // Throws, so a misspelt id ends the test instead of handing out an invalid reference.
        throw std::runtime_error ("no such card");
    }

    /** A mouse event on component at a point given in the rack's coordinates. */
    juce::MouseEvent mouse (juce::Component& component, juce::Point<int> inRack, juce::Point<int> downInRack,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // Converted anew for each event, because a dragged card moves under the pointer: the same
        // point of the rack is then another point of the handle.
        const auto at = component.getLocalPoint (&rack, inRack).toFloat();
        const auto down = component.getLocalPoint (&rack, downInRack).toFloat();
        // The last argument marks the event as dragged for a move of even one pixel. Whether the
        // move is long enough to count as a drag is left to the handle.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &component, &component, now, down, now, clicks, inRack != downInRack);
    }

    /** Press on the card's handle, move by each offset in turn, release. */
    void dragHandle (ModuleCard& c, std::initializer_list<int> offsets)
    {
        auto& handle = c.getHandle();
        const auto start = rack.getLocalPoint (&handle, handle.getLocalBounds().getCentre());
        handle.mouseDown (mouse (handle, start, start));
        auto last = start;
        for (int dx : offsets)
        {
            // Offsets count from the press, not from the step before: { 40, 5000 } ends 5000 px to
            // the right of the start.
            last = start + juce::Point<int> (dx, 0);
            handle.mouseDrag (mouse (handle, last, start));
        }
        handle.mouseUp (mouse (handle, last, start, juce::ModifierKeys()));
    }

    // Declared in this order so that the rack is destroyed first, then the cards it was given by
    // reference, then the contents the cards refer to.
    std::array<juce::Component, 5> contents;
    std::vector<std::unique_ptr<ModuleCard>> cards;
    ModuleRack rack;
    int reports = 0;
};
} // namespace

TEST (RackGeometry, OpenCardsShareTheRowInProportionAndFillItExactly)
{
    struct Case
    {
        std::vector<RackSlot> slots;
        int width;
        std::vector<int> widths;
        int required;
    };
    // In the first case the strip (44) and four gaps of 12 leave 1020 px for preferred widths of
    // 930 in all. Scaled by 1020 / 930, 235 becomes 258, 275 becomes 302 and 170 becomes 186. The
    // last open card takes the remaining 274, so rounding leaves no gap at the end. The required
    // width is unscaled: 930 + 44 + 48 = 1022.
    const Case cases[] = {
        // The default lower row in a 1112 px rack.
        { { { 235, false }, { 275, false }, { 170, false }, { 320, true }, { 250, false } }, 1112, { 258, 302, 186, 44, 274 }, 1022 },
        // One open card takes all that the strips leave.
        { { { 235, true }, { 275, false }, { 170, true } }, 600, { 44, 488, 44 }, 387 },
        // No preferred width: scale 1, the last open card still fills the row.
        { { { 0, false }, { 0, false } }, 500, { 0, 488 }, 12 },
        { { { 620, false }, { 400, false } }, 1112, { 669, 431 }, 1032 },
        { {}, 400, {}, 0 },
    };
    for (const auto& c : cases)
    {
        const auto bounds = rackCardBounds (c.slots, c.width, 100);
        EXPECT_EQ (widthsOf (bounds), c.widths);
        EXPECT_EQ (requiredRackWidth (c.slots), c.required);
        int x = 0;
        for (const auto& r : bounds)
        {
            EXPECT_EQ (r.getX(), x);
            EXPECT_EQ (r.getHeight(), 100);
            x = r.getRight() + rackCardGap;
        }
        // back() on an empty vector is undefined, and the last case has no cards.
        if (! bounds.empty())
        {
            EXPECT_EQ (bounds.back().getRight(), c.width);
        }
    }
}

TEST (RackGeometry, LayoutTextsAreReadLeniently)
{
    const juce::StringArray ids { "analyzer", "bands", "processing", "match", "global" };
    struct Case
    {
        const char* text;
        std::vector<int> order, open;
    };
    // Named cards come first in the order of the text, the others follow closed in the order of
    // ids. Of two entries for one id the first wins, so global stays open in the third case. Ids
    // are case-sensitive, so "Bands" is unknown and skipped. Only the exact state "1" opens a
    // card: "1:0", "11" or no state leaves it closed but in its place.
    const Case cases[] = {
        { "analyzer:1,bands:1,processing:1,match:0,global:1", { 0, 1, 2, 3, 4 }, { 0, 1, 2, 4 } },
        { "processing:1", { 2, 0, 1, 3, 4 }, { 2 } },
        { "global:1,,nonsense:1,global:0,Bands:1,bands:1", { 4, 1, 0, 2, 3 }, { 4, 1 } },
        { "match", { 3, 0, 1, 2, 4 }, {} },
        { "match:1:0,bands:11", { 3, 1, 0, 2, 4 }, {} },
    };
    for (const auto& c : cases)
    {
        const auto layout = parseRowLayout (ids, c.text);
        ASSERT_TRUE (layout.has_value()) << c.text;
        EXPECT_EQ (layout->order, c.order) << c.text;
        EXPECT_EQ (layout->open, c.open) << c.text;
    }

    // Without a single known id there is no layout at all, which differs from a layout with all
    // cards closed.
    for (const char* nothing : { "", ",,", "x:1,y:0", "ANALYZER:1", ":1" })
        EXPECT_FALSE (parseRowLayout (ids, nothing).has_value()) << nothing;
}

TEST_F (LowerRow, TheDefaultRowFits1112PixelsAndOpeningMatchCollapsesTheOldest)
{
    EXPECT_EQ (rack.getLayout(), "analyzer:1,bands:1,processing:1,match:0,global:1");
    EXPECT_EQ (widthsOf (rack.computeCardBounds()), (std::vector<int> { 258, 302, 186, 44, 274 }));
    EXPECT_EQ (card ("bands").getBounds(), juce::Rectangle<int> (270, 0, 302, 159));

    rack.setOpen (card ("match"), true);
    // All five open need 1250 + 48 = 1298 px. Turning analyzer into a strip saves 235 - 44 = 191
    // and gives 1107, which fits, so no second card closes.
    EXPECT_EQ (rack.getLayout(), "analyzer:0,bands:1,processing:1,match:1,global:1");
    EXPECT_EQ (reports, 1);
    EXPECT_EQ (rack.getOpenOrder().back(), &card ("match"));
    EXPECT_LE (rack.requiredWidth(), rack.getWidth());
}

TEST_F (LowerRow, NarrowingCollapsesOldestFirstDownToTheLastOpenCard)
{
    rack.setSize (700, 159);
    // The row needs 1022 px. Closing analyzer brings it to 831 and closing bands to 600, which
    // fits into 700. At 300 px processing goes too, and global stays although the row still needs
    // 474.
    EXPECT_EQ (rack.getLayout(), "analyzer:0,bands:0,processing:1,match:0,global:1");
    rack.setSize (300, 159);
    EXPECT_EQ (rack.getLayout(), "analyzer:0,bands:0,processing:0,match:0,global:1");
    rack.setSize (100, 159);
    EXPECT_EQ (rack.getLayout(), "analyzer:0,bands:0,processing:0,match:0,global:1");
    // What the strips leave is below nothing: the last open card keeps no width, not a negative one.
    EXPECT_EQ (rack.computeCardBounds().back().getWidth(), 100 - 4 * 44 - 4 * 12);
    EXPECT_EQ (card ("global").getWidth(), 0);
    EXPECT_EQ (reports, 0); // not the user's doing
}

TEST_F (LowerRow, CollapsingTheOnlyOpenCardOpensTheNextOrTheFirst)
{
    rack.setLayout ("bands:1");
    EXPECT_EQ (rack.getLayout(), "bands:1,analyzer:0,processing:0,match:0,global:0");

    rack.setOpen (card ("bands"), false);
    // The card after the closed one in the row opens. Further down global is the last card and has
    // none after it, so the first card opens.
    EXPECT_EQ (rack.getLayout(), "bands:0,analyzer:1,processing:0,match:0,global:0");

    rack.setLayout ("analyzer:0,bands:0,processing:0,match:0,global:1");
    rack.setOpen (card ("global"), false);
    EXPECT_EQ (rack.getLayout(), "analyzer:1,bands:0,processing:0,match:0,global:0");
    // One report for each setOpen, although each changed two cards, and none for the setLayout
    // calls.
    EXPECT_EQ (reports, 2);
}

TEST_F (LowerRow, AnOpenedCardIsTheNewestAndNeverTheOneToCollapse)
{
    rack.setLayout ("analyzer:1,bands:1,processing:1,match:1,global:0"); // 1092 px: fits
    EXPECT_EQ (rack.getLayout(), "analyzer:1,bands:1,processing:1,match:1,global:0");
    // Token order: analyzer counts as opened longest ago, so it makes room.
    rack.setOpen (card ("global"), true);
    // Five open cards need 1298 px, and closing analyzer alone brings that to 1107.
    EXPECT_EQ (rack.getLayout(), "analyzer:0,bands:1,processing:1,match:1,global:1");
    // Opened again, analyzer is the newest: bands goes, never the card just opened.
    rack.setOpen (card ("analyzer"), true);
    // Closing bands saves 275 - 44 = 231 px, so 1067 are needed and the other cards stay open.
    EXPECT_EQ (rack.getLayout(), "analyzer:1,bands:0,processing:1,match:1,global:1");
    EXPECT_EQ (rack.getOpenOrder().back(), &card ("analyzer"));
}

TEST_F (LowerRow, ADragBeyondFourPixelsReordersAndReportsOnceAtItsEnd)
{
    auto& analyzer = card ("analyzer");
    bool reportedDuringDrag = false;
    auto& handle = analyzer.getHandle();
    const auto start = rack.getLocalPoint (&handle, handle.getLocalBounds().getCentre());
    handle.mouseDown (mouse (handle, start, start));
    // 3 px is still within the limit of a click, so the position is checked only from 150 on.
    for (int dx : { 3, 150, 300, 600 })
    {
        handle.mouseDrag (mouse (handle, start + juce::Point<int> (dx, 0), start));
        reportedDuringDrag = reportedDuringDrag || reports > 0;
        if (dx > 4)
        {
            // The card starts at x = 0, so its position equals the offset, up to 1112 - 258 = 854
            // where it meets the end of the row.
            EXPECT_EQ (analyzer.getX(), juce::jmin (dx, rack.getWidth() - analyzer.getWidth())) << dx;
        }
    }
    EXPECT_TRUE (analyzer.isDragging());
    // The order already changes while the button is down. Only the report waits for the release.
    EXPECT_EQ (rack.getLayout(), "bands:1,processing:1,analyzer:1,match:0,global:1");
    handle.mouseUp (mouse (handle, start + juce::Point<int> (600, 0), start, juce::ModifierKeys()));

    EXPECT_FALSE (reportedDuringDrag);
    EXPECT_EQ (reports, 1);
    EXPECT_FALSE (analyzer.isDragging());
    EXPECT_EQ (rack.computeCardBounds()[2], juce::Rectangle<int> (302 + 12 + 186 + 12, 0, 258, 159)); // where it slides

    // Past the end of the row the card stays inside it.
    dragHandle (card ("global"), { 40, 5000 });
    EXPECT_EQ (rack.getLayout(), "bands:1,processing:1,analyzer:1,match:0,global:1");
    dragHandle (card ("global"), { -40, -5000 });
    EXPECT_EQ (rack.getLayout(), "global:1,bands:1,processing:1,analyzer:1,match:0");
    // The drag that left global in its old place reported as well, so a report does not prove that
    // the order changed.
    EXPECT_EQ (reports, 3);
}

TEST_F (LowerRow, AShortPressOpensAStripButDoesNothingOnAnOpenCard)
{
    auto& match = card ("match");
    // A move of exactly 4 px still counts as a click, so the strip opens.
    dragHandle (match, { 2, 4 });
    EXPECT_FALSE (match.isCollapsed());
    EXPECT_EQ (reports, 1);

    dragHandle (card ("bands"), { 3 });
    EXPECT_FALSE (card ("bands").isCollapsed());
    EXPECT_EQ (reports, 1);

    // A double-click on an open card's title collapses it; the right button asks for the menu.
    int menus = 0;
    card ("bands").onMenu = [&menus] { ++menus; };
    auto& handle = card ("bands").getHandle();
    const auto at = rack.getLocalPoint (&handle, handle.getLocalBounds().getCentre());
    handle.mouseDoubleClick (mouse (handle, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE (card ("bands").isCollapsed());
    // Both the press and the release are sent, so the count of one holds whichever of them asks
    // for the menu.
    handle.mouseDown (mouse (handle, at, at, juce::ModifierKeys::rightButtonModifier));
    handle.mouseUp (mouse (handle, at, at, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus, 1);
    EXPECT_TRUE (card ("bands").isCollapsed()); // the right button does not open it
}

TEST_F (LowerRow, ACollapsedCardIsAStripWithAPlusAndItsBadge)
{
    auto& match = card ("match");
    juce::String badge = "3";
    match.getBadgeText = [&badge] { return badge; };

    // The card starts collapsed, so it is opened first to give the next line a real change to
    // collapsed.
    rack.setOpen (match, true);
    rack.setOpen (match, false);
    EXPECT_EQ (match.getBadge(), "3"); // refreshed at once when collapsing
    EXPECT_FALSE (match.getContent().isVisible());
    EXPECT_EQ (static_cast<theme::IconButton&> (match.getButton()).icon, theme::Icon::plus);
    EXPECT_EQ (match.getButton().getTooltip(), "Open this module");
    EXPECT_TRUE (match.getHandle().getTooltip().startsWith ("Click to open the match module"));

    badge = "5";
    // Nothing opens or closes the card here: while the message loop runs, the collapsed card has
    // to fetch the new text by itself.
    EXPECT_TRUE (test::runMessagesUntil ([&] { return match.getBadge() == "5"; }));

    rack.setOpen (match, true);
    EXPECT_TRUE (match.getContent().isVisible());
    EXPECT_EQ (static_cast<theme::IconButton&> (match.getButton()).icon, theme::Icon::minus);
    EXPECT_EQ (match.getButton().getTooltip(), "Collapse this module");
}

TEST (ModuleCardLayout, TheHandleCoversTheTitleTheContentDraws)
{
    juce::Component content;
    ModuleCard titled ("match", "EQ Match", content, 320, true);
    titled.setBounds (0, 0, 300, 159);
    // With true as the last argument the handle is as wide as grip and title together. With false,
    // as for the band card below, it stays at 16 px whatever the title.
    EXPECT_EQ (titled.getHandle().getBounds(), juce::Rectangle<int> (2, 6, moduleHandleWidth ("EQ Match", true), 34));
    EXPECT_GT (moduleHandleWidth ("EQ Match", true), 16 + 40);
    EXPECT_EQ (titled.getButton().getBounds(), juce::Rectangle<int> (271, 7, 22, 22));
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 300, 159));

    juce::Component editor;
    ModuleCard band ("band", "Band", editor, 620, false);
    band.setBounds (0, 0, 600, 227);
    EXPECT_EQ (band.getHandle().getBounds(), juce::Rectangle<int> (2, 6, 16, 34));

    band.setCollapsed (true);
    // No rack is there to narrow the card, so the test sets the strip width itself. The handle
    // then covers the whole strip, and the button is centred: (44 - 22) / 2 = 11.
    band.setSize (44, 227);
    EXPECT_EQ (band.getHandle().getBounds(), juce::Rectangle<int> (0, 0, 44, 227));
    EXPECT_EQ (band.getButton().getBounds(), juce::Rectangle<int> (11, 7, 22, 22));
}
