#include "PhaseStage.h"

#include "FilterDesign.h"
#include "RealFft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>

namespace vorant
{

namespace
{
    constexpr int fdlSlots = maxKernelPartitions;
    constexpr int maxBins = linearPhaseBlockSize + 1;
    constexpr int requestSpinsBeforeYield = 21;

    /** acc += x * h, bin by bin, on interleaved (re, im) pairs. */
    void multiplyAccumulate (float* __restrict acc, const float* __restrict x,
                             const float* __restrict h, int numBins) noexcept
    {
        for (int k = 0; k < 2 * numBins; k += 2)
        {
            const float xr = x[k], xi = x[k + 1];
            const float hr = h[k], hi = h[k + 1];
            acc[k] += xr * hr - xi * hi;
            acc[k + 1] += xr * hi + xi * hr;
        }
    }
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

//==============================================================================
PhaseStage::PhaseStage()
{
    // juce::dsp::FFT serialises its own FFTW plan creation and destruction, but FFTW's
    // planner is shared by every user of the library in the process (another plug-in, the
    // host): FFTW locks it itself from here on, before the first FFT of this code is made.
    RealFft::makePlannerThreadSafe();

    retireFifo = std::make_unique<juce::AbstractFifo> (retireQueueSize);
    kernelBuilt = std::make_unique<juce::WaitableEvent>();
    initDefaultBands (requestBands);
    naturalFft = std::make_unique<RealFft> (9);   // 2 x 256 points
    linearFft = std::make_unique<RealFft> (11);   // 2 x 1024 points
    fft = naturalFft.get();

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
        ch.input.assign ((size_t) linearPhaseBlockSize, 0.0f);
        ch.previousInput.assign ((size_t) linearPhaseBlockSize, 0.0f);
        ch.output.assign ((size_t) linearPhaseBlockSize, 0.0f);
        ch.fdl.assign ((size_t) fdlSlots * (size_t) maxBins, {});
    }

