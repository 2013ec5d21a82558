#include "PhaseStage.h"

#include "FilterDesign.h"
#include "RealFft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif
#include <utility>

namespace vorant
{

namespace
{
    constexpr int fdlSlots = maxKernelPartitions;
    constexpr int maxPartSize = kernelPartitionSize (linearPhaseBlockSize);
    constexpr int maxStride = kernelSpectrumStride (linearPhaseBlockSize);
    constexpr int requestSpinsBeforeYield = 21;

    // Work is paced in units of one partition-path multiply-accumulate; a forward or an
    // inverse FFT of B points costs about as much as this many of them.
    constexpr int fftCost = 16;
    // Partitions per accumulation step, so that no single step is long.
    constexpr int partitionsPerStep = 8;

    // Partitions multiplied into the accumulator in one pass over its bins, so that it is
    // loaded and stored once for all of them.
    constexpr int maxGroup = 4;

    /** acc += sum over g < count of x[g] h[g], over n bins (a multiple of eight) of split
        spectra: each pointer is the real parts, followed stride floats later by the
        imaginary ones. */
    void multiplyAccumulatePlain (float* __restrict acc, const float* const* x, const float* const* h,
                                  int count, int n, int stride) noexcept
    {
        float* accIm = acc + stride;
        for (int g = 0; g < count; ++g)
        {
            const float* __restrict xr = x[g];
            const float* __restrict xi = x[g] + stride;
            const float* __restrict hr = h[g];
            const float* __restrict hi = h[g] + stride;
            for (int k = 0; k < n; ++k)
            {
                acc[k] += xr[k] * hr[k] - xi[k] * hi[k];
                accIm[k] += xr[k] * hi[k] + xi[k] * hr[k];
            }
        }
    }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define VORANT_PHASE_AVX2 1
    template <int count>
    __attribute__ ((target ("avx2,fma")))
    void multiplyAccumulateAvx2 (float* acc, const float* const* x, const float* const* h, int n, int stride) noexcept
    {
        float* accIm = acc + stride;
        for (int k = 0; k < n; k += 8)
        {
            __m256 ar = _mm256_loadu_ps (acc + k), ai = _mm256_loadu_ps (accIm + k);
            for (int g = 0; g < count; ++g)
            {
                const __m256 xr = _mm256_loadu_ps (x[g] + k), xi = _mm256_loadu_ps (x[g] + stride + k);
                const __m256 hr = _mm256_loadu_ps (h[g] + k), hi = _mm256_loadu_ps (h[g] + stride + k);
                ar = _mm256_fnmadd_ps (xi, hi, _mm256_fmadd_ps (xr, hr, ar));
                ai = _mm256_fmadd_ps (xi, hr, _mm256_fmadd_ps (xr, hi, ai));
            }
            _mm256_storeu_ps (acc + k, ar);
            _mm256_storeu_ps (accIm + k, ai);
        }
    }

    /** The same for two accumulators at once, which share either their kernel (acc0 += x0 h0,
        acc1 += x1 h0: two channels through one kernel) or their input (acc0 += x0 h0,
        acc1 += x0 h1: one input into both outputs); what they share is read once for both. */
    template <int count, bool sharedInput>
    __attribute__ ((target ("avx2,fma")))
    void multiplyAccumulatePairAvx2 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                     const float* const* h0, const float* const* h1, int n, int stride) noexcept
    {
        for (int k = 0; k < n; k += 8)
        {
            __m256 a0r = _mm256_loadu_ps (acc0 + k), a0i = _mm256_loadu_ps (acc0 + stride + k);
            __m256 a1r = _mm256_loadu_ps (acc1 + k), a1i = _mm256_loadu_ps (acc1 + stride + k);
            for (int g = 0; g < count; ++g)
            {
                const __m256 x0r = _mm256_loadu_ps (x0[g] + k), x0i = _mm256_loadu_ps (x0[g] + stride + k);
                const __m256 h0r = _mm256_loadu_ps (h0[g] + k), h0i = _mm256_loadu_ps (h0[g] + stride + k);
                const __m256 x1r = sharedInput ? x0r : _mm256_loadu_ps (x1[g] + k);
                const __m256 x1i = sharedInput ? x0i : _mm256_loadu_ps (x1[g] + stride + k);
                const __m256 h1r = sharedInput ? _mm256_loadu_ps (h1[g] + k) : h0r;
                const __m256 h1i = sharedInput ? _mm256_loadu_ps (h1[g] + stride + k) : h0i;
                a0r = _mm256_fnmadd_ps (x0i, h0i, _mm256_fmadd_ps (x0r, h0r, a0r));
                a0i = _mm256_fmadd_ps (x0i, h0r, _mm256_fmadd_ps (x0r, h0i, a0i));
                a1r = _mm256_fnmadd_ps (x1i, h1i, _mm256_fmadd_ps (x1r, h1r, a1r));
                a1i = _mm256_fmadd_ps (x1i, h1r, _mm256_fmadd_ps (x1r, h1i, a1i));
            }
            _mm256_storeu_ps (acc0 + k, a0r);
            _mm256_storeu_ps (acc0 + stride + k, a0i);
            _mm256_storeu_ps (acc1 + k, a1r);
            _mm256_storeu_ps (acc1 + stride + k, a1i);
        }
    }

