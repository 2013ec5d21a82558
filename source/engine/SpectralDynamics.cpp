// The spectral dynamics stage (SpectralDynamics.h): framing, detection per band, the gain
// curves per bin, and the overlap-add back to samples.

#include "SpectralDynamics.h"

#include "BandProcessor.h"
#include "dsp/FilterDesign.h"
#include "dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace vorant
{

namespace
{
    constexpr int minFftSize = 2048;
    constexpr int maxFftSize = 16384;
    // A band that is switched on or off fades over this time. At 48 kHz with a hop of 512 the step
    // per hop is 512 / 1440, about 0.36, so the fade takes three hops.
    constexpr double activityRampSeconds = 0.03;
    constexpr float overlapNormalisation = 0.6666667f;   // periodic Hann squared at 75 % overlap sums to 1.5
    constexpr float activeWeight = 0.001f;
    constexpr float learnWeight = 0.5f;
    // Added before the logarithm so that an envelope of 0 reads as -240 dB instead of minus
    // infinity.
    constexpr float levelFloor = 1.0e-12f;
    constexpr double autoAttackMs = 5.0;
    constexpr double autoReleaseMs = 100.0;
    constexpr int smoothingRadius = 2;   // the gain is averaged over 5 bins
    constexpr float dbToLog = 0.11512925f;  // ln(10) / 20: 10^(dB/20) = exp(dB x ln(10) / 20)

    // x[i] = sqrt(x[i]) x scale for non-negative x.
    void scaledSquareRoot (float* x, int count, float scale) noexcept
    {
        int i = 0;
       #if defined (__SSE2__) || defined (_M_X64)
        const auto s = _mm_set1_ps (scale);

        // Unaligned loads and stores are needed because callers pass a pointer to an arbitrary
        // first bin. The scalar loop below finishes the last zero to three values, or everything
        // without SSE2.
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps (x + i, _mm_mul_ps (_mm_sqrt_ps (_mm_loadu_ps (x + i)), s));
       #endif

        for (; i < count; ++i)
            x[i] = std::sqrt (x[i]) * scale;
    }

    // One-pole coefficient for a time constant, applied once per hop.
    double smoothingCoefficient (double ms, double rate, int hop) noexcept
    {
        // At 48 kHz with a hop of 512, 5 ms gives 1 - exp(-512 / 240), about 0.88, and 100 ms
        // gives about 0.10. The floor of one sample keeps a time of 0 from dividing by zero; the
        // envelope then jumps to its input within one hop.
        return 1.0 - std::exp (-(double) hop / std::max (1.0, ms * 0.001 * rate));
    }

    // A NaN never equals itself, so if one were stored, the comparisons in setBand() would report
    // a changed curve on every call and the weights would be designed again each hop.
    BandSettings withFiniteValues (const BandSettings& in, const BandSettings& previous) noexcept
    {
        auto b = in;
        b.freq        = finiteOr (in.freq, previous.freq);
        b.gain        = finiteOr (in.gain, previous.gain);
        b.q           = finiteOr (in.q, previous.q);
        b.threshold   = finiteOr (in.threshold, previous.threshold);
        b.range       = finiteOr (in.range, previous.range);
        b.attack      = finiteOr (in.attack, previous.attack);
        b.release     = finiteOr (in.release, previous.release);
        b.triggerLow  = finiteOr (in.triggerLow, previous.triggerLow);
        b.triggerHigh = finiteOr (in.triggerHigh, previous.triggerHigh);
        return b;
    }

    // Whether a placement can change the main signal with this many channels:
    // a mono signal has no right channel and no side component.
    bool placementActs (int placement, int numMainChannels) noexcept
    {
        if (numMainChannels >= 2)
            return placement >= placeStereo && placement <= placeSide;

        // With one channel, left and mid are both that channel, so these placements act like
        // stereo. Right and side have nothing to act on.
        return placement == placeStereo || placement == placeLeft || placement == placeMid;
    }

    void zero (std::vector<float>& v) noexcept
    {
        std::fill (v.begin(), v.end(), 0.0f);
    }
}

int spectralFftSize (double rate) noexcept
{
    const auto ratio = std::max (1.0, sanitiseSampleRate (rate) / defaultSampleRateHz);
    // The half sample of slack keeps a rate just above a limit from doubling the size: a ratio of
    // 2.0001 gives about 4095.7 and still selects 4096. A ratio of 1.84 (88.2 kHz) gives about
    // 3763 and also selects 4096.
    const auto wanted = ratio * minFftSize - 0.5;

    for (int n = minFftSize; n <= maxFftSize; n *= 2)
        if ((double) n >= wanted)
            return n;

    return maxFftSize;
}

//==============================================================================
SpectralDynamics::SpectralDynamics()
{
    for (auto& v : bandCurves)
        v.store (0.0f, std::memory_order_relaxed);

    // Builds the buffers and transforms at once, so the object can process before its owner calls
    // prepare() with the real rate.
    prepare (defaultSampleRateHz, 2);
}

// Defined here because the header only forward-declares the two FFT classes, and unique_ptr needs
// their complete types to delete them.
SpectralDynamics::~SpectralDynamics() = default;

// The sizes follow from the rate, and the tables and buffers follow from the sizes, so this order
// matters. reset() must come last: it uses numBins, and it returns ringPos to a position that is
// valid for the new ring length.
void SpectralDynamics::prepare (double newSampleRate, int newChannels)
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    channels = std::clamp (newChannels, 1, 2);
    fftSize = spectralFftSize (sampleRate);
    hopSize = fftSize / 4;
    // A real frame is fully described by the bins from DC to Nyquist inclusive, for example 1025
    // bins for 2048 samples.
    numBins = fftSize / 2 + 1;

    const int order = juce::roundToInt (std::log2 ((double) fftSize));

    // The two transforms are created together, so testing the size of one covers both. A new rate
    // that keeps the size reuses them.
    if (fft == nullptr || fft->getSize() != fftSize)
    {
        fft = std::make_unique<juce::dsp::FFT> (order);
        realFft = std::make_unique<RealFft> (order);
    }

    const auto n = (size_t) fftSize;
    const auto k = (size_t) numBins;

    window.assign (n, 0.0f);
    synthesisWindow.assign (n, 0.0f);
    overlapWindow.assign (n, 0.0f);

    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by n rather than n - 1 makes the window periodic, which is what lets the
        // squared copies spaced N/4 apart add up to a constant.
        const auto w = (float) (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) n));
        window[i] = w;
        synthesisWindow[i] = w * overlapNormalisation;
        overlapWindow[i] = w * w * overlapNormalisation;
    }

    // Both channels are allocated whatever count was requested, because process() takes its
    // channel counts from its own arguments on each call.
    for (int c = 0; c < 2; ++c)
    {
        inputRing[c].assign (n, 0.0f);
        outputRing[c].assign (n, 0.0f);
        sidechainRing[c].assign (n, 0.0f);
        mainSpectrum[c].assign (2 * n, 0.0f);
        sidechainSpectrum[c].assign (2 * n, 0.0f);
    }

    packedIn.assign (n, {});
    packedOut.assign (n, {});

    detector.assign (k, 0.0f);
    gainDb.assign (k, 0.0f);
    smoothedDb.assign (k, 0.0f);
    work.assign (k, 0.0f);

    for (auto& b : bands)
    {
        b.weights.assign (k, 0.0f);
        b.envelope.assign (k, 0.0f);
        b.firstBin = 0;
        b.lastBin = -1;
        // The weights belong to bin frequencies, which move with the rate and the FFT size, so
        // they are computed again the next time the band is processed.
        b.curveChanged = true;
    }

    for (int i = 0; i < curvePoints; ++i)
    {
        const auto f = matchGridFrequency (i);
        const auto p = std::clamp (f * fftSize / sampleRate, 0.0, (double) (numBins - 1));
        // The lower bin stops at numBins - 2 so that writeCurve() can read its upper neighbour. A
        // point at Nyquist becomes bin numBins - 2 with fraction 1. At 48 kHz and size 2048, 1 kHz
        // lies at 42.67: bin 42, fraction 0.67.
        const auto bin = std::min ((int) p, numBins - 2);
        curveBin[i] = bin;
        curveFrac[i] = (float) (p - bin);
    }

    reset();
}

