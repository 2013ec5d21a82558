/*
 * Exercises a sample buffer that is filled with push and emptied with read: how much it holds, how
 * it mixes several channels into one, and whether order survives wrapping and a second thread.
 * Where order matters the samples are numbered, so a loss, a repeat or a swap shows up as a wrong
 * value. pushMono feeds a vector in calls of a chosen size, and drain reads until nothing comes,
 * which leaves the buffer empty for another round. The last test runs producer and consumer at
 * once, first with the producer waiting for room and then without.
 */
#include "meters/SampleFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

namespace vorant
{
namespace
{

constexpr int heldMax = SampleFifo::capacity - 1;

// Empties the fifo by reading until a call returns nothing. The chunk size only decides how many
// reads that takes, and a short last read adds just the samples it delivered.
std::vector<float> drain (SampleFifo& fifo)
{
    std::vector<float> out;
    std::vector<float> chunk (4096);
    for (int got; (got = fifo.read (chunk.data(), (int) chunk.size())) > 0;)
        out.insert (out.end(), chunk.begin(), chunk.begin() + got);
    return out;
}

void pushMono (SampleFifo& fifo, const std::vector<float>& x, int callSize)
{
    for (size_t pos = 0; pos < x.size(); pos += (size_t) callSize)
    {
        const float* ch[] = { x.data() + pos };
        // The last call is cut to what is left: 70000 samples in calls of 512 make 136 full calls
        // and one of 368.
        fifo.push (ch, 1, (int) std::min<size_t> ((size_t) callSize, x.size() - pos));
    }
}

TEST (SampleFifo, OverfullTapKeepsTheOldestAndDropsTheRest)
{
    // The ramp has to be longer than heldMax, or nothing would be dropped. Whole numbers up to
    // 70000 are exact in a float, so the comparison with the ramp can be exact too.
    std::vector<float> ramp (70000);
    std::iota (ramp.begin(), ramp.end(), 0.0f);

    for (int callSize : { 70000, 512, 1, 65535 })
    {
        SCOPED_TRACE (callSize);
        SampleFifo fifo;
        pushMono (fifo, ramp, callSize);
        EXPECT_EQ (fifo.getNumReady(), heldMax);

        const auto out = drain (fifo);
        ASSERT_EQ ((int) out.size(), heldMax);
        EXPECT_TRUE (std::equal (out.begin(), out.end(), ramp.begin()));

        // Once drained the tap accepts a full load again.
        pushMono (fifo, ramp, callSize);
        EXPECT_EQ (fifo.getNumReady(), heldMax);
    }
}

TEST (SampleFifo, DisabledTapStaysEmptyAndKeepsWhatWasQueued)
{
    std::vector<float> x (1000, 0.25f);

    SampleFifo off;
    off.enabled = false;
    pushMono (off, x, 100);
    EXPECT_EQ (off.getNumReady(), 0);

    SampleFifo fifo;
    pushMono (fifo, x, 1000);
    // The pushes before and after this carry 1000 samples each and are kept; the one made while
    // disabled is dropped, which gives 2000 in the end.
    fifo.enabled = false;
    pushMono (fifo, x, 1000);
    EXPECT_EQ (fifo.getNumReady(), 1000);
    fifo.enabled = true;
    pushMono (fifo, x, 1000);
    EXPECT_EQ (drain (fifo).size(), 2000u);
}

TEST (SampleFifo, WritesTheMeanOfTheChannels)
{
    struct Case
    {
        std::vector<float> frame;   // one value per channel
        float expected;
    };
    const Case cases[] = {
        { { 1.0f, -1.0f }, 0.0f },
        { { 0.5f }, 0.5f },
        { { 0.25f, 0.75f }, 0.5f },
        { { 3.0f, 0.0f, 0.0f }, 3.0f * (1.0f / 3.0f) },
        { { 1.0f, 2.0f, 3.0f, 6.0f }, 3.0f },
    };

    for (const auto& c : cases)
    {
        const int numCh = (int) c.frame.size();
        std::vector<std::vector<float>> data;
        std::vector<const float*> ptrs;
        for (float v : c.frame)
            data.emplace_back (300, v);
        for (auto& d : data)
            ptrs.push_back (d.data());

        SampleFifo fifo;
        fifo.push (ptrs.data(), numCh, 300);
        const auto out = drain (fifo);
        ASSERT_EQ (out.size(), 300u);
        for (float v : out)
            EXPECT_FLOAT_EQ (v, c.expected) << numCh << " channels";
    }

    SampleFifo fifo;
    // With a channel count of 0 the null pointer must not be read, and no silent samples may be
    // queued in place of a mean.
    const float* none[] = { nullptr };
    fifo.push (none, 0, 100);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

// Many passes over the end of the buffer: every sample comes out once, in order.
TEST (SampleFifo, KeepsOrderAcrossTheBufferEnd)
{
    SampleFifo fifo;
    // Each round pushes 7001 samples and asks for 6500, 7500 or 8500, so out needs room for 8500.
    // The backlog goes 501, 2, 0 and starts again, which moves the wrap point without ever filling
    // the buffer.
    std::vector<float> block (7001), out (9000);
    float next = 0.0f, expected = 0.0f;

    for (int round = 0; round < 100; ++round)
    {
        for (auto& v : block)
            v = next++;
        const float* ch[] = { block.data(), block.data() };
        fifo.push (ch, 2, (int) block.size());

        const int got = fifo.read (out.data(), 6500 + (round % 3) * 1000);
        for (int i = 0; i < got; ++i)
            ASSERT_EQ (out[(size_t) i], expected++);
    }
    for (float v : drain (fifo))
        ASSERT_EQ (v, expected++);
    EXPECT_EQ (expected, next);
}

// The audio thread pushes sequence numbers while another thread drains. What
// comes out must be pushed values, strictly increasing; while the producer only
// pushes blocks that fit, nothing may be missing at all.
TEST (SampleFifo, ConcurrentProducerAndConsumerLoseNothingKept)
{
    constexpr int blockSize = 512;
    constexpr int throttledBlocks = 8000;   // every sample must arrive
    constexpr int floodBlocks = 8000;       // the producer outruns the consumer

    SampleFifo fifo;
    std::atomic<bool> producerDone { false };
    std::atomic<int> throttledEnd { -1 };

    std::thread producer ([&] {
        std::vector<float> block (blockSize);
        // Numbering starts at 1 because the consumer starts from 0: a stray zero is then not
        // greater than the last value and counts as broken order. The highest number, 16000 * 512
        // = 8192000, is below 2^24, so a float still holds each one exactly.
        float seq = 1.0f;
        for (int b = 0; b < throttledBlocks + floodBlocks; ++b)
        {
            // A full block fits as long as no more than heldMax - blockSize samples are waiting.
            // This thread is the only one that pushes, so the room can only grow between the check
            // and the push.
            if (b < throttledBlocks)
                while (fifo.getNumReady() > heldMax - blockSize)
                    std::this_thread::yield();
            else if (b == throttledBlocks)
                throttledEnd = (int) seq;

            for (auto& v : block)
                v = seq++;
            const float* ch[] = { block.data(), block.data() };
            fifo.push (ch, 2, blockSize);
        }
        producerDone = true;
    });

    std::vector<float> out (3000);
    float last = 0.0f;
    int64_t received = 0;
    // Faults are collected in flags and judged after the join. Leaving the test while the producer
    // is still joinable would end the process through std::terminate.
    bool gapBeforeFlood = false, orderBroken = false;

    auto consume = [&] {
        const int got = fifo.read (out.data(), (int) out.size());
        for (int i = 0; i < got; ++i)
        {
            const float v = out[(size_t) i];
            if (! (v > last) || v != std::floor (v))
                orderBroken = true;
            // throttledEnd is -1 until the flood begins and then 8000 * 512 + 1 = 4096001, the
            // first flood value. Up to that value each sample must follow its predecessor
            // directly; beyond it gaps are allowed, though the order is not.
            const int end = throttledEnd.load();
            if (v != last + 1.0f && (end < 0 || v <= (float) end))
                gapBeforeFlood = true;
            last = v;
        }
        received += got;
        return got;
    };

    while (! producerDone.load())
        if (consume() == 0)
            std::this_thread::yield();
    // The flag is set after the last push, so samples may still be queued when the loop above
    // ends.
    while (consume() > 0) {}

    producer.join();
    EXPECT_FALSE (orderBroken);
    EXPECT_FALSE (gapBeforeFlood);
    EXPECT_GE (received, (int64_t) throttledBlocks * blockSize);
    EXPECT_LE (last, (float) (throttledBlocks + floodBlocks) * blockSize);
}

} // namespace
} // namespace vorant
