#include "editor/ModuleBadges.h"

#include <gtest/gtest.h>

using namespace vorant;

TEST (ModuleBadges, CountUsedBandsAndDynamicBandsOfAGainType)
{
    BandSettings bands[numBands];
    initDefaultBands (bands);
    EXPECT_EQ (usedBandsBadge (bands), "");
    EXPECT_EQ (dynamicBandsBadge (bands), "");

    bands[0].used = true;
    bands[0].dynamic = true;                      // Bell: counts
    bands[5].used = true;
    bands[5].type = lowCut;
    bands[5].dynamic = true;                      // no gain: does not count
    bands[9].used = true;
    bands[9].type = tiltShelf;
    bands[9].dynamic = true;
    bands[9].spectral = true;                     // spectral dynamics count too
    bands[20].type = flatTilt;
    bands[20].dynamic = true;                     // a slot with Dynamic on counts, used or not
    EXPECT_EQ (usedBandsBadge (bands), "3");
    EXPECT_EQ (dynamicBandsBadge (bands), "3 ON");

    for (auto& b : bands)
        b.used = true;
    EXPECT_EQ (usedBandsBadge (bands), "24");
}
