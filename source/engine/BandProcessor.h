#pragma once

// One band of the real-time engine: its glides, fades, crossfades and dynamics around the
// sections of the filter designer, and the runs of many bands together. Audio thread.

#include "dsp/BandSettings.h"
#include "dsp/FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vorant
{

class BandProcessor;

/** One section of a band as the wavefront sees it: its two-lane coefficients and state, and
    when it is the first section of a band with a detector, that detector's index. */
struct BandSectionRef
{
    const double* co; // b0[2], b1[2], b2[2], a1[2], a2[2]
    double* st;       // s1[2], s2[2]
    int detector = -1; // -1: none
};

/** The filters of a set of steady bands (BandProcessor::isSteady), gathered once by
    planSteadyBands: a host calling with a few samples at a time has them run without every
    band being looked at again. Valid while the bands stay steady and the channel count
    holds; usable only when every band that takes part is a plain Stereo band. */
struct SteadyBandPlan
{
    BandSectionRef refs[numBands * maxSections] {};
    BandProcessor* plain[numBands] {};
    int numRefs = 0, count = 0, numChannels = 0;
    bool usable = false;
};

/** A read-only view of a Learn bin array (180 bins of 0.5 dB from -80 dB) and its
    total count, for taking percentiles. */
struct LearnHistogram
{
    static constexpr int numBins = 180;

    const std::array<std::atomic<uint32_t>, numBins>* bins = nullptr;
    uint64_t total = 0;

    /** Centre of the first bin at which the running count reaches fraction x total;
        10 dB when none does. */
    double percentileDb (double fraction) const noexcept;
};

/** The dynamic gain in dB for a detector level: 6 dB wide quadratic knee around the
    threshold, limited to |range|, negative for a negative range. */
double softKneeGain (double levelDb, double thresholdDb, double rangeDb) noexcept;

/** One-pole smoothing coefficient for a time constant in ms. */
double envelopeCoefficient (double ms, double sampleRate) noexcept;

/**
    Runs one EQ band in the time domain on sub-blocks of at most 32 samples held in
    double precision: the band's filter cascade with its state, 30 ms glides of
    frequency, Q and gain, 30 ms crossfades on structural changes, a 20 ms on/off
    fade, and for a dynamic band a detector whose gain is folded into the design.

    Audio thread: prepare, setBand, reset, beginBlock, process, endBlock and
    processTriggerListen; none of them allocates or locks. Message thread: startLearn,
    stopLearn, learnedSeconds, learnedThreshold, getPublishedGainDb.
*/
class BandProcessor
{
public:
    static constexpr int maxChannels = 2;

    BandProcessor();

    void prepare (double newSampleRate) noexcept;
    void setBand (const BandSettings& newSettings) noexcept;
    void reset() noexcept;

    void beginBlock (int numSamples) noexcept;
    void process (double** channels, int numChannels, int numSamples, double** sidechain, int numSidechain) noexcept;
    void endBlock() noexcept;

    /** Whether the band was silent for the whole last sub-block and stays silent: no fade,
        no pending placement, no dynamic gain, no Learn. */
    bool isIdle() const noexcept
    {
        return onMix <= 0.0 && onTarget <= 0.0 && mixStart <= 0.0 && mixEnd <= 0.0 && ! placementPending
            && dynamicGainDb == 0.0 && ! learning.load (std::memory_order_relaxed);
    }
    /** What beginBlock and endBlock do for an idle band, at a fraction of their cost (a
        silent band still follows its glides, which Solo reads). */
    void idleBlock (int numSamples) noexcept;

    /** Replaces each channel with what the detector hears. */
    void processTriggerListen (double** channels, int numChannels, int numSamples, double** sidechain, int numSidechain) noexcept;

    // Learn (message thread)
    void startLearn() noexcept;
    void stopLearn() noexcept { learning.store (false); }
    bool isLearning() const noexcept { return learning.load(); }
    double learnedSeconds() const noexcept;
    std::optional<float> learnedThreshold() const noexcept;
    LearnHistogram learnHistogram() const noexcept;

    /** For the spectral dynamics stage, which measures a spectral band itself:
        counts one detector level into the Learn histogram and publishes the band's gain. */
    void addLearnLevel (double levelDb, int numSamples) noexcept;
    void publishGainDb (float gainDb) noexcept { publishedGainDb.store (gainDb, std::memory_order_relaxed); }

    /** The band's current dynamic gain, for display; any thread. */
    float getPublishedGainDb() const noexcept { return publishedGainDb.load (std::memory_order_relaxed); }

    // State the engine reads to apply the band (audio thread).
    const BandSettings& getSettings() const noexcept { return settings; }
    int getActivePlacement() const noexcept { return activePlacement; }
    bool isActive() const noexcept { return onMix > 0.0 || onTarget > 0.0; }
    /** Whether the sub-block begun last has any audible mix, including the last
        sub-block of a fade-out (which ends at 0). */
    bool isAudibleThisBlock() const noexcept { return mixStart > 0.0 || mixEnd > 0.0; }
    bool isTimeDomainDynamic() const noexcept { return isTimeDomainDynamicBand (settings); }
    bool isSpectralDynamic() const noexcept { return isSpectralDynamicBand (settings); }
    double getDynamicGainDb() const noexcept { return dynamicGainDb; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The cascade currently running (cascade A), for inspection. */
    const SectionCascade& getCurrentCascade() const noexcept { return cascadeA.design; }
    bool isCrossfading() const noexcept { return xfadePos < 1.0; }
    double getAttackCoefficient() const noexcept { return attackCoef; }
    double getReleaseCoefficient() const noexcept { return releaseCoef; }
    double getAutoReleaseMs() const noexcept { return autoReleaseMs; }

    /** Frequency and Q reached by the glides at the end of the last sub-block (audio thread). */
    double getCurrentFreq() const noexcept { return currentFreq; }
    double getCurrentQ() const noexcept { return currentQ; }

    /** Clears the trigger-listen filter state, for an audition that starts afresh. */
    void clearTriggerListenState() noexcept { listenDetector.clear(); }

    /** Whether this sub-block is a plain filter run: full mix and no crossfade, with no
        detector or one on the band's own input (a dynamic band, or Learn), so that several
        such bands can share one pass (applyBandProcessors). sidechainGiven: whether the
        sub-block comes with a sidechain. */
    bool joinsPlainRun (bool sidechainGiven) const noexcept;

    /** Whether nothing but the filter state moves with time: no glide, fade, crossfade,
        pending placement or structural change, no detector and no Learn. Such a band gives
        the same output and ends in the same state whether a stretch of audio is run as one
        block or as many, so the engine may run it over a whole chunk at once. */
    bool isSteady() const noexcept;

    // Many bands together (BandWavefront.cpp, as the free functions below).

    /** Runs a sequence of plain bands (joinsPlainRun) over n frames in one pass, sample by
        sample through all of their sections, so the recursions of successive bands overlap
        in the CPU instead of waiting for each other; then their detectors side by side on
        the inputs the pass left them. Same result, to the bit, as processing them one by
        one. */
    static void processPlainRun (BandProcessor* const* run, int count, double* L, double* R, int n) noexcept;

    /** What applySteadyBandProcessors does for the bands of a usable plan, with the same
        output and the same state after it. Audio thread. */
    static void runSteadyPlan (const SteadyBandPlan& plan, double* L, double* R, int n) noexcept;

    /** Whether runDetectingChunk can take these bands over n frames: every band is idle, or
        a Stereo band in which nothing moves but its detector and the gain it gives (no
        glide, fade, crossfade, structural change or Learn; a detector of one section on the
        band's own input), and at least one such band detects. Audio thread. */
    static bool canRunDetectingChunk (const BandProcessor* bands, int numBandProcessors, int numChannels, int n,
                                      bool sidechainGiven, bool linearPhase) noexcept;

    /** What applyBandProcessors does over n frames cut into sub-blocks of 32 (the last one
        shorter), for bands that canRunDetectingChunk takes: the same output and the same state
        after it. The bands run in tiles of the wavefront, each tile through every sub-block
        before the next, the state staying in the tile and only its bands' own steps taken
        between its sub-blocks. Audio thread. */
    static void runDetectingChunk (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels, int n,
                                   bool linearPhase) noexcept;

private:
    /** The engine's sub-block: the frames a chunk is cut into, and those a crossfade or fade
        is mixed in at a time. */
    static constexpr int chunkSamples = 32;

    /** runDetectingChunk on the tiles of the kernels this processor runs (BandWavefront.cpp). */
    template <typename Tiles>
    static void runDetectingTiles (Tiles& tiles, BandProcessor* bands, int numBandProcessors, double** channels, int c, int n,
                                   bool linearPhase) noexcept;

    friend struct BandProcessorAccess;
    friend void planSteadyBands (BandProcessor*, int, int, bool, SteadyBandPlan&) noexcept;
    static void planRefs (SteadyBandPlan& plan, int numChannels) noexcept;
    /** Clears the bands (of a plain run or a plan) whose running sections, refs, are no longer finite. */
    static void clearNonFinite (const BandSectionRef* refs, int numRefs, BandProcessor* const* bands, int count) noexcept;

    /** Coefficients held twice, one per channel lane, so that both channels of a stereo
        band run through one SSE2 register. */
    struct alignas (16) LaneSection
    {
        double b0[2], b1[2], b2[2], a1[2], a2[2];

        static LaneSection of (const BiquadSection& s) noexcept
        {
            return { { s.b0, s.b0 }, { s.b1, s.b1 }, { s.b2, s.b2 }, { s.a1, s.a1 }, { s.a2, s.a2 } };
        }
    };

    /** Transposed direct form II state of one section: s1 and s2 for both channels. */
    struct alignas (16) LaneState
    {
        double s1[2], s2[2];
    };

    struct RunningCascade
    {
        SectionCascade design;
        std::array<LaneSection, maxSections> lanes {};
        std::array<LaneState, maxSections> state {};

        void setDesign (const SectionCascade& c) noexcept
        {
            design = c;
            for (size_t k = 0; k < (size_t) maxSections; ++k)
                lanes[k] = LaneSection::of (design.sections[k]);
        }

        /** setDesign with a cascade of one section, writing only what changes. */
        void setSingleSection (const BiquadSection& s) noexcept
        {
            if (design.count != 1)
            {
                SectionCascade c;
                c.append (s);
                setDesign (c);
                return;
            }
            // Sections past the first are the identity already, in the design and in the lanes.
            design.sections[0] = s;
            lanes[0] = LaneSection::of (s);
        }

        void clearState() noexcept { state = {}; }

        bool stateIsFinite() const noexcept
        {
            // Only the running sections: the others neither run nor feed anything.
            const int count = std::clamp ((int) design.count, 0, maxSections);
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
            {
                const auto& s = state[(size_t) k];
                sum += s.s1[0] * 0.0 + s.s1[1] * 0.0 + s.s2[0] * 0.0 + s.s2[1] * 0.0;
            }
            return sum == 0.0; // NaN or Inf anywhere makes the sum NaN
        }
    };

    /** The state of the detector's two sections for both channels, in the layout of the
        kernels (LaneState of section 1, then of section 2). */
    struct alignas (16) DetectorState
    {
        std::array<LaneState, 2> sections {};
        void clear() noexcept { *this = {}; }
    };

    static BandSettings sanitise (const BandSettings& s) noexcept;
    bool structuralChangePending() const noexcept;
    static void runCascade (RunningCascade& c, const double* inL, const double* inR,
                            double* outL, double* outR, int n) noexcept;
    /** The detector and the envelope over n frames of one channel, or of two side by side. */
    void followEnvelope (DetectorState& st, const double* const* in, int numChannels, int n, bool trackPeak) noexcept;

    void designDetector() noexcept;
    void designDetectorSections() noexcept;
    void updateEnvelopeTimes() noexcept;
    void updateKneeBounds() noexcept;
    void clearCascades() noexcept;
    bool detectorRuns() const noexcept;
    /** Whether the band holds still over a chunk but for its detector (canRunDetectingChunk). */
    bool holdsStillButForDetector (bool sidechainGiven) const noexcept;
    /** endBlock and beginBlock (n) of a time-domain dynamic band that holds still but for its
        detector, all but the design: whether the filter is to be redesigned, which the caller
        then does with designCurrent (false). */
    bool stepHeldDetectingBand (int n) noexcept;
    /** cascadeA designed from the designed values; shapeMoved: frequency, Q or structure too. */
    void designCurrent (bool shapeMoved) noexcept;
    /** endBlock's detector level: the dynamic gain, automatic timing and Learn. */
    void followDetectorLevel (bool tdDynamic, bool learnNow) noexcept;

    BandSettings settings;
    double sampleRate = 48000.0;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> freqSmoother, qSmoother;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> gainSmoother;

    double onTarget = 0.0, onMix = 0.0, onStep = 1.0 / (0.02 * 48000.0);
    int32_t activePlacement = placeStereo;
    bool placementPending = false;

    double mixStart = 0.0, mixEnd = 0.0;
    double currentFreq = 1000.0, currentQ = 1.0, currentGain = 0.0;

    double designedFreq = -1.0, designedQ = -1.0, designedGain = 0.0;
    PeakTerms designedPeak; // of a digital Bell, for redesigns in which only the gain moved
    int32_t designedType = numBandTypes, designedSlope = -1;
    bool designedAnalog = false;

    RunningCascade cascadeA, cascadeB;
    double xfadePos = 1.0, xfadeStep = 1.0 / (0.03 * 48000.0), xfadeStart = 1.0, xfadeEnd = 1.0;

    BiquadSection detector[2];
    std::array<LaneSection, 2> detectorLanes {};
    bool detectorTwoSections = false; // the second section is not the identity: it runs
    DetectorState ownDetector, sidechainDetector, listenDetector;
    bool detectorDirty = true;

    double attackMs = 10.0, releaseMs = 150.0;
    double attackCoef = 0.0, releaseCoef = 0.0;
    double envelope[maxChannels] {};

    double autoActivity = 0.0, autoReleaseMs = 30.0, blockPeak = 0.0;
    double kneeFloor = 0.0, rangeCeiling = 0.0; // detector levels past which the gain is known

    std::atomic<bool> learning { false };
    std::array<std::atomic<uint32_t>, LearnHistogram::numBins> bins {};
    std::atomic<uint32_t> learnedSamples { 0 };
    std::atomic<double> learnSampleRate { 48000.0 };
    std::atomic<double> preparedRate { 48000.0 };

    int32_t blockSamples = 0, envelopeChannels = 0;
    double dynamicGainDb = 0.0;
    std::atomic<float> publishedGainDb { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (BandProcessor)
};

// The bands of an engine, run together (BandWavefront.cpp).

/** Runs one engine sub-block through a set of band processors: beginBlock for all,
    then on stereo the Mid and Side bands inside one mid/side encode and decode, then
    the Stereo, Left and Right bands (Mid acts on a mono input; Side and Right never
    do), each group in band order, then endBlock for all. In Linear Phase only the
    time-domain dynamic bands take part. Audio thread. */
void applyBandProcessors (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels,
                          int numSamples, double** sidechain, int numSidechain, bool linearPhase) noexcept;

/** What applyBandProcessors does for bands that are all steady (BandProcessor::isSteady), at
    a fraction of its cost: only their filters run, over n frames of any length, with the
    same output and the same state after it. Audio thread. */
void applySteadyBandProcessors (BandProcessor* bands, int numBandProcessors, double** channels, int numChannels, int n,
                                bool linearPhase) noexcept;

/** Gathers the plan of steady bands for BandProcessor::runSteadyPlan. Audio thread. */
void planSteadyBands (BandProcessor* bands, int numBandProcessors, int numChannels, bool linearPhase,
                      SteadyBandPlan& plan) noexcept;

} // namespace vorant
