// One band's state and steps: its settings, glides, fades and crossfades, its filter design, its
// detector, envelope and Learn, and its own runs through the kernels (BandKernels.h). Many bands
// run together in BandWavefront.cpp.

#include "BandProcessor.h"

#include "BandKernels.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
// At 48 kHz this is 1440 samples, for the frequency, Q and gain glides alike.
constexpr double glideSeconds = 0.03;
constexpr double crossfadeSeconds = 0.03;
constexpr double onOffFadeSeconds = 0.02;
constexpr double butterworthQ = 0.7071;
constexpr double autoAttackMs = 2.0;
// Repeated addition of a fade step leaves rounding error, so beginBlock treats a fade this close
// to its end as finished. Without it the tests against exactly 1 could miss.
constexpr double rampSnap = 1e-9;

// The finite test has to come before the clamp: every comparison with a NaN is false, so
// std::clamp would hand the NaN back. An infinity takes the fallback too, not the nearest limit.
float sanitiseField (float v, float fallback, float lo, float hi) noexcept
{
    return std::clamp (std::isfinite (v) ? v : fallback, lo, hi);
}

int rampSteps (double sampleRate) noexcept { return std::max (1, (int) std::floor (glideSeconds * sampleRate)); }
} // namespace

//==============================================================================
double LearnHistogram::percentileDb (double fraction) const noexcept
{
    // With no bins, or no counts in them, the answer is 10 dB, above the 0 dB that
    // learnedThreshold clamps to.
    if (bins == nullptr)
        return 10.0;
    // Adds up counts from the quietest bin until the wanted share is reached, then gives the
    // middle of that half-dB bin: bin 120 covers -20 to -19.5 dB and returns 120.5 * 0.5 - 80 =
    // -19.75.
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

// The gain grows one dB per dB over the threshold, bent by a quadratic knee 3 dB either side and
// capped at the range. With threshold -20 and range -12, a level of -20 gives -(3 * 3) / 12 =
// -0.75 dB, -10 gives -10 dB and 0 gives -12 dB. At 3 dB over, the knee yields 36 / 12 = 3 and
// meets the straight line.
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

// One-pole step per sample for a time constant in ms: 10 ms at 48 kHz is 480 samples, so about
// 0.00208. The time is held to at least one sample, which keeps the division valid and the result
// at most 1 - 1/e, about 0.632.
double envelopeCoefficient (double ms, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / std::max (1.0, ms * 0.001 * sampleRate));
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
    // setBand refreshes these derived values when a setting differs from the stored one, so they
    // have to match the default settings from the start.
    updateEnvelopeTimes();
    updateKneeBounds();
}

BandSettings BandProcessor::sanitise (const BandSettings& in) noexcept
{
    // A NaN or Inf would otherwise reach the smoothers and the filter state and never leave;
    // each such field takes its default, then everything is held inside its working range.
    const BandSettings d;
    // Fields not listed below, such as type, slope, placement and the switches, pass through
    // unchanged.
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

// Learn needs the detector even on a band with no dynamics, but a spectral band runs none here.
// process, beginBlock and isSteady all decide by this, so they agree on when the detector is in
// use.
bool BandProcessor::detectorRuns() const noexcept
{
    return isTimeDomainDynamic() || (learning.load (std::memory_order_relaxed) && ! isSpectralDynamic());
}

void BandProcessor::clearCascades() noexcept
{
    cascadeA.clearState();
    cascadeB.clearState();
}

// Has to be called again after a change to the sample rate, the timing mode or the times in use.
// Automatic timing keeps a fixed attack and takes the release that followDetectorLevel moves.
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
    // For threshold -20 and range -12 the bounds sit at about -23 dB (0.0708) and -8 dB (0.398). A
    // range under 3 dB is reached inside the knee, so the end of the knee serves as its upper
    // bound.
    kneeFloor = std::exp ((threshold - 3.0 - margin) / decibelsPerNeper);
    rangeCeiling = std::exp ((threshold + std::max (3.0, range) + margin) / decibelsPerNeper);
}

//==============================================================================
void BandProcessor::prepare (double newSampleRate) noexcept
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    // startLearn reads the rate from this atomic, not from the plain member.
    preparedRate.store (sampleRate);

    const int steps = rampSteps (sampleRate);
    freqSmoother.reset (steps);
    qSmoother.reset (steps);
    gainSmoother.reset (steps);
    // The glides jump to the current settings, so a band does not sweep after a change of sample
    // rate.
    freqSmoother.setCurrentAndTargetValue (settings.freq);
    qSmoother.setCurrentAndTargetValue (settings.q);
    gainSmoother.setCurrentAndTargetValue (settings.gain);

    // Fade steps are per sample: at 48 kHz 1/1440 for the crossfade and 1/960 for on and off.
    xfadeStep = 1.0 / (crossfadeSeconds * sampleRate);
    onStep = 1.0 / (onOffFadeSeconds * sampleRate);

    attackMs = settings.attack;
    releaseMs = settings.release;
    envelope[0] = envelope[1] = 0.0;
    updateEnvelopeTimes();

    detectorDirty = true;
    // No sanitised frequency is below 10 Hz, so -1 matches none and forces a new design in the
    // next audible beginBlock. It also tells beginBlock that there is no earlier filter to
    // crossfade from.
    designedFreq = -1.0;
    reset();
}

