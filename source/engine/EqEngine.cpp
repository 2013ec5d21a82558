// The engine's chunks and sub-blocks (EqEngine.h): mode switches, latency delays, the
// global stages and the bypass crossfade.

#include "EqEngine.h"

#include "dsp/BandResponse.h"
#include "dsp/KernelDesign.h"
#include "dsp/VectorPath.h"
#include "Latency.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace vorant
{

namespace
{
constexpr double switchFadeSeconds = 0.015;
constexpr double bypassFadeSeconds = 0.02;
constexpr double gainGlideSeconds = 0.03;
constexpr double invertRampSeconds = 0.02;
constexpr double characterFadeSeconds = 0.02;
constexpr double butterworthQ = 0.7071;

BiquadSection firstSection (int type, double freq, double gain, double q, double sampleRate) noexcept
{
    FilterSpec spec;
    spec.type = type;
    spec.freq = freq;
    spec.gain = gain;
    spec.q = q;
    spec.slope = 12;
    spec.analog = false;
    const auto cascade = designFilter (spec, sampleRate);
    return cascade.count > 0 ? cascade.sections[0] : BiquadSection {};
}
} // namespace

//==============================================================================
EqEngine::EqEngine()
{
    // The kernel path is settled here, where the instance is made: its first question reads
    // the environment, which is no work for the audio thread.
    vectorPath();
    initDefaultBands (bands);
    inputGain.setCurrentAndTargetValue (1.0);
    outputGain.setCurrentAndTargetValue (1.0);
    autoGain.setCurrentAndTargetValue (1.0);
    invert.setCurrentAndTargetValue (1.0);
}

EqEngine::~EqEngine() = default;

bool EqEngine::wantsSpectral() const noexcept
{
    for (const auto& b : bands)
        if (b.used && isSpectralDynamicBand (b))
            return true;
    return false;
}

bool EqEngine::auditionValid (int band) const noexcept
{
    return band >= 0 && band < numBands && bands[band].used;
}

void EqEngine::setSoloLevelDb (float db) noexcept
{
    soloLevelDb.exchange (std::isfinite (db) ? std::clamp (db, -24.0f, 24.0f) : 0.0f);
}

//==============================================================================
void EqEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    numChannels = std::clamp (newNumChannels, 1, maxChannels);

    for (int i = 0; i < numBands; ++i)
    {
        bandProcessors[(size_t) i].setBand (bands[i]);
        bandProcessors[(size_t) i].prepare (sampleRate);
        spectral.setBand (i, bands[i]);
    }

    const int gainSteps = (int) std::floor (gainGlideSeconds * sampleRate);
    for (auto* g : { &inputGain, &outputGain, &autoGain })
    {
        g->reset (gainSteps);
        g->setCurrentAndTargetValue (1.0);
    }
    inputGain.setCurrentAndTargetValue (dbToGain (finiteOr (globals.inputGainDb, 0.0)));
    outputGain.setCurrentAndTargetValue (dbToGain (finiteOr (globals.outputGainDb, 0.0)));
    invert.reset ((int) std::floor (invertRampSeconds * sampleRate));
    invert.setCurrentAndTargetValue (globals.invert ? -1.0 : 1.0);

    bypassStep = 1.0 / (bypassFadeSeconds * sampleRate);
    bypassMix = bypassTarget = globals.bypass ? 0.0 : 1.0;

    // K-weighting of the level-match measurement (BS.1770 pre-filter and RLB high-pass).
    kShelf = firstSection (highShelf, 1681.0, 4.0, butterworthQ, sampleRate);
    kHighPass = firstSection (lowCut, 38.0, 0.0, 0.5, sampleRate);

    phaseStage.prepare (sampleRate, numChannels);
    activeMode = choiceAt<ProcessingMode> (choiceIndex (globals.mode));
    activeLpres = choiceAt<LinearResolution> (choiceIndex (globals.lpres));
    spectral.prepare (sampleRate, numChannels);
    spectralWanted = wantsSpectral();
    spectralActive = spectralWanted;

    // Ring buffers long enough for the largest latency of any mode at this rate, and never
    // shorter than the longest latency the shared formula can report at this rate.
    const int longestKernel = kernelLength (ProcessingMode::linearPhase, LinearResolution::high, sampleRate);
    const int longestLatency = std::max (latencySamplesFor (ProcessingMode::linearPhase, LinearResolution::high, true, sampleRate),
                                         latencySamplesFor (ProcessingMode::naturalPhase, LinearResolution::medium, true, sampleRate));
    const size_t ringLength = (size_t) std::max (longestKernel / 2 + spectralFftSize (sampleRate) + 1025, longestLatency + 1);

    for (int k = 0; k < maxChannels; ++k)
    {
        mainDelay[(size_t) k].assign (ringLength, 0.0f);
        sidechainDelay[(size_t) k].assign (ringLength, 0.0f);
        delayedDry[(size_t) k].fill (0.0f);
        delayedSidechain[(size_t) k].fill (0.0f);
    }

    latency = latencySamplesFor (activeMode, activeLpres, spectralActive, sampleRate);
    writePos = 0;

    phaseStage.buildKernelNow (activeMode, activeLpres, bands);

    kernelPending = false;
    switchState = SwitchState::steady;
    switchGain = 1.0;
    switchStep = 1.0 / (switchFadeSeconds * sampleRate);
    samplesSinceSwitch = 0;

    activeCharacter = choiceAt<Character> (choiceIndex (globals.character));
    characterMix = activeCharacter != Character::clean ? 1.0 : 0.0;
    for (int k = 0; k < maxChannels; ++k)
        dcPrevShaped[k] = dcPrevOut[k] = 0.0;

    autoGainDirty = true;
    reset();
}

