// The long-term power spectrum's frames and averages (SpectrumAccumulator.h).

#include "SpectrumAccumulator.h"

#include "dsp/FilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorant
{

// Samples are staged until a frame is full, then windowed and transformed, and each bin's power is
// added to a running sum that gridSpectrum averages into dB on request. The newer half of a frame
// stays staged as the older half of the next, so after the first frame every 4096 samples complete
// another. Bins are mapped to frequencies only at readout, with the single stored rate, so a
// signal at another rate needs a reset first.
struct SpectrumAccumulator::Buffers
{
    alignas (32) std::array<float, size> window;
    alignas (32) std::array<float, size> staging;
    alignas (32) std::array<float, 2 * size> work;
    alignas (32) std::array<double, numBins> power;
};

SpectrumAccumulator::SpectrumAccumulator() : buffers (std::make_unique<Buffers>())
{
    fillHannWindow (buffers->window.data(), buffers->window.size());
    buffers->staging.fill (0.0f);
    buffers->work.fill (0.0f);
    reset (defaultSampleRateHz);
}

SpectrumAccumulator::~SpectrumAccumulator() = default;

void SpectrumAccumulator::reset (double sampleRate) noexcept
{
    rate = sanitiseSampleRate (sampleRate);
    buffers->power.fill (0.0);
    // The staging array needs no clearing: with fill at 0, a whole frame is overwritten before it
    // is analysed.
    fill = 0;
    frames = 0;
    fed = 0;
}

void SpectrumAccumulator::add (const float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    fed += count;
    auto& staging = buffers->staging;

    while (count > 0)
    {
        // From empty, 10000 samples complete one frame with the first 8192; fill drops to 4096 and
        // the other 1808 raise it to 5904.
        const int n = std::min (count, size - fill);
        for (int i = 0; i < n; ++i)
            staging[(size_t) (fill + i)] = std::isfinite (samples[i]) ? samples[i] : 0.0f;

        fill += n;
        samples += n;
        count -= n;

        if (fill == size)
        {
            analyseFrame();
            std::copy (staging.begin() + hop, staging.end(), staging.begin());
            fill = size - hop;
        }
    }
}

void SpectrumAccumulator::analyseFrame() noexcept
{
    auto& b = *buffers;
    for (size_t i = 0; i < (size_t) size; ++i)
        b.work[i] = b.staging[i] * b.window[i];
    // The transform works in place on 2 * size floats, of which the first half is the input.
    std::fill (b.work.begin() + size, b.work.end(), 0.0f);

    fft.performFrequencyOnlyForwardTransform (b.work.data(), true);

    for (size_t k = 0; k < (size_t) numBins; ++k)
        b.power[k] += (double) b.work[k] * (double) b.work[k];
    ++frames;
}

std::vector<float> SpectrumAccumulator::gridSpectrum() const
{
    std::vector<float> out ((size_t) matchGridSize, emptyDb);
    if (frames == 0)
        return out;

    constexpr int topBin = size / 2;
    const double binWidth = rate / size;
    const double below = std::pow (2.0, -1.0 / 12.0), above = std::pow (2.0, 1.0 / 12.0);

    for (int j = 0; j < matchGridSize; ++j)
    {
        const double f = matchGridFrequency (j);
        if (f >= rate / 2.0)
        {
            out[(size_t) j] = j > 0 ? out[(size_t) j - 1] : emptyDb;
            continue;
        }

        // At 48000 Hz a bin is about 5.86 Hz wide, so 1000 Hz averages bins 161 to 181. The lower
        // limit of 1 leaves out DC, and hi is never below lo, so there is at least one bin to
        // divide by.
        const int lo = juce::jlimit (1, topBin, (int) std::floor (f * below / binWidth));
        const int hi = juce::jlimit (lo, topBin, (int) std::ceil (f * above / binWidth));

        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
            sum += buffers->power[(size_t) k];

        // The 1e-20 keeps the logarithm finite: digital silence reads -200 dB once a frame exists,
        // lower than emptyDb.
        out[(size_t) j] = (float) (10.0 * std::log10 (sum / ((double) (hi - lo + 1) * frames) + 1e-20));
    }

    return out;
}

} // namespace vorant
