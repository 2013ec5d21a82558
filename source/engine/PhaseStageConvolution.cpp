// The phase stage's partitioned convolution on the audio thread: each partition period's work
// (forward transform, multiply-accumulates through the delay line, inverse transforms, the
// crossfade to a new kernel) paced over the host calls of the period, and the tail of long
// Linear Phase kernels. When a new kernel takes over is decided here, at the start of a block;
// the hand-over of kernels between the threads is in PhaseStage.cpp.

#include "PhaseStage.h"

#include "dsp/RealFft.h"
#include "dsp/SplitSpectrum.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vorant
{

namespace
{
    // Work is paced in units of one partition-path multiply-accumulate; a forward or an
    // inverse FFT of B points costs about as much as this many of them.
    constexpr int fftCost = 16;
    // Partitions per accumulation step, so that no single step is long.
    constexpr int partitionsPerStep = 8;

    /** x mod m, in 0 .. m - 1 also for negative x. */
    int wrapIndex (long long x, int m) noexcept
    {
        const auto r = (int) (x % m);
        return r < 0 ? r + m : r;
    }
} // namespace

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
    tailStep();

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
    fdlPos = (fdlPos + 1) % ringSlots;
    secondHalf = ! secondHalf;
    ++periodIndex;

    // The partition just collected, for the tail's transforms.
    if (ringSlots > tailMinPartitions && blockSize == linearPhaseBlockSize)
    {
        const auto l = (size_t) partSize;
        const auto justCollected = (size_t) ((inputSlot + 2) % 3);
        const auto at = (size_t) wrapIndex (periodIndex - 1, tailInputPartitions) * l;
        for (size_t c = 0; c < 2; ++c)
            std::copy_n (channelBuffers[c].input.data() + justCollected * l, l,
                         tailInput.data() + c * (size_t) tailInputPartitions * l + at);
    }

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
        for (auto* kernel : { &currentKernel, &incomingKernel })
            if (*kernel != nullptr && ((*kernel)->tag != generation.load() || (*kernel)->blockSize != blockSize))
                if (retireKernel (*kernel) || holdForRetire (*kernel))
                    *kernel = nullptr;

        // A kernel with a tail takes over at the start of a tail block, once its tail has been
        // computed over the tail block before.
        if (incomingKernel != nullptr && previousKernel == nullptr && periodIndex % tailPeriods == 0)
        {
            previousKernel = currentKernel;
            currentKernel = std::exchange (incomingKernel, nullptr);
        }

        // Taking a kernel may leave one behind (the replaced one after its crossfade, the one
        // coming in if a newer one replaces it, or the taken one if it is stale) and a later
        // configure may leave one more: take only with room for all, otherwise it stays pending.
        if (numFreeHeldSlots() >= (incomingKernel != nullptr ? 3 : 2))
            takePendingKernel();
    }

    if (periodIndex % tailPeriods == 0)
    {
        // The sums of the next tail block, for the kernels that will play during it.
        tailKernels = { hasTail (currentKernel) ? currentKernel : nullptr,
                        hasTail (incomingKernel) ? incomingKernel : nullptr };
        std::fill (tailAcc.begin(), tailAcc.end(), 0.0f);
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
        perOutput = kernels * (paths * headPartitions (*currentKernel) + fftCost);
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
            // Two channels in one complex transform, or one in a real one.
            if (numChannels == 2)
                forwardPair();
            else
                forwardChannel (workChannel);

            workChannel = numChannels == 2 ? numChannels : workChannel + 1;
            if (workChannel == numChannels)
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
            return numChannels == 2 ? 2 * fftCost : fftCost;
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

            const int numPartitions = headPartitions (*kernel);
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
            const bool pair = numChannels == 2;
            const int first = workChannel, last = pair ? 1 : workChannel;
            float* acc = accumulator.data() + (size_t) first * 2 * (size_t) stride;
            float* dest[2] = { fadeScratch.data(), fadeScratch.data() + partSize };

            if (! workOnPrevious)
                for (int c = first; c <= last; ++c)
                    dest[c - first] = channelBuffers[(size_t) c].next.data();

            if (pair)
                inversePair (acc, acc + 2 * stride, dest[0], dest[1]);
            else
                inverseToTime (acc, dest[0]);

            for (int c = first; c <= last; ++c)
                addTail (workOnPrevious ? previousKernel : currentKernel, c, dest[c - first]);

            if (workOnPrevious)
            {
                // Linear over the block of B samples, of which this partition is one half.
                const float step = 1.0f / (float) blockSize;
                const int offset = secondHalf ? partSize : 0;
                for (int c = first; c <= last; ++c)
                {
                    auto& out = channelBuffers[(size_t) c].next;
                    const float* old = dest[c - first];
                    for (int k = 0; k < partSize; ++k)
                        out[(size_t) k] = old[k] + ((float) (offset + k + 1) * step) * (out[(size_t) k] - old[k]);
                }
            }

            std::fill_n (acc, 2 * stride * (last - first + 1), 0.0f);

            workChannel = last;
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
            return pair ? 2 * fftCost : fftCost;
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

    float* re = ch.fdl.data() + (size_t) fdlPos * 2 * (size_t) stride;
    splitBins (reinterpret_cast<const float*> (fft->getBins()), re, re + stride, partSize + 1);
}

