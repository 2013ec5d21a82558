#pragma once

#include "dsp/RealFft.h"

#include <cstdint>
#include <vector>

namespace vorant
{
/**
    Finds resonances in a stream of mono samples: an averaged power spectrum of 16384-point
    Hann-windowed frames with 50 % overlap, and the bins that stand out from the mean level of
    their quarter-octave surroundings.

    Fed on the message thread by the resonance finder; one object per analysis, not
    thread-safe. The streaming buffers are allocated at construction; detect() allocates its
    working arrays once per call.
*/
class ResonanceDetector
{
public:
    static constexpr int order = 14;
    static constexpr int fftSize = 1 << order;    // 16384 samples per frame
    static constexpr int numBins = fftSize / 2;   // bins 0 .. 8191 are summed
    static constexpr int hop = fftSize / 2;
    /** A peak quieter than a sine of this level is no resonance: the rounding residue of a
        synthetic tone sits far below it, and nothing there is audible. */
    static constexpr double quietestDbfs = -120.0;

    struct Params
    {
        double minFrequency = 60.0, maxFrequency = 12000.0; // Hz
        double minProminenceDb = 4.5;
        int maxPeaks = 6;
        double depthFactor = 0.7;   // a cut is this part of the prominence ...
        double maxDepthDb = 9.0;    // ... and at most this deep
    };

    struct Peak
    {
        double frequency = 0.0;      // Hz, between bins
        double prominenceDb = 0.0;   // above the ring mean
        double q = 0.0;              // 2 .. 16, from the width at half the prominence
    };

    ResonanceDetector();

    /** Forgets everything fed; a rate that is not above 0 counts as 48000 Hz. */
    void reset (double sampleRate);

    /** Appends samples; every hop samples complete a frame once the first one is full. */
    void add (const float* samples, int count);

    /** The peaks of the averaged spectrum, at most params.maxPeaks of the most prominent, none
        within a sixth of an octave of a more prominent one and none below quietestDbfs, in
        rising frequency. */
    std::vector<Peak> detect (const Params& params) const;

    /** The cut gain a peak becomes: -min(prominence x depth factor, maximum depth) dB. */
    static double cutGainDb (const Peak& peak, const Params& params) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int64_t getTotalSamples() const noexcept { return total; }
    int getFrames() const noexcept { return frames; }
    /** Seconds fed since the reset. */
    double getSeconds() const noexcept { return sampleRate > 0.0 ? (double) total / sampleRate : 0.0; }

private:
    void analyseFrame() noexcept;

    RealFft fft { order };
    std::vector<float> window, staging;
    int fill = 0;
    std::vector<double> power;   // per bin, the sum over frames of the squared magnitude
    int frames = 0;
    int64_t total = 0;
    double sampleRate = 48000.0;
};
} // namespace vorant
