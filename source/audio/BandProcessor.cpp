#include "BandProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace vorant
{

namespace
{
constexpr double glideSeconds = 0.03;
constexpr double crossfadeSeconds = 0.03;
constexpr double onOffFadeSeconds = 0.02;
constexpr double butterworthQ = 0.7071;
constexpr double autoAttackMs = 2.0;
constexpr int chunkSamples = 32;
constexpr double rampSnap = 1e-9;

float sanitiseField (float v, float fallback, float lo, float hi) noexcept
{
    return std::clamp (std::isfinite (v) ? v : fallback, lo, hi);
}

int rampSteps (double sampleRate) noexcept { return std::max (1, (int) std::floor (glideSeconds * sampleRate)); }
} // namespace

//==============================================================================
double LearnHistogram::percentileDb (double fraction) const noexcept
{
    if (bins == nullptr)
        return 10.0;
    const double wanted = fraction * (double) total;
    uint64_t running = 0;
    for (int i = 0; i < numBins; ++i)
    {
        running += (*bins)[(size_t) i].load (std::memory_order_relaxed);
        if ((double) running >= wanted && running > 0)
            return (i + 0.5) * 0.5 - 80.0;
    }
    return 10.0;
}

namespace
{
constexpr double decibelsPerNeper = 8.6858896380650365530; // 20 / ln 10
} // namespace

double softKneeGain (double levelDb, double thresholdDb, double rangeDb) noexcept
{
    double o = levelDb - thresholdDb;
    if (o < -3.0)
        o = 0.0;
    else if (o <= 3.0)
        o = (o + 3.0) * (o + 3.0) / 12.0;
    const double g = std::min (o, std::abs (rangeDb));
    return rangeDb < 0.0 ? -g : g;
}

double envelopeCoefficient (double ms, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / std::max (1.0, ms * 0.001 * sampleRate));
}

//==============================================================================
void BandProcessor::RunningCascade::setDesign (const SectionCascade& c) noexcept
{
    design = c;
    for (size_t k = 0; k < (size_t) maxSections; ++k)
        lanes[k] = LaneSection::of (design.sections[k]);
}

void BandProcessor::RunningCascade::setSingleSection (const BiquadSection& s) noexcept
{
    if (design.count != 1)
    {
        SectionCascade c;
        c.append (s);
        setDesign (c);
        return;
    }
    // Sections past the first are the identity already, in the design and in the lanes.
    design.sections[0] = s;
    lanes[0] = LaneSection::of (s);
}

void BandProcessor::RunningCascade::clearState() noexcept
{
    state = {};
}

bool BandProcessor::RunningCascade::stateIsFinite() const noexcept
{
    // Only the running sections: the others neither run nor feed anything.
    const int count = std::clamp ((int) design.count, 0, maxSections);
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const auto& s = state[(size_t) k];
        sum += s.s1[0] * 0.0 + s.s1[1] * 0.0 + s.s2[0] * 0.0 + s.s2[1] * 0.0;
    }
    return sum == 0.0; // NaN or Inf anywhere makes the sum NaN
}

//==============================================================================
BandProcessor::BandProcessor()
{
    freqSmoother.reset (rampSteps (sampleRate));
    qSmoother.reset (rampSteps (sampleRate));
    gainSmoother.reset (rampSteps (sampleRate));
    freqSmoother.setCurrentAndTargetValue (1.0);
    qSmoother.setCurrentAndTargetValue (1.0);
    gainSmoother.setCurrentAndTargetValue (0.0);
    for (auto& b : bins)
        b.store (0);
    updateEnvelopeTimes();
    updateKneeBounds();
}

BandSettings BandProcessor::sanitise (const BandSettings& in) noexcept
{
    // A NaN or Inf would otherwise reach the smoothers and the filter state and never leave;
    // each such field takes its default, then everything is held inside its working range.
    const BandSettings d;
    BandSettings s = in;
    s.freq = sanitiseField (in.freq, d.freq, 10.0f, 40000.0f);
    s.gain = sanitiseField (in.gain, d.gain, -60.0f, 60.0f); // gain scale may push past +-30
    s.q = sanitiseField (in.q, d.q, 0.025f, 40.0f);
    s.threshold = sanitiseField (in.threshold, d.threshold, -80.0f, 0.0f);
    s.range = sanitiseField (in.range, d.range, -30.0f, 30.0f);
    s.attack = sanitiseField (in.attack, d.attack, 0.1f, 500.0f);
    s.release = sanitiseField (in.release, d.release, 5.0f, 5000.0f);
    s.triggerLow = sanitiseField (in.triggerLow, d.triggerLow, 20.0f, 20000.0f);
    s.triggerHigh = sanitiseField (in.triggerHigh, d.triggerHigh, 20.0f, 20000.0f);
    return s;
}

bool BandProcessor::isTimeDomainDynamic() const noexcept
{
    return isTimeDomainDynamicBand (settings);
}

bool BandProcessor::isSpectralDynamic() const noexcept
{
    return isSpectralDynamicBand (settings);
}

bool BandProcessor::detectorRuns() const noexcept
{
    return isTimeDomainDynamic() || (learning.load (std::memory_order_relaxed) && ! isSpectralDynamic());
}

void BandProcessor::clearCascades() noexcept
{
    cascadeA.clearState();
    cascadeB.clearState();
}

void BandProcessor::updateEnvelopeTimes() noexcept
{
    const double attack = settings.autoTiming ? autoAttackMs : attackMs;
    const double release = settings.autoTiming ? autoReleaseMs : releaseMs;
    attackCoef = envelopeCoefficient (attack, sampleRate);
    releaseCoef = envelopeCoefficient (release, sampleRate);
}

void BandProcessor::updateKneeBounds() noexcept
{
    // The detector level (peak + 1e-9) below which the gain is surely 0 (under the knee) and
    // above which it is surely the whole range; a millionth of a dB inside either bound, far
    // more than the rounding of the logarithm.
    constexpr double margin = 1e-6;
    const double threshold = settings.threshold, range = std::abs ((double) settings.range);
    kneeFloor = std::exp ((threshold - 3.0 - margin) / decibelsPerNeper);
    rangeCeiling = std::exp ((threshold + std::max (3.0, range) + margin) / decibelsPerNeper);
}

//==============================================================================
void BandProcessor::prepare (double newSampleRate) noexcept
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    preparedRate.store (sampleRate);

    const int steps = rampSteps (sampleRate);
    freqSmoother.reset (steps);
    qSmoother.reset (steps);
    gainSmoother.reset (steps);
    freqSmoother.setCurrentAndTargetValue (settings.freq);
    qSmoother.setCurrentAndTargetValue (settings.q);
    gainSmoother.setCurrentAndTargetValue (settings.gain);

    xfadeStep = 1.0 / (crossfadeSeconds * sampleRate);
    onStep = 1.0 / (onOffFadeSeconds * sampleRate);

    attackMs = settings.attack;
    releaseMs = settings.release;
    envelope[0] = envelope[1] = 0.0;
    updateEnvelopeTimes();

    detectorDirty = true;
    designedFreq = -1.0;
    reset();
}

void BandProcessor::reset() noexcept
{
    clearCascades();
    ownDetector.clear();
    sidechainDetector.clear();
    listenDetector.clear();
    xfadePos = xfadeStart = xfadeEnd = 1.0;
    envelope[0] = envelope[1] = 0.0;
    autoActivity = 0.0;
    onMix = onTarget;
    dynamicGainDb = 0.0;
    publishedGainDb.store (0.0f, std::memory_order_relaxed);
}