void EqEngine::setBand (int index, const BandSettings& s) noexcept
{
    if (index < 0 || index >= numBands || s == bands[index])
        return;

    bands[index] = s;
    bandProcessors[(size_t) index].setBand (s);
    bandsSteady = false;
    spectralWanted = wantsSpectral();
    spectral.setBand (index, s);
    kernelPending = true;
    autoGainDirty = true;
}

void EqEngine::setGlobals (const EngineGlobals& g) noexcept
{
    if (g.autoGain != globals.autoGain)
        autoGainDirty = true;

    globals = g;
    inputGain.setTargetValue (dbToGain (finiteOr (g.inputGainDb, 0.0)));
    outputGain.setTargetValue (dbToGain (finiteOr (g.outputGainDb, 0.0)));
    bypassTarget = g.bypass ? 0.0 : 1.0;
    invert.setTargetValue (g.invert ? -1.0 : 1.0);
}

void EqEngine::reset() noexcept
{
    for (auto& p : bandProcessors)
        p.reset();
    bandsSteady = false;

    for (auto& st : soloState)
        st = {};
    lastSoloBand = -1;

    clearLevelMatchMeasurement();
}

void EqEngine::clearLevelMatchMeasurement() noexcept
{
    inputEnergy = outputEnergy = 0.0;
    for (int k = 0; k < maxChannels; ++k)
        for (int s = 0; s < 2; ++s)
            kInput[k][s] = kOutput[k][s] = {};
}

//==============================================================================
void EqEngine::process (float* const* main, int numMain, int numSamples,
                        float* const* sidechain, int numSidechain) noexcept
{
    int c = std::clamp (numMain, 0, maxChannels);
    int sc = sidechain != nullptr ? std::clamp (numSidechain, 0, maxChannels) : 0;

    // Before the first prepare there are no delay lines to run a latency-bearing mode with.
    if (main == nullptr || numSamples <= 0 || mainDelay[0].empty())
        return;
    if (c > 0 && main[0] == nullptr)
        c = 0;
    if (c == 2 && main[1] == nullptr)
        c = 1;
    if (c == 0)
        return;
    if (sc > 0 && sidechain[0] == nullptr)
        sc = 0;
    if (sc == 2 && sidechain[1] == nullptr)
        sc = 1;

    if (autoGainDirty)
    {
        autoGainDirty = false;
        ++autoGainComputations;
        const double x = globals.autoGain ? curveAutoGainDb (bands, sampleRate) : 0.0;
        autoGain.setTargetValue (dbToGain (x));
        autoGainDb.store ((float) x, std::memory_order_relaxed);
    }

    for (int offset = 0; offset < numSamples; offset += maxChunk)
    {
        const int n = std::min (maxChunk, numSamples - offset);
        float* m[maxChannels] = { main[0] + offset, c > 1 ? main[1] + offset : nullptr };
        float* s[maxChannels] = { sc > 0 ? sidechain[0] + offset : nullptr,
                                  sc > 1 ? sidechain[1] + offset : nullptr };
        processChunk (m, c, n, sc > 0 ? s : nullptr, sc);
    }
}