void SpectralDynamics::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        zero (inputRing[c]);
        zero (outputRing[c]);
        zero (sidechainRing[c]);
    }

    for (auto& b : bands)
    {
        zero (b.envelope);
        // Marking the whole spectrum as tracked makes the cleared envelopes rise from zero at the
        // attack rate; processBand() would otherwise start them at the present level.
        b.trackedFirst = 0;
        b.trackedLast = numBins - 1;
        b.curveIsZero = true;
        b.activity = (b.band.used && b.band.on && isSpectralDynamicBand (b.band)) ? 1.0 : 0.0;
    }

    for (auto& v : bandCurves)
        v.store (0.0f, std::memory_order_relaxed);

    // Both counters must be cleared together: process() relies on ringPos being a multiple of the
    // hop size whenever hopCount is 0.
    ringPos = 0;
    hopCount = 0;
}

void SpectralDynamics::setBand (int index, const BandSettings& newBand) noexcept
{
    if (index < 0 || index >= numBands)
        return;

    auto& state = bands[index];
    const auto b = withFiniteValues (newBand, state.band);

    if (b == state.band)
        return;

    const auto& old = state.band;

    // These are the fields that trigger a new weight curve. Threshold, timing, placement and
    // sidechain choice are read afresh each hop. The flag stays set until processBand() runs, so
    // several edits between two hops cost one filter design.
    if (b.type != old.type || b.freq != old.freq || b.gain != old.gain || b.q != old.q
        || b.slope != old.slope || b.analog != old.analog || b.range != old.range)
        state.curveChanged = true;

    state.band = b;
}