    template <bool sharedInput>
    __attribute__ ((target ("avx2,fma")))
    void multiplyAccumulatePairAvx2 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                     const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept
    {
        switch (count)
        {
            case 1: multiplyAccumulatePairAvx2<1, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 2: multiplyAccumulatePairAvx2<2, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 3: multiplyAccumulatePairAvx2<3, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            default: multiplyAccumulatePairAvx2<4, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
        }
    }

    bool useAvx2() noexcept
    {
        static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        return has;
    }

    // The same multiply-accumulates on sixteen bins to a register where AVX-512 is there: each
    // chain of dependent FMAs then carries twice the bins, and the sums are the same, bin for
    // bin and operation for operation (eight-bin remainders run as in AVX2).
    template <int count>
    __attribute__ ((target ("avx2,fma,avx512f")))
    void multiplyAccumulateAvx512 (float* acc, const float* const* x, const float* const* h, int n, int stride) noexcept
    {
        float* accIm = acc + stride;
        int k = 0;
        for (; k + 16 <= n; k += 16)
        {
            __m512 ar = _mm512_loadu_ps (acc + k), ai = _mm512_loadu_ps (accIm + k);
            for (int g = 0; g < count; ++g)
            {
                const __m512 xr = _mm512_loadu_ps (x[g] + k), xi = _mm512_loadu_ps (x[g] + stride + k);
                const __m512 hr = _mm512_loadu_ps (h[g] + k), hi = _mm512_loadu_ps (h[g] + stride + k);
                ar = _mm512_fnmadd_ps (xi, hi, _mm512_fmadd_ps (xr, hr, ar));
                ai = _mm512_fmadd_ps (xi, hr, _mm512_fmadd_ps (xr, hi, ai));
            }
            _mm512_storeu_ps (acc + k, ar);
            _mm512_storeu_ps (accIm + k, ai);
        }
        if (k < n)
        {
            const float* xs[maxGroup];
            const float* hs[maxGroup];
            for (int g = 0; g < count; ++g)
            {
                xs[g] = x[g] + k;
                hs[g] = h[g] + k;
            }
            multiplyAccumulateAvx2<count> (acc + k, xs, hs, n - k, stride);
        }
    }

