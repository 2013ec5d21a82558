// What runs many band processors together (declared in BandProcessor.h): the engine's sub-block
// of all bands (applyBandProcessors), runs of plain bands through one wavefront, the plan of
// steady bands, and chunks of detecting bands run tile by tile through their sub-blocks.

#include "BandProcessor.h"

#include "BandKernels.h"

#include <algorithm>
#include <cstring>

namespace vorant
{

namespace
{
/** Sections with no detector over n frames: a few frames (a host calling with a sample or
    two) one at a time through every section, which costs less than the wavefront's set-up
    and its ramp in and out, more as a wavefront. The bits are the same either way. */
void runSections (const SectionRef* refs, int numRefs, double* L, double* R, int n) noexcept
{
#if VORANT_HAS_FMA_KERNELS
    if (useFmaKernels())
    {
        if (n < 4)
            kernelsFma::chain (refs, numRefs, L, R, n);
        else if (useWideKernels())
            kernelsWideTiles::wavefront (refs, numRefs, L, R, n, nullptr);
        else
            kernelsFma::wavefront (refs, numRefs, L, R, n, nullptr);
        return;
    }
#endif
    if (n < 4)
        kernelsBase::chain (refs, numRefs, L, R, n);
    else
        kernelsBase::wavefront (refs, numRefs, L, R, n, nullptr);
}
} // namespace

//==============================================================================
// Runs of plain bands, through one wavefront.

bool BandProcessor::joinsPlainRun (bool sidechainGiven) const noexcept
{
    if (! (mixStart >= 1.0 && mixEnd >= 1.0 && xfadeStart >= 1.0))
        return false;
    // The detector hears what the band's first section hears, so it needs one.
    return ! detectorRuns() || (! (settings.sidechain && sidechainGiven) && cascadeA.design.count > 0);
}

/** What the wavefront's detector pass needs of a band. */
struct BandProcessorAccess
{
    static DetectorRef detectorOf (BandProcessor& p) noexcept
    {
        DetectorRef d;
        d.co = reinterpret_cast<const double*> (p.detectorLanes.data());
        d.st = reinterpret_cast<double*> (p.ownDetector.sections.data());
        d.attack = p.attackCoef;
        d.release = p.releaseCoef;
        d.env = p.envelope;
        d.peak = &p.blockPeak;
        d.two = p.detectorTwoSections;
        d.bandPass = p.detectorLanes[0].b1[0] == 0.0 && p.detectorLanes[0].b1[1] == 0.0;
        d.wantsPeak = p.settings.autoTiming;
        return d;
    }
};

void BandProcessor::processPlainRun (BandProcessor* const* run, int count, double* L, double* R, int n) noexcept
{
    // Filled as far as it is used below: left unconstructed, as setting the detector index
    // of every possible section on every call would cost more than a band's own bookkeeping.
    union Refs
    {
        Refs() noexcept {}
        SectionRef at[numBands * maxSections];
    } store;
    SectionRef* const refs = store.at;
    DetectorRef detectors[numBands];
    int numRefs = 0, numDetectors = 0;
    const int channels = R != nullptr ? 2 : 1;
    for (int b = 0; b < count; ++b)
    {
        auto& p = *run[b];
        auto& c = p.cascadeA;
        c.design.count = std::clamp ((int) c.design.count, 0, maxSections);
        int det = -1;
        if (p.detectorRuns() && c.design.count > 0 && numDetectors < numBands)
        {
            if (p.detectorDirty)
                p.designDetector();
            det = numDetectors;
            detectors[numDetectors++] = BandProcessorAccess::detectorOf (p);
        }
        for (int k = 0; k < c.design.count && numRefs < numBands * maxSections; ++k)
            refs[numRefs++] = { c.lanes[(size_t) k].b0, c.state[(size_t) k].s1, k == 0 ? det : -1 };
        p.envelopeChannels = channels;
    }

    if (numRefs == 0 || n <= 0)
        return;

    if (numDetectors == 0)
    {
        runSections (refs, numRefs, L, R, n);
    }
    else if (n < 4)
    {
        // A few frames with detectors cost less band by band than the wavefront's set-up;
        // the bits are the same either way.
        double* io[2] = { L, R };
        for (int b = 0; b < count; ++b)
        {
            auto& p = *run[b];
            if (p.detectorRuns())
                p.followEnvelope (p.ownDetector, io, channels, n, true);
            runCascade (p.cascadeA, L, R, L, R, n);
            if (! p.cascadeA.stateIsFinite())
                p.clearCascades();
        }
        return;
    }
    else
    {
#if VORANT_HAS_FMA_KERNELS
        // Detectors of one section each ride inside the wavefront, where the registers allow.
        bool allOne = true;
        for (int q = 0; q < numDetectors; ++q)
            allOne = allOne && ! detectors[q].two;
        if (allOne && useWideKernels())
        {
            kernelsWide::wavefrontDetecting (refs, numRefs, detectors, L, R, n);
            clearNonFinite (refs, numRefs, run, count);
            return;
        }
#endif
        // The filters first, leaving each detector its band's input; then the detectors, which
        // depend on nothing but that input, side by side. Runs of a sub-block at most.
        DetectorInputs inputs;
        for (int j0 = 0; j0 < n; j0 += detectorRunSamples)
        {
            const int m = std::min (detectorRunSamples, n - j0);
            if (numDetectors % 2 != 0) // the idle half of the last register hears silence
                for (int j = 0; j < m; ++j)
                    inputs.x[numDetectors / 2][j][2] = inputs.x[numDetectors / 2][j][3] = 0.0;
            double* l = L + j0;
            double* r = R != nullptr ? R + j0 : nullptr;
#if VORANT_HAS_FMA_KERNELS
            if (useWideKernels())
            {
                kernelsWideTiles::wavefront (refs, numRefs, l, r, m, &inputs);
                kernelsWideTiles::runDetectors (detectors, numDetectors, inputs, m, r != nullptr);
                continue;
            }
            if (useFmaKernels())
            {
                kernelsFma::wavefront (refs, numRefs, l, r, m, &inputs);
                kernelsFma::runDetectors (detectors, numDetectors, inputs, m, r != nullptr);
                continue;
            }
#endif
            kernelsBase::wavefront (refs, numRefs, l, r, m, &inputs);
            kernelsBase::runDetectors (detectors, numDetectors, inputs, m, r != nullptr);
        }
    }

    clearNonFinite (refs, numRefs, run, count);
}

void BandProcessor::clearNonFinite (const BandSectionRef* refs, int numRefs, BandProcessor* const* bands, int count) noexcept
{
    // A band whose state is no longer finite starts afresh. All the running sections' states
    // are looked at together first, on their exponent bits (all set for NaN and Inf), so the
    // test is no chain of dependent additions; only then band by band.
    bool bad = false;
    for (int r = 0; r < numRefs; ++r)
        for (int k = 0; k < 4; ++k)
        {
            uint64_t bits;
            std::memcpy (&bits, refs[r].st + k, sizeof bits);
            bad |= (bits & 0x7ff0000000000000ull) == 0x7ff0000000000000ull;
        }
    if (bad)
        for (int b = 0; b < count; ++b)
            if (! bands[b]->cascadeA.stateIsFinite())
                bands[b]->clearCascades();
}

//==============================================================================
// Chunks of detecting bands, tile by tile through their sub-blocks.

bool BandProcessor::holdsStillButForDetector (bool sidechainGiven) const noexcept
{
    // Then beginBlock changes nothing but the gain of the design, and endBlock nothing but the
    // detector's gain, timing and publication.
    if (onMix != 1.0 || onTarget != 1.0 || placementPending || activePlacement != placeStereo
        || learning.load (std::memory_order_relaxed) || xfadePos < 1.0 || structuralChangePending()
        || freqSmoother.isSmoothing() || qSmoother.isSmoothing() || gainSmoother.isSmoothing()
        || freqSmoother.getTargetValue() != designedFreq || qSmoother.getTargetValue() != designedQ)
        return false;
    if (isTimeDomainDynamic())
        return ! detectorDirty && ! detectorTwoSections && cascadeA.design.count == 1
            && ! (settings.sidechain && sidechainGiven);
    return gainSmoother.getTargetValue() == designedGain;
}

bool BandProcessor::stepHeldDetectingBand (int n) noexcept
{
    // endBlock and then beginBlock (n) of a time-domain dynamic band that holds still but for
    // its detector (holdsStillButForDetector): only the level, the gain and its design move.
    followDetectorLevel (true, learning.load());
    publishedGainDb.store ((float) dynamicGainDb, std::memory_order_relaxed);

    blockSamples = n;
    blockPeak = 0.0;
    mixStart = mixEnd = onMix;
    xfadeStart = xfadeEnd = xfadePos;
    const double g = currentGain + dynamicGainDb;
    if (g == designedGain)
        return false;
    designedGain = g; // designed by the caller, designCurrent (false)
    return true;
}

namespace
{
#if VORANT_HAS_FMA_KERNELS
/** The levels a detector in lanes (lane, lane + 1) of a detector layout (QuadDetectors,
    TileDetectors) has reached, for its band: its envelopes and, folded into blockPeak, its
    block peak. */
template <typename Detectors>
void takeLaneLevels (const Detectors& t, int lane, double* envelope, bool stereo, double& blockPeak) noexcept
{
    envelope[0] = t.env[lane];
    if (stereo)
        envelope[1] = t.env[lane + 1];
    blockPeak = std::max (std::max (blockPeak, t.peak[lane]), t.peak[lane + 1]);
}

/** What the band's step left for that detector: its block peak, and its envelope times where
    they follow the band's activity. */
template <typename Detectors>
void giveLaneLevels (Detectors& t, int lane, double blockPeak, bool timesMove, double attack, double release) noexcept
{
    t.peak[lane] = t.peak[lane + 1] = blockPeak;
    if (timesMove)
    {
        t.attack[lane] = t.attack[lane + 1] = attack;
        t.release[lane] = t.release[lane + 1] = release;
    }
}

/** The tiles of a detecting chunk with AVX-512 (kernelsWide::QuadTiles): four sections to a
    register, three registers to a tile, each detector inside its section's lanes. */
class QuadChunkTiles
{
public:
    static constexpr int tileSections = kernelsWide::QuadTiles::tileSections;

