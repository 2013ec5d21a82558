#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorant
{

class SampleFifo;

/**
    The frequency graph's analyser engine for one sample tap: frames of N = 2^order samples
    (order 10..14), a new frame every N / 4 samples, Hann-windowed and scaled so that a
    full-scale sine on a bin reads 0 dB. The displayed spectrum falls by at most
    fallDbPerSecond and rises at once; the hold spectrum keeps each bin's highest level while
    hold is on.

    A pull computes at most 8 frames, however much audio waited: the ring still takes every
    sample, so the next frame shows the newest audio, and a late tick costs no more than
    eight FFTs. A frame over a ring of digital silence needs no FFT (every bin is at the
    floor), and once the displayed spectrum has fallen to the floor such a frame changes
    nothing at all: silence flowing costs a copy of its samples.

    Message thread only (the graph's timer). Allocates in setOrder only.
*/
class GraphSpectrum
{
public:
    static constexpr int minOrder = 10, maxOrder = 14, defaultOrder = 12;
    static constexpr int stagingSize = 8192;
    static constexpr int maxFramesPerPull = 8;
    static constexpr float silenceDb = -150.0f;

    GraphSpectrum();

    /** A new FFT size (clamped to 10..14) with an empty ring and both spectra at -150 dB. */
    void setOrder (int order);
    int getOrder() const noexcept { return order; }
    int getSize() const noexcept { return size; }
    int getHop() const noexcept { return hop; }

    /** Drains the tap; true when a frame changed the spectrum or the hold spectrum. */
    bool pull (SampleFifo& tap, double sampleRate);

    /** The displayed and the held level at a frequency, linear between bins. */
    float levelAt (double hz) const noexcept;
    float holdLevelAt (double hz) const noexcept;
    /** The highest displayed level of the bins between two frequencies; the level at their
        geometric mean when no bin lies strictly between them. */
    float maxIn (double lowHz, double highHz) const noexcept;

    /** Off clears the hold spectrum. */
    void setHold (bool on);
    bool isHolding() const noexcept { return hold; }

    const std::vector<float>& getSpectrum() const noexcept { return spectrum; }
    const std::vector<float>& getHoldSpectrum() const noexcept { return holdSpectrum; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The FFTs computed so far: what the frames cost. */
    std::uint64_t getTransforms() const noexcept { return transforms; }

    /** How fast the display may fall, dB per second; 0 freezes it (it only rises then). */
    float fallDbPerSecond = 40.0f;

private:
    /** One frame from the ring; true when it changed a displayed or held level. */
    bool computeFrame();
    float interpolate (const std::vector<float>& values, double hz) const noexcept;

    int order = defaultOrder;
    int size = 1 << defaultOrder;
    int hop = size / 4;
    double sampleRate = 48000.0;
    bool hold = false;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window, ring, fftBuffer, spectrum, holdSpectrum, staging;
    int writePos = 0;
    int samplesSinceFrame = 0;
    /** The newest samples that are exactly zero, at most size: the whole ring is silent at size. */
    int silentSamples = 0;
    /** Every displayed level is at silenceDb. */
    bool spectrumAtFloor = true;
    int framesThisPull = 0;
    float windowGain = 1.0f;
    std::uint64_t transforms = 0;
};

} // namespace vorant
