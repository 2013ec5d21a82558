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
constexpr int tileSections = 12; // QuadTiles::tileQuads registers of four
}

bool BandProcessor::canRunDetectingChunk (const BandProcessor* bands, int numBandProcessors, int numChannels, int n,
                                          bool sidechainGiven, bool linearPhase) noexcept
{
#if VORANT_HAS_FMA_KERNELS
    static_assert (kernelsWide::QuadTiles::tileSections == tileSections);
#endif
    if (bands == nullptr || numChannels < 1 || numChannels > maxChannels || n <= 0)
        return false;
    // A last sub-block of a few frames runs band by band in processPlainRun.
    if (n % chunkSamples != 0 && n % chunkSamples < 4)
        return false;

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
        if (numRefs / tileSections != (numRefs + count - 1) / tileSections)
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
    const bool tiled = useWideKernels();
#else
    const bool tiled = false;
#endif
    if (! tiled)
    {
        // Without the registers for the tiles, sub-block by sub-block as always.
        for (int j = 0; j < n; j += chunkSamples)
        {
            double* io[maxChannels] = { channels[0] + j, c == 2 ? channels[1] + j : nullptr };
            applyBandProcessors (bands, numBandProcessors, io, c, std::min (chunkSamples, n - j), nullptr, 0, linearPhase);
        }
        return;
    }
#if VORANT_HAS_FMA_KERNELS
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

    kernelsWide::QuadTiles tiles;
    kernelsWide::loadQuadTiles (tiles, refs, numRefs, detectors, R != nullptr);

    int nextBand = 0; // the first band of the run not yet through the chunk
    for (int q0 = 0; q0 < tiles.numQuads; q0 += kernelsWide::QuadTiles::tileQuads)
    {
        const int r0 = q0 * 4, r1 = std::min (numRefs, r0 + tileSections);
        int bandEnd = nextBand;
        while (bandEnd < runCount && firstRef[bandEnd] < r1)
            ++bandEnd;

        for (int s = 0; s < numSubBlocks; ++s)
        {
            const int offset = s * chunkSamples, m = subBlockLength (s);
            if (s > 0)
            {
                // The tile's bands end their last sub-block and begin this one: each detector's
                // level goes to its band (the envelopes stay in the tile, the steps only read
                // them), and the designs it gives come back to the tile. The designs follow all
                // the tile's steps, side by side, so that they overlap in the CPU.
                uint32_t redesign = 0, refresh = 0;
                for (int i = nextBand; i < bandEnd; ++i)
                {
                    auto& p = bands[runBand[i]];
                    const int r = firstRef[i];
                    const bool detecting = refs[r].detector >= 0;
                    auto& t = tiles.det[r / 4];
                    const int lane = (r % 4) * 2;
                    if (! detecting)
                    {
                        p.endBlock();
                        p.beginBlock (m);
                        refresh |= 1u << (i - nextBand);
                    }
                    else
                    {
                        p.envelope[0] = t.env[lane];
                        if (R != nullptr)
                            p.envelope[1] = t.env[lane + 1];
                        p.blockPeak = std::max (std::max (p.blockPeak, t.peak[lane]), t.peak[lane + 1]);
                        if (p.stepHeldDetectingBand (m))
                            redesign |= 1u << (i - nextBand);
                        t.peak[lane] = t.peak[lane + 1] = p.blockPeak;
                        if (p.settings.autoTiming) // its release follows the activity
                        {
                            t.attack[lane] = t.attack[lane + 1] = p.attackCoef;
                            t.release[lane] = t.release[lane + 1] = p.releaseCoef;
                        }
                    }
                }
                const PeakTerms* terms[tileSections];
                double gains[tileSections];
                union Designed // filled as far as it is used: not set to identities first
                {
                    Designed() noexcept {}
                    BiquadSection at[tileSections];
                } designed;
                BiquadSection* const sections = designed.at;
                BiquadSection* targets[tileSections];
                BandProcessor* bells[tileSections];
                int numBells = 0;
                for (int i = nextBand; i < bandEnd; ++i)
                {
                    if ((redesign & (1u << (i - nextBand))) == 0)
                        continue;
                    auto& p = bands[runBand[i]];
                    if (p.designedType != bell || numBells == tileSections)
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
                    {
                        const int quad = k / 4, kl = (k % 4) * 2;
                        for (int e = 0; e < 5; ++e)
                            _mm_store_pd (tiles.co[quad][e] + kl, _mm_load_pd (refs[k].co + 2 * e));
                    }
            }

            // As processPlainRun: a band whose filter state is no longer finite starts afresh.
            if (! kernelsWide::runQuadTile (tiles, q0, L + offset, R != nullptr ? R + offset : nullptr, m))
            {
                for (int r = r0; r < r0 + tileSections && r < tiles.numQuads * 4; ++r)
                {
                    const int quad = r / 4, lane = (r % 4) * 2;
                    if (r < r1)
                    {
                        _mm_store_pd (refs[r].st, _mm_load_pd (tiles.st[quad][0] + lane));
                        _mm_store_pd (refs[r].st + 2, _mm_load_pd (tiles.st[quad][1] + lane));
                    }
                }
                for (int i = nextBand; i < bandEnd; ++i)
                {
                    auto& p = bands[runBand[i]];
                    if (! p.cascadeA.stateIsFinite())
                        p.clearCascades();
                }
                // Back into the tile, a padding section at rest again as every pass starts it.
                for (int r = r0; r < r0 + tileSections && r < tiles.numQuads * 4; ++r)
                {
                    const int quad = r / 4, lane = (r % 4) * 2;
                    const double* st = r < r1 ? refs[r].st : kernelsWide::restLanes;
                    _mm_store_pd (tiles.st[quad][0] + lane, _mm_load_pd (st));
                    _mm_store_pd (tiles.st[quad][1] + lane, _mm_load_pd (st + 2));
                }
            }
        }
        nextBand = bandEnd;
    }

    kernelsWide::storeQuadTiles (tiles, refs, numRefs, detectors);

    // The last sub-block ends for every band.
    for (int b = 0; b < numBandProcessors; ++b)
        if ((idle & (1u << b)) == 0)
            bands[b].endBlock();
#endif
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