    void load (const SectionRef* refs, int numRefs, DetectorRef* dets, int, bool stereo) noexcept
    {
        kernelsWide::loadQuadTiles (tiles, refs, numRefs, dets, stereo);
    }

    void store (const SectionRef* refs, int numRefs, const DetectorRef* dets) const noexcept
    {
        kernelsWide::storeQuadTiles (tiles, refs, numRefs, dets);
    }

    /** takeLaneLevels and giveLaneLevels for detector q, of the band whose first section is r. */
    void takeLevels (int r, int, double* envelope, bool stereo, double& blockPeak) const noexcept
    {
        takeLaneLevels (tiles.det[r / 4], (r % 4) * 2, envelope, stereo, blockPeak);
    }

    void giveLevels (int r, int, double blockPeak, bool timesMove, double attack, double release) noexcept
    {
        giveLaneLevels (tiles.det[r / 4], (r % 4) * 2, blockPeak, timesMove, attack, release);
    }

    /** Section r's coefficients (two-lane layout) into the tile. */
    void setCoefficients (int r, const double* co) noexcept
    {
        const int quad = r / 4, lane = (r % 4) * 2;
        for (int e = 0; e < 5; ++e)
            _mm_store_pd (tiles.co[quad][e] + lane, _mm_load_pd (co + 2 * e));
    }