void BandProcessor::setBand (const BandSettings& incoming) noexcept
{
    const BandSettings s = sanitise (incoming);
    const bool on = s.used && s.on;
    const bool audible = onMix > 0.0 || onTarget > 0.0;

    if (audible)
    {
        placementPending = activePlacement != s.placement;
    }
    else
    {
        activePlacement = s.placement;
        placementPending = false;
    }

    if (! on || audible)
    {
        freqSmoother.setTargetValue (s.freq);
        qSmoother.setTargetValue (s.q);
        gainSmoother.setTargetValue (s.gain);
    }
    else
    {
        // Switched on from silence: start cleanly from the new settings, no glide.
        freqSmoother.setCurrentAndTargetValue (s.freq);
        qSmoother.setCurrentAndTargetValue (s.q);
        gainSmoother.setCurrentAndTargetValue (s.gain);
        clearCascades();
        ownDetector.clear();
        xfadePos = 1.0;
        envelope[0] = envelope[1] = 0.0;
        autoActivity = 0.0;
        designedFreq = -1.0;
        dynamicGainDb = 0.0;
    }

    const bool timesChanged = s.attack != settings.attack || s.release != settings.release || s.autoTiming != settings.autoTiming;
    if (s.freeTrigger != settings.freeTrigger || s.triggerLow != settings.triggerLow || s.triggerHigh != settings.triggerHigh)
        detectorDirty = true;

    const bool kneeMoved = s.threshold != settings.threshold || s.range != settings.range;
    settings = s;
    if (kneeMoved)
        updateKneeBounds();

    if (timesChanged)
    {
        attackMs = settings.attack;
        releaseMs = settings.release;
        updateEnvelopeTimes();
    }

    onTarget = on && ! placementPending ? 1.0 : 0.0;
}

bool BandProcessor::structuralChangePending() const noexcept
{
    bool slopeChanged = false;
    if (settings.type == lowCut || settings.type == highCut)
        slopeChanged = settings.slope != designedSlope;
    else if (settings.type == lowShelf || settings.type == highShelf || settings.type == tiltShelf)
        slopeChanged = quantiseSlope (settings.slope) != quantiseSlope (designedSlope);

    return settings.type != designedType || slopeChanged || settings.analog != designedAnalog;
}

//==============================================================================
void BandProcessor::beginBlock (int n) noexcept
{
    n = std::max (0, n);
    blockSamples = n;
    blockPeak = 0.0;

    if (placementPending && onMix <= 0.0)
    {
        activePlacement = settings.placement;
        placementPending = false;
        clearCascades();
        ownDetector.clear();
        xfadePos = 1.0;
        onTarget = settings.used && settings.on ? 1.0 : 0.0;
    }

    mixStart = onMix;
    if (onMix < onTarget)
        onMix = std::min (onTarget, onMix + n * onStep);
    else if (onMix > onTarget)
        onMix = std::max (onTarget, onMix - n * onStep);
    if (std::abs (onMix - onTarget) < rampSnap)
        onMix = onTarget; // summed steps of 1/960 must land exactly on 0 or 1
    mixEnd = onMix;

    currentFreq = freqSmoother.skip (n);
    currentQ = qSmoother.skip (n);
    currentGain = gainSmoother.skip (n);

    if (mixStart <= 0.0 && mixEnd <= 0.0)
    {
        xfadePos = xfadeStart = xfadeEnd = 1.0;
        return;
    }

    const bool structural = structuralChangePending() && xfadePos >= 1.0;

    if (structural)
    {
        if (mixStart > 0.0 && designedFreq > 0.0 && designedType != numBandTypes)
        {
            cascadeB = cascadeA;
            xfadePos = 0.0;
        }
        cascadeA.clearState();
        ownDetector.clear();
    }

    xfadeStart = xfadePos;
    xfadePos = std::min (1.0, xfadePos + n * xfadeStep);
    if (xfadePos > 1.0 - rampSnap)
        xfadePos = 1.0;
    xfadeEnd = xfadePos;

    const double g = currentGain + (isTimeDomainDynamic() ? dynamicGainDb : 0.0);

    if (! structural && currentFreq == designedFreq && currentQ == designedQ && g == designedGain)
    {
        if (detectorDirty && detectorRuns())
            designDetector();
        return;
    }

    // A deferred structural change keeps the running structure (type, slope and analog
    // flag) until the current crossfade has finished, so it too gets its crossfade.
    const int32_t type = structural ? settings.type : designedType;
    const int32_t slope = structural ? settings.slope : designedSlope;
    const bool analog = structural ? settings.analog : designedAnalog;
    const bool shapeMoved = structural || currentFreq != designedFreq || currentQ != designedQ;

    designedType = type;
    designedSlope = slope;
    designedFreq = currentFreq;
    designedQ = currentQ;
    designedAnalog = analog;
    designedGain = g;
    designCurrent (shapeMoved);

    if (shapeMoved && ! settings.freeTrigger)
        detectorDirty = true;
    // A detector nobody listens to is designed later, when it is first used (process with
    // Learn switched on, or trigger listen), not on every step of a glide.
    if (detectorDirty && detectorRuns())
        designDetector();
}

void BandProcessor::designCurrent (bool shapeMoved) noexcept
{
    if (designedType == bell)
    {
        // A dynamic Bell is redesigned in nearly every sub-block with a new gain only.
        if (shapeMoved)
            designedPeak = peakTerms (designedFreq, designedQ, designedAnalog, sampleRate);
        cascadeA.setSingleSection (designPeakSection (designedPeak, designedGain));
    }
    else
    {
        FilterSpec spec;
        spec.type = designedType;
        spec.freq = designedFreq;
        spec.gain = designedGain;
        spec.q = designedQ;
        spec.slope = designedSlope;
        spec.analog = designedAnalog;
        cascadeA.setDesign (designFilter (spec, sampleRate));
    }
}

void BandProcessor::designDetector() noexcept
{
    detectorDirty = false;
    detector[1] = BiquadSection {};
    designDetectorSections();
    for (size_t k = 0; k < 2; ++k)
        detectorLanes[k] = LaneSection::of (detector[k]);
    const auto& d = detector[1];
    detectorTwoSections = ! (d.b0 == 1.0 && d.b1 == 0.0 && d.b2 == 0.0 && d.a1 == 0.0 && d.a2 == 0.0);
}

void BandProcessor::designDetectorSections() noexcept
{
    FilterSpec spec;
    spec.gain = 0.0;
    spec.slope = 12;
    spec.analog = false;

    if (settings.freeTrigger)
    {
        const double lo = std::min (settings.triggerLow, settings.triggerHigh);
        const double hi = std::max (settings.triggerLow, settings.triggerHigh);
        spec.type = lowCut;
        spec.freq = std::min (lo, 0.45 * sampleRate);
        spec.q = butterworthQ;
        detector[0] = designFilter (spec, sampleRate).sections[0];
        if (0.45 * sampleRate > hi)
        {
            spec.type = highCut;
            spec.freq = hi;
            detector[1] = designFilter (spec, sampleRate).sections[0];
        }
        return;
    }

    const int32_t type = designedType == numBandTypes ? settings.type : designedType;
    spec.freq = currentFreq;
    if (type == lowShelf)
    {
        spec.type = highCut;
        spec.q = butterworthQ;
    }
    else if (type == highShelf || type == tiltShelf)
    {
        spec.type = lowCut;
        spec.q = butterworthQ;
    }
    else
    {
        spec.type = bandPass;
        spec.q = std::max (0.3, currentQ);
    }
    detector[0] = designFilter (spec, sampleRate).sections[0];
}