void EqEngine::updateModeSwitch() noexcept
{
    const auto mode = choiceAt<ProcessingMode> (choiceIndex (globals.mode));
    const auto lpres = choiceAt<LinearResolution> (choiceIndex (globals.lpres));
    if (switchState == SwitchState::steady
        && (mode != activeMode || (mode == ProcessingMode::linearPhase && lpres != activeLpres)
            || spectralWanted != spectralActive))
        switchState = SwitchState::fadingOut;

    if (switchState == SwitchState::fadingOut && switchGain <= 0.0)
    {
        // Silent point: reconfigure the path for the new mode.
        activeMode = mode;
        activeLpres = lpres;
        phaseStage.configure (mode, lpres);
        kernelPending = true;
        spectralActive = spectralWanted;
        spectral.reset();
        latency = latencySamplesFor (activeMode, activeLpres, spectralActive, sampleRate);
        writePos = 0;
        for (int k = 0; k < maxChannels; ++k)
        {
            std::fill (mainDelay[(size_t) k].begin(), mainDelay[(size_t) k].end(), 0.0f);
            std::fill (sidechainDelay[(size_t) k].begin(), sidechainDelay[(size_t) k].end(), 0.0f);
        }
        for (auto& p : bandProcessors)
            p.reset();
        bandsSteady = false;
        samplesSinceSwitch = 0;
        switchState = SwitchState::silent;
    }

    // One try per chunk; a busy request area is retried on the next chunk. Offline, the
    // audio waits for the kernel, so a render does not depend on how fast it runs.
    if (kernelPending && activeMode != ProcessingMode::zeroLatency)
    {
        if (nonRealtime)
        {
            phaseStage.requestKernelAndWait (bands);
            kernelPending = false;
        }
        else if (phaseStage.requestKernel (bands))
        {
            kernelPending = false;
        }
    }

    if (switchState == SwitchState::silent && samplesSinceSwitch >= latency
        && (activeMode == ProcessingMode::zeroLatency || phaseStage.kernelReady()))
        switchState = SwitchState::fadingIn;
}