void SpectralDynamics::setInputGainDb (double gain) noexcept
{
    inputGainDb = std::isfinite (gain) ? gain : 0.0;
}

const BandSettings& SpectralDynamics::getBand (int index) const noexcept
{
    return bands[std::clamp (index, 0, numBands - 1)].band;
}

float SpectralDynamics::bandGainDb (int band, int point) const noexcept
{
    if (band < 0 || band >= numBands || point < 0 || point >= curvePoints)
        return 0.0f;

    return bandCurves[band * curvePoints + point].load (std::memory_order_relaxed);
}

void SpectralDynamics::copyBandCurve (int band, float* destination) const noexcept
{
    for (int i = 0; i < curvePoints; ++i)
        destination[i] = bandGainDb (band, i);
}

//==============================================================================
void SpectralDynamics::process (float* const* channelData, int numChannels, int numSamples,
                                const float* const* sidechainData, int sidechainChannels,
                                BandProcessor* bandProcessors) noexcept
{
    // Envelopes of silent bins decay towards zero for ever; keep them out of denormals.
    const juce::ScopedNoDenormals noDenormals;
    // These counts hold for the whole block and are read again by runHop() and processBand().
    // Missing main data becomes zero channels, while the ring and hop counters still advance.
    mainChannels = channelData != nullptr ? std::clamp (numChannels, 0, 2) : 0;
    sidechainChannelsThisBlock = sidechainData != nullptr ? std::clamp (sidechainChannels, 0, 2) : 0;

    int done = 0;

    while (done < numSamples)
    {
        // ringPos and hopCount advance together and a hop falls on a multiple of the
        // hop size, so a segment up to the next hop never wraps the ring.
        const int segment = std::min (numSamples - done, hopSize - hopCount);

        for (int c = 0; c < mainChannels; ++c)
        {
            auto* x = channelData[c] + done;
            auto* in = inputRing[c].data() + ringPos;
            auto* out = outputRing[c].data() + ringPos;

            for (int i = 0; i < segment; ++i)
            {
                // The order allows in-place work: the input is saved before it is overwritten. The
                // output slot has by now received its four overlapping frames, since it was last
                // visited N samples ago, which is where the delay of N comes from. Clearing it
                // readies it for the next four.
                in[i] = x[i];
                x[i] = out[i];
                out[i] = 0.0f;
            }
        }

        for (int c = 0; c < sidechainChannelsThisBlock; ++c)
            std::memcpy (sidechainRing[c].data() + ringPos, sidechainData[c] + done, sizeof (float) * (size_t) segment);

        // The mask works because the FFT size is a power of two. The position advances before
        // runHop(), so there it points at the oldest sample, the start of the frame.
        ringPos = (ringPos + segment) & (fftSize - 1);
        // With a hop of 512, a block of 700 samples runs as segments of 512 and 188, and the next
        // block starts with a segment of at most 324.
        hopCount += segment;
        done += segment;

        if (hopCount >= hopSize)
        {
            hopCount = 0;
            runHop (bandProcessors);
        }
    }
}

void SpectralDynamics::clearBandOutput (int index, BandProcessor* bandProcessors) noexcept
{
    auto& state = bands[index];

    // The flag avoids rewriting the curve's atomics on every hop while a band stays idle. The gain
    // below is published on each call.
    if (! state.curveIsZero)
    {
        for (int i = 0; i < curvePoints; ++i)
            bandCurves[index * curvePoints + i].store (0.0f, std::memory_order_relaxed);

        state.curveIsZero = true;
    }

    if (bandProcessors != nullptr)
        bandProcessors[index].publishGainDb (0.0f);
}

