#pragma once

// The long-term spectrum that EQ match measures a signal by.

#include "dsp/DspCommon.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorant
{

/**
    The long-term power spectrum of a mono signal, for EQ match: 8192-point frames with a
    symmetric Hann window and 50 % overlap (hop 4096), the squared magnitude of every bin
    summed over all frames. gridSpectrum turns the sum into the mean power within a
    semitone on either side of each match-grid point, in dB.

    The levels are relative: neither the window nor the FFT size is normalised out, since
    only the shape of a spectrum counts when two are compared. Samples that are not finite
    count as silence, so one bad sample cannot poison the whole spectrum.

    All buffers are allocated by the constructor; reset and add allocate nothing. One
    thread at a time (the match panel's message thread, or the reference analysis worker
    with its own accumulator).
*/
class SpectrumAccumulator
{
public:
    static constexpr int order = 13;
    static constexpr int size = 1 << order;     // 8192 samples per frame
    static constexpr int hop = size / 2;        // 4096
    static constexpr int numBins = size / 2 + 1;
    /** What every grid point reads before the first frame. */
    static constexpr float emptyDb = -150.0f;

    SpectrumAccumulator();
    ~SpectrumAccumulator();

    /** Stores the rate (48000 for one that is not positive and finite) and forgets every
        frame, the sample count and the partial frame. */
    void reset (double sampleRate) noexcept;

    /** Feeds count samples; every time 8192 are staged a frame is analysed. */
    void add (const float* samples, int count) noexcept;

    /** 240 values in dB on the match grid: 10 log10 (mean power per bin and frame within a
        semitone on either side + 1e-20); emptyDb everywhere without a frame. Points at or
        above half the sample rate repeat the point below them. */
    std::vector<float> gridSpectrum() const;

    int framesAccumulated() const noexcept { return frames; }
    int64_t samplesFed() const noexcept { return fed; }
    double getSampleRate() const noexcept { return rate; }
    /** samplesFed / sample rate. */
    double secondsFed() const noexcept { return (double) fed / rate; }

private:
    void analyseFrame() noexcept;

    struct Buffers;
    juce::dsp::FFT fft { order };
    std::unique_ptr<Buffers> buffers;
    int fill = 0;
    int frames = 0;
    int64_t fed = 0;
    double rate = defaultSampleRateHz;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAccumulator)
};

} // namespace vorant
