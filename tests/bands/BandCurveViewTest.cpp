/*
 * Holds the small curve view of one band to the curves of the graph. The first test gives the same
 * band to a ResponseCurves, through a small CurveSource, and to a view, through show, and compares
 * the results sample by sample. The second drives one view through a chain of show calls and
 * checks the returned flag, which says whether the curves changed. Each call there is judged
 * against the state the earlier calls left, so the order of its steps matters.
 */
#include "bands/BandCurveView.h"

#include "graph/ResponseCurves.h"
#include "support/BandMaker.h"

#include <gtest/gtest.h>

using namespace vorant;
using vorant::test::band;

namespace
{
/** One band, its rate and its live gain as the graph's curves read them. */
struct OneBand final : CurveSource
{
    BandSettings shown;
    double fs = 48000.0;
    float live = 0.0f;

    // Index 0 alone carries the band under test, which is why the graph's curves are read at [0]
    // and the view is asked for index 0.
    BandSettings effectiveBand (int i) const override { return i == 0 ? shown : BandSettings {}; }
    double sampleRate() const override { return fs; }
    double displayRangeDb() const override { return 12.0; }
    float liveGainDb (int) const override { return live; }
    float spectralGainDb (int, int) const override { return 0.0f; }
};

BandSettings dynamic (BandSettings b, float range, bool spectral = false)
{
    b.dynamic = true;
    b.range = range;
    b.spectral = spectral;
    return b;
}
} // namespace

TEST (BandCurveView, ShowsTheResponsesTheGraphDraws)
{
    struct Case
    {
        const char* name;
        BandSettings band;
        double fs;
        float live;
    };
    const Case cases[] = {
        { "a Bell", band (bell, 1200.0f, 4.5f, 1.4f), 48000.0, 0.0f },
        { "a dynamic Bell at its live gain", dynamic (band (bell, 800.0f, -3.0f, 2.0f), -9.0f), 44100.0, -4.0f },
        { "a High Shelf near the top of a low rate", band (highShelf, 12000.0f, 6.0f, 0.7f, 12), 32000.0, 0.0f },
        { "a High Cut above Nyquist", band (highCut, 30000.0f, 0.0f, 0.7071f, 24), 22050.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OneBand source;
        source.shown = c.band;
        source.fs = c.fs;
        source.live = c.live;
        ResponseCurves graph;
        // The graph has to run on the view's own frequencies: sample k of both curves then belongs
        // to the same frequency.
        graph.setGrid (BandCurveView::frequencies());
        graph.update (source, true);

        BandCurveView view;
        ASSERT_TRUE (view.show (c.band, 0, c.fs, c.live));
        // A dynamic band is drawn at its live gain, so it is compared with the live curve; other
        // bands have just their static one.
        const auto& drawn = c.band.dynamic ? graph.liveCurves[0] : graph.bandCurves[0];
        ASSERT_EQ (view.getResponse().size(), drawn.size());
        for (size_t k = 0; k < drawn.size(); ++k)
            EXPECT_EQ (view.getResponse()[k], drawn[k]) << BandCurveView::frequencies()[k] << " Hz";

        if (c.band.dynamic)
            EXPECT_EQ (view.getRangeResponse(), graph.rangeCurves[0]);
        else
            EXPECT_TRUE (view.getRangeResponse().empty());
    }
}

TEST (BandCurveView, RecomputesOnlyWhenWhatItDrawsChanges)
{
    BandCurveView view;
    // Index -1 stands for no band. A new view already shows none, so even a rate of 0 is no
    // change.
    EXPECT_FALSE (view.show (BandSettings {}, -1, 0.0, 0.0f)) << "nothing shown, nothing changed";

    auto b = dynamic (band (bell, 1000.0f, 2.0f), -6.0f);
    ASSERT_TRUE (view.show (b, 4, 48000.0, -1.0f));
    const auto first = view.getResponse();

    struct Step
    {
        const char* name;
        BandSettings band;
        int index;
        double fs;
        float live;
        bool changes;
    };
    auto moved = b;
    moved.q = 1.5f;
    // The live gain is measured against the last value that was drawn: -1.04 is 0.04 dB from -1.0
    // and is skipped, then -1.06 is 0.06 dB from -1.0 and redraws. Were the skipped -1.04
    // remembered, the third step would differ by 0.02 dB and fail, and a slow drift would go
    // unseen.
    const Step steps[] = {
        { "the same", b, 4, 48000.0, -1.0f, false },
        { "the live gain by less than 0.05 dB", b, 4, 48000.0, -1.04f, false },
        { "the live gain by more than 0.05 dB", b, 4, 48000.0, -1.06f, true },
        { "another Q", moved, 4, 48000.0, -1.06f, true },
        { "another index", moved, 5, 48000.0, -1.06f, true },
        { "another rate", moved, 5, 96000.0, -1.06f, true },
        { "no band", BandSettings {}, -1, 96000.0, 0.0f, true },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        EXPECT_EQ (view.show (s.band, s.index, s.fs, s.live), s.changes);
    }
    EXPECT_TRUE (view.getResponse().empty());
    EXPECT_TRUE (view.getRangeResponse().empty());

    // A spectral band acts per frequency: its solid curve is its static response.
    auto spectral = dynamic (band (bell, 1000.0f, 2.0f), -6.0f, true);
    view.show (spectral, 4, 48000.0, -1.0f);
    auto still = spectral;
    still.dynamic = false;
    BandCurveView plain;
    plain.show (still, 4, 48000.0, 0.0f);
    EXPECT_EQ (view.getResponse(), plain.getResponse());
    // The first curve came from the same band without the spectral flag at -1 dB live gain, so
    // equal curves would mean the live gain had moved this one too.
    EXPECT_NE (view.getResponse(), first);
}