// Drops the signal history and ends the fades at once, while settings, filter designs and Learn
// counts stay.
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

// Takes new settings without a click: an audible band glides to them, a silent one that is
// switched on starts from them directly. The filter itself is designed later, in beginBlock.
void BandProcessor::setBand (const BandSettings& incoming) noexcept
{
    const BandSettings s = sanitise (incoming);
    const bool on = s.used && s.on;
    const bool audible = onMix > 0.0 || onTarget > 0.0;

    if (audible)
    {
        // An audible band can't change placement at once. The pending flag sets the fade target to
        // 0 below; beginBlock switches placement when the band is silent and then fades it in
        // again, 960 samples each way at 48 kHz.
        placementPending = activePlacement != s.placement;
    }
    else
    {
        activePlacement = s.placement;
        placementPending = false;
    }

    // A band that is off also glides, since it may still be fading out; idleBlock or beginBlock
    // moves its smoothers on.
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
        // Forces a design from the new settings. As the fade starts from 0, beginBlock makes no
        // crossfade from the old filter.
        designedFreq = -1.0;
        dynamicGainDb = 0.0;
    }

    // These comparisons need the old settings, so they come before the assignment below; the
    // update functions read the new ones, so they come after it.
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

    // The fade target stays at 0 while a placement change waits, even if the band is on.
    onTarget = on && ! placementPending ? 1.0 : 0.0;
}

// Reports a change that can't glide and needs a crossfade. Slope counts just for the types listed:
// cuts compare it as it is, shelves after quantising, so moving the slope of a Bell triggers
// nothing.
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

    // The fade-out is over, so the placement can change unheard. The old filter and detector
    // histories belong to the signal at the former placement and are dropped.
    if (placementPending && onMix <= 0.0)
    {
        activePlacement = settings.placement;
        placementPending = false;
        clearCascades();
        ownDetector.clear();
        xfadePos = 1.0;
        onTarget = settings.used && settings.on ? 1.0 : 0.0;
    }

    // process interpolates between mixStart and mixEnd. With 32 samples at 48 kHz the mix moves by
    // 32/960, so a full fade takes 30 sub-blocks.
    mixStart = onMix;
    if (onMix < onTarget)
        onMix = std::min (onTarget, onMix + n * onStep);
    else if (onMix > onTarget)
        onMix = std::max (onTarget, onMix - n * onStep);
    if (std::abs (onMix - onTarget) < rampSnap)
        onMix = onTarget; // summed steps of 1/960 must land exactly on 0 or 1
    mixEnd = onMix;

    // The smoothers advance even while the band is silent, and the whole sub-block uses the values
    // reached at its end.
    currentFreq = freqSmoother.skip (n);
    currentQ = qSmoother.skip (n);
    currentGain = gainSmoother.skip (n);

    // A band silent from start to end needs no filter design; a crossfade still under way is
    // closed, as nobody would hear it.
    if (mixStart <= 0.0 && mixEnd <= 0.0)
    {
        xfadePos = xfadeStart = xfadeEnd = 1.0;
        return;
    }

    // There is one spare cascade, so a second structural change waits until the running crossfade
    // ends.
    const bool structural = structuralChangePending() && xfadePos >= 1.0;

    if (structural)
    {
        if (mixStart > 0.0 && designedFreq > 0.0 && designedType != numBandTypes)
        {
            // The old filter moves to cascadeB with its state and rings on while it fades out;
            // cascadeA then starts empty with the new structure. The copy has to come before the
            // clear.
            cascadeB = cascadeA;
            xfadePos = 0.0;
        }
        cascadeA.clearState();
        ownDetector.clear();
    }

    xfadeStart = xfadePos;
    // A new crossfade starts at 0 and moves by 32/1440 in a sub-block of 32 samples at 48 kHz, so
    // it lasts 45 of them.
    xfadePos = std::min (1.0, xfadePos + n * xfadeStep);
    if (xfadePos > 1.0 - rampSnap)
        xfadePos = 1.0;
    xfadeEnd = xfadePos;

    // The dynamic gain was computed by endBlock of the previous sub-block, so it acts one
    // sub-block late.
    const double g = currentGain + (isTimeDomainDynamic() ? dynamicGainDb : 0.0);

    // Exact comparison is intended: a smoother at rest repeats the same value, and then the
    // coefficients can stay as they are.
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

    // designCurrent and designDetectorSections read these fields, so they are set before either
    // runs.
    designedType = type;
    designedSlope = slope;
    designedFreq = currentFreq;
    designedQ = currentQ;
    designedAnalog = analog;
    designedGain = g;
    designCurrent (shapeMoved);

    // The detector follows frequency, Q and type but not gain, so gain moves leave it alone. With
    // a free trigger it depends on the trigger limits, which setBand watches.
    if (shapeMoved && ! settings.freeTrigger)
        detectorDirty = true;
    // A detector nobody listens to is designed later, when it is first used (process with
    // Learn switched on, or trigger listen), not on every step of a glide.
    if (detectorDirty && detectorRuns())
        designDetector();
}

