/*
 * Pins down the value semantics of band settings, meaning defaults and field-by-field equality,
 * and the mapping of arbitrary slopes to those a shelf can have.
 */
#include "dsp/BandSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorant;

TEST (BandSettings, DefaultArraysCompareEqualAndAnalogTakesPart)
{
    BandSettings a[numBands], b[numBands];
    initDefaultBands (a);
    initDefaultBands (b);

    for (int i = 0; i < numBands; ++i)
        EXPECT_TRUE (a[i] == b[i]);

    EXPECT_FALSE (a[0].used);
    EXPECT_EQ (a[0].slope, 12);

    b[5].analog = true;
    EXPECT_FALSE (a[5] == b[5]);
}

TEST (BandSettings, NaNNeverEqualButSignedZeroIs)
{
    BandSettings a, b;
    // Equality follows float comparison, so a NaN gain makes two otherwise identical bands differ;
    // a bytewise compare would fail both this and the signed zero below.
    a.gain = b.gain = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (a == b);

    BandSettings c, d;
    c.gain = 0.0f;
    d.gain = -0.0f;
    EXPECT_TRUE (c == d);
}

TEST (BandSettings, QuantiseSlopeGivesShelfSlopes)
{
    // In-between slopes drop to the next lower shelf slope, as 15 does to 12; anything below 6
    // becomes 6, and 1000 stops at 96.
    const std::pair<int, int> cases[] = { { 3, 6 },   { 6, 6 },   { 9, 6 },   { 12, 12 }, { 15, 12 },
                                          { 18, 18 }, { 24, 24 }, { 30, 30 }, { 36, 36 }, { 48, 48 },
                                          { 72, 72 }, { 96, 96 }, { 1000, 96 }, { 0, 6 }, { -24, 6 } };
    for (auto [in, out] : cases)
        EXPECT_EQ (quantiseSlope (in), out) << in;
}
