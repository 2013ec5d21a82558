/*
 * Turns samples drained from a tap into a smoothed level per frequency bin. A pull copies the
 * samples into a ring and computes a frame at each hop; a frame windows and transforms the ring,
 * then merges the result into the displayed and held spectra, which the level queries read by
 * frequency. The count of trailing zero samples and the floor flag carry over between pulls and
 * decide how little a silent frame has to do.
 */
#include "GraphSpectrum.h"

#include "dsp/DspCommon.h"
#include "meters/SampleFifo.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorant
{

GraphSpectrum::GraphSpectrum()
{
    setOrder (defaultOrder);
}

void GraphSpectrum::setOrder (int newOrder)
{
    order = std::clamp (newOrder, minOrder, maxOrder);
    size = 1 << order;
    hop = size / 4;
    fft = std::make_unique<juce::dsp::FFT> (order);

    // Periodic Hann: its frames overlap-add flat at a hop of N / 4.
    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / size));
    // A sine of amplitude 1 on a bin has half the window's sum as its magnitude, hence the 2: at N
    // = 4096 the sum is 2048, the bin holds 1024, and the gain of 1 / 1024 gives 1, or 0 dB.
    windowGain = 2.0f / std::accumulate (window.begin(), window.end(), 0.0f);

    ring.assign ((size_t) size, 0.0f);
    fftBuffer.assign ((size_t) size * 2, 0.0f);
    staging.assign ((size_t) stagingSize, 0.0f);
    writePos = 0;
    silentSamples = size;
    spectrum.assign ((size_t) size / 2 + 1, silenceDb);
    holdSpectrum.assign ((size_t) size / 2 + 1, silenceDb);
    spectrumAtFloor = true;
}

bool GraphSpectrum::pull (SampleFifo& tap, double newSampleRate)
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    framesThisPull = 0;
    bool changed = false;

    for (;;)
    {
        const int count = tap.read (staging.data(), std::min (tap.getNumReady(), stagingSize));
        if (count <= 0)
            return changed;

        for (int s = 0; s < count; ++s)
        {
            const float sample = staging[(size_t) s];
            ring[(size_t) writePos] = sample;
            writePos = (writePos + 1) % size;
            silentSamples = sample == 0.0f ? std::min (silentSamples + 1, size) : 0;
            if (++samplesSinceFrame >= hop)
            {
                samplesSinceFrame = 0;
                if (framesThisPull < maxFramesPerPull)
                {
                    // computeFrame stands first so that it runs even when changed is already true;
                    // the other way round, || would skip it.
                    changed = computeFrame() || changed;
                    ++framesThisPull;
                }
            }
        }
    }
}

bool GraphSpectrum::computeFrame()
{
    // The fall for one hop of audio: 1024 * 40 / 48000 is about 0.85 dB.
    const float fall = (float) hop * fallDbPerSecond / (float) sampleRate;
    bool changed = false, atFloor = true;

    if (silentSamples >= size)
    {
        // Every bin of a silent frame is at the floor, which the hold spectrum never is
        // below: only the fall of the displayed spectrum is left, and nothing once it is down.
        if (spectrumAtFloor)
            return false;

        for (auto& level : spectrum)
        {
            const float next = std::max (level - fall, silenceDb);
            changed = changed || next != level;
            atFloor = atFloor && next == silenceDb;
            level = next;
        }
        spectrumAtFloor = atFloor;
        return changed;
    }

    // writePos is the next place to be overwritten, so it holds the oldest sample and the frame
    // runs oldest to newest.
    for (int i = 0; i < size; ++i)
        fftBuffer[(size_t) i] = ring[(size_t) ((i + writePos) % size)] * window[(size_t) i];
    std::fill (fftBuffer.begin() + size, fftBuffer.end(), 0.0f);

    fft->performFrequencyOnlyForwardTransform (fftBuffer.data(), true);
    ++transforms;

    for (size_t k = 0; k < spectrum.size(); ++k)
    {
        // The 1e-9 keeps log10 away from zero; its -180 dB is then lifted to silenceDb.
        const float level = std::max (20.0f * std::log10 (std::max (1.0e-9f, fftBuffer[k] * windowGain)), silenceDb);
        const float next = std::max (spectrum[k] - fall, level);
        changed = changed || next != spectrum[k];
        atFloor = atFloor && next == silenceDb;
        spectrum[k] = next;
        if (hold && level > holdSpectrum[k])
        {
            holdSpectrum[k] = level;
            changed = true;
        }
    }
    spectrumAtFloor = atFloor;
    return changed;
}

float GraphSpectrum::interpolate (const std::vector<float>& values, double hz) const noexcept
{
    const int last = (int) values.size() - 1;
    // A position in bins: 1000 Hz at N = 4096 and 48 kHz is 85.33, a third of the way from bin 85
    // to 86. Beyond either end, the end bin's level is returned.
    const double x = size * hz / sampleRate;
    if (! std::isfinite (x))
        return silenceDb;

    const int i = (int) std::clamp (std::floor (x), 0.0, (double) last);
    const int j = std::min (i + 1, last);
    const float a = values[(size_t) i];
    return a + (values[(size_t) j] - a) * (float) std::clamp (x - i, 0.0, 1.0);
}

float GraphSpectrum::levelAt (double hz) const noexcept { return interpolate (spectrum, hz); }

float GraphSpectrum::holdLevelAt (double hz) const noexcept { return interpolate (holdSpectrum, hz); }

float GraphSpectrum::maxIn (double lowHz, double highHz) const noexcept
{
    const int last = (int) spectrum.size() - 1;
    const double a = std::ceil (lowHz * size / sampleRate);
    const double b = std::min (std::floor (highHz * size / sampleRate), (double) last);
    // A single bin in the range also lands here: 100 to 110 Hz at N = 4096 and 48 kHz gives 9 and
    // 9, so the level is interpolated at 104.9 Hz. The negated test catches NaN bounds too.
    if (! (a < b))
        return levelAt (std::sqrt (lowHz * highHz));

    float best = silenceDb;
    for (int k = (int) std::max (a, 0.0); k <= (int) b; ++k)
        best = std::max (best, spectrum[(size_t) k]);
    return best;
}

void GraphSpectrum::setHold (bool on)
{
    hold = on;
    if (! on)
        std::fill (holdSpectrum.begin(), holdSpectrum.end(), silenceDb);
}

} // namespace vorant