void EqEngine::processChunk (float* const* main, int c, int n, float* const* sidechain, int sc) noexcept
{
    updateModeSwitch();
    if (switchState == SwitchState::silent)
        samplesSinceSwitch += n;

    if (latency > 0)
    {
        // The rings hold more than the latency; they are walked in runs that wrap neither the
        // write nor the read position and are no longer than the latency, so every sample a
        // run reads was written before it (reading first keeps that true for a read position
        // just ahead of the write position).
        const int L = (int) mainDelay[0].size();
        for (int j = 0; j < n;)
        {
            const int r = writePos >= latency ? writePos - latency : writePos + L - latency;
            const int m = std::min ({ n - j, L - writePos, L - r, (int) latency });
            for (int k = 0; k < c; ++k)
            {
                std::copy_n (mainDelay[(size_t) k].data() + r, m, delayedDry[(size_t) k].data() + j);
                std::copy_n (main[k] + j, m, mainDelay[(size_t) k].data() + writePos);
            }
            for (int k = 0; k < sc; ++k)
            {
                std::copy_n (sidechainDelay[(size_t) k].data() + r, m, delayedSidechain[(size_t) k].data() + j);
                std::copy_n (sidechain[k] + j, m, sidechainDelay[(size_t) k].data() + writePos);
            }
            j += m;
            writePos += m;
            if (writePos >= L)
                writePos = 0;
        }
    }

    if (spectralActive)
    {
        spectral.setInputGainDb (finiteOr (globals.inputGainDb, 0.0));
        spectral.process (main, c, n, sidechain, sc, bandProcessors.data());
    }

    if (latency > 0 && activeMode != ProcessingMode::zeroLatency)
        phaseStage.process (main, c, n);

    // Steady bands give the same output over the whole chunk as over its sub-blocks, for a
    // fraction of the cost: the per-band work of each block and the start and end of the
    // wavefront are paid once instead of 32 times.
    const bool bandsDone = runsBandsOverChunk (c, n, main, sc > 0);

    // No band heard, or none that runs here (in Linear Phase the FIR stage has applied the
    // static ones), and every later stage at unity: the chunk (checked finite) is the output
    // as it stands, bit for bit what the sub-blocks would give. All bands off costs nothing.
    const bool noBandRuns = ! detectingChunk
        && (! steadyBandsAudible || (steadyPlan.usable && steadyPlan.numChannels == c && steadyPlan.numRefs == 0));
    if (bandsDone && noBandRuns && laterStagesAreUnity())
        return;

    if (bandsDone)
    {
        const bool gained = inputGain.getTargetValue() != 1.0;
        const double g = inputGain.getTargetValue();
        for (int k = 0; k < c; ++k)
        {
            const float* src = main[k];
            double* dst = chunkWet[k];
            if (gained)
                for (int j = 0; j < n; ++j)
                    dst[j] = (double) src[j] * g;
            else
                for (int j = 0; j < n; ++j)
                    dst[j] = (double) src[j];
        }
        double* chunkPtr[maxChannels] = { chunkWet[0], chunkWet[1] };
        if (detectingChunk)
            BandProcessor::runDetectingChunk (bandProcessors.data(), numBands, chunkPtr, c, n,
                                              activeMode == ProcessingMode::linearPhase);
        else if (steadyPlan.usable && steadyPlan.numChannels == c)
            BandProcessor::runSteadyPlan (steadyPlan, chunkWet[0], c == 2 ? chunkWet[1] : nullptr, n);
        else if (steadyBandsAudible)
            applySteadyBandProcessors (bandProcessors.data(), numBands, chunkPtr, c, n, activeMode == ProcessingMode::linearPhase);

        // Every later stage at unity and the mode steady: the sub-blocks would only copy the
        // bands' output through, look at it and write it out. A finite chunk is written out
        // at once, to the same bits; one with a sample out of range goes through them, so
        // that the sub-block holding it is recovered as always.
        if (switchState == SwitchState::steady && laterStagesAreUnity() && chunkIsFinite (c, n))
        {
            for (int k = 0; k < c; ++k)
                for (int j = 0; j < n; ++j)
                    main[k][j] = (float) chunkWet[k][j];
            // What the sub-blocks' bypass and audition steps would have left.
            bypassResetDone = false;
            preBandActive = false;
            return;
        }
    }

    // After a recovery from a non-finite output the bands start afresh, so the rest of a chunk
    // whose detecting bands ran over it goes through them sub-block by sub-block again.
    bool bandsRan = bandsDone;
    for (int offset = 0; offset < n; offset += maxSubBlock)
    {
        const int m = std::min (maxSubBlock, n - offset);

        for (int k = 0; k < c; ++k)
        {
            const float* src = main[k] + offset;
            const float* drySrc = latency > 0 ? delayedDry[(size_t) k].data() + offset : src;
            if (bandsRan)
                std::copy (chunkWet[k] + offset, chunkWet[k] + offset + m, wet[k]);
            else
                for (int j = 0; j < m; ++j)
                    wet[k][j] = (double) src[j];
            // With the bands run over the chunk the bypass is fully off, so only the level
            // match reads the dry signal.
            if (! bandsRan || globals.levelMatch)
                for (int j = 0; j < m; ++j)
                    dry[k][j] = (double) drySrc[j];
        }
        for (int k = 0; k < sc; ++k)
        {
            const float* src = latency > 0 ? delayedSidechain[(size_t) k].data() + offset : sidechain[k] + offset;
            for (int j = 0; j < m; ++j)
                sidechainBuf[k][j] = (double) src[j];
        }

        processSubBlock (c, m, sc, bandsRan);

        if (! subBlockIsFinite (c, m))
        {
            recoverFromNonFiniteOutput (c, m);
            bandsRan = bandsRan && ! detectingChunk;
        }

        if (switchState == SwitchState::steady)
        {
            for (int k = 0; k < c; ++k)
                for (int j = 0; j < m; ++j)
                    main[k][offset + j] = (float) wet[k][j];
        }
        else
        {
            const bool silent = switchState == SwitchState::silent;
            const double delta = switchState == SwitchState::fadingOut ? -switchStep
                                                                       : (switchState == SwitchState::fadingIn ? switchStep : 0.0);
            double gains[maxSubBlock];
            double g = switchGain;
            for (int j = 0; j < m; ++j)
            {
                g = std::clamp (g + delta, 0.0, 1.0);
                gains[j] = silent ? 0.0 : g;
            }
            switchGain = silent ? 0.0 : g;

            for (int k = 0; k < c; ++k)
                for (int j = 0; j < m; ++j)
                    main[k][offset + j] = (float) (gains[j] * wet[k][j]);

            if (switchState == SwitchState::fadingIn && switchGain >= 1.0)
                switchState = SwitchState::steady;
        }
    }
}