void PhaseStage::forwardPair() noexcept
{
    // Left in the real parts, right in the imaginary ones; each channel's spectrum is then the
    // conjugate-symmetric or -antisymmetric part of the transform: with z = Z[k] and
    // w = Z[N - k], left = (z + conj w) / 2 and right = (z - conj w) / 2i.
    const int l = partSize, n = 2 * partSize;
    const auto older = (size_t) ((inputSlot + 1) % 3), newer = (size_t) ((inputSlot + 2) % 3);
    const auto& left = channelBuffers[0].input;
    const auto& right = channelBuffers[1].input;
    auto* time = reinterpret_cast<float*> (pairFft->getTime());
    joinBins (left.data() + older * (size_t) l, right.data() + older * (size_t) l, time, l);
    joinBins (left.data() + newer * (size_t) l, right.data() + newer * (size_t) l, time + n, l);
    pairFft->forward();

    const auto* z = reinterpret_cast<const float*> (pairFft->getBins());
    float* re0 = channelBuffers[0].fdl.data() + (size_t) fdlPos * 2 * (size_t) stride;
    float* re1 = channelBuffers[1].fdl.data() + (size_t) fdlPos * 2 * (size_t) stride;
    separateSpectra (z, n, re0, re0 + stride, re1, re1 + stride);
}

