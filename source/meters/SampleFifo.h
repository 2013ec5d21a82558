#pragma once

// The sample taps: mono downmixes handed from the audio thread to one reader on the message
// thread (analyser, EQ match, resonance finder, instance registry).

#include <juce_core/juce_core.h>

#include <atomic>

namespace vorant
{

/** A single-producer, single-consumer queue of mono float samples: the tap
    through which the audio thread hands a mono downmix of its blocks to one
    consumer on the message thread (analyser, EQ match, resonance finder,
    instance registry).

    The audio thread calls push(); exactly one other thread calls read() and
    getNumReady(). Any thread may switch the tap on and off through `enabled`.
    A full queue drops new samples rather than wait; a disabled tap returns
    before touching the block. Nothing allocates after construction. */
class SampleFifo
{
public:
    static constexpr int capacity = 65536;   // at most capacity - 1 samples are held

    SampleFifo();
    ~SampleFifo();

    /** Audio thread. Appends the mean of the numChannels channels at each sample
        index; the part of the block that does not fit is dropped. */
    void push (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Consumer thread. Moves up to maxSamples of the oldest samples into dest
        and returns how many were moved. */
    int read (float* dest, int maxSamples) noexcept;

    /** Consumer thread: samples waiting to be read. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** Pushes are ignored while false. Samples queued before a tap was
        disabled stay until they are read. */
    std::atomic<bool> enabled { true };

private:
    juce::AbstractFifo fifo { capacity };
    float* buffer = nullptr;   // capacity floats, 32-byte aligned, owned

    JUCE_DECLARE_NON_COPYABLE (SampleFifo)
};

} // namespace vorant