// First settles which bands need work, then either overlaps the input straight through or
// transforms it, lets the bands change the main spectrum in place, and adds the result to the
// output rings. Adding to the ring must happen on every hop, or the output would have gaps.
void SpectralDynamics::runHop (BandProcessor* bandProcessors) noexcept
{
    const double activityStep = hopSize / (sampleRate * activityRampSeconds);
    bool needs[numBands] {};
    bool anyBand = false, anySidechain = false;

    for (int b = 0; b < numBands; ++b)
    {
        auto& state = bands[b];
        const auto& s = state.band;
        const bool spectral = isSpectralDynamicBand (s);
        const double target = (s.used && s.on && spectral) ? 1.0 : 0.0;

        if (state.activity < target)
            state.activity = std::min (target, state.activity + activityStep);
        else
            state.activity = std::max (target, state.activity - activityStep);

        const bool learning = spectral && bandProcessors != nullptr && bandProcessors[b].isLearning();
        // A learning band is analysed even when it is faded out, since its levels are still
        // wanted. A band that is fading out also stays here until its activity reaches 0.
        needs[b] = state.activity > 0.0 || learning;

        // Runs once, on the first hop in which the band is no longer needed. The old envelope is
        // dropped so that a later restart doesn't begin with gain left over from earlier sound.
        if (! needs[b] && state.wasActive)
        {
            state.wasActive = false;
            zero (state.envelope);
            state.trackedFirst = 0;
            state.trackedLast = numBins - 1;
            clearBandOutput (b, bandProcessors);
        }

        anyBand = anyBand || needs[b];
        anySidechain = anySidechain || (needs[b] && s.sidechain);
    }

    const int n = fftSize;
    const int mask = n - 1;

    // This equals a transform with unity gain: both windows and the 2/3 factor are applied in one
    // multiplication. Frames from the two paths can therefore overlap during a switch with no step
    // in level or delay, and idle hops cost no FFT.
    if (! anyBand || mainChannels == 0)
    {
        for (int c = 0; c < mainChannels; ++c)
        {
            auto* in = inputRing[c].data();
            auto* out = outputRing[c].data();

            for (int j = 0; j < n; ++j)
            {
                const int idx = (ringPos + j) & mask;
                out[idx] += overlapWindow[(size_t) j] * in[idx];
            }
        }

        return;
    }

    for (int c = 0; c + 1 < mainChannels; c += 2)
        analysePair (inputRing[c], inputRing[c + 1], mainSpectrum[c], mainSpectrum[c + 1]);

    if (mainChannels == 1)
        analyse (inputRing[0], mainSpectrum[0]);

    // When a band asks for the sidechain and none is present, processBand() falls back to
    // detecting on the main signal.
    sidechainAvailable = anySidechain && sidechainChannelsThisBlock > 0;

    if (sidechainAvailable)
    {
        if (sidechainChannelsThisBlock == 2)
            analysePair (sidechainRing[0], sidechainRing[1], sidechainSpectrum[0], sidechainSpectrum[1]);
        else
            analyse (sidechainRing[0], sidechainSpectrum[0]);
    }

    // Bands run in index order on the same spectrum, so a band that detects on the main signal
    // sees the gains already applied by the bands before it.
    for (int b = 0; b < numBands; ++b)
        if (needs[b])
            processBand (b, bandProcessors);

    if (mainChannels == 2)
        synthesisePair();
    else
        synthesise (mainSpectrum[0], outputRing[0]);
}

// The frame starting at ringPos, windowed: dst[j] = ring[(ringPos + j) mod N] x w[j].
template <typename Store>
static inline void readFrame (const float* ring, const float* w, int ringPos, int n, Store&& store) noexcept
{
    // Splitting at the end of the ring avoids wrapping each index. With N = 2048 and ringPos =
    // 512, the first loop reads 1536 samples from 512 onwards and the second reads 512 from the
    // start.
    const int firstPart = n - ringPos;

    for (int j = 0; j < firstPart; ++j)
        store (j, ring[ringPos + j] * w[j]);

    for (int j = firstPart; j < n; ++j)
        store (j, ring[j - firstPart] * w[j]);
}

void SpectralDynamics::analyse (const std::vector<float>& ring, std::vector<float>& spectrum) noexcept
{
    // The transform works in its own buffers, so the bins are copied out before the same object is
    // used again for the sidechain or the inverse.
    auto* frame = realFft->getTime();
    readFrame (ring.data(), window.data(), ringPos, fftSize, [frame] (int j, float v) { frame[j] = v; });
    realFft->forward();
    std::copy_n (realFft->getBins(), numBins, reinterpret_cast<std::complex<float>*> (spectrum.data()));
}

// Two real frames through one complex FFT: z = a + j b, then
// A[k] = (Z[k] + conj Z[N-k]) / 2 and B[k] = (Z[k] - conj Z[N-k]) / 2j.
void SpectralDynamics::analysePair (const std::vector<float>& ringA, const std::vector<float>& ringB,
                                    std::vector<float>& spectrumA, std::vector<float>& spectrumB) noexcept
{
    auto* z = packedIn.data();
    const int n = fftSize, mask = n - 1;

    readFrame (ringA.data(), window.data(), ringPos, n, [z] (int j, float v) { z[j].real (v); });
    readFrame (ringB.data(), window.data(), ringPos, n, [z] (int j, float v) { z[j].imag (v); });

    fft->perform (packedIn.data(), packedOut.data(), false);

    const auto* x = packedOut.data();
    auto* a = spectrumA.data();
    auto* b = spectrumB.data();

    for (int k = 0; k < numBins; ++k)
    {
        const auto p = x[k];
        // The mask maps index N to 0 when k is 0, so DC is paired with itself, as is Nyquist.
        // Their imaginary results then come out as 0.
        const auto q = x[(n - k) & mask];
        a[2 * k]     = 0.5f * (p.real() + q.real());
        a[2 * k + 1] = 0.5f * (p.imag() - q.imag());
        b[2 * k]     = 0.5f * (p.imag() + q.imag());
        b[2 * k + 1] = 0.5f * (q.real() - p.real());
    }
}