// With shapeMoved false a Bell reuses designedPeak, which must still fit the designed frequency, Q
// and analog flag. beginBlock passes true for each structural change, so a band that becomes a
// Bell computes it first.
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
    // Cleared first, because designDetectorSections fills the second section just for a free
    // trigger with a usable upper limit.
    detector[1] = BiquadSection {};
    designDetectorSections();
    // The kernels read the lane copies, so these have to be rebuilt whenever the sections change.
    for (size_t k = 0; k < 2; ++k)
        detectorLanes[k] = LaneSection::of (detector[k]);
    const auto& d = detector[1];
    // A section with b0 = 1 and the rest 0 returns its input, so the kernels are told to leave it
    // out.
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
        // The limits may arrive crossed; sorting them keeps the passed range from low to high.
        const double lo = std::min (settings.triggerLow, settings.triggerHigh);
        const double hi = std::max (settings.triggerLow, settings.triggerHigh);
        spec.type = lowCut;
        // Keeps the corner below half the sample rate: at 44.1 kHz a lower limit of 20000 Hz
        // becomes 19845 Hz.
        spec.freq = std::min (lo, 0.45 * sampleRate);
        spec.q = butterworthQ;
        detector[0] = designFilter (spec, sampleRate).sections[0];
        // An upper limit too near half the sample rate gets no high cut: 20000 Hz has one at 48
        // kHz (bound 21600) but not at 44.1 kHz (bound 19845).
        if (0.45 * sampleRate > hi)
        {
            spec.type = highCut;
            spec.freq = hi;
            detector[1] = designFilter (spec, sampleRate).sections[0];
        }
        return;
    }

    // Before the first design there is no running type, so the setting stands in. Later the
    // running type counts, so a deferred structural change keeps its old detector until it takes
    // effect.
    const int32_t type = designedType == numBandTypes ? settings.type : designedType;
    spec.freq = currentFreq;
    if (type == lowShelf)
    {
        // A low shelf acts below its frequency, so its detector hears what a high cut there lets
        // through; high and tilt shelves listen above it.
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
        // A very wide Bell still gets a limited detector band: a Q of 0.1 is raised to 0.3.
        spec.q = std::max (0.3, currentQ);
    }
    detector[0] = designFilter (spec, sampleRate).sections[0];
}