    /** Tile `tile` over m frames: whether its section states are all still finite. */
    bool run (int tile, double* L, double* R, int m) noexcept
    {
        return kernelsWide::runQuadTile (tiles, tile * kernelsWide::QuadTiles::tileQuads, L, R, m);
    }

    /** The section states of a tile into refs, and back (a padding section at rest again, as
        every pass starts it), around a band starting afresh. */
    void saveStates (int tile, const SectionRef* refs, int numRefs) const noexcept
    {
        for (int r = tile * tileSections; r < std::min (numRefs, (tile + 1) * tileSections); ++r)
        {
            _mm_store_pd (refs[r].st, _mm_load_pd (tiles.st[r / 4][0] + (r % 4) * 2));
            _mm_store_pd (refs[r].st + 2, _mm_load_pd (tiles.st[r / 4][1] + (r % 4) * 2));
        }
    }

    void restoreStates (int tile, const SectionRef* refs, int numRefs) noexcept
    {
        for (int r = tile * tileSections; r < std::min (tiles.numQuads * 4, (tile + 1) * tileSections); ++r)
        {
            const double* st = r < numRefs ? refs[r].st : kernelsWide::restLanes;
            _mm_store_pd (tiles.st[r / 4][0] + (r % 4) * 2, _mm_load_pd (st));
            _mm_store_pd (tiles.st[r / 4][1] + (r % 4) * 2, _mm_load_pd (st + 2));
        }
    }

private:
    kernelsWide::QuadTiles tiles;
};

/** A detecting chunk with AVX2 and its 16 vector registers: too few for detectors beside the
    sections of a wavefront tile, so the whole run is one tile, taken sub-block by sub-block
    through the wavefront's own tiles of four pairs (kernelsFma::PairLayout) and then the
    detector pass on the inputs they left, three registers of detectors side by side. The
    sections and the detectors stay in their lanes for the whole chunk. */
class PairChunkTiles
{
public:
    static constexpr int tileSections = numBands * maxSections;