bool EqEngine::laterStagesAreUnity() const noexcept
{
    // What processSubBlock does after the bands, each at the value that leaves a sample as
    // it is (and the auditions as they were at the last sub-block, so none starts here).
    return inputGain.getTargetValue() == 1.0 && soloBand.load() == lastSoloBand
        && triggerListenBand.load() == lastTriggerListenBand
        && activeCharacter == Character::clean && choiceAt<Character> (choiceIndex (globals.character)) == Character::clean
        && ! autoGain.isSmoothing() && ! outputGain.isSmoothing() && ! invert.isSmoothing()
        && autoGain.getTargetValue() * outputGain.getTargetValue() * invert.getTargetValue() == 1.0
        && ! globals.levelMatch && ! prevLevelMatch && levelMatchGain == 1.0;
}

bool EqEngine::runsBandsOverChunk (int c, int n, const float* const* main, bool sidechainGiven) noexcept
{
    detectingChunk = false;
    // Everything before and around the bands must hold still for the whole chunk: the mode,
    // the bypass, the input gain and the auditions (which hear the input before the bands).
    if (switchState != SwitchState::steady || bypassMix < 1.0 || bypassTarget < 1.0 || inputGain.isSmoothing()
        || auditionValid (soloBand.load()) || auditionValid (triggerListenBand.load()))
        return false;

    if (bandsSteady)
    {
        // A band that starts to learn (asked from the message thread) is found within a
        // sub-block of audio; looking at all 24 in every call would cost more than a
        // single-sample call's audio.
        samplesSinceLearnCheck += n;
        if (samplesSinceLearnCheck >= maxSubBlock)
        {
            samplesSinceLearnCheck = 0;
            for (const auto& p : bandProcessors)
                if (p.isLearning())
                    bandsSteady = false;
        }
    }
    else
    {
        bandsSteady = true;
        steadyBandsAudible = false;
        for (const auto& p : bandProcessors)
        {
            bandsSteady = bandsSteady && p.isSteady();
            steadyBandsAudible = steadyBandsAudible || p.isAudibleThisBlock();
        }
        if (bandsSteady)
            planSteadyBands (bandProcessors.data(), numBands, c, activeMode == ProcessingMode::linearPhase, steadyPlan);
    }
    // Bands that hold still but for their detectors run over the chunk too, sub-block by
    // sub-block inside it.
    if (! bandsSteady)
        detectingChunk = BandProcessor::canRunDetectingChunk (bandProcessors.data(), numBands, c, n, sidechainGiven,
                                                              activeMode == ProcessingMode::linearPhase);
    if (! bandsSteady && ! detectingChunk)
        return false;

    // A non-finite input is recovered from sub-block by sub-block: its exponent bits are all
    // set. Tested on the bits, without an early exit or a compare: adding one to the lowest
    // exponent bit carries into the sign bit only from an exponent of all ones, so the loop is
    // integer ands, adds and ors, which run as vector operations.
    uint32_t carried = 0;
    for (int k = 0; k < c; ++k)
    {
        const float* x = main[k];
        for (int j = 0; j < n; ++j)
        {
            uint32_t bits;
            std::memcpy (&bits, x + j, sizeof bits);
            carried |= (bits & 0x7f800000u) + 0x00800000u;
        }
    }
    const bool finite = (carried & 0x80000000u) == 0;
    detectingChunk = detectingChunk && finite;
    return finite;
}