    template <int count, bool sharedInput>
    __attribute__ ((target ("avx2,fma,avx512f")))
    void multiplyAccumulatePairAvx512 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                       const float* const* h0, const float* const* h1, int n, int stride) noexcept
    {
        int k = 0;
        for (; k + 16 <= n; k += 16)
        {
            __m512 a0r = _mm512_loadu_ps (acc0 + k), a0i = _mm512_loadu_ps (acc0 + stride + k);
            __m512 a1r = _mm512_loadu_ps (acc1 + k), a1i = _mm512_loadu_ps (acc1 + stride + k);
            for (int g = 0; g < count; ++g)
            {
                const __m512 x0r = _mm512_loadu_ps (x0[g] + k), x0i = _mm512_loadu_ps (x0[g] + stride + k);
                const __m512 h0r = _mm512_loadu_ps (h0[g] + k), h0i = _mm512_loadu_ps (h0[g] + stride + k);
                const __m512 x1r = sharedInput ? x0r : _mm512_loadu_ps (x1[g] + k);
                const __m512 x1i = sharedInput ? x0i : _mm512_loadu_ps (x1[g] + stride + k);
                const __m512 h1r = sharedInput ? _mm512_loadu_ps (h1[g] + k) : h0r;
                const __m512 h1i = sharedInput ? _mm512_loadu_ps (h1[g] + stride + k) : h0i;
                a0r = _mm512_fnmadd_ps (x0i, h0i, _mm512_fmadd_ps (x0r, h0r, a0r));
                a0i = _mm512_fmadd_ps (x0i, h0r, _mm512_fmadd_ps (x0r, h0i, a0i));
                a1r = _mm512_fnmadd_ps (x1i, h1i, _mm512_fmadd_ps (x1r, h1r, a1r));
                a1i = _mm512_fmadd_ps (x1i, h1r, _mm512_fmadd_ps (x1r, h1i, a1i));
            }
            _mm512_storeu_ps (acc0 + k, a0r);
            _mm512_storeu_ps (acc0 + stride + k, a0i);
            _mm512_storeu_ps (acc1 + k, a1r);
            _mm512_storeu_ps (acc1 + stride + k, a1i);
        }
        if (k < n)
        {
            const float* xs0[maxGroup];
            const float* xs1[maxGroup];
            const float* hs0[maxGroup];
            const float* hs1[maxGroup];
            for (int g = 0; g < count; ++g)
            {
                xs0[g] = x0[g] + k;
                xs1[g] = x1[g] + k;
                hs0[g] = h0[g] + k;
                hs1[g] = h1[g] + k;
            }
            multiplyAccumulatePairAvx2<count, sharedInput> (acc0 + k, acc1 + k, xs0, xs1, hs0, hs1, n - k, stride);
        }
    }

    template <bool sharedInput>
    void multiplyAccumulatePairAvx512 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                       const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept
    {
        switch (count)
        {
            case 1: multiplyAccumulatePairAvx512<1, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 2: multiplyAccumulatePairAvx512<2, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 3: multiplyAccumulatePairAvx512<3, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            default: multiplyAccumulatePairAvx512<4, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
        }
    }

    bool useAvx512() noexcept
    {
        static const bool has = useAvx2() && __builtin_cpu_supports ("avx512f");
        return has;
    }
#endif

    void multiplyAccumulate (float* acc, const float* const* x, const float* const* h, int count, int n, int stride) noexcept
    {
#if VORANT_PHASE_AVX2
        if (useAvx512())
        {
            switch (count)
            {
                case 1: multiplyAccumulateAvx512<1> (acc, x, h, n, stride); return;
                case 2: multiplyAccumulateAvx512<2> (acc, x, h, n, stride); return;
                case 3: multiplyAccumulateAvx512<3> (acc, x, h, n, stride); return;
                case 4: multiplyAccumulateAvx512<4> (acc, x, h, n, stride); return;
                default: break;
            }
        }
        else if (useAvx2())
        {
            switch (count)
            {
                case 1: multiplyAccumulateAvx2<1> (acc, x, h, n, stride); return;
                case 2: multiplyAccumulateAvx2<2> (acc, x, h, n, stride); return;
                case 3: multiplyAccumulateAvx2<3> (acc, x, h, n, stride); return;
                case 4: multiplyAccumulateAvx2<4> (acc, x, h, n, stride); return;
                default: break;
            }
        }
#endif
        multiplyAccumulatePlain (acc, x, h, count, n, stride);
    }

    /** acc0 += x0 h0 and acc1 += x1 h1, where either x1 is x0 or h1 is h0 (sharedInput says which). */
    void multiplyAccumulatePair (bool sharedInput, float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                 const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept
    {
#if VORANT_PHASE_AVX2
        if (useAvx512() && count >= 1 && count <= maxGroup)
        {
            if (sharedInput)
                multiplyAccumulatePairAvx512<true> (acc0, acc1, x0, x0, h0, h1, count, n, stride);
            else
                multiplyAccumulatePairAvx512<false> (acc0, acc1, x0, x1, h0, h0, count, n, stride);
            return;
        }
        if (useAvx2() && count >= 1 && count <= maxGroup)
        {
            if (sharedInput)
                multiplyAccumulatePairAvx2<true> (acc0, acc1, x0, x0, h0, h1, count, n, stride);
            else
                multiplyAccumulatePairAvx2<false> (acc0, acc1, x0, x1, h0, h0, count, n, stride);
            return;
        }
#endif
        multiplyAccumulatePlain (acc0, x0, h0, count, n, stride);
        multiplyAccumulatePlain (acc1, sharedInput ? x0 : x1, sharedInput ? h1 : h0, count, n, stride);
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
    naturalFft = std::make_unique<RealFft> (8);   // B = 256 points
    linearFft = std::make_unique<RealFft> (10);   // B = 1024 points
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
        ch.input.assign ((size_t) maxPartSize * 3, 0.0f);
        ch.playing.assign ((size_t) maxPartSize, 0.0f);
        ch.next.assign ((size_t) maxPartSize, 0.0f);
        ch.fdl.assign ((size_t) fdlSlots * 2 * (size_t) maxStride, 0.0f);
    }

    accumulator.assign ((size_t) maxStride * 4, 0.0f); // a split spectrum per channel
    fadeScratch.assign ((size_t) maxPartSize, 0.0f);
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
}

