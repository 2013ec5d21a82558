#pragma once

// The spectral dynamics stage of the real-time engine: dynamic bands applied per FFT bin
// of overlapping frames, with the latency of one frame. Audio thread.

#include "dsp/BandSettings.h"
#include "dsp/DspCommon.h"

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace juce::dsp { class FFT; }

namespace vorant
{

class BandProcessor;
class RealFft;

/** FFT size of the spectral dynamics stage at a sample rate: 2048 up to 48 kHz,
    4096 up to 96 kHz, 8192 up to 192 kHz, at most 16384. A rate of 0 or a
    non-finite rate counts as 48 kHz. The stage delays the signal by this many samples. */
int spectralFftSize (double sampleRate) noexcept;

/** Frequency-resolved dynamics for the bands with the "Spectral" option.

    A short-time Fourier processor (periodic Hann window, hop N/4, overlap-add) in
    which every bin inside a spectral dynamic band has its own envelope and soft-knee
    gain computer, so only the frequencies that cross the threshold are turned down
    (negative range) or up (positive range). The band's static curve is applied
    elsewhere (band processor or FIR kernel); this stage applies only the dynamic
    deviation, weighted per bin by how far the band's curve moves when its full range
    is applied.

    Threads: prepare() runs with no audio processing (it allocates and creates the
    FFT). setBand(), setInputGainDb(), reset() and process() run on the audio thread
    and never allocate or lock. bandGainDb() and copyBandCurve() may be called from
    any thread: the curves are relaxed atomics, so a reader may see a mix of two
    hops, which only affects a drawn frame.
*/
class SpectralDynamics
{
public:
    static constexpr int curvePoints = matchGridSize;

    SpectralDynamics();
    ~SpectralDynamics();

    SpectralDynamics (const SpectralDynamics&) = delete;
    SpectralDynamics& operator= (const SpectralDynamics&) = delete;

    /** Sizes everything for the rate and clears the state. Not on the audio thread. */
    void prepare (double sampleRate, int channels);

    /** Stores a band; an unchanged band costs nothing. Non-finite values keep the
        field's previous value. */
    void setBand (int index, const BandSettings& band) noexcept;

    /** The engine's input gain in dB, added to the level of the main signal (this
        stage runs before the engine applies it). */
    void setInputGainDb (double gainDb) noexcept;

    /** Clears rings, envelopes and curves; bands that are spectral at this moment
        start fully engaged. */
    void reset() noexcept;

    /** Audio thread, in place. The main signal comes out delayed by exactly
        getFftSize() samples. sidechainData may be null (sidechainChannels 0).
        bandProcessors points at the engine's 24 band processors (or is null): their
        learning flag is read, their Learn bins and published gain are written. */
    void process (float* const* channelData, int numChannels, int numSamples,
                  const float* const* sidechainData, int sidechainChannels,
                  BandProcessor* bandProcessors) noexcept;

    int getFftSize() const noexcept   { return fftSize; }
    int getHopSize() const noexcept   { return hopSize; }
    int getNumBins() const noexcept   { return numBins; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return channels; }
    const BandSettings& getBand (int index) const noexcept;

    /** Current spectral gain of a band in dB at match-grid point 0..239. Any thread. */
    float bandGainDb (int band, int point) const noexcept;

    /** Copies the 240 points of a band's curve. Any thread. */
    void copyBandCurve (int band, float* destination) const noexcept;

private:
    struct BandState
    {
        BandSettings band;
        bool curveChanged = true;
        double activity = 0.0;
        bool wasActive = false;
        bool curveIsZero = true;
        std::vector<float> weights;    // K, 0..1
        std::vector<float> envelope;   // K, linear magnitude
        int firstBin = 0, lastBin = -1;          // bins with weight > 0.001
        int trackedFirst = 0, trackedLast = -1;  // bins whose envelope followed the last hop
    };

    void runHop (BandProcessor* bandProcessors) noexcept;
    void analyse (const std::vector<float>& ring, std::vector<float>& spectrum) noexcept;
    void analysePair (const std::vector<float>& ringA, const std::vector<float>& ringB,
                      std::vector<float>& spectrumA, std::vector<float>& spectrumB) noexcept;
    void synthesise (std::vector<float>& spectrum, std::vector<float>& ring) noexcept;
    void synthesisePair() noexcept;
    void processBand (int index, BandProcessor* bandProcessors) noexcept;
    void computeBandWeights (int index) noexcept;
    void clearBandOutput (int index, BandProcessor* bandProcessors) noexcept;
    void writeCurve (int index, int firstNonZero, int lastNonZero) noexcept;

    double sampleRate = 48000.0;
    int fftSize = 2048, hopSize = 512, numBins = 1025, channels = 2;
    double inputGainDb = 0.0;

    std::unique_ptr<juce::dsp::FFT> fft;      // complex: two real frames at once
    std::unique_ptr<RealFft> realFft;         // a single real frame
    std::vector<float> window;          // N, periodic Hann
    std::vector<float> synthesisWindow; // N, window x 2/3 (the squared window sums to 1.5)
    std::vector<float> overlapWindow;   // N, window^2 x 2/3, the pass-through hop

    std::vector<float> inputRing[2], outputRing[2], sidechainRing[2];
    std::vector<float> mainSpectrum[2], sidechainSpectrum[2];   // 2N, interleaved complex
    std::vector<std::complex<float>> packedIn, packedOut;       // N: two real frames in one complex FFT

    std::vector<float> detector, gainDb, smoothedDb, work;      // K each

    int ringPos = 0, hopCount = 0;
    int mainChannels = 0, sidechainChannelsThisBlock = 0;
    bool sidechainAvailable = false;

    BandState bands[numBands];

    int curveBin[curvePoints] {};
    float curveFrac[curvePoints] {};
    std::atomic<float> bandCurves[numBands * curvePoints];   // dB, band-major
};

} // namespace vorant