//==============================================================================
namespace
{
using SectionRef = BandSectionRef;

/** A band's detector as the detector pass after a wavefront sees it. */
struct DetectorRef
{
    const double* co; // both sections: b0[2], b1[2], b2[2], a1[2], a2[2] each
    double* st;       // both sections: s1[2], s2[2] each
    double attack, release;
    double* env;      // both channels' envelopes
    double* peak;     // the block peak
    bool two;         // whether the second section runs
    bool bandPass;    // a band-pass first section: its b1 is zero, and x b1 adds nothing
    bool wantsPeak;   // whether the block peak is read (automatic timing)
};

/** The longest run a wavefront takes with detectors: an engine sub-block. */
constexpr int detectorRunSamples = 32;

/** What a wavefront leaves for the detectors: the input of detector q at frame j, both
    channels, in lanes (q % 2) * 2 and the next of x[q / 2][j]. */
struct alignas (32) DetectorInputs
{
    double x[(numBands + 1) / 2][detectorRunSamples][4];
};

#define VORANT_KERNELS_TILE_PAIRS 4
#define VORANT_KERNELS_NAMESPACE kernelsBase
#define VORANT_KERNELS_FMA 0
#include "BandKernels.inl"
#undef VORANT_KERNELS_NAMESPACE
#undef VORANT_KERNELS_FMA

// GCC's target pragma; other compilers (clang builds the fuzz targets) use the base kernels.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
#define VORANT_HAS_FMA_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#define VORANT_KERNELS_NAMESPACE kernelsFma
#define VORANT_KERNELS_FMA 1
#include "BandKernels.inl"
#undef VORANT_KERNELS_NAMESPACE
#undef VORANT_KERNELS_FMA
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl")
// The same kernels where AVX-512's 32 vector registers hold the states of a wavefront tile of
// six pairs of sections: fewer tiles, each with more recursions side by side.
#undef VORANT_KERNELS_TILE_PAIRS
#define VORANT_KERNELS_TILE_PAIRS 6
#define VORANT_KERNELS_NAMESPACE kernelsWideTiles
#define VORANT_KERNELS_FMA 1
#include "BandKernels.inl"
#undef VORANT_KERNELS_NAMESPACE
#undef VORANT_KERNELS_FMA

// The wavefront with the detectors inside it: with AVX-512's 32 vector registers the states
// of a tile's sections and of their detectors all stay in registers, so each detector runs
// on its section's input in the step that reads it, beside the filters, instead of in a pass
// of its own over inputs stored for it. The same operations, lane for lane, as the wavefront
// and the detector pass, from the same kernels: the same bits.
namespace kernelsWide
{
using kernelsFma::Sections;

/** A tile's detectors, pair by pair as its sections: lanes (h * 2, h * 2 + 1) of pair p belong
    to the detector of the band whose first section is section 2 p + h of the tile, if any. */
struct alignas (32) TileDetectors
{
    double co[5][4], s1[4], s2[4], env[4], peak[4], attack[4], release[4];
    bool any;
    bool bandPass; // every lane's detector, or the identity in its place, has a zero b1
    bool peaked;   // some detector's block peak is read
};

/** A detector's step on a band-pass section (b1 zero) with or without the block peak: the
    operations of kernelsFma::detectorStep without the product of b1, which adds nothing but
    the sign of a zero to the state, nor the peak nobody reads. The envelope keeps its bits. */
template <bool bandPass, bool peaked>
__attribute__ ((always_inline)) inline void detectorStepOf (const TileDetectors& d, __m256d& s1, __m256d& s2, __m256d& env, __m256d& peak, __m256d x) noexcept
{
    if constexpr (! bandPass && peaked)
    {
        const __m256d dc[5] = { _mm256_load_pd (d.co[0]), _mm256_load_pd (d.co[1]), _mm256_load_pd (d.co[2]),
                                _mm256_load_pd (d.co[3]), _mm256_load_pd (d.co[4]) };
        __m256d st[2] = { s1, s2 };
        kernelsFma::detectorStep<Sections::one> (dc, st, _mm256_load_pd (d.attack), _mm256_load_pd (d.release), env, peak, x);
        s1 = st[0];
        s2 = st[1];
    }
    else
    {
        const __m256d y = kernelsFma::mulAdd (_mm256_load_pd (d.co[0]), x, s1);
        if constexpr (bandPass)
            s1 = kernelsFma::negMulAdd (_mm256_load_pd (d.co[3]), y, s2);
        else
            s1 = kernelsFma::mulAdd (_mm256_load_pd (d.co[1]), x, kernelsFma::negMulAdd (_mm256_load_pd (d.co[3]), y, s2));
        s2 = kernelsFma::negMulAdd (_mm256_load_pd (d.co[4]), y, kernelsFma::mul (_mm256_load_pd (d.co[2]), x));
        const __m256d m = kernelsFma::magnitude (y);
        env = kernelsFma::mulAdd (kernelsFma::sub (m, env),
                                  kernelsFma::select (kernelsFma::greater (m, env), _mm256_load_pd (d.attack), _mm256_load_pd (d.release)),
                                  env);
        if constexpr (peaked)
            peak = kernelsFma::maxOf (m, peak);
    }
}

/** One step of a tile of K pairs of sections, as kernelsFma::tileStep, with the detectors of
    the pairs that have any run on the input of their sections. */
template <int K, bool edges, bool mono, bool everyPair, bool bandPass = false, bool peaked = true>
__attribute__ ((always_inline)) inline void tileStepDetecting (const double (*co)[20], __m256d* s1, __m256d* s2, __m256d* yv, __m256d in, int lo, int hi,
                               const TileDetectors* det, __m256d* ds1, __m256d* ds2, __m256d* env, __m256d* peak) noexcept
{
    for (int p = K - 1; p >= 0; --p)
    {
        if (edges && (2 * p + 1 < lo || 2 * p > hi))
            continue;
        const double* c = co[p];
        const __m256d x = _mm256_permute2f128_pd (p == 0 ? in : yv[p - 1], yv[p], 0x21);
        __m256d a = s1[p], b = s2[p];
        yv[p] = kernelsFma::sectionStep (_mm256_load_pd (c), _mm256_load_pd (c + 4), _mm256_load_pd (c + 8),
                                         _mm256_load_pd (c + 12), _mm256_load_pd (c + 16), a, b, x);
        const bool lowerIdle = edges && 2 * p < lo, upperIdle = edges && 2 * p + 1 > hi;
        if (lowerIdle)
        {
            a = _mm256_blend_pd (a, s1[p], 0x3);
            b = _mm256_blend_pd (b, s2[p], 0x3);
        }
        else if (upperIdle)
        {
            a = _mm256_blend_pd (a, s1[p], 0xc);
            b = _mm256_blend_pd (b, s2[p], 0xc);
        }
        s1[p] = a;
        s2[p] = b;

        if (! everyPair && ! det[p].any)
            continue;
        const TileDetectors& d = det[p];
        __m256d st[2] = { ds1[p], ds2[p] };
        __m256d e = env[p], pk = peak[p];
        // A mono detector hears silence on its second lane, as on its own.
        const __m256d dx = mono ? _mm256_blend_pd (x, _mm256_setzero_pd(), 0xa) : x;
        detectorStepOf<bandPass, peaked> (d, st[0], st[1], e, pk, dx);
        if (lowerIdle)
        {
            st[0] = _mm256_blend_pd (st[0], ds1[p], 0x3);
            st[1] = _mm256_blend_pd (st[1], ds2[p], 0x3);
            e = _mm256_blend_pd (e, env[p], 0x3);
            pk = _mm256_blend_pd (pk, peak[p], 0x3);
        }
        else if (upperIdle)
        {
            st[0] = _mm256_blend_pd (st[0], ds1[p], 0xc);
            st[1] = _mm256_blend_pd (st[1], ds2[p], 0xc);
            e = _mm256_blend_pd (e, env[p], 0xc);
            pk = _mm256_blend_pd (pk, peak[p], 0xc);
        }
        ds1[p] = st[0];
        ds2[p] = st[1];
        env[p] = e;
        peak[p] = pk;
    }
}

template <int K, bool mono, bool everyPair, bool bandPass = false, bool peaked = true>
void tileDetecting (const double (*co)[20], double (*st)[8], TileDetectors* det, double* L, double* R, int n) noexcept
{
    constexpr size_t k_ = (size_t) K;
    __m256d s1[k_], s2[k_], yv[k_], ds1[k_], ds2[k_], env[k_], peak[k_];
    for (int p = 0; p < K; ++p)
    {
        s1[p] = _mm256_load_pd (st[p]);
        s2[p] = _mm256_load_pd (st[p] + 4);
        yv[p] = _mm256_setzero_pd();
        ds1[p] = _mm256_load_pd (det[p].s1);
        ds2[p] = _mm256_load_pd (det[p].s2);
        env[p] = _mm256_load_pd (det[p].env);
        peak[p] = _mm256_load_pd (det[p].peak);
    }

    constexpr int last = 2 * K - 1;
    auto input = [L, R] (int t) { return _mm256_set_pd (mono ? 0.0 : R[t], L[t], 0.0, 0.0); };
    auto output = [L, R, &yv] (int j)
    {
        const __m128d v = _mm256_extractf128_pd (yv[K - 1], 1);
        _mm_store_sd (L + j, v);
        if constexpr (! mono)
            _mm_storeh_pd (R + j, v);
    };

    int t = 0;
    for (; t < last; ++t)
        tileStepDetecting<K, true, mono, everyPair, bandPass, peaked> (co, s1, s2, yv, t < n ? input (t) : _mm256_setzero_pd(), std::max (0, t - n + 1),
                                                     t, det, ds1, ds2, env, peak);
    for (; t < n; ++t)
    {
        tileStepDetecting<K, false, mono, everyPair, bandPass, peaked> (co, s1, s2, yv, input (t), 0, last, det, ds1, ds2, env, peak);
        output (t - last);
    }
    for (; t < n + last; ++t)
    {
        tileStepDetecting<K, true, mono, everyPair, bandPass, peaked> (co, s1, s2, yv, _mm256_setzero_pd(), t - n + 1, last, det, ds1, ds2, env, peak);
        output (t - last);
    }

    for (int p = 0; p < K; ++p)
    {
        _mm256_store_pd (st[p], s1[p]);
        _mm256_store_pd (st[p] + 4, s2[p]);
        _mm256_store_pd (det[p].s1, ds1[p]);
        _mm256_store_pd (det[p].s2, ds2[p]);
        _mm256_store_pd (det[p].env, env[p]);
        _mm256_store_pd (det[p].peak, peak[p]);
    }
}

/** The wavefront with its detectors laid out in tiles: each pair of sections with the
    detectors of the bands they begin. Filled from the bands' own storage, run tile by tile,
    and stored back. */
struct TileSet
{
    static constexpr int maxPairs = (numBands * maxSections + 1) / 2;
    // Three pairs to a tile: the states of four would no longer all fit in the registers.
    static constexpr int tilePairs = 3;