void SpectralDynamics::synthesise (std::vector<float>& spectrum, std::vector<float>& ring) noexcept
{
    auto* out = ring.data();
    const auto* w = synthesisWindow.data();
    const int n = fftSize, firstPart = n - ringPos;

    std::copy_n (reinterpret_cast<const std::complex<float>*> (spectrum.data()), numBins, realFft->getBins());
    realFft->inverse();
    const auto* y = realFft->getTime();

    // The frame is added rather than stored because each output slot collects four overlapping
    // frames before process() reads and clears it.
    for (int j = 0; j < firstPart; ++j)
        out[ringPos + j] += y[j] * w[j];

    for (int j = firstPart; j < n; ++j)
        out[j - firstPart] += y[j] * w[j];
}

// Inverse of analysePair: Z = A + j B over the full circle (A and B Hermitian),
// whose inverse transform has the first frame as real part, the second as imaginary.
void SpectralDynamics::synthesisePair() noexcept
{
    const int n = fftSize, half = n / 2;
    const auto* a = mainSpectrum[0].data();
    const auto* b = mainSpectrum[1].data();
    auto* z = packedIn.data();

    // DC and Nyquist of a real signal are real.
    z[0] = { a[0], b[0] };
    z[half] = { a[2 * half], b[2 * half] };

    for (int k = 1; k < half; ++k)
    {
        z[k]     = { a[2 * k] - b[2 * k + 1], a[2 * k + 1] + b[2 * k] };
        // The upper half uses A[N-k] = conj A[k] and likewise for B. Without this symmetry the two
        // channels would leak into each other's part of the inverse.
        z[n - k] = { a[2 * k] + b[2 * k + 1], b[2 * k] - a[2 * k + 1] };
    }

    fft->perform (packedIn.data(), packedOut.data(), true);

    const auto* y = packedOut.data();
    auto* outA = outputRing[0].data();
    auto* outB = outputRing[1].data();
    const auto* w = synthesisWindow.data();
    const int firstPart = n - ringPos;

    for (int j = 0; j < firstPart; ++j)
    {
        outA[ringPos + j] += y[j].real() * w[j];
        outB[ringPos + j] += y[j].imag() * w[j];
    }

    for (int j = firstPart; j < n; ++j)
    {
        outA[j - firstPart] += y[j].real() * w[j];
        outB[j - firstPart] += y[j].imag() * w[j];
    }
}