    void load (const SectionRef* refs, int numRefs, DetectorRef* dets, int numDets, bool isStereo) noexcept
    {
        kernelsFma::loadPairs (layout, refs, numRefs, true);
        numDetectors = numDets;
        numGroups = (numDets + 1) / 2;
        stereo = isStereo;
        for (int q = 0; q < numGroups * 2; ++q)
        {
            // As the detector pass lays them out; a half without a detector runs a silent identity.
            auto& t = lanes[q / 2];
            const DetectorRef* d = q < numDets ? dets + q : nullptr;
            if (q % 2 == 0)
            {
                t.bandPass = true;
                t.peaked = false;
            }
            t.bandPass = t.bandPass && (d == nullptr || d->bandPass);
            t.peaked = t.peaked || (d != nullptr && d->wantsPeak);
            kernelsFma::loadDetectorLanes (t, (q % 2) * 2, d, stereo);
        }
        // The idle half of the last register hears silence.
        if (numDets % 2 != 0)
            for (auto& frame : inputs.x[numDets / 2])
                frame[2] = frame[3] = 0.0;
    }

    void store (const SectionRef* refs, int numRefs, const DetectorRef* dets) const noexcept
    {
        kernelsFma::storePairStates (layout, refs, numRefs);
        for (int q = 0; q < numDetectors; ++q)
            kernelsFma::storeDetectorLanes (lanes[q / 2], (q % 2) * 2, dets[q], stereo);
    }

    void takeLevels (int, int q, double* envelope, bool isStereo, double& blockPeak) const noexcept
    {
        takeLaneLevels (lanes[q / 2], (q % 2) * 2, envelope, isStereo, blockPeak);
    }

    void giveLevels (int, int q, double blockPeak, bool timesMove, double attack, double release) noexcept
    {
        giveLaneLevels (lanes[q / 2], (q % 2) * 2, blockPeak, timesMove, attack, release);
    }

    void setCoefficients (int r, const double* co) noexcept
    {
        const int p = r / 2, lane = (r % 2) * 2;
        for (int e = 0; e < 5; ++e)
            _mm_store_pd (layout.co[p] + e * 4 + lane, _mm_load_pd (co + 2 * e));
    }

    bool run (int, double* L, double* R, int m) noexcept
    {
        constexpr int tilePairs = 4;
        for (int p0 = 0; p0 < layout.numPairs; p0 += tilePairs)
            kernelsFma::runPairTile (layout, p0, std::min (tilePairs, layout.numPairs - p0),
                                     layout.anyHead ? layout.head + p0 : nullptr, &inputs, p0, L, R, m);
        kernelsFma::runLaneDetectors (lanes, numGroups, inputs, m, stereo);

        // Finite on the exponent bits (all set for NaN and Inf), padding too.
        uint64_t carried = 0;
        for (int p = 0; p < layout.numPairs; ++p)
            for (const double v : layout.st[p])
            {
                uint64_t bits;
                std::memcpy (&bits, &v, sizeof bits);
                carried |= (bits & 0x7ff0000000000000ull) + 0x0010000000000000ull;
            }
        return (carried & 0x8000000000000000ull) == 0;
    }

    void saveStates (int, const SectionRef* refs, int numRefs) const noexcept
    {
        kernelsFma::storePairStates (layout, refs, numRefs);
    }