void EqEngine::processSubBlock (int c, int n, int sc, bool bandsDone) noexcept
{
    // 1. Bypass ramp
    const double start = bypassMix;
    if (bypassMix < bypassTarget)
        bypassMix = std::min (bypassTarget, bypassMix + n * bypassStep);
    else if (bypassMix > bypassTarget)
        bypassMix = std::max (bypassTarget, bypassMix - n * bypassStep);
    const double end = bypassMix;

    // 2. Full bypass: the delayed dry signal, so the latency stays constant.
    if (start <= 0.0 && end <= 0.0)
    {
        for (int k = 0; k < c; ++k)
            std::copy (dry[k], dry[k] + n, wet[k]);
        if (! bypassResetDone)
        {
            reset();
            bypassResetDone = true;
        }
        inputGain.skip (n);
        outputGain.skip (n);
        autoGain.skip (n);
        invert.skip (n);
        return;
    }
    bypassResetDone = false;

    // 3. Input gain (a steady gain of 1 leaves the samples as they are)
    if (bandsDone)
    {
        // applied with the bands, over the whole chunk
    }
    else if (inputGain.isSmoothing())
    {
        for (int j = 0; j < n; ++j)
        {
            const double g = inputGain.getNextValue();
            for (int k = 0; k < c; ++k)
                wet[k][j] *= g;
        }
    }
    else if (const double g = inputGain.getTargetValue(); g != 1.0)
    {
        for (int k = 0; k < c; ++k)
            for (int j = 0; j < n; ++j)
                wet[k][j] *= g;
    }

    // 4. Auditions hear the input before the bands.
    // A chunk run with its bands had no audition at its start; one that starts inside it
    // waits for the next chunk.
    int solo = soloBand.load();
    int listen = triggerListenBand.load();
    if (bandsDone && auditionValid (solo))
        solo = -1;
    if (bandsDone && auditionValid (listen))
        listen = -1;
    const bool soloValid = auditionValid (solo);
    const bool listenValid = auditionValid (listen);
    preBandActive = soloValid || listenValid;
    if (preBandActive)
    {
        if (latency == 0)
        {
            for (int k = 0; k < c; ++k)
                std::copy (wet[k], wet[k] + n, preBand[k]);
        }
        else
        {
            // Without the FIR and spectral stages: the delayed input times the input gain.
            const double g = inputGain.getCurrentValue();
            for (int k = 0; k < c; ++k)
                for (int j = 0; j < n; ++j)
                    preBand[k][j] = dry[k][j] * g;
        }
    }

    double* wetPtr[maxChannels] = { wet[0], wet[1] };
    double* scPtr[maxChannels] = { sidechainBuf[0], sidechainBuf[1] };

    // 5. Bands
    if (! bandsDone)
        applyBandProcessors (bandProcessors.data(), numBands, wetPtr, c, n, sc > 0 ? scPtr : nullptr, sc,
                             activeMode == ProcessingMode::linearPhase);

    // 6. Trigger listen
    if (listen != lastTriggerListenBand)
    {
        if (listenValid)
            bandProcessors[(size_t) listen].clearTriggerListenState();
        lastTriggerListenBand = listen;
    }
    if (listenValid)
    {
        for (int k = 0; k < c; ++k)
            std::copy (preBand[k], preBand[k] + n, wet[k]);
        bandProcessors[(size_t) listen].processTriggerListen (wetPtr, c, n, sc > 0 ? scPtr : nullptr, sc);
    }

    // 7. Solo: the region of the band (for a cut, the part it removes).
    if (solo != lastSoloBand)
    {
        for (auto& st : soloState)
            st = {};
        lastSoloBand = solo;
    }
    if (soloValid && ! listenValid)
    {
        const auto& p = bandProcessors[(size_t) solo];
        const double f = p.getCurrentFreq();
        switch (bands[solo].type)
        {
            case bell:
            case notch:
            case bandPass: soloSection = firstSection (bandPass, f, 0.0, std::clamp (p.getCurrentQ(), 0.3, 12.0), sampleRate); break;
            case lowCut:   soloSection = firstSection (highCut, f, 0.0, butterworthQ, sampleRate); break;
            case highCut:  soloSection = firstSection (lowCut, f, 0.0, butterworthQ, sampleRate); break;
            default:       soloSection = firstSection (bandPass, f, 0.0, butterworthQ, sampleRate); break;
        }

        const double level = dbToGain ((double) soloLevelDb.load());
        for (int k = 0; k < c; ++k)
            for (int j = 0; j < n; ++j)
                wet[k][j] = level * biquadStep (soloSection, soloState[k], preBand[k][j]);
    }

    // 8. Character
    applyCharacter (c, n);

    // 9. Automatic gain x output gain x phase invert
    if (autoGain.isSmoothing() || outputGain.isSmoothing() || invert.isSmoothing())
    {
        for (int j = 0; j < n; ++j)
        {
            const double g = autoGain.getNextValue() * outputGain.getNextValue() * invert.getNextValue();
            for (int k = 0; k < c; ++k)
                wet[k][j] *= g;
        }
    }
    else if (const double g = autoGain.getTargetValue() * outputGain.getTargetValue() * invert.getTargetValue(); g != 1.0)
    {
        for (int k = 0; k < c; ++k)
            for (int j = 0; j < n; ++j)
                wet[k][j] *= g;
    }

    // 10. Level match
    applyLevelMatch (c, n);

    // 11. Bypass crossfade against the delayed dry input
    if (start < 1.0 || end < 1.0)
    {
        for (int j = 0; j < n; ++j)
        {
            const double mix = start + (end - start) * (double) (j + 1) / (double) n;
            for (int k = 0; k < c; ++k)
                wet[k][j] = dry[k][j] + mix * (wet[k][j] - dry[k][j]);
        }
    }
}