    alignas (32) double co[maxPairs][20];
    alignas (32) double st[maxPairs][8];
    TileDetectors det[maxPairs];
    int owner[maxPairs][2];
    int numPairs = 0;
    bool stereo = false;
};

// A section or detector that is not there: the identity (b0 = 1) on both lanes, at rest.
alignas (16) static constexpr double identityLanes[10] = { 1.0, 1.0 };
alignas (16) static constexpr double restLanes[4] = {};

/** One band's detector into lanes (lane, lane + 1) of a tile's detector registers, as the
    tile layouts lay it out (TileDetectors, QuadDetectors); no detector runs a silent identity. */
template <typename Detectors>
inline void loadDetectorLanes (Detectors& t, int lane, const DetectorRef* d, bool stereo) noexcept
{
    const double* dc = d != nullptr ? d->co : identityLanes;
    const double* ds = d != nullptr ? d->st : restLanes;
    for (int k = 0; k < 5; ++k)
        _mm_store_pd (t.co[k] + lane, _mm_load_pd (dc + 2 * k));
    _mm_store_pd (t.s1 + lane, _mm_load_pd (ds));
    _mm_store_pd (t.s2 + lane, _mm_load_pd (ds + 2));
    const __m128d zero = _mm_setzero_pd();
    _mm_store_pd (t.env + lane, d == nullptr ? zero : (stereo ? _mm_loadu_pd (d->env) : _mm_load_sd (d->env)));
    _mm_store_pd (t.peak + lane, d == nullptr ? zero : _mm_set1_pd (*d->peak));
    _mm_store_pd (t.attack + lane, d == nullptr ? zero : _mm_set1_pd (d->attack));
    _mm_store_pd (t.release + lane, d == nullptr ? zero : _mm_set1_pd (d->release));
}

/** A band's detector lanes back into the band: its states, envelopes and block peak. */
template <typename Detectors>
inline void storeDetectorLanes (const Detectors& t, int lane, const DetectorRef& d, bool stereo) noexcept
{
    _mm_store_pd (d.st, _mm_load_pd (t.s1 + lane));
    _mm_store_pd (d.st + 2, _mm_load_pd (t.s2 + lane));
    d.env[0] = t.env[lane];
    if (stereo)
        d.env[1] = t.env[lane + 1];
    *d.peak = kernelsFma::combinePeak (*d.peak, _mm_load_pd (t.peak + lane));
}

void loadTiles (TileSet& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets, bool stereo) noexcept
{
    auto& co = tiles.co;
    auto& st = tiles.st;
    auto& det = tiles.det;
    const int numPairs = (numRefs + 1) / 2;
    tiles.numPairs = numPairs;
    tiles.stereo = stereo;
    for (int r = 0; r < numPairs * 2; ++r)
    {
        // Lane pairs move as they are (the two-lane layouts are 16-byte aligned).
        const int p = r / 2, h = r % 2, lane = h * 2;
        const bool pad = r >= numRefs;
        const double* c = pad ? identityLanes : refs[r].co;
        const double* s = pad ? restLanes : refs[r].st;
        for (int k = 0; k < 5; ++k)
            _mm_store_pd (co[p] + k * 4 + lane, _mm_load_pd (c + 2 * k));
        _mm_store_pd (st[p] + lane, _mm_load_pd (s));
        _mm_store_pd (st[p] + 4 + lane, _mm_load_pd (s + 2));

        // As detectorGroups lays out a detector; a half without one runs a silent identity.
        const int q = pad ? -1 : refs[r].detector;
        const DetectorRef* d = q >= 0 ? dets + q : nullptr;
        tiles.owner[p][h] = q;
        auto& t = det[p];
        if (h == 0)
        {
            t.any = false;
            t.bandPass = true;
            t.peaked = false;
        }
        t.any = t.any || d != nullptr;
        t.bandPass = t.bandPass && (d == nullptr || d->bandPass);
        t.peaked = t.peaked || (d != nullptr && d->wantsPeak);
        loadDetectorLanes (t, lane, d, stereo);
    }
}

/** The tile of pairs p0 .. p0 + tilePairs - 1 (fewer at the end) over n frames. */
void runTile (TileSet& tiles, int p0, double* L, double* R, int n) noexcept
{
    constexpr int tilePairs = TileSet::tilePairs;
    auto* co = tiles.co;
    auto* st = tiles.st;
    auto* det = tiles.det;
    const bool stereo = tiles.stereo;
    const int k = std::min (tilePairs, tiles.numPairs - p0);
    bool everyPair = true;
    for (int p = p0; p < p0 + k; ++p)
        everyPair = everyPair && det[p].any;
    // A whole tile, every pair with detectors, on stereo: the common case, without a test
    // per pair; the others test each pair.
    if (k == tilePairs && everyPair && stereo)
    {
        bool bandPass = true, peaked = false;
        for (int p = p0; p < p0 + k; ++p)
        {
            bandPass = bandPass && det[p].bandPass;
            peaked = peaked || det[p].peaked;
        }
        if (bandPass && ! peaked)
            tileDetecting<tilePairs, false, true, true, false> (co + p0, st + p0, det + p0, L, R, n);
        else if (bandPass)
            tileDetecting<tilePairs, false, true, true, true> (co + p0, st + p0, det + p0, L, R, n);
        else if (! peaked)
            tileDetecting<tilePairs, false, true, false, false> (co + p0, st + p0, det + p0, L, R, n);
        else
            tileDetecting<tilePairs, false, true> (co + p0, st + p0, det + p0, L, R, n);
    }
    else if (stereo)
        switch (k)
        {
            case 3: tileDetecting<3, false, false> (co + p0, st + p0, det + p0, L, R, n); break;
            case 2: tileDetecting<2, false, false> (co + p0, st + p0, det + p0, L, R, n); break;
            default: tileDetecting<1, false, false> (co + p0, st + p0, det + p0, L, R, n); break;
        }
    else
        switch (k)
        {
            case 3: tileDetecting<3, true, false> (co + p0, st + p0, det + p0, L, R, n); break;
            case 2: tileDetecting<2, true, false> (co + p0, st + p0, det + p0, L, R, n); break;
            default: tileDetecting<1, true, false> (co + p0, st + p0, det + p0, L, R, n); break;
        }
}

/** A band's detector lanes back into the band: its envelopes, and the block peak. */
inline void storeDetector (const TileSet& tiles, int r, const DetectorRef& d) noexcept
{
    storeDetectorLanes (tiles.det[r / 2], (r % 2) * 2, d, tiles.stereo);
}

void storeTiles (const TileSet& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets) noexcept
{
    for (int r = 0; r < numRefs; ++r)
    {
        const int p = r / 2, h = r % 2, lane = h * 2;
        _mm_store_pd (refs[r].st, _mm_load_pd (tiles.st[p] + lane));
        _mm_store_pd (refs[r].st + 2, _mm_load_pd (tiles.st[p] + 4 + lane));
        const int q = tiles.owner[p][h];
        if (q >= 0)
            storeDetector (tiles, r, dets[q]);
    }
}

/** kernelsFma::wavefront and then kernelsFma::runDetectors over the inputs it left, in one
    pass, for detectors that all run one section; refs[r].detector indexes dets. */
void wavefrontDetecting (const SectionRef* refs, int numRefs, const DetectorRef* dets, double* L, double* R, int n) noexcept
{
    TileSet tiles;
    loadTiles (tiles, refs, numRefs, dets, R != nullptr);
    for (int p0 = 0; p0 < tiles.numPairs; p0 += TileSet::tilePairs)
        runTile (tiles, p0, L, R, n);
    storeTiles (tiles, refs, numRefs, dets);
}

/** The layout of runDetectingChunk's tiles: four sections to an eight-lane register (lanes
    2 j and 2 j + 1: L and R of section 4 q + j), each with the detector of the band it begins
    in the same lanes of the detector registers. Twice the lanes of TileSet's pairs for each
    operation, and the same operations lane for lane: the same bits. */
struct alignas (64) QuadDetectors
{
    double co[5][8], s1[8], s2[8], env[8], peak[8], attack[8], release[8];
    bool bandPass; // every lane's detector, or the identity in its place, has a zero b1
    bool peaked;   // some detector's block peak is read
};

struct QuadTiles
{
    static constexpr int maxQuads = (numBands * maxSections + 3) / 4;
    // Three registers of four sections to a tile: their states and those of their detectors
    // all stay in the 32 vector registers.
    static constexpr int tileQuads = 3;
    static constexpr int tileSections = tileQuads * 4;