    accumulator.assign ((size_t) maxBins, {});
    previousAccumulator.assign ((size_t) maxBins, {});
}

void PhaseStage::prepare (double newSampleRate, int numChannels)
{
    stop();

    sampleRate.store (sanitiseSampleRate (newSampleRate));
    channels.store (std::clamp (numChannels, 1, 2));

    zeroSignalBuffers();
    blockPos = 0;
    fdlPos = 0;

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

void PhaseStage::configure (ProcessingMode newMode, LinearResolution newLpres) noexcept
{
    newMode = choiceAt<ProcessingMode> (choiceIndex (newMode));
    newLpres = choiceAt<LinearResolution> (choiceIndex (newLpres));

    if (newMode == mode && newLpres == lpres && generation.load() > 0)
        return;

    mode = newMode;
    lpres = newLpres;
    blockSize = kernelBlockSize (mode);
    fft = mode == ProcessingMode::linearPhase ? linearFft.get() : naturalFft.get();
    generation.fetch_add (1);

    for (auto* kernel : { &currentKernel, &previousKernel })
        if (retireKernel (*kernel) || holdForRetire (*kernel))
            *kernel = nullptr;

    blockPos = 0;
    fdlPos = 0;

    for (auto& ch : channelBuffers)
    {
        std::fill (ch.input.begin(), ch.input.end(), 0.0f);
        std::fill (ch.previousInput.begin(), ch.previousInput.end(), 0.0f);
        std::fill (ch.output.begin(), ch.output.end(), 0.0f);
        std::fill (ch.fdl.begin(), ch.fdl.end(), std::complex<float>{});
    }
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
    delete currentKernel;
    delete previousKernel;
    previousKernel = nullptr;

    kernel->tag = generation.load();
    currentKernel = kernel.release();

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

//==============================================================================
void PhaseStage::process (float* const* channelData, int numChannels, int numSamples) noexcept
{
    if (mode == ProcessingMode::zeroLatency || channelData == nullptr)
        return;

    const int numProcessed = std::min ({ channels.load (std::memory_order_relaxed), numChannels, 2 });

    if (numProcessed <= 0)
        return;

    int done = 0;

    while (done < numSamples)
    {
        const int n = std::min (numSamples - done, blockSize - blockPos);

        for (int c = 0; c < numProcessed; ++c)
        {
            auto& ch = channelBuffers[(size_t) c];
            float* x = channelData[c] + done;
            std::copy_n (x, n, ch.input.data() + blockPos);
            std::copy_n (ch.output.data() + blockPos, n, x);
        }

        blockPos += n;
        done += n;

        if (blockPos == blockSize)
        {
            convolveBlock();
            blockPos = 0;
        }
    }
}

void PhaseStage::convolveBlock() noexcept
{
    const int b = blockSize;
    const int numBins = b + 1;
    const int currentGeneration = generation.load();

    flushHeldKernels();

    // A kernel left over from an earlier mode, if it could not be retired then, is never
    // convolved.
    if (currentKernel != nullptr && (currentKernel->tag != currentGeneration || currentKernel->blockSize != b))
        if (retireKernel (currentKernel) || holdForRetire (currentKernel))
            currentKernel = nullptr;

    // Taking a kernel may leave one behind (the replaced one after its crossfade, or the
    // taken one if it is stale) and a later configure may leave one more: take only with
    // room for both, otherwise it stays pending.
    if (numFreeHeldSlots() >= 2)
        takePendingKernel();

    const int numChannels = channels.load (std::memory_order_relaxed);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& ch = channelBuffers[(size_t) c];
        std::copy_n (ch.previousInput.data(), b, fft->getTime());
        std::copy_n (ch.input.data(), b, fft->getTime() + b);
        fft->forward();
        std::copy_n (fft->getBins(), numBins, ch.fdl.data() + (size_t) fdlPos * (size_t) numBins);
        std::copy_n (ch.input.data(), b, ch.previousInput.data());
    }

    const bool haveKernel = currentKernel != nullptr && currentKernel->tag == currentGeneration
                         && currentKernel->blockSize == b && currentKernel->numPartitions > 0;

    for (int o = 0; o < numChannels; ++o)
    {
        auto& ch = channelBuffers[(size_t) o];

        if (! haveKernel)
        {
            std::fill_n (ch.output.data(), b, 0.0f);
            continue;
        }

        accumulatePaths (*currentKernel, o, accumulator.data());
        inverseToBlock (accumulator.data(), ch.output.data());

        if (previousKernel != nullptr && previousKernel->blockSize == b)
        {
            // The input block has already gone into the delay line: use it as scratch.
            float* old = ch.input.data();
            accumulatePaths (*previousKernel, o, previousAccumulator.data());
            inverseToBlock (previousAccumulator.data(), old);

            float* out = ch.output.data();
            const float step = 1.0f / (float) b;
            for (int k = 0; k < b; ++k)
                out[k] = old[k] + ((float) (k + 1) * step) * (out[k] - old[k]);
        }
    }

    if (previousKernel != nullptr)
        if (retireKernel (previousKernel) || holdForRetire (previousKernel))
            previousKernel = nullptr;

    fdlPos = (fdlPos + 1) % fdlSlots;
}

void PhaseStage::takePendingKernel() noexcept
{
    auto* taken = pendingKernel.exchange (nullptr);

    if (taken == nullptr)
        return;

    const bool valid = taken->tag == generation.load() && taken->blockSize == blockSize;

    if (valid && previousKernel == nullptr)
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

void PhaseStage::accumulatePaths (const PartitionedKernel& kernel, int output, std::complex<float>* acc) noexcept
{
    const int numBins = blockSize + 1;
    const int numPartitions = std::min ((int) kernel.numPartitions, maxKernelPartitions);
    const auto needed = (size_t) numPartitions * (size_t) numBins;
    const int numInputs = channels.load (std::memory_order_relaxed);

    std::fill_n (acc, numBins, std::complex<float>{});
    auto* accF = reinterpret_cast<float*> (acc);

    for (int input = 0; input < numInputs; ++input)
    {
        if (input != output && ! kernel.crossTerms)
            continue;

        const auto& path = kernel.partitions[(size_t) (output * 2 + input)];

        if (path.size() < needed)
            continue;

        const auto* fdl = reinterpret_cast<const float*> (channelBuffers[(size_t) input].fdl.data());
        const auto* h = reinterpret_cast<const float*> (path.data());

        for (int j = 0; j < numPartitions; ++j)
        {
            const int slot = (fdlPos - j + fdlSlots) % fdlSlots;
            multiplyAccumulate (accF, fdl + (size_t) slot * (size_t) numBins * 2,
                                h + (size_t) j * (size_t) numBins * 2, numBins);
        }
    }
}

void PhaseStage::inverseToBlock (const std::complex<float>* acc, float* dest) noexcept
{
    const int b = blockSize;
    std::copy_n (acc, b + 1, fft->getBins());
    fft->inverse();
    // Overlap-save: the second half of the 2B-point circular result is the linear part.
    std::copy_n (fft->getTime() + b, b, dest);
}

//==============================================================================
bool PhaseStage::retireKernel (PartitionedKernel* kernel) noexcept
{
    if (kernel == nullptr)
        return true;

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