void PhaseStage::inversePair (const float* acc0, const float* acc1, float* dest0, float* dest1) noexcept
{
    // The two spectra as one: Z[k] = A0[k] + i A1[k] and Z[N - k] = conj A0[k] + i conj A1[k],
    // so that the transform's real parts are the first channel and its imaginary ones the second.
    const int l = partSize, n = 2 * partSize;
    joinSpectra (acc0, acc0 + stride, acc1, acc1 + stride, reinterpret_cast<float*> (pairFft->getBins()), n);

    pairFft->inverseUnscaled();
    // Overlap-save: the second half of the circular result is the linear part.
    splitBins (reinterpret_cast<const float*> (pairFft->getTime() + l), dest0, dest1, l);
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

    for (int j = first; j < first + count; j += maxAccumulateGroup)
    {
        const int group = std::min (maxAccumulateGroup, first + count - j);
        const float* x[maxAccumulateGroup];
        const float* h[maxAccumulateGroup];

        for (int g = 0; g < group; ++g)
        {
            // Partition j meets the input spectrum j periods old.
            const int slot = (fdlPos - (j + g) + ringSlots) % ringSlots;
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

        for (int j = first; j < first + count; j += maxAccumulateGroup)
        {
            const int group = std::min (maxAccumulateGroup, first + count - j);
            const float* x0[maxAccumulateGroup];
            const float* x1[maxAccumulateGroup];
            const float* h0[maxAccumulateGroup];
            const float* h1[maxAccumulateGroup];

            for (int g = 0; g < group; ++g)
            {
                // Partition j meets the input spectrum j periods old.
                const auto slot = (size_t) ((fdlPos - (j + g) + ringSlots) % ringSlots) * spectrum;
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
    joinBins (acc, acc + stride, reinterpret_cast<float*> (fft->getBins()), partSize + 1);
    fft->inverseUnscaled();
    // Overlap-save: the second half of the circular result is the linear part.
    std::copy_n (fft->getTime() + partSize, partSize, dest);
}

bool PhaseStage::hasTail (const PartitionedKernel* kernel) const noexcept
{
    // Only kernels that fit the delay line: longer ones are cut to it, in the head alone.
    return usable (kernel) && kernel->numTail > 0 && blockSize == linearPhaseBlockSize
        && kernel->numPartitions > tailMinPartitions && kernel->numPartitions <= ringSlots;
}

int PhaseStage::headPartitions (const PartitionedKernel& kernel) const noexcept
{
    return hasTail (&kernel) ? tailHeadPartitions : std::min ((int) kernel.numPartitions, ringSlots);
}

void PhaseStage::tailStep() noexcept
{
    if (periodIndex < 0 || ringSlots <= tailMinPartitions || blockSize != linearPhaseBlockSize)
        return;

    const long long block = periodIndex / tailPeriods + 1; // the tail block being computed

    switch ((int) (periodIndex % tailPeriods))
    {
        case 0:
            tailForward();
            break;
        case 1:
        case 2:
            for (int slot = 0; slot < 2; ++slot)
                if (const auto* kernel = tailKernels[(size_t) slot])
                {
                    const int half = (kernel->numTail + 1) / 2;
                    if (periodIndex % tailPeriods == 1)
                        tailAccumulate (slot, 0, half, block);
                    else
                        tailAccumulate (slot, half, kernel->numTail, block);
                }
            break;
        default:
            for (int slot = 0; slot < 2; ++slot)
                tailInverse (slot, (int) (block & 1));
            break;
    }
}

void PhaseStage::tailForward() noexcept
{
    // The eight partitions from nine periods back to two, tail input blocks (block - 3) and
    // (block - 2): the spectrum that tail partition s meets in the sum of tail block
    // (block + s). Partition p of the ring is input partition p modulo its size.
    const long long block = periodIndex / tailPeriods + 1;
    const auto l = (size_t) partSize;
    const auto n = (size_t) 2 * tailPartitionSize;
    auto* time = reinterpret_cast<float*> (tailFft->getTime());
    const float* left = tailInput.data();
    const float* right = left + (size_t) tailInputPartitions * l;

    for (int g = 0; g < 2 * tailPeriods; ++g)
    {
        const auto at = (size_t) wrapIndex (periodIndex - 2 * tailPeriods - 1 + g, tailInputPartitions) * l;
        joinBins (left + at, right + at, time + 2 * (size_t) g * l, (int) l);
    }

    tailFft->forward();

    const auto spectrum = (size_t) 2 * tailSpectrumStride;
    const auto slot = (size_t) wrapIndex (block - 2, tailFdlSlots) * spectrum;
    float* re0 = tailFdl.data() + slot;
    float* re1 = tailFdl.data() + (size_t) tailFdlSlots * spectrum + slot;
    separateSpectra (reinterpret_cast<const float*> (tailFft->getBins()), (int) n,
                     re0, re0 + tailSpectrumStride, re1, re1 + tailSpectrumStride);
}

void PhaseStage::tailAccumulate (int slot, int first, int last, long long block) noexcept
{
    const auto* kernel = tailKernels[(size_t) slot];
    if (kernel == nullptr)
        return;

    const int numChannels = channels.load (std::memory_order_relaxed);
    const auto spectrum = (size_t) 2 * tailSpectrumStride;
    const auto needed = (size_t) kernel->numTail * spectrum;
    const auto pathOf = [kernel] (int output, int input) -> const std::vector<float>&
    {
        return kernel->tail[(size_t) (kernel->sharedPaths ? 0 : output * 2 + input)];
    };
    const auto fdlOf = [this, spectrum] (int input)
    {
        return tailFdl.data() + (size_t) input * (size_t) tailFdlSlots * spectrum;
    };
    // Tail partition j meets the input spectrum of tail input block (block - 2 - j).
    const auto spectrumAt = [&] (const float* fdl, int j) { return fdl + (size_t) wrapIndex (block - 2 - j, tailFdlSlots) * spectrum; };
    float* const acc = tailAcc.data() + (size_t) (slot * 2) * spectrum;

    // As accumulatePair: both outputs at once, reading once what they share (one kernel for
    // both channels, or with cross terms each input for both outputs), each sum in the order
    // of the outputs one by one.
    bool pair = numChannels == 2 && (kernel->sharedPaths || kernel->crossTerms);
    for (int output = 0; output < 2 && pair; ++output)
        for (int input = 0; input < 2; ++input)
            pair = pair && pathOf (output, input).size() >= needed;
    if (pair)
    {
        const bool cross = ! kernel->sharedPaths;
        for (int input = 0; input < (cross ? 2 : 1); ++input)
        {
            const float* fdl0 = fdlOf (input);
            const float* fdl1 = fdlOf (cross ? input : 1);
            const auto& path0 = pathOf (0, input);
            const auto& path1 = pathOf (1, cross ? input : 1);

            for (int j = first; j < last; j += maxAccumulateGroup)
            {
                const int group = std::min (maxAccumulateGroup, last - j);
                const float* x0[maxAccumulateGroup];
                const float* x1[maxAccumulateGroup];
                const float* h0[maxAccumulateGroup];
                const float* h1[maxAccumulateGroup];

                for (int g = 0; g < group; ++g)
                {
                    x0[g] = spectrumAt (fdl0, j + g);
                    x1[g] = spectrumAt (fdl1, j + g);
                    h0[g] = path0.data() + (size_t) (j + g) * spectrum;
                    h1[g] = path1.data() + (size_t) (j + g) * spectrum;
                }

                multiplyAccumulatePair (cross, acc, acc + spectrum, x0, x1, h0, h1, group, tailSpectrumStride,
                                        tailSpectrumStride);
            }
        }
        return;
    }

    for (int output = 0; output < numChannels; ++output)
    {
        for (int input = 0; input < numChannels; ++input)
        {
            if (input != output && ! kernel->crossTerms)
                continue;

            const auto& path = pathOf (output, input);
            if (path.size() < needed)
                continue;

            for (int j = first; j < last; j += maxAccumulateGroup)
            {
                const int group = std::min (maxAccumulateGroup, last - j);
                const float* x[maxAccumulateGroup];
                const float* h[maxAccumulateGroup];

                for (int g = 0; g < group; ++g)
                {
                    x[g] = spectrumAt (fdlOf (input), j + g);
                    h[g] = path.data() + (size_t) (j + g) * spectrum;
                }

                multiplyAccumulate (acc + (size_t) output * spectrum, x, h, group, tailSpectrumStride, tailSpectrumStride);
            }
        }
    }
}

void PhaseStage::tailInverse (int slot, int parity) noexcept
{
    const auto* kernel = tailKernels[(size_t) slot];
    tailFor[(size_t) parity][(size_t) slot] = kernel;

    if (kernel == nullptr)
        return;

    const auto spectrum = (size_t) 2 * tailSpectrumStride;
    float* acc0 = tailAcc.data() + (size_t) (slot * 2) * spectrum;
    float* acc1 = acc0 + spectrum;
    joinSpectra (acc0, acc0 + tailSpectrumStride, acc1, acc1 + tailSpectrumStride,
                 reinterpret_cast<float*> (tailFft->getBins()), 2 * tailPartitionSize);
    tailFft->inverseUnscaled();

    // Overlap-save: the second half of the circular result is the linear part.
    float* out0 = tailOut.data() + (size_t) ((parity * 2 + slot) * 2) * (size_t) tailPartitionSize;
    splitBins (reinterpret_cast<const float*> (tailFft->getTime() + tailPartitionSize), out0,
               out0 + tailPartitionSize, tailPartitionSize);
    std::fill_n (acc0, 2 * spectrum, 0.0f);
}

void PhaseStage::addTail (const PartitionedKernel* kernel, int channel, float* dest) const noexcept
{
    if (periodIndex < 0 || kernel == nullptr || ! hasTail (kernel))
        return;

    const auto parity = (size_t) ((periodIndex / tailPeriods) & 1);

    for (size_t slot = 0; slot < 2; ++slot)
    {
        if (tailFor[parity][slot] != kernel)
            continue;

        const float* src = tailOut.data() + ((parity * 2 + slot) * 2 + (size_t) channel) * (size_t) tailPartitionSize
                         + (size_t) (periodIndex % tailPeriods) * (size_t) partSize;
        for (int k = 0; k < partSize; ++k)
            dest[k] += src[k];
        return;
    }
}

void PhaseStage::forgetTail (const PartitionedKernel* kernel) noexcept
{
    if (kernel == nullptr)
        return;

    for (auto& k : tailKernels)
        if (k == kernel)
            k = nullptr;

    for (auto& parity : tailFor)
        for (auto& k : parity)
            if (k == kernel)
                k = nullptr;
}

void PhaseStage::restartTail() noexcept
{
    // While no audio runs: the tail of the installed kernel for the tail block playing and
    // the one being computed, from the input spectra already there, in the same steps as
    // the periods would have taken.
    tailKernels = { hasTail (currentKernel) ? currentKernel : nullptr, nullptr };
    tailFor = {};
    std::fill (tailAcc.begin(), tailAcc.end(), 0.0f);

    if (periodIndex < 0 || tailKernels[0] == nullptr)
        return;

    const int half = (currentKernel->numTail + 1) / 2;
    const long long block = periodIndex / tailPeriods + 1;
    const int stepsDone = (int) (periodIndex % tailPeriods); // this block's steps already taken

    tailAccumulate (0, 0, half, block - 1);
    tailAccumulate (0, half, currentKernel->numTail, block - 1);
    tailInverse (0, (int) ((block - 1) & 1));
    tailInverse (1, (int) ((block - 1) & 1));

    if (stepsDone >= 2)
        tailAccumulate (0, 0, half, block);
    if (stepsDone >= 3)
        tailAccumulate (0, half, currentKernel->numTail, block);
}

} // namespace vorant
