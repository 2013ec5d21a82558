#pragma once

// The real-time engine of one instance: the bands, the spectral and phase stages, gains,
// character, automatic gain, level match and bypass, in their order.

#include "BandProcessor.h"
#include "dsp/BandSettings.h"
#include "dsp/FilterDesign.h"
#include "PhaseStage.h"
#include "SpectralDynamics.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorant
{

/**
    The whole signal path of one instance: 24 band processors, the spectral dynamics
    stage, the FIR stage of Natural and Linear Phase, input and output gain, the band
    auditions (Solo and trigger listen), the character stage, curve automatic gain,
    level match, phase invert and the bypass crossfade.

    Audio is processed in chunks of at most 1024 samples (where the processing mode may
    switch and the latency-bearing stages run in float), each cut into sub-blocks of at
    most 32 samples that run in double precision. A change of mode, Linear Phase
    resolution or spectral need fades out over 15 ms, stays silent until the delay lines
    have filled and a kernel of the new generation is installed, then fades in over 15 ms.

    Threads: process, setBand and setGlobals run on the audio thread and never allocate,
    lock or wait; prepare and reset come from the host's preparation and release, never
    during process. The message thread writes the audition controls and reads the
    published gains through atomics.
*/
class EqEngine
{
public:
    /** Where a change of mode, resolution or spectral need stands. */
    enum class SwitchState : int32_t
    {
        steady,    // running the active path
        fadingOut, // 15 ms fade of the old path
        silent,    // reconfigured; waits for the new latency and, in the phase modes, its kernel
        fadingIn   // 15 ms fade of the new path
    };

    static constexpr int maxChunk = 1024;
    static constexpr int maxSubBlock = 32;
    static constexpr int maxChannels = 2;

    EqEngine();
    ~EqEngine();

    /** A rate of 0, below 0 or not finite runs at 48000 Hz; channels are limited to 1..2. */
    void prepare (double sampleRate, int numChannels);
    void setBand (int index, const BandSettings& settings) noexcept;
    void setGlobals (const EngineGlobals& globals) noexcept;
    void reset() noexcept;

    /** Whether the host renders offline (faster or slower than real time). While it does, a
        band or mode change waits for its FIR kernel before the audio goes on, so a render
        comes out the same every time. Audio thread, before process. */
    void setNonRealtime (bool offline) noexcept { nonRealtime = offline; }

    /** Processes numSamples samples of the first two main channels in place; the second
        main pointer may be null for mono. sidechain may be null. Before the first prepare
        the audio passes unchanged. */
    void process (float* const* main, int numMain, int numSamples,
                  float* const* sidechain, int numSidechain) noexcept;

    /** The automatic gain in dB that offsets the average boost or cut of the used, enabled
        gain-type bands over 40 log-spaced points from 20 Hz to 20 kHz (each read as
        bandResponseDb reads it, so at most 0.49 fs), within +-24 dB. */
    static double curveAutoGainDb (const BandSettings bands[numBands], double sampleRate) noexcept;

    // Audition controls, any thread. -1 (or any index outside 0..23) is none.
    void setSoloBand (int band) noexcept { soloBand.exchange (band); }
    void setTriggerListenBand (int band) noexcept { triggerListenBand.exchange (band); }
    int getSoloBand() const noexcept { return soloBand.load(); }
    int getTriggerListenBand() const noexcept { return triggerListenBand.load(); }
    /** Level of the Solo audition in dB, held within -24..24. */
    void setSoloLevelDb (float db) noexcept;
    float getSoloLevelDb() const noexcept { return soloLevelDb.load(); }

    // Published for the user interface, any thread.
    float getAutoGainDb() const noexcept { return autoGainDb.load (std::memory_order_relaxed); }
    float getLevelMatchDb() const noexcept { return levelMatchDb.load (std::memory_order_relaxed); }
    const BandProcessor& getBandProcessor (int index) const noexcept { return bandProcessors[(size_t) index]; }
    BandProcessor& getBandProcessor (int index) noexcept { return bandProcessors[(size_t) index]; }
    const SpectralDynamics& getSpectralDynamics() const noexcept { return spectral; }

    // Audio-thread state, for the processor and for inspection.
    int getLatencySamples() const noexcept { return latency; }
    ProcessingMode getActiveMode() const noexcept { return activeMode; }
    LinearResolution getActiveLpres() const noexcept { return activeLpres; }
    bool isSpectralActive() const noexcept { return spectralActive; }
    SwitchState getSwitchState() const noexcept { return switchState; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    Character getActiveCharacter() const noexcept { return activeCharacter; }
    double getCharacterMix() const noexcept { return characterMix; }
    double getLevelMatchGain() const noexcept { return levelMatchGain; }
    /** How many times the curve automatic gain has been computed since construction. */
    int getAutoGainComputations() const noexcept { return autoGainComputations; }
    /** How many sub-blocks came out non-finite (or beyond float) and were silenced. */
    int getNonFiniteRecoveries() const noexcept { return nonFiniteRecoveries; }
    /** Whether a FIR kernel still waits to be requested from the builder. */
    bool isKernelPending() const noexcept { return kernelPending; }
    /** The FIR stage, for inspection (its hand-over state may be read from any thread). */
    const PhaseStage& getPhaseStage() const noexcept { return phaseStage; }

private:
    void processChunk (float* const* main, int c, int n, float* const* sidechain, int sc) noexcept;
    void processSubBlock (int c, int n, int sc, bool bandsDone) noexcept;
    bool runsBandsOverChunk (int c, int n, const float* const* main, bool sidechainGiven) noexcept;
    bool laterStagesAreUnity() const noexcept;
    void updateModeSwitch() noexcept;
    bool wantsSpectral() const noexcept;
    bool auditionValid (int band) const noexcept;

    bool subBlockIsFinite (int numChannels, int n) const noexcept;
    bool chunkIsFinite (int numChannels, int n) const noexcept;
    void recoverFromNonFiniteOutput (int numChannels, int n) noexcept;

    void applyCharacter (int numChannels, int n) noexcept;
    void applyLevelMatch (int numChannels, int n) noexcept;
    void clearLevelMatchMeasurement() noexcept;

    // The FIR stage. Its builder thread lives with it; declared first, it is destroyed last.
    PhaseStage phaseStage;
    SpectralDynamics spectral;

    // Mode switch: the configuration the path runs with now, and the fade between two.
    bool spectralActive = false;
    ProcessingMode activeMode = ProcessingMode::zeroLatency;
    LinearResolution activeLpres = LinearResolution::medium;
    SwitchState switchState = SwitchState::steady;
    double switchGain = 1.0, switchStep = 1.0 / (0.015 * 48000.0);
    bool kernelPending = true;
    bool nonRealtime = false;

    // Latency path: ring buffers of the dry input and the sidechain, read `latency` samples late.
    std::array<std::vector<float>, maxChannels> mainDelay, sidechainDelay;
    std::array<std::array<float, maxChunk>, maxChannels> delayedDry {}, delayedSidechain {};
    int32_t latency = 0, writePos = 0, samplesSinceSwitch = 0;

    // Character stage, with the Warm DC blocker's state.
    Character activeCharacter = Character::clean;
    double characterMix = 0.0;
    double dcPrevShaped[maxChannels] {}, dcPrevOut[maxChannels] {};

    // The bands as last set, and their processors.
    std::array<BandProcessor, numBands> bandProcessors;
    BandSettings bands[numBands];

    EngineGlobals globals;
    double sampleRate = 48000.0;
    int32_t numChannels = 2;

    // Gains and the bypass crossfade.
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> inputGain, outputGain, autoGain;
    double bypassMix = 1.0, bypassTarget = 1.0, bypassStep = 1.0 / (0.02 * 48000.0);
    bool bypassResetDone = false, autoGainDirty = true;

    // Auditions: Solo and trigger listen.
    std::atomic<int32_t> soloBand { -1 }, triggerListenBand { -1 };
    std::atomic<float> soloLevelDb { 0.0f };
    int32_t lastTriggerListenBand = -1;
    BiquadSection soloSection;
    BiquadState soloState[maxChannels];
    int32_t lastSoloBand = -1;

    // One sub-block in double precision.
    double wet[maxChannels][maxSubBlock] {}, dry[maxChannels][maxSubBlock] {};
    double sidechainBuf[maxChannels][maxSubBlock] {}, preBand[maxChannels][maxSubBlock] {};
    // A whole chunk after the input gain and the bands, when nothing but filter states moves.
    double chunkWet[maxChannels][maxChunk] {};
    // Whether every band was found steady; a band stays so until it is set, reset or learns.
    bool bandsSteady = false;
    // Whether a band is heard while they are all steady (nothing to run when none is), found
    // with bandsSteady: neither changes until a band is set, reset or learns.
    bool steadyBandsAudible = true;
    int32_t samplesSinceLearnCheck = 0;
    // Whether the chunk being run has its bands run over it while their detectors move
    // (BandProcessor::runDetectingChunk), found by runsBandsOverChunk.
    bool detectingChunk = false;
    // The steady bands' filters gathered once, valid with bandsSteady (for its channel count).
    SteadyBandPlan steadyPlan;
    // Whether a used band is a spectral dynamic one, kept with the bands.
    bool spectralWanted = false;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> invert;
    std::atomic<float> autoGainDb { 0.0f };

    // Level match: K-weighted energies of the delayed input and of the output.
    BiquadSection kShelf, kHighPass;
    BiquadState kInput[maxChannels][2], kOutput[maxChannels][2];
    double inputEnergy = 0.0, outputEnergy = 0.0, levelMatchGain = 1.0;
    bool prevLevelMatch = false;
    std::atomic<float> levelMatchDb { 0.0f };
    bool preBandActive = false;

    int autoGainComputations = 0;
    int nonFiniteRecoveries = 0;

    JUCE_DECLARE_NON_COPYABLE (EqEngine)
};

} // namespace vorant