void PhaseStage::prepare (double newSampleRate, int numChannels)
{
    stop();

    sampleRate.store (sanitiseSampleRate (newSampleRate));
    channels.store (std::clamp (numChannels, 1, 2));

    zeroSignalBuffers();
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
    generation.fetch_add (1);

    for (auto* kernel : { &currentKernel, &previousKernel })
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
    delete currentKernel;
    delete previousKernel;
    previousKernel = nullptr;

    kernel->tag = generation.load();
    currentKernel = kernel.release();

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
        const int n = std::min (numSamples - done, partSize - partPos);

        for (int c = 0; c < numProcessed; ++c)
        {
            auto& ch = channelBuffers[(size_t) c];
            float* x = channelData[c] + done;
            std::copy_n (x, n, ch.input.data() + (size_t) inputSlot * (size_t) partSize + (size_t) partPos);
            std::copy_n (ch.playing.data() + partPos, n, x);
        }

        partPos += n;
        done += n;

        if (partPos == partSize)
        {
            finishPartition();
            beginPartition();
        }
        else
        {
            // The share of the period's work due by this point of the period.
            advanceWork ((int) ((long long) workTotal * partPos / partSize));
        }
    }
}

bool PhaseStage::usable (const PartitionedKernel* kernel) const noexcept
{
    return kernel != nullptr && kernel->tag == generation.load (std::memory_order_relaxed)
        && kernel->blockSize == blockSize && kernel->numPartitions > 0;
}

void PhaseStage::finishPartition() noexcept
{
    advanceWork (std::numeric_limits<int>::max());

    // The partition computed during this period plays during the next one.
    for (auto& ch : channelBuffers)
        std::swap (ch.playing, ch.next);

    partPos = 0;
}

void PhaseStage::beginPartition() noexcept
{
    // The partition just collected goes into the delay line during this period, and the
    // output partition computed from it plays during the next one: the first or the second
    // half of a block of B output samples.
    inputSlot = (inputSlot + 1) % 3;
    fdlPos = (fdlPos + 1) % fdlSlots;
    secondHalf = ! secondHalf;

    flushHeldKernels();

    if (! secondHalf)
    {
        // The first half of a new output block: the kernel faded out over the last block
        // is done with, and a new one may be taken to fade in over this one.
        if (previousKernel != nullptr)
            if (retireKernel (previousKernel) || holdForRetire (previousKernel))
                previousKernel = nullptr;

        // A kernel left over from an earlier mode, if it could not be retired then, is
        // never convolved.
        if (currentKernel != nullptr && (currentKernel->tag != generation.load() || currentKernel->blockSize != blockSize))
            if (retireKernel (currentKernel) || holdForRetire (currentKernel))
                currentKernel = nullptr;

        // Taking a kernel may leave one behind (the replaced one after its crossfade, or the
        // taken one if it is stale) and a later configure may leave one more: take only with
        // room for both, otherwise it stays pending.
        if (numFreeHeldSlots() >= 2)
            takePendingKernel();
    }

    planWork();
}

void PhaseStage::planWork() noexcept
{
    const int numChannels = channels.load (std::memory_order_relaxed);
    int perOutput = 0;

    if (usable (currentKernel))
    {
        const int paths = currentKernel->crossTerms ? numChannels : 1;
        const int kernels = usable (previousKernel) ? 2 : 1;
        perOutput = kernels * (paths * std::min ((int) currentKernel->numPartitions, fdlSlots) + fftCost);
    }

    workPhase = WorkPhase::forward;
    workChannel = 0;
    workPartition = 0;
    workOnPrevious = false;
    workDone = 0;
    workTotal = numChannels * (fftCost + perOutput);
}