// Turns magnitudes into envelopes, envelopes into gains in dB, smooths these across bins and
// multiplies the main spectrum by them. The scratch arrays are shared by all bands, so nothing in
// them may be relied on from one call to the next; only the band's state persists.
void SpectralDynamics::processBand (int index, BandProcessor* bandProcessors) noexcept
{
    auto& state = bands[index];
    const auto& s = state.band;
    const int K = numBins;

    if (state.curveChanged)
        computeBandWeights (index);

    state.wasActive = true;

    const bool useSidechain = s.sidechain && sidechainAvailable;
    const int sourceChannels = useSidechain ? sidechainChannelsThisBlock : mainChannels;
    const float* x0 = useSidechain ? sidechainSpectrum[0].data() : mainSpectrum[0].data();
    const float* x1 = useSidechain ? sidechainSpectrum[1].data() : mainSpectrum[1].data();
    // Input gain belongs to the main signal only, so a sidechain level is compared with the
    // threshold as it arrives.
    const double offset = useSidechain ? 0.0 : inputGainDb;

    const int first = state.firstBin;
    const int last = state.lastBin;
    // The range is empty, 0 to -1, when the band's curve doesn't move, and the loops over first to
    // last then run zero times.
    const bool anyWeight = first <= last;
    const float* weights = state.weights.data();

    // Detector over the weighted bins and one neighbour on each side (for the 3-bin
    // maximum), as squared magnitudes: the maximum commutes with the square root,
    // which then runs once per bin.
    if (anyWeight)
    {
        const int dFirst = std::max (0, first - 1);
        const int dLast = std::min (K - 1, last + 1);
        auto* d = detector.data();

        // A source with one channel is used as it is, whatever the placement.
        if (sourceChannels < 2 || s.placement == placeLeft || s.placement == placeRight)
        {
            const float* x = (sourceChannels >= 2 && s.placement == placeRight) ? x1 : x0;

            for (int k = dFirst; k <= dLast; ++k)
                d[k] = x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1];
        }
        else if (s.placement == placeMid || s.placement == placeSide)
        {
            const float sign = s.placement == placeMid ? 1.0f : -1.0f;

            for (int k = dFirst; k <= dLast; ++k)
            {
                const float re = x0[2 * k] + sign * x1[2 * k];
                const float im = x0[2 * k + 1] + sign * x1[2 * k + 1];
                // Mid and side are half the sum and half the difference, so their squared
                // magnitude carries a factor of 1/4.
                d[k] = 0.25f * (re * re + im * im);
            }
        }
        else
        {
            for (int k = dFirst; k <= dLast; ++k)
            {
                const float a0 = x0[2 * k] * x0[2 * k] + x0[2 * k + 1] * x0[2 * k + 1];
                const float a1 = x1[2 * k] * x1[2 * k] + x1[2 * k + 1] * x1[2 * k + 1];
                // The louder channel drives one common gain for both, which keeps the stereo
                // balance within the band.
                d[k] = a0 > a1 ? a0 : a1;
            }
        }

        auto* wk = work.data();
        // The two ends are done separately with clamped neighbours so that the loop between them
        // needs no bounds checks. As for the 4/N scale applied afterwards: a unit sine gives N/2
        // at its bin, and the Hann mean of one half leaves N/4, or 512 for N = 2048.
        wk[first] = std::max (d[std::max (0, first - 1)], std::max (d[first], d[std::min (K - 1, first + 1)]));
        wk[last] = std::max (d[std::max (0, last - 1)], std::max (d[last], d[std::min (K - 1, last + 1)]));

        for (int k = first + 1; k < last; ++k)
        {
            const float m = d[k - 1] > d[k] ? d[k - 1] : d[k];
            wk[k] = m > d[k + 1] ? m : d[k + 1];
        }

        // A full-scale sine at a bin centre reads 1.
        scaledSquareRoot (wk + first, last - first + 1, 4.0f / (float) fftSize);
    }

    // Learn: the loudest bin where the band's curve moves at least half its range.
    if (bandProcessors != nullptr && isSpectralDynamicBand (s) && bandProcessors[index].isLearning())
    {
        float peak = 0.0f;

        for (int k = first; k <= last; ++k)
            if (weights[k] >= learnWeight)
                peak = std::max (peak, work[(size_t) k]);

        const double level = 20.0 * std::log10 ((double) peak + 1.0e-12) + offset;

        // Near silence isn't reported to the learner. An empty range leaves the peak at 0, which
        // reads as -240 dB before the offset.
        if (level > -80.0)
            bandProcessors[index].addLearnLevel (level, hopSize);
    }

    // A band that is here only to learn stops before its envelopes are touched and shows no gain.
    if (state.activity <= 0.0)
    {
        clearBandOutput (index, bandProcessors);
        return;
    }

    // Bins that had left the weighted range and come back start from their present
    // level rather than from a value held while they were not followed.
    if (anyWeight)
        for (int k = first; k <= last; ++k)
            if (k < state.trackedFirst || k > state.trackedLast)
                state.envelope[(size_t) k] = work[(size_t) k];

    // An empty range is recorded too, so once the band has weighted bins again, all of them start
    // from their present level.
    state.trackedFirst = first;
    state.trackedLast = last;

    const double attackMs = s.autoTiming ? autoAttackMs : (double) s.attack;
    const double releaseMs = s.autoTiming ? autoReleaseMs : (double) s.release;
    const auto ca = (float) smoothingCoefficient (attackMs, sampleRate, hopSize);
    const auto cr = (float) smoothingCoefficient (releaseMs, sampleRate, hopSize);

    // Adding this to a bin's level in dB gives the overshoot. With a threshold of -20 dB and 6 dB
    // of input gain it is 26, so a bin at -20 dB is 6 dB over.
    const float levelOffset = (float) (offset - (double) s.threshold);
    // Below this envelope the overshoot is under -3 dB and the knee gives 0: no log needed.
    const float kneeStart = (float) std::pow (10.0, ((double) s.threshold - offset - 3.0) / 20.0);
    const float rangeLimit = std::abs (s.range);
    const float sign = s.range < 0.0f ? -1.0f : 1.0f;

    auto* env = state.envelope.data();
    auto* g = gainDb.data();
    const float* wk = work.data();
    int anyOver = 0;

    // Envelopes, and whether any weighted bin reaches the knee (branch-free, vectorised).
    for (int k = first; k <= last; ++k)
    {
        const float in = wk[k];
        const float e0 = env[k];
        // With an attack coefficient of 0.88, an envelope at 0 facing an input of 1 reaches 0.88
        // after one hop and about 0.99 after two.
        const float e = e0 + (in - e0) * (in > e0 ? ca : cr);
        env[k] = e;
        anyOver |= (int) (weights[k] > activeWeight) & (int) (e + levelFloor >= kneeStart);
    }

    int overFirst = K, overLast = -1;

    // When this is skipped the gains keep old values, but they aren't read: the non-zero range
    // stays empty and the method returns below.
    if (anyOver != 0)
    {
        for (int k = first; k <= last; ++k)
        {
            const float e = env[k];
            float gk = 0.0f;

            if (weights[k] > activeWeight && e + levelFloor >= kneeStart)
            {
                // The knee spans 3 dB either side of the threshold: an overshoot of -3 gives 0, 0
                // gives 0.75, and 3 gives 3, where it meets the straight line. The test against -3
                // also catches rounding differences between this logarithm and the linear knee
                // start.
                float over = 20.0f * std::log10 (e + levelFloor) + levelOffset;

                if (over < -3.0f)
                    over = 0.0f;
                else if (over <= 3.0f)
                    over = (over + 3.0f) * (over + 3.0f) / 12.0f;

                // For a range of -6 dB, an overshoot of 8 dB is capped at 6, and a weight of 0.5
                // makes it -3 dB.
                gk = weights[k] * sign * std::min (over, rangeLimit);

                if (gk != 0.0f)
                {
                    overFirst = std::min (overFirst, k);
                    overLast = k;
                }
            }

            g[k] = gk;
        }
    }

    float shownGain = 0.0f;

    // The envelopes have already been updated by this point, so they keep following the signal
    // while the band has no effect.
    if (overFirst > overLast || ! placementActs (s.placement, mainChannels))
    {
        // Nothing over the knee (or nothing this band can change): unity gain everywhere.
        clearBandOutput (index, bandProcessors);
        return;
    }

    // Smooth over 5 bins; gains are non-zero only in [overFirst, overLast], so the
    // smoothed gain is non-zero only within two bins of it.
    const int sFirst = std::max (0, overFirst - smoothingRadius);
    const int sLast = std::min (K - 1, overLast + smoothingRadius);
    const auto activity = (float) state.activity;

    // Zero padding around the gains lets every bin but the two at each edge of the
    // spectrum take the plain 5-bin sum.
    for (int k = std::max (0, sFirst - smoothingRadius); k < overFirst; ++k)
        g[k] = 0.0f;

    // Bins outside this band's weighted range may still hold gains from another band or an earlier
    // hop, and the 5-bin sum would pick them up. If the gains lie in bins 40 to 42, smoothing
    // covers 38 to 44 and reads 36 to 46.
    for (int k = overLast + 1; k <= std::min (K - 1, sLast + smoothingRadius); ++k)
        g[k] = 0.0f;

    auto* sm = smoothedDb.data();
    // This is the array that held the magnitudes. They were last needed by the envelope loop, so
    // it now takes the linear gains.
    auto* lin = work.data();

    for (int k = sFirst; k <= sLast; ++k)
    {
        float mean;

        if (k >= smoothingRadius && k < K - smoothingRadius)
        {
            mean = (g[k - 2] + g[k - 1] + g[k] + g[k + 1] + g[k + 2]) / 5.0f;
        }
        else
        {
            // At the edges the mean covers only the bins that exist: three for bin 0 and four for
            // bin 1. Dividing by 5 there would weaken the gain at DC and Nyquist.
            const int lo = std::max (0, k - smoothingRadius);
            const int hi = std::min (K - 1, k + smoothingRadius);
            float sum = 0.0f;

            for (int j = lo; j <= hi; ++j)
                sum += g[j];

            mean = sum / (float) (hi - lo + 1);
        }

        // The fade scales the gain in dB, so a -6 dB gain at an activity of 0.5 becomes -3 dB.
        sm[k] = activity * mean;
    }

    for (int k = sFirst; k <= sLast; ++k)
    {
        const float smoothed = sm[k];
        lin[k] = smoothed == 0.0f ? 1.0f : std::exp (smoothed * dbToLog);
        // The value published is the largest smoothed movement in the direction of the range, fade
        // included.
        shownGain = s.range < 0.0f ? std::min (shownGain, smoothed) : std::max (shownGain, smoothed);
    }

    auto* m0 = mainSpectrum[0].data();
    auto* m1 = mainSpectrum[1].data();

    for (int k = sFirst; k <= sLast; ++k)
    {
        const float gk = work[(size_t) k];

        if (gk == 1.0f)
            continue;

        if (mainChannels >= 2)
        {
            switch (s.placement)
            {
                case placeStereo:
                    m0[2 * k] *= gk; m0[2 * k + 1] *= gk;
                    m1[2 * k] *= gk; m1[2 * k + 1] *= gk;
                    break;
                case placeLeft:
                    m0[2 * k] *= gk; m0[2 * k + 1] *= gk;
                    break;
                case placeRight:
                    m1[2 * k] *= gk; m1[2 * k + 1] *= gk;
                    break;
                case placeMid:
                {
                    // Adding the same amount to both channels scales the mid by gk and leaves the
                    // side alone. With gk = 0.5, left 1 and right 0 become 0.75 and -0.25: the mid
                    // goes from 0.5 to 0.25 and the side stays 0.5.
                    const float h = 0.5f * (gk - 1.0f);
                    const float dr = h * (m0[2 * k] + m1[2 * k]);
                    const float di = h * (m0[2 * k + 1] + m1[2 * k + 1]);
                    m0[2 * k] += dr; m0[2 * k + 1] += di;
                    m1[2 * k] += dr; m1[2 * k + 1] += di;
                    break;
                }
                case placeSide:
                {
                    const float h = 0.5f * (gk - 1.0f);
                    const float dr = h * (m0[2 * k] - m1[2 * k]);
                    const float di = h * (m0[2 * k + 1] - m1[2 * k + 1]);
                    m0[2 * k] += dr; m0[2 * k + 1] += di;
                    // The opposite sign makes the change cancel in the sum, so only the side is
                    // scaled.
                    m1[2 * k] -= dr; m1[2 * k + 1] -= di;
                    break;
                }
                default:
                    break;
            }
        }
        else
        {
            m0[2 * k] *= gk; m0[2 * k + 1] *= gk;
        }
    }

    if (bandProcessors != nullptr)
        bandProcessors[index].publishGainDb (shownGain);

    writeCurve (index, sFirst, sLast);
}