    alignas (64) double co[maxQuads][5][8];
    alignas (64) double st[maxQuads][2][8];
    QuadDetectors det[maxQuads];
    int owner[maxQuads][4];
    int numQuads = 0, numSections = 0;
    bool stereo = false;
};

void loadQuadTiles (QuadTiles& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets, bool stereo) noexcept
{
    const int numQuads = (numRefs + 3) / 4;
    tiles.numQuads = numQuads;
    tiles.numSections = numRefs;
    tiles.stereo = stereo;
    for (int r = 0; r < numQuads * 4; ++r)
    {
        const int q = r / 4, j = r % 4, lane = j * 2;
        const bool pad = r >= numRefs;
        const double* c = pad ? identityLanes : refs[r].co;
        const double* s = pad ? restLanes : refs[r].st;
        for (int k = 0; k < 5; ++k)
            _mm_store_pd (tiles.co[q][k] + lane, _mm_load_pd (c + 2 * k));
        _mm_store_pd (tiles.st[q][0] + lane, _mm_load_pd (s));
        _mm_store_pd (tiles.st[q][1] + lane, _mm_load_pd (s + 2));

        const int qd = pad ? -1 : refs[r].detector;
        const DetectorRef* d = qd >= 0 ? dets + qd : nullptr;
        tiles.owner[q][j] = qd;
        auto& t = tiles.det[q];
        if (j == 0)
        {
            t.bandPass = true;
            t.peaked = false;
        }
        t.bandPass = t.bandPass && (d == nullptr || d->bandPass);
        t.peaked = t.peaked || (d != nullptr && d->wantsPeak);
        loadDetectorLanes (t, lane, d, stereo);
    }
}

void storeQuadTiles (const QuadTiles& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets) noexcept
{
    for (int r = 0; r < numRefs; ++r)
    {
        const int q = r / 4, j = r % 4, lane = j * 2;
        _mm_store_pd (refs[r].st, _mm_load_pd (tiles.st[q][0] + lane));
        _mm_store_pd (refs[r].st + 2, _mm_load_pd (tiles.st[q][1] + lane));
        const int qd = tiles.owner[q][j];
        if (qd < 0)
            continue;
        storeDetectorLanes (tiles.det[q], lane, dets[qd], tiles.stereo);
    }
}

/** The lanes of register q whose sections have their frame inside the block at this step. */
inline __mmask8 workingLanes (int q, int lo, int hi) noexcept
{
    unsigned m = 0;
    for (int j = 0; j < 4; ++j)
        if (const int r = 4 * q + j; r >= lo && r <= hi)
            m |= 3u << (2 * j);
    return (__mmask8) m;
}

/** One step of a tile of Q registers of sections, as tileStepDetecting: the sections of
    register q take the output of the section before each (for the first, the last section of
    register q - 1, or the input in lanes 6 and 7), then their detectors run on that input. */
template <int Q, bool edges, bool mono, bool bandPass, bool peaked>
__attribute__ ((always_inline)) inline void quadStep (const double (*co)[5][8], const QuadDetectors* det, __m512d* s1, __m512d* s2,
                                                      __m512d* yv, __m512d* ds1, __m512d* ds2, __m512d* env, __m512d* peak,
                                                      __m512d in, int lo, int hi) noexcept
{
    for (int q = Q - 1; q >= 0; --q)
    {
        __mmask8 m = 0xff;
        if constexpr (edges)
        {
            m = workingLanes (q, lo, hi);
            if (m == 0)
                continue;
        }
        const __m512d before = q == 0 ? in : yv[q - 1];
        const __m512d x = _mm512_castsi512_pd (_mm512_alignr_epi64 (_mm512_castpd_si512 (yv[q]), _mm512_castpd_si512 (before), 6));
        const double (*c)[8] = co[q];
        const __m512d y = _mm512_fmadd_pd (_mm512_load_pd (c[0]), x, s1[q]);
        const __m512d a = _mm512_fmadd_pd (_mm512_load_pd (c[1]), x, _mm512_fnmadd_pd (_mm512_load_pd (c[3]), y, s2[q]));
        const __m512d b = _mm512_fnmadd_pd (_mm512_load_pd (c[4]), y, _mm512_mul_pd (_mm512_load_pd (c[2]), x));
        yv[q] = y;
        s1[q] = edges ? _mm512_mask_blend_pd (m, s1[q], a) : a;
        s2[q] = edges ? _mm512_mask_blend_pd (m, s2[q], b) : b;

        // The detector: the operations of kernelsFma::detectorStep (detectorStepOf for a
        // band-pass section or an unread peak). A mono detector hears silence on its second lane.
        const QuadDetectors& d = det[q];
        const __m512d dx = mono ? _mm512_mask_blend_pd ((__mmask8) 0xaa, x, _mm512_setzero_pd()) : x;
        const __m512d dy = _mm512_fmadd_pd (_mm512_load_pd (d.co[0]), dx, ds1[q]);
        __m512d da;
        if constexpr (bandPass)
            da = _mm512_fnmadd_pd (_mm512_load_pd (d.co[3]), dy, ds2[q]);
        else
            da = _mm512_fmadd_pd (_mm512_load_pd (d.co[1]), dx, _mm512_fnmadd_pd (_mm512_load_pd (d.co[3]), dy, ds2[q]));
        const __m512d db = _mm512_fnmadd_pd (_mm512_load_pd (d.co[4]), dy, _mm512_mul_pd (_mm512_load_pd (d.co[2]), dx));
        const __m512d mag = _mm512_abs_pd (dy);
        const __mmask8 rising = _mm512_cmp_pd_mask (mag, env[q], _CMP_GT_OS);
        const __m512d coef = _mm512_mask_blend_pd (rising, _mm512_load_pd (d.release), _mm512_load_pd (d.attack));
        const __m512d e = _mm512_fmadd_pd (_mm512_sub_pd (mag, env[q]), coef, env[q]);
        if constexpr (edges)
        {
            ds1[q] = _mm512_mask_blend_pd (m, ds1[q], da);
            ds2[q] = _mm512_mask_blend_pd (m, ds2[q], db);
            env[q] = _mm512_mask_blend_pd (m, env[q], e);
            if constexpr (peaked)
                peak[q] = _mm512_mask_blend_pd (m, peak[q], _mm512_max_pd (mag, peak[q]));
        }
        else
        {
            ds1[q] = da;
            ds2[q] = db;
            env[q] = e;
            if constexpr (peaked)
                peak[q] = _mm512_max_pd (mag, peak[q]); // a NaN magnitude keeps the peak
        }
    }
}

/** A tile of Q registers of sections (numSections of them, the rest padding) with their
    detectors over n frames of L and R (mono: R unused), in place. */
template <int Q, bool mono, bool bandPass, bool peaked>
bool quadTile (const double (*co)[5][8], double (*st)[2][8], QuadDetectors* det, int numSections, double* L, double* R, int n) noexcept
{
    constexpr size_t q_ = (size_t) Q;
    __m512d s1[q_], s2[q_], yv[q_], ds1[q_], ds2[q_], env[q_], peak[q_];
    for (int q = 0; q < Q; ++q)
    {
        s1[q] = _mm512_load_pd (st[q][0]);
        s2[q] = _mm512_load_pd (st[q][1]);
        yv[q] = _mm512_setzero_pd();
        ds1[q] = _mm512_load_pd (det[q].s1);
        ds2[q] = _mm512_load_pd (det[q].s2);
        env[q] = _mm512_load_pd (det[q].env);
        peak[q] = _mm512_load_pd (det[q].peak);
    }

    const int last = numSections - 1;
    // The output is the last real section's, in lanes ol and ol + 1 of the last register.
    const int ol = (last % 4) * 2;
    const __m512i pick = _mm512_set_epi64 (0, 0, 0, 0, 0, 0, ol + 1, ol);
    auto input = [L, R] (int t)
    {
        const __m128d v = mono ? _mm_set_sd (L[t]) : _mm_set_pd (R[t], L[t]);
        return _mm512_castps_pd (_mm512_insertf32x4 (_mm512_setzero_ps(), _mm_castpd_ps (v), 3));
    };
    auto output = [L, R, &yv, pick] (int j)
    {
        const __m128d v = _mm512_castpd512_pd128 (_mm512_permutexvar_pd (pick, yv[Q - 1]));
        _mm_store_sd (L + j, v);
        if constexpr (! mono)
            _mm_storeh_pd (R + j, v);
    };

    int t = 0;
    for (; t < last; ++t)
        quadStep<Q, true, mono, bandPass, peaked> (co, det, s1, s2, yv, ds1, ds2, env, peak,
                                                   t < n ? input (t) : _mm512_setzero_pd(), std::max (0, t - n + 1), t);
    for (; t < n; ++t)
    {
        quadStep<Q, false, mono, bandPass, peaked> (co, det, s1, s2, yv, ds1, ds2, env, peak, input (t), 0, last);
        output (t - last);
    }
    for (; t < n + last; ++t)
    {
        quadStep<Q, true, mono, bandPass, peaked> (co, det, s1, s2, yv, ds1, ds2, env, peak, _mm512_setzero_pd(), t - n + 1, last);
        output (t - last);
    }

    // Finite on the exponent bits: adding one to the lowest of them carries into the sign bit
    // only from all ones (NaN and Inf).
    const __m512i exponent = _mm512_set1_epi64 (0x7ff0000000000000ll), lowest = _mm512_set1_epi64 (0x0010000000000000ll);
    __m512i carried = _mm512_setzero_si512();
    for (int q = 0; q < Q; ++q)
    {
        _mm512_store_pd (st[q][0], s1[q]);
        _mm512_store_pd (st[q][1], s2[q]);
        _mm512_store_pd (det[q].s1, ds1[q]);
        _mm512_store_pd (det[q].s2, ds2[q]);
        _mm512_store_pd (det[q].env, env[q]);
        _mm512_store_pd (det[q].peak, peak[q]);
        for (const __m512d v : { s1[q], s2[q] })
            carried = _mm512_or_si512 (carried, _mm512_add_epi64 (_mm512_and_si512 (_mm512_castpd_si512 (v), exponent), lowest));
    }
    return _mm512_test_epi64_mask (carried, _mm512_set1_epi64 ((long long) 0x8000000000000000ull)) == 0;
}

template <int Q, bool mono>
bool quadTileOf (QuadTiles& tiles, int q0, int numSections, double* L, double* R, int n) noexcept
{
    bool bandPass = true, peaked = false;
    for (int q = q0; q < q0 + Q; ++q)
    {
        bandPass = bandPass && tiles.det[q].bandPass;
        peaked = peaked || tiles.det[q].peaked;
    }
    auto* co = tiles.co + q0;
    auto* st = tiles.st + q0;
    auto* det = tiles.det + q0;
    if (bandPass && ! peaked)
        return quadTile<Q, mono, true, false> (co, st, det, numSections, L, R, n);
    if (bandPass)
        return quadTile<Q, mono, true, true> (co, st, det, numSections, L, R, n);
    if (! peaked)
        return quadTile<Q, mono, false, false> (co, st, det, numSections, L, R, n);
    return quadTile<Q, mono, false, true> (co, st, det, numSections, L, R, n);
}

/** The tile of registers q0 .. q0 + tileQuads - 1 (fewer at the end) over n frames: whether
    its section states, padding too, are all still finite. */
bool runQuadTile (QuadTiles& tiles, int q0, double* L, double* R, int n) noexcept
{
    const int k = std::min (QuadTiles::tileQuads, tiles.numQuads - q0);
    const int sections = std::min (QuadTiles::tileSections, tiles.numSections - q0 * 4);
    static_assert (QuadTiles::tileQuads == 3);
    if (tiles.stereo)
        switch (k)
        {
            case 3: return quadTileOf<3, false> (tiles, q0, sections, L, R, n);
            case 2: return quadTileOf<2, false> (tiles, q0, sections, L, R, n);
            default: return quadTileOf<1, false> (tiles, q0, sections, L, R, n);
        }
    else
        switch (k)
        {
            case 3: return quadTileOf<3, true> (tiles, q0, sections, L, R, n);
            case 2: return quadTileOf<2, true> (tiles, q0, sections, L, R, n);
            default: return quadTileOf<1, true> (tiles, q0, sections, L, R, n);
        }
}
} // namespace kernelsWide
#pragma GCC pop_options
#endif

/** Whether this processor runs the AVX2 and FMA kernels: decided once, for the process. */
bool useFmaKernels() noexcept
{
#if VORANT_HAS_FMA_KERNELS
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
#else
    return false;
#endif
}

#if VORANT_HAS_FMA_KERNELS
/** Whether it also runs the kernels that need AVX-512's 32 registers. */
bool useWideKernels() noexcept
{
    static const bool has = useFmaKernels() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
    return has;
}
#endif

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

void BandProcessor::runCascade (RunningCascade& c, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    static_assert (sizeof (LaneSection) == 10 * sizeof (double) && sizeof (LaneState) == 4 * sizeof (double));
    const auto* co = reinterpret_cast<const double*> (c.lanes.data());
    auto* st = reinterpret_cast<double*> (c.state.data());
    const int count = std::clamp ((int) c.design.count, 0, maxSections);
#if VORANT_HAS_FMA_KERNELS
    if (useFmaKernels())
    {
        if (inR != nullptr)
            kernelsFma::runSections<true> (co, st, count, inL, inR, outL, outR, n);
        else
            kernelsFma::runSections<false> (co, st, count, inL, nullptr, outL, nullptr, n);
        return;
    }
#endif
    if (inR != nullptr)
        kernelsBase::runSections<true> (co, st, count, inL, inR, outL, outR, n);
    else
        kernelsBase::runSections<false> (co, st, count, inL, nullptr, outL, nullptr, n);
}

void BandProcessor::followEnvelope (DetectorState& st, const double* const* in, int numChannels, int n, bool trackPeak) noexcept
{
    static_assert (sizeof (DetectorState) == 2 * sizeof (LaneState) && sizeof (detectorLanes) == 2 * sizeof (LaneSection));
    if (numChannels <= 0 || n <= 0)
        return;
    const auto* co = reinterpret_cast<const double*> (detectorLanes.data());
    auto* s = reinterpret_cast<double*> (st.sections.data());
    double* peak = trackPeak ? &blockPeak : nullptr;
    const bool stereo = numChannels >= 2;
#if VORANT_HAS_FMA_KERNELS
    if (useFmaKernels())
    {
        if (stereo)
            kernelsFma::followDetector<true> (co, s, detectorTwoSections, attackCoef, releaseCoef, in[0], in[1], n, envelope, peak);
        else
            kernelsFma::followDetector<false> (co, s, detectorTwoSections, attackCoef, releaseCoef, in[0], nullptr, n, envelope, peak);
        return;
    }
#endif
    if (stereo)
        kernelsBase::followDetector<true> (co, s, detectorTwoSections, attackCoef, releaseCoef, in[0], in[1], n, envelope, peak);
    else
        kernelsBase::followDetector<false> (co, s, detectorTwoSections, attackCoef, releaseCoef, in[0], nullptr, n, envelope, peak);
}

void BandProcessor::process (double** channels, int numChannels, int n, double** sidechain, int numSidechain) noexcept
{
    if ((mixStart <= 0.0 && mixEnd <= 0.0) || channels == nullptr || n <= 0)
        return;

    const int c = std::clamp (numChannels, 0, maxChannels);
    envelopeChannels = c;

    if (detectorRuns())
    {
        if (detectorDirty)
            designDetector();
        if (settings.sidechain && sidechain != nullptr && numSidechain > 0)
        {
            const int sc = std::min (numSidechain, maxChannels);
            followEnvelope (sidechainDetector, sidechain, sc, n, false);
            envelopeChannels = sc;
        }
        else
        {
            followEnvelope (ownDetector, channels, c, n, true);
        }
    }

    if (c == 0)
        return;

    const bool crossfading = xfadeStart < 1.0;
    const bool mixing = ! (mixStart >= 1.0 && mixEnd >= 1.0);
    double* const L = channels[0];
    double* const R = c > 1 ? channels[1] : nullptr;

    if (! crossfading && ! mixing)
    {
        runCascade (cascadeA, L, R, L, R, n);
    }
    else
    {
        alignas (16) double yL[chunkSamples], yR[chunkSamples], zL[chunkSamples], zR[chunkSamples];
        const double invN = 1.0 / n;
        for (int j0 = 0; j0 < n; j0 += chunkSamples)
        {
            const int m = std::min (chunkSamples, n - j0);
            runCascade (cascadeA, L + j0, R != nullptr ? R + j0 : nullptr, yL, R != nullptr ? yR : nullptr, m);
            if (crossfading)
                runCascade (cascadeB, L + j0, R != nullptr ? R + j0 : nullptr, zL, R != nullptr ? zR : nullptr, m);

            for (int ch = 0; ch < c; ++ch)
            {
                double* io = channels[ch] + j0;
                const double* y = ch == 0 ? yL : yR;
                const double* z = ch == 0 ? zL : zR;
                for (int j = 0; j < m; ++j)
                {
                    const double t = (j0 + j + 1) * invN;
                    double v = y[j];
                    if (crossfading)
                        v = z[j] + (xfadeStart + (xfadeEnd - xfadeStart) * t) * (v - z[j]);
                    if (mixing)
                        v = io[j] + (mixStart + (mixEnd - mixStart) * t) * (v - io[j]);
                    io[j] = v;
                }
            }
        }
    }

    // A non-finite input sample would stay in the recursion for good: drop it instead.
    if (! cascadeA.stateIsFinite() || (crossfading && ! cascadeB.stateIsFinite()))
        clearCascades();
}

void BandProcessor::processTriggerListen (double** channels, int numChannels, int n, double** sidechain, int numSidechain) noexcept
{
    if (channels == nullptr)
        return;
    if (detectorDirty)
        designDetector();
    const int c = std::clamp (numChannels, 0, maxChannels);
    if (c == 0 || n <= 0)
        return;
    const bool useSidechain = settings.sidechain && sidechain != nullptr && numSidechain > 0;
    const double* src0 = useSidechain ? sidechain[0] : channels[0];
    const double* src1 = c < 2 ? nullptr : (useSidechain ? sidechain[std::min (1, numSidechain - 1)] : channels[1]);
    const auto* co = reinterpret_cast<const double*> (detectorLanes.data());
    auto* s = reinterpret_cast<double*> (listenDetector.sections.data());
#if VORANT_HAS_FMA_KERNELS
    if (useFmaKernels())
    {
        if (c == 2)
            kernelsFma::detectorFilter<true> (co, s, detectorTwoSections, src0, src1, channels[0], channels[1], n);
        else
            kernelsFma::detectorFilter<false> (co, s, detectorTwoSections, src0, nullptr, channels[0], nullptr, n);
        return;
    }
#endif
    if (c == 2)
        kernelsBase::detectorFilter<true> (co, s, detectorTwoSections, src0, src1, channels[0], channels[1], n);
    else
        kernelsBase::detectorFilter<false> (co, s, detectorTwoSections, src0, nullptr, channels[0], nullptr, n);
}

//==============================================================================
void BandProcessor::endBlock() noexcept
{
    const bool tdDynamic = isTimeDomainDynamic();
    const bool learnNow = learning.load() && ! isSpectralDynamic();

    if ((onMix > 0.0 || onTarget > 0.0) && (tdDynamic || learnNow))
        followDetectorLevel (tdDynamic, learnNow);
    else
        dynamicGainDb = 0.0;

    if (! isSpectralDynamic())
        publishedGainDb.store ((float) dynamicGainDb, std::memory_order_relaxed);

    // A band that has just gone silent starts afresh next time. One that was silent for
    // the whole sub-block was cleared when it went silent (or by setBand or reset) and has
    // not run since: clearing it again on every sub-block would cost more than the audio.
    if (onMix <= 0.0 && onTarget <= 0.0 && isAudibleThisBlock())
    {
        clearCascades();
        xfadePos = 1.0;
    }
}

void BandProcessor::followDetectorLevel (bool tdDynamic, bool learnNow) noexcept
{
    double peak = 0.0;
    for (int i = 0; i < std::min (envelopeChannels, (int) maxChannels); ++i)
        peak = std::max (peak, envelope[i]);
    const double x = peak + 1e-9;

    // A level surely below the knee or surely past the range gives its gain without the
    // logarithm, unless Learn wants the level itself; a NaN takes the logarithm too.
    double level = 0.0;
    if (tdDynamic && ! learnNow && x < kneeFloor)
        dynamicGainDb = settings.range < 0.0f ? -0.0 : 0.0;
    else if (tdDynamic && ! learnNow && x > rangeCeiling)
        dynamicGainDb = settings.range < 0.0f ? -std::abs ((double) settings.range) : std::abs ((double) settings.range);
    else
    {
        // 20 log10 through the natural logarithm, which costs less.
        level = decibelsPerNeper * std::log (x);
        dynamicGainDb = tdDynamic ? softKneeGain (level, settings.threshold, settings.range) : 0.0;
    }

    if (tdDynamic && settings.autoTiming)
    {
        const double t = blockSamples / sampleRate;
        if (decibelsPerNeper * std::log (blockPeak + 1e-9) > settings.threshold)
            autoActivity = std::min (1.0, autoActivity + t);
        else
            autoActivity = std::max (0.0, autoActivity - 0.25 * t);

        const double wanted = 30.0 + 570.0 * autoActivity;
        if (std::abs (wanted - autoReleaseMs) > 0.02 * autoReleaseMs)
        {
            autoReleaseMs = wanted;
            updateEnvelopeTimes();
        }
    }

    if (learnNow && level > -80.0)
        addLearnLevel (level, blockSamples);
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

//==============================================================================
void BandProcessor::addLearnLevel (double levelDb, int numSamples) noexcept
{
    if (! learning.load() || ! (levelDb > -80.0))
        return;
    const int bin = std::clamp ((int) ((levelDb + 80.0) * 2.0), 0, LearnHistogram::numBins - 1);
    bins[(size_t) bin].fetch_add (1, std::memory_order_relaxed);
    learnedSamples.fetch_add ((uint32_t) std::max (0, numSamples), std::memory_order_relaxed);
}

void BandProcessor::startLearn() noexcept
{
    for (auto& b : bins)
        b.store (0, std::memory_order_relaxed);
    learnedSamples.store (0, std::memory_order_relaxed);
    learnSampleRate.store (preparedRate.load());
    learning.store (true);
}

double BandProcessor::learnedSeconds() const noexcept
{
    return learnedSamples.load() / learnSampleRate.load();
}

LearnHistogram BandProcessor::learnHistogram() const noexcept
{
    LearnHistogram h;
    h.bins = &bins;
    for (const auto& b : bins)
        h.total += b.load (std::memory_order_relaxed);
    return h;
}

std::optional<float> BandProcessor::learnedThreshold() const noexcept
{
    const auto h = learnHistogram();
    if (h.total == 0)
        return std::nullopt;
    const double mean = 0.5 * (h.percentileDb (0.95) + h.percentileDb (0.5));
    const double rounded = std::round (mean * 2.0) * 0.5; // std::round: halves go away from zero
    return (float) std::clamp (rounded, -80.0, 0.0);
}

bool BandProcessor::isIdle() const noexcept
{
    return onMix <= 0.0 && onTarget <= 0.0 && mixStart <= 0.0 && mixEnd <= 0.0 && ! placementPending
        && dynamicGainDb == 0.0 && ! learning.load (std::memory_order_relaxed);
}

void BandProcessor::idleBlock (int n) noexcept
{
    n = std::max (0, n);
    blockSamples = n;
    blockPeak = 0.0;
    currentFreq = freqSmoother.skip (n);
    currentQ = qSmoother.skip (n);
    currentGain = gainSmoother.skip (n);

    if (! isSpectralDynamic())
        publishedGainDb.store (0.0f, std::memory_order_relaxed);
}

bool BandProcessor::isSteady() const noexcept
{
    if (freqSmoother.isSmoothing() || qSmoother.isSmoothing() || gainSmoother.isSmoothing() || placementPending
        || onMix != onTarget || dynamicGainDb != 0.0 || detectorRuns())
        return false;
    if (onMix <= 0.0)
        return isIdle() && currentFreq == freqSmoother.getTargetValue() && currentQ == qSmoother.getTargetValue()
            && currentGain == gainSmoother.getTargetValue();
    return onMix >= 1.0 && mixStart >= 1.0 && mixEnd >= 1.0 && xfadePos >= 1.0 && xfadeStart >= 1.0 && xfadeEnd >= 1.0
        && ! structuralChangePending() && currentFreq == designedFreq && currentQ == designedQ && currentGain == designedGain
        && freqSmoother.getTargetValue() == designedFreq && qSmoother.getTargetValue() == designedQ
        && gainSmoother.getTargetValue() == designedGain;
}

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
