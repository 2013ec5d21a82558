#pragma once

// The FIR stage of Natural and Linear Phase in the real-time engine, with the builder
// thread that designs its kernels and the hand-over between them.

#include "dsp/BandSettings.h"
#include "dsp/KernelDesign.h"

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace juce
{
class AbstractFifo;
class WaitableEvent;
} // namespace juce

namespace vorant
{

class ComplexFft;
class RealFft;

/** The FIR stage of the Natural Phase and Linear Phase modes: a uniformly partitioned
    overlap-save convolver with a frequency-domain delay line (partitions of L = B / 2
    samples, B = 1024 in Linear Phase and 256 in Natural Phase, up to 320 partitions) that
    filters the engine's audio in place, plus the "VORANT kernel builder" thread that
    designs its kernels. The delay line holds as many input spectra as the current mode's
    kernels have partitions at the prepared rate; a longer kernel is cut to that length.
    Long Linear Phase kernels that fit run only their first partitions so; the rest runs in
    partitions of tailPartitionSize samples, whose sums are spread over the periods before
    their tail block, and such a kernel takes over only at the start of a tail block, one
    tail block after it is taken.

    The stage delays by B = 2 L, so the output partition that starts playing at the end of
    an input partition is due only one partition period later: the stage computes it
    during that period, a share in every host call in proportion to the samples that call
    moves, instead of all at once in the call that completes a block. What is computed
    does not depend on how the calls are cut; only when.

    Threads:
    - audio thread: process, requestKernel, kernelReady and configure (at the silent point
      of a mode switch). It never allocates, frees, locks or waits here.
    - builder thread: designs and partitions kernels from band snapshots and publishes them
      in the pending slot; it is the only one that frees retired kernels while it runs.
    - prepare, buildKernelNow, installKernel and the destructor run while no audio runs.

    Hand-over: band snapshots travel in a request area guarded by a spin flag that the
    audio thread tries once; finished kernels through one atomic pending slot; kernels the
    audio thread is done with through a 16-slot retire queue (a kernel that finds the queue
    full waits in a few slots owned by the audio thread). The stage delays the signal by
    kernelLength / 2 + B samples. */
class PhaseStage
{
public:
    PhaseStage();
    ~PhaseStage();

    PhaseStage (const PhaseStage&) = delete;
    PhaseStage& operator= (const PhaseStage&) = delete;

    /** Stops the builder, frees every kernel, sizes and zeroes all buffers for the largest
        case, reapplies the current mode and restarts the builder at low priority.
        A rate of 0, below 0 or not finite is taken as 48000 Hz; channels are limited to 1..2. */
    void prepare (double sampleRate, int numChannels);

    /** Sets the processing mode and linear-phase resolution. When anything changes (or
        nothing was configured yet), starts a new generation: the kernels are retired and
        the buffers zeroed, so the stage is silent until a kernel of the new generation
        arrives. Audio thread, or while no audio runs. */
    void configure (ProcessingMode mode, LinearResolution lpres) noexcept;

    /** configure, then (in a phase mode) designs the kernel on the calling thread and
        installs it at once. While no audio runs. */
    void buildKernelNow (ProcessingMode mode, LinearResolution lpres, const BandSettings bands[numBands]);

    /** Installs a finished kernel as the current one, tagged with the current generation.
        A kernel of another block size than the current mode's is freed instead.
        While no audio runs. */
    void installKernel (std::unique_ptr<PartitionedKernel> kernel);

    /** Hands a band snapshot to the builder. Audio thread. True at once in Zero Latency;
        false when the request area is busy (try again on a later call). */
    bool requestKernel (const BandSettings bands[numBands]) noexcept;

    /** For offline rendering only: hands the snapshot to the builder (retrying while the request
        area is busy) and waits until the kernel designed from it is pending, so that it is
        installed at the next block boundary however long the design took. Blocks the calling
        thread: never call it on a real-time thread. Returns at once in Zero Latency. */
    void requestKernelAndWait (const BandSettings bands[numBands]) noexcept;

    /** True in Zero Latency, or when the installed kernel belongs to the current generation. */
    bool kernelReady() const noexcept;

