// The sample taps' single-producer, single-consumer queue (SampleFifo.h).

#include "SampleFifo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorant
{

namespace
{
    // Blocks are averaged to mono straight into a ring buffer, and the reader copies them out in
    // the same order. The AbstractFifo keeps only positions: it answers a request with up to two
    // contiguous regions, the second being used when the range wraps past the buffer's end. Both
    // sides request regions, copy, and then report how much they moved, and that last step hands
    // the samples or the freed space to the other thread.
    constexpr std::align_val_t bufferAlignment { 32 };

    // The start offset applies to the channels only, since dest already points at the region to
    // fill. A single channel is copied without scale, which push passes as 1 in that case.
    void writeMono (float* dest, const float* const* channels, int numChannels,
                    int start, int count, float scale) noexcept
    {
        if (numChannels == 1)
        {
            std::memcpy (dest, channels[0] + start, sizeof (float) * (size_t) count);
            return;
        }

        if (numChannels == 2)   // the usual case, kept apart so it vectorises
        {
            const float* a = channels[0] + start;
            const float* b = channels[1] + start;
            for (int i = 0; i < count; ++i)
                dest[i] = (a[i] + b[i]) * scale;
            return;
        }

        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += channels[c][start + i];
            dest[i] = sum * scale;
        }
    }
}

SampleFifo::SampleFifo()
    : buffer (static_cast<float*> (::operator new (sizeof (float) * capacity, bufferAlignment)))
{
    std::fill (buffer, buffer + capacity, 0.0f);
}

SampleFifo::~SampleFifo()
{
    ::operator delete (buffer, bufferAlignment);
}

void SampleFifo::push (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0 || ! enabled.load (std::memory_order_relaxed))
        return;

    int start1, size1, start2, size2;
    // With the write position at 65000 and enough room, 1000 samples split into 536 at the end of
    // the buffer and 464 at its start.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return;

    const float scale = 1.0f / (float) numChannels;
    writeMono (buffer + start1, channels, numChannels, 0, size1, scale);
    if (size2 > 0)
        writeMono (buffer + start2, channels, numChannels, size1, size2, scale);

    // Must follow both writes, or the reader could take samples that are not there yet.
    fifo.finishedWrite (size1 + size2);
}

int SampleFifo::read (float* dest, int maxSamples) noexcept
{
    if (maxSamples <= 0)
        return 0;

    int start1, size1, start2, size2;
    fifo.prepareToRead (maxSamples, start1, size1, start2, size2);

    if (size1 > 0)
        std::memcpy (dest, buffer + start1, sizeof (float) * (size_t) size1);
    if (size2 > 0)
        std::memcpy (dest + size1, buffer + start2, sizeof (float) * (size_t) size2);

    // Releasing the space before the copies were done would let the producer overwrite samples
    // still being read.
    fifo.finishedRead (size1 + size2);
    return size1 + size2;
}

} // namespace vorant
