#pragma once

// The loudness meter: momentary, short-term and integrated loudness after ITU-R BS.1770 /
// EBU R128, fed on the audio thread, read on the message thread.

#include "dsp/Biquad.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vorant
{

/** Loudness of a signal after ITU-R BS.1770-4 / EBU R128: K-weighting, mean
    square over 100 ms blocks, momentary (400 ms), short-term (3 s) and gated
    integrated loudness since the last reset.

    prepare() runs while no audio is processed; process() runs on the audio
    thread and takes no lock and allocates nothing. The three results are
    atomics any thread may read; any thread may ask for a fresh start with
    requestReset(), which the audio thread honours before its next block.
    Up to 8 channels are measured, each with weight 1. */
class LoudnessMeter
{
public:
    static constexpr int maxChannels = 8;
    static constexpr float noValue = -200.0f;      // LUFS published when nothing was measured
    static constexpr int ringBlocks = 30;          // 3 s of 100 ms blocks
    static constexpr int histogramBins = 1000;     // 0.1 LU bins from -70 LUFS
    static constexpr int32_t maxBlockCount = 1000000;

    LoudnessMeter() noexcept;

    /** K-weighting for the rate and a cleared history. A rate that is not a
        finite value above 0 counts as 48000 Hz. */
    void prepare (double sampleRate) noexcept;

    /** Clears every history and publishes noValue for the three results. */
    void reset() noexcept;

    /** Audio thread. */
    void process (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Any thread: asks the audio thread to reset before its next block. */
    void requestReset() noexcept { resetRequested.exchange (1); }

    const BiquadSection& getShelfStage() const noexcept    { return stage1; }
    const BiquadSection& getHighPassStage() const noexcept { return stage2; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    /** Published results in LUFS, noValue until measured. */
    std::atomic<float> momentary { noValue }, shortTerm { noValue }, integrated { noValue };
    std::atomic<int32_t> resetRequested { 0 };

private:
    void completeBlock() noexcept;
    double meanOfNewest (int n) const noexcept;

    BiquadSection stage1, stage2;   // high-frequency shelf, then high pass
    std::array<double, maxChannels> s1a {}, s1b {}, s2a {}, s2b {};

    double sampleRate = 48000.0;
    int32_t blockSize = 4800;   // samples per 100 ms
    int32_t inBlock = 0;
    double blockSum = 0.0;      // squared K-weighted samples, summed over channels

    std::array<double, ringBlocks> blockPower {};
    int32_t blockCount = 0;
    int32_t ringIndex = 0;

    std::array<double, histogramBins> histogramPower {};
    std::array<int32_t, histogramBins> histogramCount {};
};

} // namespace vorant
