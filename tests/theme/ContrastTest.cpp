#include "support/JuceWindowPictures.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vorant;
using theme::Role;

// The contrast of the theme against the WCAG 2 formula of the tests' own (an independent
// copy), and the colour that makes a text read on a box: each skin's text roles on each skin's
// surfaces and on the tints of the graph's banners.
TEST (Contrast, ATextReadsOnEveryBoxOfEverySkinAndKeepsItsColourWhereItReadsAlready)
{
    EXPECT_NEAR (theme::contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 1.0e-9);
    EXPECT_NEAR (theme::contrastRatio (juce::Colour (0xFF7448EE), juce::Colour (0xFFE0D7FC)),
                 test::contrastRatio (juce::Colour (0xFF7448EE), juce::Colour (0xFFE0D7FC)), 1.0e-9);

    int moved = 0;
    for (const auto& skin : theme::skinList())
    {
        const auto& p = skin.colours;
        const juce::Colour texts[] { p[Role::text], p[Role::textSecondary], p[Role::textDim], p[Role::orange], p[Role::cyan],
                                     p[Role::accent].brighter (0.4f), p[Role::text].withAlpha (0.6f) };
        const juce::Colour boxes[] { p[Role::surface], p[Role::surfaceLow], p[Role::surface].overlaidWith (p[Role::accent].withAlpha (0.2f)),
                                     p[Role::surface].overlaidWith (p[Role::orange].withAlpha (0.18f)), p[Role::bgBottom] };
        for (const auto& text : texts)
            for (const auto& box : boxes)
            {
                SCOPED_TRACE (skin.id + ": " + text.toDisplayString (true) + " on " + box.toDisplayString (false));
                const auto shown = theme::readableOn (text, box);
                const auto opaque = box.overlaidWith (shown);
                EXPECT_GE (test::contrastRatio (opaque, box), 4.5);
                if (test::contrastRatio (box.overlaidWith (text), box) >= 4.5)
                {
                    EXPECT_EQ (shown, text) << "a text that reads keeps its colour";
                    continue;
                }
                ++moved;
                // Only lighter or darker: where the text had a hue, it keeps it.
                if (text.getSaturation() > 0.4f && opaque.getSaturation() > 0.15f)
                {
                    const float turn = std::abs (opaque.getHue() - box.overlaidWith (text).getHue());
                    EXPECT_LT (std::min (turn, 1.0f - turn), 0.04f) << opaque.toDisplayString (false);
                }
                // And no further than it must: a step less would not read.
                const auto lessMoved = box.overlaidWith (text).interpolatedWith (opaque, 0.9f);
                EXPECT_LT (test::contrastRatio (lessMoved, box), 4.5 + 0.3) << "moved too far";
            }
    }
    EXPECT_GT (moved, 0) << "the table holds texts that need it";

    // A margin asked for is kept.
    const auto light = theme::skinList()[3].colours;
    EXPECT_GE (theme::contrastRatio (theme::readableOn (light[Role::orange], light[Role::surface], 6.0), light[Role::surface]), 6.0);
}


// What the panels' texts are drawn in: each role's colour made to read on everything a panel
// can show behind it, in the skin that is current, also after a switch away and back (the
// colours found are kept per skin), and on a tint laid over the panels; where a role reads
// already, it keeps its colour.
TEST (Contrast, ThePanelsTextsReadInTheCurrentSkinAfterEverySwitch)
{
    struct ClassicAfterwards
    {
        ~ClassicAfterwards() { theme::setSkin ("classic", false); }
    } classic;

    const Role roles[] { Role::text, Role::textSecondary, Role::textDim, Role::orange, Role::cyan, Role::teal, Role::red };
    int keptTheirs = 0;
    for (const auto& id : { "classic", "light", "dark", "light", "neon", "classic" })
    {
        theme::setSkin (id, false);
        const auto backdrops = theme::panelBackdrops();
        const auto tint = theme::paletteColour (Role::accent, (juce::uint8) 0x52);
        std::vector<std::pair<juce::String, juce::Colour>> colours;
        for (const auto role : roles)
            colours.push_back ({ "role " + juce::String ((int) role), theme::paletteColour (role) });
        // Colours no skin changes (a band's, the piano's marks) ask for the same in every skin
        // and get another in each.
        colours.push_back ({ "band 3", theme::bandColour (3) });
        colours.push_back ({ "the octave marks", theme::fixedColour (theme::FixedColour::black).withAlpha ((juce::uint8) 0x99) });
        for (const auto& [name, own] : colours)
        {
            const auto shown = theme::readableText (own);
            const auto onTint = theme::readableOnFill (own, tint);
            bool readsAlready = true;
            for (const auto& backdrop : backdrops)
            {
                SCOPED_TRACE (juce::String (id) + ", " + name + " on " + backdrop.toDisplayString (false));
                EXPECT_GE (test::contrastRatio (backdrop.overlaidWith (shown), backdrop), 4.5) << shown.toDisplayString (true);
                const auto tinted = backdrop.overlaidWith (tint);
                EXPECT_GE (test::contrastRatio (tinted.overlaidWith (onTint), tinted), 4.5) << onTint.toDisplayString (true);
                readsAlready = readsAlready && test::contrastRatio (backdrop.overlaidWith (own), backdrop) >= 4.5;
            }
            if (readsAlready)
            {
                ++keptTheirs;
                EXPECT_EQ (shown, own) << id << ", " << name;
            }
        }
    }
    EXPECT_GT (keptTheirs, 0) << "the table holds colours that read already";
}