void PhaseStage::advanceWork (int target) noexcept
{
    while (workPhase != WorkPhase::done && workDone < target)
        workDone += workStep();
}

int PhaseStage::workStep() noexcept
{
    const int numChannels = channels.load (std::memory_order_relaxed);

    switch (workPhase)
    {
        case WorkPhase::forward:
        {
            forwardChannel (workChannel);

            if (++workChannel == numChannels)
            {
                workChannel = 0;
                workPartition = 0;
                workOnPrevious = false;
                std::fill_n (accumulator.data(), 4 * stride, 0.0f);

                if (usable (currentKernel))
                {
                    workPhase = WorkPhase::accumulate;
                }
                else
                {
                    for (auto& ch : channelBuffers)
                        std::fill (ch.next.begin(), ch.next.end(), 0.0f);
                    workPhase = WorkPhase::done;
                }
            }
            return fftCost;
        }

        case WorkPhase::accumulate:
        {
            // Every channel's sum for one kernel, then their inverse transforms.
            const auto* kernel = workOnPrevious ? previousKernel : currentKernel;

            if (! usable (kernel))
            {
                // Only a safeguard, as installKernel plans the period again: without a kernel
                // the stage is silent, without the faded-out one it plays the new one alone.
                if (! workOnPrevious)
                    for (auto& ch : channelBuffers)
                        std::fill (ch.next.begin(), ch.next.end(), 0.0f);
                workPhase = WorkPhase::done;
                return 1;
            }

            const int numPartitions = std::min ((int) kernel->numPartitions, fdlSlots);
            const int count = std::clamp (numPartitions - workPartition, 0, partitionsPerStep);
            const bool pair = (kernel->sharedPaths || kernel->crossTerms) && numChannels == 2;
            const int cost = pair ? accumulatePair (*kernel, workPartition, count)
                                  : accumulatePartitions (*kernel, workChannel, workPartition, count);
            workPartition += count;

            if (workPartition >= numPartitions)
            {
                workPartition = 0;
                if (pair || ++workChannel == numChannels)
                {
                    workChannel = 0;
                    workPhase = WorkPhase::inverse;
                }
            }

            return std::max (cost, 1);
        }

        case WorkPhase::inverse:
        {
            auto& out = channelBuffers[(size_t) workChannel].next;
            float* acc = accumulator.data() + (size_t) workChannel * 2 * (size_t) stride;

            if (! workOnPrevious)
            {
                inverseToTime (acc, out.data());
            }
            else
            {
                inverseToTime (acc, fadeScratch.data());

                // Linear over the block of B samples, of which this partition is one half.
                const float* old = fadeScratch.data();
                const float step = 1.0f / (float) blockSize;
                const int offset = secondHalf ? partSize : 0;
                for (int k = 0; k < partSize; ++k)
                    out[(size_t) k] = old[k] + ((float) (offset + k + 1) * step) * (out[(size_t) k] - old[k]);
            }

            std::fill_n (acc, 2 * stride, 0.0f);

            if (++workChannel == numChannels)
            {
                workChannel = 0;

                if (! workOnPrevious && usable (previousKernel))
                {
                    workOnPrevious = true;
                    workPhase = WorkPhase::accumulate;
                }
                else
                {
                    workPhase = WorkPhase::done;
                }
            }
            return fftCost;
        }

        case WorkPhase::done:
            break;
    }

    return 1;
}

void PhaseStage::forwardChannel (int channel) noexcept
{
    auto& ch = channelBuffers[(size_t) channel];
    const auto l = (size_t) partSize;
    // The two partitions before the one being collected: the older one first.
    const auto older = (size_t) ((inputSlot + 1) % 3), newer = (size_t) ((inputSlot + 2) % 3);

    std::copy_n (ch.input.data() + older * l, l, fft->getTime());
    std::copy_n (ch.input.data() + newer * l, l, fft->getTime() + l);
    fft->forward();

    const auto* bins = reinterpret_cast<const float*> (fft->getBins());
    float* re = ch.fdl.data() + (size_t) fdlPos * 2 * (size_t) stride;
    float* im = re + stride;

    for (int k = 0; k <= partSize; ++k)
    {
        re[k] = bins[2 * k];
        im[k] = bins[2 * k + 1];
    }
}

