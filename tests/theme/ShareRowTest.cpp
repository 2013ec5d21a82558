#include "theme/ShareRow.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace vorant::theme;

// A row keeps its preferred parts while each holds its need; else each gets its need (in whole
// pixels) and an even share of the rest, or, in a row too short, a share in proportion.
TEST (ShareRow, PreferredPartsWhileTheyHoldTheNeedsElseNeedsAndEvenShares)
{
    struct Case
    {
        int width;
        std::vector<int> preferred;
        std::vector<float> needs, expected;
    };
    const Case cases[] = {
        { 100, { 50, 50 }, { 40.0f, 50.0f }, { 50, 50 } },          // both hold: kept
        { 100, { 50, 50 }, { 70.0f, 20.0f }, { 75, 25 } },          // 10 px left over, 5 each
        { 101, { 50, 51 }, { 60.2f, 20.0f }, { 71, 30 } },          // 61 and 20, then 10 each
        { 100, { 30, 30, 40 }, { 40.0f, 20.0f, 21.0f }, { 47, 26, 27 } }, // 19 left: 7, 6, 6
        { 100, { 50, 50 }, { 80.0f, 40.0f }, { 66, 34 } },          // too short: in proportion
        { 0, { 0, 0 }, { 10.0f, 10.0f }, { 0, 0 } },
        { -5, { 0, 0 }, { 10.0f, 10.0f }, { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto parts = shareRow (c.width, c.preferred, c.needs);
        std::vector<float> got (parts.begin(), parts.end());
        EXPECT_EQ (got, c.expected) << c.width;
        int sum = 0;
        for (const int p : parts)
        {
            EXPECT_GE (p, 0);
            sum += p;
        }
        EXPECT_EQ (sum, juce::jmax (0, c.width));
    }
}