//==============================================================================
void BandProcessor::runCascade (RunningCascade& c, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    // The kernels walk both arrays as plain doubles, ten coefficients and four states a section,
    // so a change to either struct's layout must stop the build.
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

// Filters the input with the detector sections and updates the envelope member, which
// followDetectorLevel reads in endBlock. The caller picks the filter state, so the band's own
// signal and the sidechain keep separate histories.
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

// Runs between beginBlock, which sets the ramps and the design, and endBlock, which turns the
// envelope into gain. The detector comes before the filter because the filter overwrites the
// channels it listens to.
void BandProcessor::process (double** channels, int numChannels, int n, double** sidechain, int numSidechain) noexcept
{
    if ((mixStart <= 0.0 && mixEnd <= 0.0) || channels == nullptr || n <= 0)
        return;

    const int c = std::clamp (numChannels, 0, maxChannels);
    envelopeChannels = c;

    if (detectorRuns())
    {
        // Learn may have been switched on since beginBlock, which leaves an unused detector
        // undesigned.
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

    // This comes after the detector because a sidechain can drive the envelope even without audio
    // channels.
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
        // The fades need the untouched input as well as the filter output, so the filters write to
        // small stack buffers, one chunk at a time.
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
                    // The ramp reaches 1 at the last sample of the sub-block (1/32 to 32/32 for 32
                    // samples), so the next one carries on without a step.
                    const double t = (j0 + j + 1) * invN;
                    double v = y[j];
                    if (crossfading)
                        v = z[j] + (xfadeStart + (xfadeEnd - xfadeStart) * t) * (v - z[j]);
                    // The on/off mix comes after the crossfade and blends that result with the
                    // input, so a mix of 0 leaves the input as it was.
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

// Replaces the channels with what the detector hears. It has a filter state of its own, so
// listening does not disturb the envelope's filters.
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
    // A mono sidechain feeds both outputs: min(1, 1 - 1) picks its channel 0 again.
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
    // The louder channel sets the level, so one gain applies to both channels and the stereo image
    // stays put.
    for (int i = 0; i < std::min (envelopeChannels, (int) maxChannels); ++i)
        peak = std::max (peak, envelope[i]);
    // The offset keeps the logarithm finite in silence, at -180 dB. The knee bounds are compared
    // with this same sum.
    const double x = peak + 1e-9;

    // A level surely below the knee or surely past the range gives its gain without the
    // logarithm, unless Learn wants the level itself; a NaN takes the logarithm too.
    double level = 0.0;
    // softKneeGain negates a zero for a negative range, so the shortcut gives -0.0 as well and
    // both routes agree in the sign.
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
        // Activity rises from 0 to 1 in one second above the threshold and takes four seconds to
        // fall back.
        if (decibelsPerNeper * std::log (blockPeak + 1e-9) > settings.threshold)
            autoActivity = std::min (1.0, autoActivity + t);
        else
            autoActivity = std::max (0.0, autoActivity - 0.25 * t);

        // The release runs from 30 ms to 600 ms; half a second above the threshold, from rest,
        // asks for 30 + 285 = 315 ms. Changes within 2 % are skipped to save computing the
        // exponentials again.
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

//==============================================================================
void BandProcessor::addLearnLevel (double levelDb, int numSamples) noexcept
{
    // Written as a negated comparison so that a NaN is turned away too.
    if (! learning.load() || ! (levelDb > -80.0))
        return;
    // Bins are half a dB wide from -80 dB up: -20 dB falls in bin (60 * 2) = 120. Louder levels
    // than the last bin covers are counted in it.
    const int bin = std::clamp ((int) ((levelDb + 80.0) * 2.0), 0, LearnHistogram::numBins - 1);
    // One count per call, whatever its length; the sample count beside it measures the time
    // learned.
    bins[(size_t) bin].fetch_add (1, std::memory_order_relaxed);
    learnedSamples.fetch_add ((uint32_t) std::max (0, numSamples), std::memory_order_relaxed);
}

void BandProcessor::startLearn() noexcept
{
    for (auto& b : bins)
        b.store (0, std::memory_order_relaxed);
    learnedSamples.store (0, std::memory_order_relaxed);
    // The rate is kept with the count, so a later prepare at another rate does not change the
    // seconds already learned.
    learnSampleRate.store (preparedRate.load());
    // Set last, so that a Learn that was off does not start counting before the old counts are
    // gone.
    learning.store (true);
}

double BandProcessor::learnedSeconds() const noexcept
{
    return learnedSamples.load() / learnSampleRate.load();
}

LearnHistogram BandProcessor::learnHistogram() const noexcept
{
    LearnHistogram h;
    // The histogram points at the live bins, while total is summed once here. It must not outlive
    // this band, and counts may still change under it.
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
    // Halfway between the 95th percentile and the median, to the nearest half dB: -12.25 and
    // -30.25 give -21.25, which rounds to -21.5.
    const double mean = 0.5 * (h.percentileDb (0.95) + h.percentileDb (0.5));
    const double rounded = std::round (mean * 2.0) * 0.5; // std::round: halves go away from zero
    return (float) std::clamp (rounded, -80.0, 0.0);
}

// Stands in for beginBlock when the band does not run: the glides keep time, while the fades and
// the filter stay untouched.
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

// True when another sub-block with the same settings would change neither the filter nor the mix.
// A running detector rules it out, since its gain may move.
bool BandProcessor::isSteady() const noexcept
{
    if (freqSmoother.isSmoothing() || qSmoother.isSmoothing() || gainSmoother.isSmoothing() || placementPending
        || onMix != onTarget || dynamicGainDb != 0.0 || detectorRuns())
        return false;
    // A jump of the smoothers leaves them at rest while the current values are still old, so these
    // are compared with the targets as well.
    if (onMix <= 0.0)
        return isIdle() && currentFreq == freqSmoother.getTargetValue() && currentQ == qSmoother.getTargetValue()
            && currentGain == gainSmoother.getTargetValue();
    return onMix >= 1.0 && mixStart >= 1.0 && mixEnd >= 1.0 && xfadePos >= 1.0 && xfadeStart >= 1.0 && xfadeEnd >= 1.0
        && ! structuralChangePending() && currentFreq == designedFreq && currentQ == designedQ && currentGain == designedGain
        && freqSmoother.getTargetValue() == designedFreq && qSmoother.getTargetValue() == designedQ
        && gainSmoother.getTargetValue() == designedGain;
}

} // namespace vorant
