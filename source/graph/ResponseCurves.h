#pragma once

#include "dsp/BandSettings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorant { class EqProcessor; }

namespace vorant
{

/** What the response curves are computed from: the bands as the engine sees them, the rate,
    the display range and the gains the audio thread publishes for dynamic bands. */
class CurveSource
{
public:
    virtual ~CurveSource() = default;

    virtual BandSettings effectiveBand (int band) const = 0;
    virtual double sampleRate() const = 0;
    virtual double displayRangeDb() const = 0;
    /** A time-domain dynamic band's gain right now, in dB on top of its static gain. */
    virtual float liveGainDb (int band) const = 0;
    /** A spectral dynamic band's gain right now at match-grid point 0..239, in dB. */
    virtual float spectralGainDb (int band, int point) const = 0;
};

/** The processor as a curve source: its effective bands, its sample rate, the "UI" tree's
    display range and the engine's published gains, all read from atomics. Message thread. */
class ProcessorCurveSource final : public CurveSource
{
public:
    explicit ProcessorCurveSource (EqProcessor& p) : processor (p) {}

    BandSettings effectiveBand (int band) const override;
    double sampleRate() const override;
    double displayRangeDb() const override;
    float liveGainDb (int band) const override;
    float spectralGainDb (int band, int point) const override;

private:
    EqProcessor& processor;
};

/**
    The frequency graph's curves on its frequency grid, all in dB: each used band's static
    response, the far end (gain + range) and the live response of its dynamic travel, and the
    sums per stereo placement that the graph draws.

    update() recomputes only what changed: a band whose settings differ from the cache, every
    band when forced or when the rate or display range moved, and a dynamic band's live curve
    once its gain moved more than 0.02 dB from the one last drawn, so steady dynamics cost no
    design and no repaint. Each curve is the band's response as bandResponse gives it (the
    engine's own design, evaluated up to 0.49 x the sample rate).

    Message thread only. Allocates only when the grid grows.
*/
class ResponseCurves
{
public:
    /** Smallest move of a live gain that redraws its curve, in dB. */
    static constexpr float liveThresholdDb = 0.02f;

    enum Sum { mainSum = 0, sideSum, leftSum, rightSum, numSums };
    enum Shown { shownMain = 0, shownSide, shownLeft, shownRight, shownMid, numShown };

    /** The grid every curve is evaluated on; call update (true) after changing it. */
    void setGrid (std::vector<double> frequencies) { grid = std::move (frequencies); }

    /** Brings the cache and the curves up to date; true when anything changed (repaint). */
    bool update (const CurveSource& source, bool force);

    std::vector<double> grid;
    std::array<BandSettings, numBands> bands {};
    std::array<float, numBands> lastLiveGainDb {};
    std::array<std::vector<float>, numBands> bandCurves, rangeCurves, liveCurves;
    /** 0 main (Stereo and Mid bands), 1 Side, 2 Left, 3 Right; each but main holds the Stereo bands too. */
    std::array<std::vector<float>, numSums> placementCurves;
    /** 0 main, 1 Side, 2 Left, 3 Right, 4 Mid: placements with at least one active band. */
    std::array<bool, numShown> placementShown {};
    double lastSampleRate = 0.0;
    double lastDisplayRangeDb = 0.0;
    /** Count the changes of each band's static and range curves (its settings), of its live
        curve alone, and of the sums: what painting keeps is drawn again only when its count moved. */
    std::array<std::uint64_t, numBands> settingsVersions {}, liveVersions {};
    std::uint64_t sumsVersion = 0;
    /** Whether the last update changed a band's settings (or was forced), rather than only
        live curves and the sums they enter: the whole graph shows such a change. */
    bool settingsChanged = false;
    /** Filter designs done so far: what a tick costs. */
    uint64_t designs = 0;

private:
    void design (const BandSettings& band, double gainDb, double sampleRate, std::vector<float>& out);
    bool updateSpectralLiveCurve (const CurveSource& source, int index, bool changed);
    void sumPlacements();
};

} // namespace vorant