//==============================================================================
namespace
{
/** Whether n samples are all finite and inside the float range: beyond it a value becomes an
    infinity when it is written out. Compared two at a time with no early exit, so that the
    test costs next to nothing beside the audio. */
bool withinFloatRange (const double* x, int n) noexcept
{
    constexpr double largest = (double) std::numeric_limits<float>::max();
    const __m128d limit = _mm_set1_pd (largest), sign = _mm_set1_pd (-0.0);
    __m128d outside = _mm_setzero_pd();
    int j = 0;
    for (; j + 2 <= n; j += 2) // not (|x| <= largest): a NaN too
        outside = _mm_or_pd (outside, _mm_cmpnle_pd (_mm_andnot_pd (sign, _mm_loadu_pd (x + j)), limit));
    bool bad = _mm_movemask_pd (outside) != 0;
    for (; j < n; ++j)
        bad |= ! (std::abs (x[j]) <= largest);
    return ! bad;
}
} // namespace

bool EqEngine::chunkIsFinite (int c, int n) const noexcept
{
    // As subBlockIsFinite, on the bands' output of the whole chunk.
    bool finite = true;
    for (int k = 0; k < c; ++k)
        finite = withinFloatRange (chunkWet[k], n) && finite;
    return finite;
}

bool EqEngine::subBlockIsFinite (int c, int n) const noexcept
{
    bool finite = true;
    for (int k = 0; k < c; ++k)
        finite = withinFloatRange (wet[k], n) && finite;
    return finite;
}

void EqEngine::recoverFromNonFiniteOutput (int c, int n) noexcept
{
    // Silence for this sub-block, and every recursive state cleared so the next one starts
    // clean; the FIR and delay lines hold only a finite history and clear themselves.
    for (int k = 0; k < c; ++k)
        std::fill (wet[k], wet[k] + n, 0.0);
    reset();
    for (int k = 0; k < maxChannels; ++k)
        dcPrevShaped[k] = dcPrevOut[k] = 0.0;
    ++nonFiniteRecoveries;
}

