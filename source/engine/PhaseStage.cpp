// The phase stage's life and the hand-over of its kernels between the threads: preparation, the
// mode and resolution (configure), requests to the builder thread, and the kernels it publishes
// as they are taken, retired and freed. The convolution runs in PhaseStageConvolution.cpp.

#include "PhaseStage.h"

#include "dsp/DspCommon.h"
#include "dsp/RealFft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>

namespace vorant
{

namespace
{
    constexpr int fdlSlots = maxKernelPartitions;
    constexpr int maxPartSize = kernelPartitionSize (linearPhaseBlockSize);
    constexpr int maxStride = kernelSpectrumStride (linearPhaseBlockSize);
    constexpr int requestSpinsBeforeYield = 21;
} // namespace

//==============================================================================
class PhaseStage::Builder final : public juce::Thread
{
public:
    explicit Builder (PhaseStage& s) : juce::Thread ("VORANT kernel builder"), stage (s) {}

    void run() override { stage.runBuilder (*this); }

private:
    PhaseStage& stage;
};

PhaseStage::PhaseStage()
{
    // juce::dsp::FFT serialises its own FFTW plan creation and destruction, but FFTW's
    // planner is shared by every user of the library in the process (another plug-in, the
    // host): every planner call takes one process-wide mutex from here on (RealFft installs
    // it as the library loads; this only makes sure), before the first FFT of this code is made.
    RealFft::makePlannerThreadSafe();

    retireFifo = std::make_unique<juce::AbstractFifo> (retireQueueSize);
    kernelBuilt = std::make_unique<juce::WaitableEvent>();
    initDefaultBands (requestBands);
    naturalFft = std::make_unique<RealFft> (8);   // B = 256 points
    linearFft = std::make_unique<RealFft> (10);   // B = 1024 points
    fft = naturalFft.get();
    naturalPairFft = std::make_unique<ComplexFft> (8);
    linearPairFft = std::make_unique<ComplexFft> (10);
    pairFft = naturalPairFft.get();
    tailFft = std::make_unique<ComplexFft> (12); // 2 tailPartitionSize points

    // Sized here as well as in prepare, so that a stage configured before its first
    // prepare never touches missing buffers.
    zeroSignalBuffers();

    builder = std::make_unique<Builder> (*this);
}

PhaseStage::~PhaseStage()
{
    stop();
    builder.reset();
}

void PhaseStage::zeroSignalBuffers() noexcept
{
    // assign keeps the capacity once it exists, so only the first call allocates.
    for (auto& ch : channelBuffers)
    {
        ch.input.assign ((size_t) maxPartSize * 3, 0.0f);
        ch.playing.assign ((size_t) maxPartSize, 0.0f);
        ch.next.assign ((size_t) maxPartSize, 0.0f);
        ch.fdl.assign ((size_t) fdlSlots * 2 * (size_t) maxStride, 0.0f);
    }

    accumulator.assign ((size_t) maxStride * 4, 0.0f); // a split spectrum per channel
    fadeScratch.assign ((size_t) maxPartSize * 2, 0.0f); // the faded-out kernel's output, per channel

    const auto tailStride = (size_t) tailSpectrumStride;
    tailInput.assign ((size_t) 2 * tailInputPartitions * (size_t) maxPartSize, 0.0f);
    tailFdl.assign ((size_t) 2 * tailFdlSlots * 2 * tailStride, 0.0f);
    tailAcc.assign ((size_t) 2 * 2 * 2 * tailStride, 0.0f);
    tailOut.assign ((size_t) 2 * 2 * 2 * tailPartitionSize, 0.0f);
}

void PhaseStage::resetSignal() noexcept
{
    for (auto& ch : channelBuffers)
        for (auto* v : { &ch.input, &ch.playing, &ch.next, &ch.fdl })
            std::fill (v->begin(), v->end(), 0.0f);

    partPos = 0;
    inputSlot = 0;
    fdlPos = 0;
    // The first period computes the second half of the first block (silence, from no input).
    secondHalf = true;
    workPhase = WorkPhase::done;
    workDone = workTotal = 0;

    periodIndex = -1;
    for (auto* v : { &tailInput, &tailFdl, &tailAcc, &tailOut })
        std::fill (v->begin(), v->end(), 0.0f);
    tailKernels = {};
    tailFor = {};
}

void PhaseStage::prepare (double newSampleRate, int numChannels)
{
    stop();

    sampleRate.store (sanitiseSampleRate (newSampleRate));
    channels.store (std::clamp (numChannels, 1, 2));

    zeroSignalBuffers();
    sizeRing();
    resetSignal();

    configure (mode, lpres);

    startBuilder();
}

void PhaseStage::startBuilder()
{
    if (builder->isThreadRunning())
        return;

    // Requests made before this point belong to an earlier preparation; any made from
    // here on are seen even if they arrive before the thread's first look.
    builderSeenCounter = requestCounter.load();
    builtCounter.store (builderSeenCounter);
    builder->startThread (juce::Thread::Priority::low);
}

void PhaseStage::stopBuilder()
{
    builder->stopThread (builderStopTimeoutMs);
}

bool PhaseStage::isBuilderRunning() const
{
    return builder->isThreadRunning();
}

int PhaseStage::numRetiredWaiting() const noexcept
{
    return retireFifo->getNumReady();
}

void PhaseStage::sizeRing() noexcept
{
    // As many input spectra as the mode's kernels have partitions: the slot a new spectrum
    // goes into is the one the last sum read first, still in the cache, rather than one last
    // touched hundreds of periods ago.
    const int length = kernelLength (mode, lpres, sampleRate.load (std::memory_order_relaxed));
    ringSlots = std::clamp ((length + partSize - 1) / partSize, 1, fdlSlots);
}

void PhaseStage::configure (ProcessingMode newMode, LinearResolution newLpres) noexcept
{
    newMode = choiceAt<ProcessingMode> (choiceIndex (newMode));
    newLpres = choiceAt<LinearResolution> (choiceIndex (newLpres));

    if (newMode == mode && newLpres == lpres && generation.load() > 0)
        return;

    mode = newMode;
    lpres = newLpres;
    blockSize = kernelBlockSize (mode);
    partSize = kernelPartitionSize (blockSize);
    stride = kernelSpectrumStride (blockSize);
    fft = mode == ProcessingMode::linearPhase ? linearFft.get() : naturalFft.get();
    pairFft = mode == ProcessingMode::linearPhase ? linearPairFft.get() : naturalPairFft.get();
    sizeRing();
    generation.fetch_add (1);

    for (auto* kernel : { &currentKernel, &previousKernel, &incomingKernel })
        if (retireKernel (*kernel) || holdForRetire (*kernel))
            *kernel = nullptr;

    // Silence: nothing has come in yet, and the first partition period has nothing to compute.
    resetSignal();
}

void PhaseStage::buildKernelNow (ProcessingMode newMode, LinearResolution newLpres, const BandSettings bands[numBands])
{
    configure (newMode, newLpres);

    if (mode == ProcessingMode::zeroLatency)
        return;

    installKernel (partitionKernel (designKernel (mode, lpres, sampleRate.load(), bands, channels.load())));
}

void PhaseStage::installKernel (std::unique_ptr<PartitionedKernel> kernel)
{
    if (kernel == nullptr || mode == ProcessingMode::zeroLatency || kernel->blockSize != blockSize)
        return;

    // No audio runs, and the builder never touches these: free them here.
    for (auto* old : { &currentKernel, &previousKernel, &incomingKernel })
    {
        forgetTail (*old);
        delete std::exchange (*old, nullptr);
    }

    kernel->tag = generation.load();
    currentKernel = kernel.release();
    restartTail();

    // The partition being computed starts again with the new kernel (its input spectra are
    // computed again to the same values).
    planWork();

    // While the builder runs it is the retire queue's only reader; otherwise empty it here.
    if (! isBuilderRunning())
        freeRetiredKernels();
}

bool PhaseStage::requestKernel (const BandSettings bands[numBands]) noexcept
{
    if (mode == ProcessingMode::zeroLatency)
        return true;

    int expected = 0;
    if (! requestLock.compare_exchange_strong (expected, 1))
        return false;

    std::copy (bands, bands + numBands, requestBands);
    requestMode = mode;
    requestLpres = lpres;
    requestTag.exchange (generation.load());
    requestCounter.fetch_add (1);
    requestLock.exchange (0);
    return true;
}

void PhaseStage::requestKernelAndWait (const BandSettings bands[numBands]) noexcept
{
    // The builder holds the request area only while it copies a snapshot.
    while (! requestKernel (bands))
        juce::Thread::yield();

    if (mode == ProcessingMode::zeroLatency)
        return;

    const int wanted = requestCounter.load();
    builder->notify(); // rather than waiting out its idle wait

    while (builtCounter.load() < wanted && builder->isThreadRunning())
        kernelBuilt->wait (builderIdleWaitMs);
}

bool PhaseStage::kernelReady() const noexcept
{
    return mode == ProcessingMode::zeroLatency || (currentKernel != nullptr && currentKernel->tag == generation.load());
}

bool PhaseStage::hasPendingKernel() const noexcept
{
    return pendingKernel.load() != nullptr;
}

int PhaseStage::latencySamples (ProcessingMode mode, LinearResolution lpres, double sampleRate) noexcept
{
    mode = choiceAt<ProcessingMode> (choiceIndex (mode));

    if (mode == ProcessingMode::zeroLatency)
        return 0;

    return kernelLength (mode, lpres, sampleRate) / 2 + kernelBlockSize (mode);
}

void PhaseStage::takePendingKernel() noexcept
{
    auto* taken = pendingKernel.exchange (nullptr);

    if (taken == nullptr)
        return;

    const bool valid = taken->tag == generation.load() && taken->blockSize == blockSize;

    if (valid && incomingKernel != nullptr)
    {
        // A newer kernel replaces the one coming in, which never played.
        if (retireKernel (incomingKernel) || holdForRetire (incomingKernel))
            incomingKernel = nullptr;
    }

    if (valid && incomingKernel == nullptr && hasTail (taken))
    {
        // Its tail is computed over one tail block before it takes over: it comes in at the
        // start of a tail block, otherwise it waits.
        if (periodIndex % tailPeriods == 0)
        {
            incomingKernel = taken;
            return;
        }

        PartitionedKernel* expected = nullptr;
        if (pendingKernel.compare_exchange_strong (expected, taken))
            return;
    }
    else if (valid && incomingKernel == nullptr && previousKernel == nullptr)
    {
        previousKernel = currentKernel; // null without a kernel before: the new one just starts
        currentKernel = taken;
        return;
    }

    if (valid)
    {
        // Still crossfading from an older kernel: keep this one pending, unless the builder
        // has published a newer one meanwhile, which then wins.
        PartitionedKernel* expected = nullptr;
        if (pendingKernel.compare_exchange_strong (expected, taken))
            return;
    }

    if (! retireKernel (taken))
    {
        const bool held = holdForRetire (taken);
        jassert (held); // there is always room: kernels are taken only with two free slots
        juce::ignoreUnused (held);
    }
}

//==============================================================================
bool PhaseStage::retireKernel (PartitionedKernel* kernel) noexcept
{
    if (kernel == nullptr)
        return true;

    forgetTail (kernel);

    if (retireFifo->getFreeSpace() < 1)
        return false;

    int start1, size1, start2, size2;
    retireFifo->prepareToWrite (1, start1, size1, start2, size2);
    retireSlots[(size_t) (size1 > 0 ? start1 : start2)] = kernel;
    retireFifo->finishedWrite (1);
    return true;
}

bool PhaseStage::holdForRetire (PartitionedKernel* kernel) noexcept
{
    if (kernel == nullptr)
        return true;

    forgetTail (kernel);

    for (auto& slot : heldKernels)
    {
        if (slot == nullptr)
        {
            slot = kernel;
            return true;
        }
    }

    return false;
}

void PhaseStage::flushHeldKernels() noexcept
{
    for (auto& slot : heldKernels)
        if (slot != nullptr && retireKernel (slot))
            slot = nullptr;
}

int PhaseStage::numFreeHeldSlots() const noexcept
{
    return (int) std::count (heldKernels.begin(), heldKernels.end(), nullptr);
}

void PhaseStage::freeRetiredKernels() noexcept
{
    int start1, size1, start2, size2;
    retireFifo->prepareToRead (retireFifo->getNumReady(), start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        delete std::exchange (retireSlots[(size_t) (start1 + i)], nullptr);
    for (int i = 0; i < size2; ++i)
        delete std::exchange (retireSlots[(size_t) (start2 + i)], nullptr);

    retireFifo->finishedRead (size1 + size2);
}

void PhaseStage::stop()
{
    stopBuilder();

    freeRetiredKernels();
    delete pendingKernel.exchange (nullptr);
    delete std::exchange (currentKernel, nullptr);
    delete std::exchange (previousKernel, nullptr);
    delete std::exchange (incomingKernel, nullptr);
    tailKernels = {};
    tailFor = {};

    for (auto& slot : heldKernels)
        delete std::exchange (slot, nullptr);
}

//==============================================================================
void PhaseStage::runBuilder (Builder& thread)
{
    int lastCounter = builderSeenCounter;
    BandSettings bands[numBands];

    while (! thread.threadShouldExit())
    {
        freeRetiredKernels();

        if (requestCounter.load() == lastCounter)
        {
            thread.wait (builderIdleWaitMs);
            continue;
        }

        bool locked = false;
        for (int attempt = 0; ! thread.threadShouldExit(); ++attempt)
        {
            int expected = 0;
            if (requestLock.compare_exchange_strong (expected, 1))
            {
                locked = true;
                break;
            }

            if (attempt + 1 >= requestSpinsBeforeYield)
                juce::Thread::yield();
        }

        if (! locked)
            break;

        lastCounter = requestCounter.load();
        std::copy (requestBands, requestBands + numBands, bands);
        const auto wantedMode = requestMode;
        const auto wantedLpres = requestLpres;
        const int tag = requestTag.load();
        requestLock.exchange (0);

        if (wantedMode == ProcessingMode::zeroLatency)
        {
            builtCounter.store (lastCounter);
            kernelBuilt->signal();
            continue;
        }

        const auto impulses = vorant::designKernel (wantedMode, wantedLpres, sampleRate.load(), bands,
                                                    channels.load(),
                                                    [&thread] { return thread.threadShouldExit(); });

        if (thread.threadShouldExit())
            break;

        auto kernel = partitionKernel (impulses);
        kernel->tag = tag;

        // A kernel that comes back was published earlier and never taken.
        delete pendingKernel.exchange (kernel.release());
        builtCounter.store (lastCounter);
        kernelBuilt->signal();
    }
}

} // namespace vorant