void SpectralDynamics::writeCurve (int index, int firstNonZero, int lastNonZero) noexcept
{
    // The smoothed array is written only within this range and is shared between bands, so other
    // bins must read as 0 dB rather than as what they hold.
    auto smoothedAt = [&] (int k) { return (k >= firstNonZero && k <= lastNonZero) ? smoothedDb[(size_t) k] : 0.0f; };
    auto* curve = bandCurves + index * curvePoints;

    for (int i = 0; i < curvePoints; ++i)
    {
        const int n = curveBin[i];
        const float a = smoothedAt (n);
        const float b = smoothedAt (n + 1);
        curve[i].store (a + curveFrac[i] * (b - a), std::memory_order_relaxed);
    }

    // Tells clearBandOutput() that there is a curve to wipe when the band next falls idle.
    bands[index].curveIsZero = false;
}

// Finds each bin's weight as the share of the range by which the band's response really moves
// there, from two filter designs that differ only in gain. It runs on the audio thread, so it
// refills the existing array rather than allocating.
void SpectralDynamics::computeBandWeights (int index) noexcept
{
    auto& state = bands[index];
    const auto& s = state.band;
    state.curveChanged = false;
    state.firstBin = 0;
    state.lastBin = -1;

    auto& weights = state.weights;
    zero (weights);

    // A range near 0 would make the division below meaningless. Returning here leaves all weights
    // at 0 and the bin range empty, so the band does nothing.
    if (std::abs (s.range) < 0.01f || ! isGainType (s.type))
        return;

    auto spec = filterSpecOf (s);
    spec.gain = (double) s.gain + (double) s.range;
    const auto withRange = designFilter (spec, sampleRate);

    spec.gain = s.gain;
    const auto withoutRange = designFilter (spec, sampleRate);

    const double topHz = 0.999 * sampleRate / 2.0;

    for (int k = 0; k < numBins; ++k)
    {
        // Bin 0 is evaluated at 1 Hz and the last bin just below Nyquist, 23976 Hz at 48 kHz,
        // which keeps the response away from both ends.
        const double f = std::min (std::max (1.0, k * sampleRate / fftSize), topHz);
        // A negative range divides a negative movement, so the weight is positive either way. With
        // a gain of 3 and a range of -6, the centre of a bell moves from 3 to -3 dB, giving 1;
        // where it moves by only -1.5 dB the weight is 0.25.
        const double w = (responseDb (withRange, f, sampleRate) - responseDb (withoutRange, f, sampleRate)) / (double) s.range;
        // A NaN response (a degenerate design) counts as no movement.
        const float weight = w > 0.0 ? (float) std::min (1.0, w) : 0.0f;
        weights[(size_t) k] = weight;

        if (weight > activeWeight)
        {
            // True only for the first bin above the limit. Bins between the first and last may
            // still have smaller weights, which is why processBand() tests each weight again.
            if (state.firstBin > state.lastBin)
                state.firstBin = k;

            state.lastBin = k;
        }
    }
}

} // namespace vorant