void EqEngine::applyCharacter (int c, int n) noexcept
{
    const auto wanted = choiceAt<Character> (choiceIndex (globals.character));
    const double step = (double) n / (characterFadeSeconds * sampleRate);

    if (wanted != activeCharacter)
    {
        // The old character fades out before the new one starts.
        characterMix = std::max (0.0, characterMix - step);
        if (characterMix <= 0.0)
            activeCharacter = wanted;
        if (activeCharacter == Character::clean)
            return;
    }
    else if (activeCharacter != Character::clean && characterMix < 1.0)
    {
        characterMix = std::min (1.0, characterMix + step);
    }

    if (activeCharacter == Character::clean || characterMix <= 0.0)
        return;

    const bool warm = activeCharacter == Character::warm;
    const double b = warm ? 0.2 : 0.0;
    const double d = warm ? 1.4 : 1.3;
    const double h = std::tanh (b * d);
    const double s = (1.0 - h * h) * d; // slope of tanh((x + b) d) at x = 0
    const double r = 1.0 - 31.41592653589793 / sampleRate; // DC blocker pole, 1 - 10 pi / fs

    for (int k = 0; k < c; ++k)
    {
        for (int j = 0; j < n; ++j)
        {
            const double x = wet[k][j];
            double y = (std::tanh ((x + b) * d) - h) / s;
            if (warm)
            {
                double out = r * dcPrevOut[k] + y - dcPrevShaped[k];
                // A non-finite sample would stay in the blocker's feedback for ever.
                if (! std::isfinite (out))
                    y = out = 0.0;
                dcPrevShaped[k] = y;
                dcPrevOut[k] = out;
                y = out;
            }
            wet[k][j] = x + characterMix * (y - x);
        }
    }
}

double EqEngine::curveAutoGainDb (const BandSettings bandList[numBands], double rate) noexcept
{
    constexpr int points = 40;
    rate = sanitiseSampleRate (rate);

    double sum[points] {};
    bool counted = false;

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = bandList[b];
        if (! band.used || ! band.on || ! isGainType (band.type))
            continue;

        const auto cascade = designFilter (filterSpecOf (band), rate);

        for (int i = 0; i < points; ++i)
            sum[i] += bandResponseDb (cascade, 20.0 * std::pow (1000.0, (double) i / (points - 1)), rate);
        counted = true;
    }

    if (! counted)
        return 0.0;

    double total = 0.0;
    for (double v : sum)
        total += v;
    const double a = -total / points;
    return std::isfinite (a) ? std::clamp (a, -24.0, 24.0) : 0.0;
}

void EqEngine::applyLevelMatch (int c, int n) noexcept
{
    const bool on = globals.levelMatch;
    if (on && ! prevLevelMatch)
        clearLevelMatchMeasurement();
    prevLevelMatch = on;

    const double a = levelMatchGain;
    double t = a;

    if (on && ! preBandActive)
    {
        double sIn = 0.0, sOut = 0.0;
        for (int k = 0; k < c; ++k)
        {
            for (int j = 0; j < n; ++j)
            {
                const double i = biquadStep (kHighPass, kInput[k][1], biquadStep (kShelf, kInput[k][0], dry[k][j]));
                const double o = biquadStep (kHighPass, kOutput[k][1], biquadStep (kShelf, kOutput[k][0], wet[k][j]));
                sIn += i * i;
                sOut += o * o;
            }
        }

        const double k = std::exp (-(double) n / sampleRate); // 1 s time constant
        const double count = (double) (c * n);
        inputEnergy += (1.0 - k) * (sIn / count - inputEnergy);
        outputEnergy += (1.0 - k) * (sOut / count - outputEnergy);

        if (! std::isfinite (inputEnergy) || ! std::isfinite (outputEnergy))
            clearLevelMatchMeasurement(); // a non-finite sample must not stick in the measurement
        else if (inputEnergy > 1e-7 && outputEnergy > 1e-10)
            t = std::clamp (std::sqrt (inputEnergy / outputEnergy), 0.125, 8.0);
    }
    else if (! on)
    {
        if (a == 1.0)
            return;
        t = 1.0;
    }

    double e = a + (1.0 - std::exp (-(double) n / (0.3 * sampleRate))) * (t - a); // 0.3 s time constant
    if (! on && std::abs (e - 1.0) < 1e-4)
        e = 1.0;

    for (int j = 0; j < n; ++j)
    {
        const double g = a + (e - a) * (double) (j + 1) / (double) n;
        for (int k = 0; k < c; ++k)
            wet[k][j] *= g;
    }

    levelMatchGain = e;
    levelMatchDb.store (e > 0.0 ? (float) std::max (-100.0, 20.0 * std::log10 (e)) : -100.0f, std::memory_order_relaxed);
}

} // namespace vorant