    /** Whether the builder has published a kernel that the audio thread has not taken yet. Any thread. */
    bool hasPendingKernel() const noexcept;

    /** Filters min(prepared channels, numChannels) channels in place. Audio thread. */
    void process (float* const* channelData, int numChannels, int numSamples) noexcept;

    /** Delay of the stage in samples: 0 in Zero Latency, else kernelLength / 2 + B. */
    static int latencySamples (ProcessingMode mode, LinearResolution lpres, double sampleRate) noexcept;

    static int kernelLength (ProcessingMode mode, LinearResolution lpres, double sampleRate) noexcept
    {
        return vorant::kernelLength (mode, lpres, sampleRate);
    }

    static KernelImpulses designKernel (ProcessingMode mode, LinearResolution lpres, double sampleRate,
                                        const BandSettings bands[numBands], int numChannels = 2)
    {
        return vorant::designKernel (mode, lpres, sampleRate, bands, numChannels);
    }

    static std::unique_ptr<PartitionedKernel> partitionKernel (const KernelImpulses& impulses)
    {
        return vorant::partitionKernel (impulses);
    }

    static constexpr int retireQueueSize = 16;
    static constexpr int heldKernelSlots = 4;
    static constexpr int builderIdleWaitMs = 10;
    static constexpr int builderStopTimeoutMs = 2000;

private:
    class Builder;
    friend struct PhaseStageProbe; // test access to the hand-over state

    void stop();
    void startBuilder();
    void stopBuilder();
    bool isBuilderRunning() const;
    int numRetiredWaiting() const noexcept;
    void beginPartition() noexcept;
    void finishPartition() noexcept;
    void sizeRing() noexcept;
    void planWork() noexcept;
    void advanceWork (int target) noexcept;
    int workStep() noexcept;
    void forwardChannel (int channel) noexcept;
    void forwardPair() noexcept;
    void inversePair (const float* acc0, const float* acc1, float* dest0, float* dest1) noexcept;
    int accumulatePartitions (const PartitionedKernel& kernel, int output, int first, int count) noexcept;
    void accumulatePath (const PartitionedKernel& kernel, int output, int input, int first, int count) noexcept;
    int accumulatePair (const PartitionedKernel& kernel, int first, int count) noexcept;
    void inverseToTime (const float* acc, float* dest) noexcept;
    bool usable (const PartitionedKernel* kernel) const noexcept;
    bool hasTail (const PartitionedKernel* kernel) const noexcept;
    int headPartitions (const PartitionedKernel& kernel) const noexcept;
    void tailStep() noexcept;
    void tailForward() noexcept;
    void tailAccumulate (int slot, int first, int last, long long block) noexcept;
    void tailInverse (int slot, int parity) noexcept;
    void addTail (const PartitionedKernel* kernel, int channel, float* dest) const noexcept;
    void forgetTail (const PartitionedKernel* kernel) noexcept;
    void restartTail() noexcept;
    void resetSignal() noexcept;
    void takePendingKernel() noexcept;
    bool retireKernel (PartitionedKernel* kernel) noexcept;
    bool holdForRetire (PartitionedKernel* kernel) noexcept;
    void flushHeldKernels() noexcept;
    int numFreeHeldSlots() const noexcept;
    void freeRetiredKernels() noexcept;
    void zeroSignalBuffers() noexcept;
    void runBuilder (Builder& thread);

    // Retired kernels on their way to the builder, which frees them. Single producer (the
    // audio thread, or the preparing thread while no audio runs), single consumer.
    std::unique_ptr<juce::AbstractFifo> retireFifo;
    std::array<PartitionedKernel*, retireQueueSize> retireSlots {};

    // Read by the builder; written only while it is stopped.
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> channels { 2 };

    // Audio-thread state (or preparing thread while no audio runs).
    ProcessingMode mode = ProcessingMode::zeroLatency;
    LinearResolution lpres = LinearResolution::medium;
    int blockSize = naturalPhaseBlockSize;
    int partSize = kernelPartitionSize (naturalPhaseBlockSize);
    int stride = kernelSpectrumStride (naturalPhaseBlockSize);
    int partPos = 0;       // samples of the current partition period moved so far
    int inputSlot = 0;     // the input partition being collected, of three
    int ringSlots = maxKernelPartitions; // delay-line slots in use: the mode's kernel partitions
    int fdlPos = 0;        // delay-line slot of the newest input spectrum
    bool secondHalf = false; // the partition being computed is the second half of its block
    long long periodIndex = -1; // partition periods since the signal was reset, less one

