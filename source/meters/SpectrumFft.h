#pragma once

// The analysis spectrum on the match grid from a stream of samples, shared by the analyser
// and the instance registry.

#include "dsp/MatchGrid.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vorant
{

/**
    A spectrum on the match grid from a stream of mono samples: frames of 4096 samples,
    without overlap, Hann-windowed and transformed; each grid point takes the mean power of
    the bins within a twelfth of an octave on either side (a sine centred on a bin reads its
    amplitude squared there), smoothed over frames with a 0.6 s time constant.

    One object per analysed stream; not thread-safe (the instance registry keeps one per
    instance and uses it on the message thread). Allocates only when constructed.
*/
class SpectrumFft
{
public:
    static constexpr int order = 12;
    static constexpr int size = 1 << order;        // 4096 samples per frame
    static constexpr float floorDb = -120.0f;
    static constexpr double smoothingSeconds = 0.6;

    SpectrumFft();

    /** Appends samples to the frame; each time the frame is full it is analysed at
        sampleRate (Hz) and a new frame begins. */
    void append (const float* samples, int count, double sampleRate) noexcept;

    /** Multiplies every smoothed power by factor and recomputes the dB values. */
    void decay (double factor) noexcept;

    /** Forgets the spectrum (every point at -120 dB) and the partial frame. */
    void clear() noexcept;

    /** The smoothed spectrum in dB, at least -120. */
    const std::array<float, matchGridSize>& getSpectrumDb() const noexcept { return spectrumDb; }

    /** The smoothed power per grid point (amplitude squared). */
    const std::array<double, matchGridSize>& getSmoothedPower() const noexcept { return smoothedPower; }

private:
    void analyseFrame (double sampleRate) noexcept;
    void updateDb() noexcept;

    juce::dsp::FFT fft { order };
    alignas (32) std::array<float, size> window;
    alignas (32) std::array<float, size> frame {};
    alignas (32) std::array<float, 2 * size> work {};
    std::array<double, matchGridSize> smoothedPower {};
    std::array<float, matchGridSize> spectrumDb {};
    int frameFill = 0;
};

} // namespace vorant