    void restoreStates (int, const SectionRef* refs, int numRefs) noexcept
    {
        for (int r = 0; r < layout.numPairs * 2; ++r)
        {
            const int p = r / 2, lane = (r % 2) * 2;
            const double* st = r < numRefs ? refs[r].st : kernelsFma::restLanes;
            _mm_store_pd (layout.st[p] + lane, _mm_load_pd (st));
            _mm_store_pd (layout.st[p] + 4 + lane, _mm_load_pd (st + 2));
        }
    }

private:
    kernelsFma::PairLayout layout;
    kernelsFma::TileDetectors lanes[(numBands + 1) / 2];
    DetectorInputs inputs;
    int numDetectors = 0, numGroups = 0;
    bool stereo = false;
};
#endif

/** The sections of a tile of a detecting chunk on this processor's kernels; 0 where the
    chunk runs sub-block by sub-block. */
int detectingTileSections() noexcept
{
#if VORANT_HAS_FMA_KERNELS
    if (useWideKernels())
        return QuadChunkTiles::tileSections;
    if (useFmaKernels())
        return PairChunkTiles::tileSections;
#endif
    return 0;
}
} // namespace

bool BandProcessor::canRunDetectingChunk (const BandProcessor* bands, int numBandProcessors, int numChannels, int n,
                                          bool sidechainGiven, bool linearPhase) noexcept
{
    if (bands == nullptr || numChannels < 1 || numChannels > maxChannels || n <= 0)
        return false;
    // A last sub-block of a few frames runs band by band in processPlainRun.
    if (n % chunkSamples != 0 && n % chunkSamples < 4)
        return false;

    // Without tiles the chunk runs sub-block by sub-block: no band need fit one.
    const int tileSections = std::max (1, detectingTileSections());
    const bool tiled = detectingTileSections() > 0;
    int numRefs = 0, numDetectors = 0;
    numBandProcessors = std::clamp (numBandProcessors, 0, (int) numBands);
    for (int b = 0; b < numBandProcessors; ++b)
    {
        const auto& p = bands[b];
        if (p.isIdle())
            continue;
        if (! p.holdsStillButForDetector (sidechainGiven))
            return false;
        if (linearPhase && ! p.isTimeDomainDynamic())
            continue; // part of the FIR kernel
        const int count = std::clamp ((int) p.cascadeA.design.count, 0, maxSections);
        if (count == 0)
            continue;
        // A band's sections all in one tile: its steps between sub-blocks then touch only it.
        if (tiled && numRefs / tileSections != (numRefs + count - 1) / tileSections)
            return false;
        numRefs += count;
        numDetectors += p.isTimeDomainDynamic() ? 1 : 0;
    }
    return numDetectors > 0;
}

void BandProcessor::runDetectingChunk (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels,
                                       int n, bool linearPhase) noexcept
{
    if (bands == nullptr || channels == nullptr || n <= 0)
        return;
    numBandProcessors = std::clamp (numBandProcessors, 0, (int) numBands);
    const int c = std::clamp (numChannels, 1, (int) maxChannels);
#if VORANT_HAS_FMA_KERNELS
    if (useWideKernels())
    {
        QuadChunkTiles tiles;
        runDetectingTiles (tiles, bands, numBandProcessors, channels, c, n, linearPhase);
        return;
    }
    if (useFmaKernels())
    {
        PairChunkTiles tiles;
        runDetectingTiles (tiles, bands, numBandProcessors, channels, c, n, linearPhase);
        return;
    }
#endif
    // Without the kernels for the tiles, sub-block by sub-block as always.
    for (int j = 0; j < n; j += chunkSamples)
    {
        double* io[maxChannels] = { channels[0] + j, c == 2 ? channels[1] + j : nullptr };
        applyBandProcessors (bands, numBandProcessors, io, c, std::min (chunkSamples, n - j), nullptr, 0, linearPhase);
    }
}

template <typename Tiles>
void BandProcessor::runDetectingTiles (Tiles& tiles, BandProcessor* bands, int numBandProcessors, double** channels, int c,
                                       int n, bool linearPhase) noexcept
{
    constexpr int tileSections = Tiles::tileSections;
    // The most bands a tile holds.
    constexpr int bandsPerTile = std::min (tileSections, (int) numBands);
    constexpr auto perTile = (size_t) bandsPerTile;
    double* const L = channels[0];
    double* const R = c == 2 ? channels[1] : nullptr;
    const int numSubBlocks = (n + chunkSamples - 1) / chunkSamples;
    auto subBlockLength = [n] (int s) { return std::min (chunkSamples, n - s * chunkSamples); };

    // The first sub-block begins for every band, as in applyBandProcessors.
    uint32_t idle = 0;
    for (int b = 0; b < numBandProcessors; ++b)
    {
        if (bands[b].isIdle())
        {
            idle |= 1u << b;
            bands[b].idleBlock (subBlockLength (0));
        }
        else
        {
            bands[b].beginBlock (subBlockLength (0));
        }
    }

    // The run: every band that takes part, in band order, all plain Stereo bands.
    union Refs
    {
        Refs() noexcept {}
        SectionRef at[numBands * maxSections];
    } store;
    SectionRef* const refs = store.at;
    DetectorRef detectors[numBands];
    int firstRef[numBands + 1], runBand[numBands];
    int numRefs = 0, numDetectors = 0, runCount = 0;
    uint32_t inRun = 0;
    for (int b = 0; b < numBandProcessors; ++b)
    {
        auto& p = bands[b];
        if ((idle & (1u << b)) != 0 || ! p.isAudibleThisBlock() || (linearPhase && ! p.isTimeDomainDynamic()))
            continue;
        auto& cascade = p.cascadeA;
        const int count = std::clamp ((int) cascade.design.count, 0, maxSections);
        if (count == 0)
            continue;
        int det = -1;
        if (p.isTimeDomainDynamic())
        {
            det = numDetectors;
            detectors[numDetectors++] = BandProcessorAccess::detectorOf (p);
        }
        firstRef[runCount] = numRefs;
        runBand[runCount++] = b;
        inRun |= 1u << b;
        for (int k = 0; k < count; ++k)
            refs[numRefs++] = { cascade.lanes[(size_t) k].b0, cascade.state[(size_t) k].s1, k == 0 ? det : -1 };
        p.envelopeChannels = c;
    }
    firstRef[runCount] = numRefs;

    // Bands outside the run take their steps of every sub-block here; nothing of theirs
    // depends on the others.
    for (int b = 0; b < numBandProcessors; ++b)
    {
        if ((inRun & (1u << b)) != 0)
            continue;
        auto& p = bands[b];
        for (int s = 1; s < numSubBlocks; ++s)
        {
            if ((idle & (1u << b)) == 0)
                p.endBlock();
            if (p.isIdle())
            {
                idle |= 1u << b;
                p.idleBlock (subBlockLength (s));
            }
            else
            {
                idle &= ~(1u << b);
                p.beginBlock (subBlockLength (s));
            }
        }
    }

    tiles.load (refs, numRefs, detectors, numDetectors, R != nullptr);

    int nextBand = 0; // the first band of the run not yet through the chunk
    for (int tile = 0; tile * tileSections < numRefs; ++tile)
    {
        const int r1 = std::min (numRefs, (tile + 1) * tileSections);
        int bandEnd = nextBand;
        while (bandEnd < runCount && firstRef[bandEnd] < r1)
            ++bandEnd;

        for (int s = 0; s < numSubBlocks; ++s)
        {
            const int offset = s * chunkSamples, m = subBlockLength (s);
            if (s > 0)
            {
                // The tile's bands end their last sub-block and begin this one: each detector's
                // level goes to its band (the envelopes stay with the detector, the steps only
                // read them), and the designs it gives come back to the tile. The designs follow
                // all the tile's steps, side by side, so that they overlap in the CPU.
                uint32_t redesign = 0, refresh = 0;
                for (int i = nextBand; i < bandEnd; ++i)
                {
                    auto& p = bands[runBand[i]];
                    const int r = firstRef[i];
                    const int q = refs[r].detector;
                    if (q < 0)
                    {
                        p.endBlock();
                        p.beginBlock (m);
                        refresh |= 1u << (i - nextBand);
                    }
                    else
                    {
                        tiles.takeLevels (r, q, p.envelope, R != nullptr, p.blockPeak);
                        if (p.stepHeldDetectingBand (m))
                            redesign |= 1u << (i - nextBand);
                        // Its release follows the activity with automatic timing.
                        tiles.giveLevels (r, q, p.blockPeak, p.settings.autoTiming, p.attackCoef, p.releaseCoef);
                    }
                }
                const PeakTerms* terms[perTile];
                double gains[perTile];
                union Designed // filled as far as it is used: not set to identities first
                {
                    Designed() noexcept {}
                    BiquadSection at[perTile];
                } designed;
                BiquadSection* const sections = designed.at;
                BiquadSection* targets[perTile];
                BandProcessor* bells[perTile];
                int numBells = 0;
                for (int i = nextBand; i < bandEnd; ++i)
                {
                    if ((redesign & (1u << (i - nextBand))) == 0)
                        continue;
                    auto& p = bands[runBand[i]];
                    if (p.designedType != bell || numBells == bandsPerTile)
                    {
                        p.designCurrent (false);
                        continue;
                    }
                    terms[numBells] = &p.designedPeak;
                    gains[numBells] = p.designedGain;
                    targets[numBells] = sections + numBells;
                    bells[numBells++] = &p;
                }
                designPeakSections (terms, gains, targets, numBells);
                for (int i = 0; i < numBells; ++i)
                    bells[i]->cascadeA.setSingleSection (sections[i]);
                for (int i = nextBand; i < bandEnd; ++i)
                    for (int k = firstRef[i]; k < firstRef[i + 1] && ((redesign | refresh) & (1u << (i - nextBand))) != 0; ++k)
                        tiles.setCoefficients (k, refs[k].co);
            }

            // As processPlainRun: a band whose filter state is no longer finite starts afresh.
            if (! tiles.run (tile, L + offset, R != nullptr ? R + offset : nullptr, m))
            {
                tiles.saveStates (tile, refs, numRefs);
                for (int i = nextBand; i < bandEnd; ++i)
                {
                    auto& p = bands[runBand[i]];
                    if (! p.cascadeA.stateIsFinite())
                        p.clearCascades();
                }
                tiles.restoreStates (tile, refs, numRefs);
            }
        }
        nextBand = bandEnd;
    }

    tiles.store (refs, numRefs, detectors);

    // The last sub-block ends for every band.
    for (int b = 0; b < numBandProcessors; ++b)
        if ((idle & (1u << b)) == 0)
            bands[b].endBlock();
}

//==============================================================================
// Steady bands, gathered once.

void BandProcessor::runSteadyPlan (const SteadyBandPlan& plan, double* L, double* R, int n) noexcept
{
    if (! plan.usable || plan.numRefs == 0 || n <= 0)
        return;

    runSections (plan.refs, plan.numRefs, L, R, n);
    clearNonFinite (plan.refs, plan.numRefs, plan.plain, plan.count);
}

void planSteadyBands (BandProcessor* bands, int numBandProcessors, int numChannels, bool linearPhase,
                      SteadyBandPlan& plan) noexcept
{
    plan = {};
    plan.numChannels = numChannels;
    if (bands == nullptr || numChannels < 1 || numChannels > BandProcessor::maxChannels)
        return;

    plan.usable = true;
    numBandProcessors = std::clamp (numBandProcessors, 0, (int) numBands);
    for (int b = 0; b < numBandProcessors; ++b)
    {
        auto& p = bands[b];
        // The bands that runBandFilters would run, in its order.
        if (! p.isAudibleThisBlock() || (linearPhase && ! p.isTimeDomainDynamic()))
            continue;
        if (p.getActivePlacement() != placeStereo || ! p.joinsPlainRun (false))
        {
            plan.usable = false;
            return;
        }
        plan.plain[plan.count++] = &p;
    }

    BandProcessor::planRefs (plan, numChannels);
}

void BandProcessor::planRefs (SteadyBandPlan& plan, int numChannels) noexcept
{
    for (int b = 0; b < plan.count; ++b)
    {
        auto& c = plan.plain[b]->cascadeA;
        c.design.count = std::clamp ((int) c.design.count, 0, maxSections);
        for (int k = 0; k < c.design.count && plan.numRefs < numBands * maxSections; ++k)
            plan.refs[plan.numRefs++] = { c.lanes[(size_t) k].b0, c.state[(size_t) k].s1 };
        plan.plain[b]->envelopeChannels = numChannels == 2 ? 2 : 1;
    }
}

//==============================================================================
namespace
{
/** The filters of one block: on stereo the Mid and Side bands inside one mid/side encode and
    decode, then the other bands, each group in band order; runs of plain Stereo bands share
    one wavefront. The bands' blocks are begun. */
void runBandFilters (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels, int n,
                     double** sidechain, int numSidechain, bool linearPhase) noexcept;
} // namespace

void applyBandProcessors (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels,
                          int n, double** sidechain, int numSidechain, bool linearPhase) noexcept
{
    if (bands == nullptr || channels == nullptr)
        return;

    // Unused and switched-off bands cost next to nothing: they take the idle step instead
    // of beginBlock and endBlock.
    numBandProcessors = std::clamp (numBandProcessors, 0, (int) numBands);
    uint32_t idle = 0;
    for (int b = 0; b < numBandProcessors; ++b)
    {
        if (bands[b].isIdle())
        {
            idle |= 1u << b;
            bands[b].idleBlock (n);
        }
        else
        {
            bands[b].beginBlock (n);
        }
    }

    if (idle != (numBandProcessors >= 32 ? ~0u : (1u << numBandProcessors) - 1u))
        runBandFilters (bands, numBandProcessors, channels, numChannels, n, sidechain, numSidechain, linearPhase);

    for (int b = 0; b < numBandProcessors; ++b)
        if ((idle & (1u << b)) == 0)
            bands[b].endBlock();
}

void applySteadyBandProcessors (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels, int n,
                                bool linearPhase) noexcept
{
    if (bands == nullptr || channels == nullptr)
        return;
    numBandProcessors = std::clamp (numBandProcessors, 0, (int) numBands);
    for (int b = 0; b < numBandProcessors; ++b)
        if (bands[b].isAudibleThisBlock())
        {
            runBandFilters (bands, numBandProcessors, channels, numChannels, n, nullptr, 0, linearPhase);
            return;
        }
}

namespace
{
void runBandFilters (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels, int n,
                     double** sidechain, int numSidechain, bool linearPhase) noexcept
{
    auto takesPart = [linearPhase] (const BandProcessor& p)
    {
        // Judged on the sub-block just begun, not on onMix after the step: otherwise the
        // last 32 samples of a fade-out would be skipped and the fade would end in a step.
        return p.isAudibleThisBlock() && (! linearPhase || p.isTimeDomainDynamic());
    };

    const int c = std::clamp (numChannels, 0, BandProcessor::maxChannels);

    if (c == 2)
    {
        bool anyMidSide = false;
        for (int b = 0; b < numBandProcessors && ! anyMidSide; ++b)
        {
            const int p = bands[b].getActivePlacement();
            anyMidSide = takesPart (bands[b]) && (p == placeMid || p == placeSide);
        }

        if (anyMidSide)
        {
            double* L = channels[0];
            double* R = channels[1];
            for (int j = 0; j < n; ++j)
            {
                const double mid = (L[j] + R[j]) * 0.5, side = (L[j] - R[j]) * 0.5;
                L[j] = mid;
                R[j] = side;
            }
            for (int b = 0; b < numBandProcessors; ++b)
            {
                if (! takesPart (bands[b]))
                    continue;
                const int p = bands[b].getActivePlacement();
                if (p == placeMid)
                    bands[b].process (&channels[0], 1, n, sidechain, numSidechain);
                else if (p == placeSide)
                    bands[b].process (&channels[1], 1, n, sidechain, numSidechain);
            }
            for (int j = 0; j < n; ++j)
            {
                const double mid = L[j], side = R[j];
                L[j] = mid + side;
                R[j] = mid - side;
            }
        }
    }

    BandProcessor* plainRun[numBands];
    int plainCount = 0;
    const bool sidechainGiven = sidechain != nullptr && numSidechain > 0;
    auto flushPlain = [&]
    {
        if (plainCount > 0)
            BandProcessor::processPlainRun (plainRun, plainCount, channels[0], c == 2 ? channels[1] : nullptr, n);
        plainCount = 0;
    };

    for (int b = 0; b < numBandProcessors; ++b)
    {
        if (! takesPart (bands[b]))
            continue;
        if (c >= 1 && bands[b].getActivePlacement() == placeStereo && bands[b].joinsPlainRun (sidechainGiven))
        {
            if (plainCount == numBands)
                flushPlain();
            plainRun[plainCount++] = &bands[b];
            continue;
        }
        flushPlain();
        switch (bands[b].getActivePlacement())
        {
            case placeStereo: bands[b].process (channels, c, n, sidechain, numSidechain); break;
            case placeLeft:   if (c >= 1) bands[b].process (&channels[0], 1, n, sidechain, numSidechain); break;
            case placeRight:  if (c == 2) bands[b].process (&channels[1], 1, n, sidechain, numSidechain); break;
            case placeMid:    if (c == 1) bands[b].process (&channels[0], 1, n, sidechain, numSidechain); break;
            default: break; // Side acts only inside the mid/side pass above
        }
    }
    flushPlain();
}
} // namespace

} // namespace vorant