    // The tail of long kernels (see tailPartitionSize). Tail block t is the output of the
    // partition periods 4 t .. 4 t + 3 (tailPeriods of them); its sums are computed in the
    // four periods before, one step a period: the forward transform, two halves of the
    // multiply-accumulates, the inverse transforms. Each sum is computed for up to two
    // kernels: the current one and, from the start of the tail block before it takes over,
    // the one coming in, so that its tail is there for its crossfade.
    static constexpr int tailPeriods = tailPartitionSize / kernelPartitionSize (linearPhaseBlockSize);
    static constexpr int tailInputPartitions = 16; // the input ring the tail transforms read
    static constexpr int tailFdlSlots = maxTailPartitions;
    std::array<const PartitionedKernel*, 2> tailKernels {};            // the sums being computed
    std::array<std::array<const PartitionedKernel*, 2>, 2> tailFor {}; // [parity][slot]: whose tail it is
    std::unique_ptr<ComplexFft> tailFft;
    std::vector<float> tailInput;   // per channel, tailInputPartitions partitions of L samples
    std::vector<float> tailFdl;     // per channel, tailFdlSlots split spectra of 2 tailSpectrumStride floats
    std::vector<float> tailAcc;     // [slot][channel] split spectra
    std::vector<float> tailOut;     // [parity][slot][channel] tailPartitionSize samples
    PartitionedKernel* incomingKernel = nullptr; // taken, its tail being computed, not yet playing

    // The work of one partition period, done in steps; the cursor says what comes next.
    enum class WorkPhase { forward, accumulate, inverse, done };
    WorkPhase workPhase = WorkPhase::done;
    int workChannel = 0, workPartition = 0;
    bool workOnPrevious = false; // accumulating with the kernel being faded out
    int workDone = 0, workTotal = 0;

    std::unique_ptr<RealFft> naturalFft, linearFft;
    RealFft* fft = nullptr;
    // Both channels at once, through one complex transform.
    std::unique_ptr<ComplexFft> naturalPairFft, linearPairFft;
    ComplexFft* pairFft = nullptr;

    struct ChannelBuffers
    {
        std::vector<float> input;          // three partitions of L samples, a ring
        std::vector<float> playing, next;  // the output partition playing, the one being computed
        std::vector<float> fdl;            // maxKernelPartitions split spectra of 2 stride floats
    };

    std::array<ChannelBuffers, 2> channelBuffers;
    std::vector<float> accumulator; // a split spectrum of 2 stride floats per channel
    std::vector<float> fadeScratch; // the faded-out kernel's output partition, per channel

    PartitionedKernel* currentKernel = nullptr;
    PartitionedKernel* previousKernel = nullptr; // held while the crossfade block is computed
    std::array<PartitionedKernel*, heldKernelSlots> heldKernels {}; // waiting for retire-queue room

    // The builder's newest kernel, not yet taken by the audio thread.
    std::atomic<PartitionedKernel*> pendingKernel { nullptr };

    // Request area: requestBands, requestMode and requestLpres are touched only while
    // holding requestLock (0 free, 1 held).
    std::atomic<int> requestLock { 0 };
    BandSettings requestBands[numBands];
    ProcessingMode requestMode = ProcessingMode::zeroLatency;
    LinearResolution requestLpres = LinearResolution::medium;
    std::atomic<int> requestCounter { 0 };
    std::atomic<int> requestTag { 0 };
    std::atomic<int> generation { 0 };
    // The last request count the builder has published a kernel for (or passed over, in Zero
    // Latency), and the event it signals then: what an offline render waits on.
    std::atomic<int> builtCounter { 0 };
    std::unique_ptr<juce::WaitableEvent> kernelBuilt;

    // The request count the builder has already seen; set before it starts.
    int builderSeenCounter = 0;

    std::unique_ptr<Builder> builder;
};

} // namespace vorant