int PhaseStage::accumulatePartitions (const PartitionedKernel& kernel, int output, int first, int count) noexcept
{
    const int numInputs = channels.load (std::memory_order_relaxed);
    const auto needed = (size_t) (first + count) * 2 * (size_t) stride;
    int cost = 0;

    for (int input = 0; input < numInputs; ++input)
    {
        if (input != output && ! kernel.crossTerms)
            continue;

        if (kernel.partitions[(size_t) (kernel.sharedPaths ? 0 : output * 2 + input)].size() < needed)
            continue;

        accumulatePath (kernel, output, input, first, count);
        cost += count;
    }

    return cost;
}

void PhaseStage::accumulatePath (const PartitionedKernel& kernel, int output, int input, int first, int count) noexcept
{
    const auto& path = kernel.partitions[(size_t) (kernel.sharedPaths ? 0 : output * 2 + input)];
    const float* fdl = channelBuffers[(size_t) input].fdl.data();

    for (int j = first; j < first + count; j += maxGroup)
    {
        const int group = std::min (maxGroup, first + count - j);
        const float* x[maxGroup];
        const float* h[maxGroup];

        for (int g = 0; g < group; ++g)
        {
            // Partition j meets the input spectrum j periods old.
            const int slot = (fdlPos - (j + g) + fdlSlots) % fdlSlots;
            x[g] = fdl + (size_t) slot * 2 * (size_t) stride;
            h[g] = path.data() + (size_t) (j + g) * 2 * (size_t) stride;
        }

        multiplyAccumulate (accumulator.data() + (size_t) output * 2 * (size_t) stride, x, h, group, stride, stride);
    }
}

int PhaseStage::accumulatePair (const PartitionedKernel& kernel, int first, int count) noexcept
{
    // Both outputs at once: with one shared kernel, the two channels' inputs through it; with
    // cross terms, each input into both outputs through its two paths.
    const bool cross = ! kernel.sharedPaths;
    const auto spectrum = (size_t) 2 * (size_t) stride;
    const auto needed = (size_t) (first + count) * spectrum;
    float* acc0 = accumulator.data();
    float* acc1 = acc0 + spectrum;
    int cost = 0;

    for (int input = 0; input < (cross ? 2 : 1); ++input)
    {
        const auto& path0 = kernel.partitions[(size_t) (cross ? pathLeftFromLeft + input : pathLeftFromLeft)];
        const auto& path1 = kernel.partitions[(size_t) (cross ? pathRightFromLeft + input : pathLeftFromLeft)];

        if (path0.size() < needed || path1.size() < needed)
        {
            // A path left out (only hand-made kernels do that): the others one by one.
            for (int output = 0; output < 2; ++output)
                if (kernel.partitions[(size_t) (output * 2 + input)].size() >= needed)
                    accumulatePath (kernel, output, input, first, count);
            continue;
        }

        const float* fdl0 = channelBuffers[(size_t) input].fdl.data();
        const float* fdl1 = channelBuffers[cross ? (size_t) input : 1].fdl.data();

        for (int j = first; j < first + count; j += maxGroup)
        {
            const int group = std::min (maxGroup, first + count - j);
            const float* x0[maxGroup];
            const float* x1[maxGroup];
            const float* h0[maxGroup];
            const float* h1[maxGroup];

            for (int g = 0; g < group; ++g)
            {
                // Partition j meets the input spectrum j periods old.
                const auto slot = (size_t) ((fdlPos - (j + g) + fdlSlots) % fdlSlots) * spectrum;
                x0[g] = fdl0 + slot;
                x1[g] = fdl1 + slot;
                h0[g] = path0.data() + (size_t) (j + g) * spectrum;
                h1[g] = path1.data() + (size_t) (j + g) * spectrum;
            }

            multiplyAccumulatePair (cross, acc0, acc1, x0, x1, h0, h1, group, stride, stride);
        }

        cost += 2 * count;
    }

    return cost;
}

void PhaseStage::inverseToTime (const float* acc, float* dest) noexcept
{
    const float* re = acc;
    const float* im = re + stride;
    auto* bins = reinterpret_cast<float*> (fft->getBins());

    for (int k = 0; k <= partSize; ++k)
    {
        bins[2 * k] = re[k];
        bins[2 * k + 1] = im[k];
    }

    fft->inverseUnscaled();
    // Overlap-save: the second half of the circular result is the linear part.
    std::copy_n (fft->getTime() + partSize, partSize, dest);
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
