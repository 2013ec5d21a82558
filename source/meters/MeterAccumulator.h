#pragma once

// The level meters' feed: peaks and energy per channel, accumulated lock-free on the audio
// thread and collected by the meters on the message thread.

#include <array>
#include <atomic>
#include <cstdint>

namespace vorant
{

/** Per-channel peak, sum of squares and sample count of everything pushed
    since a reader last collected: the feed of one level meter.

    The audio thread calls push(); a reader on another thread takes the values
    with collect(), which swaps each field with 0. The three swaps are separate,
    so one push may be split between two collections; a level meter shows a
    33 ms window and accepts that. Lock-free and allocation-free. */
class MeterAccumulator
{
public:
    static constexpr int maxChannels = 2;

    explicit MeterAccumulator (int initialChannels = 0) noexcept : channels (initialChannels) {}

    /** Audio thread. Measures the first two channels of the block. */
    void push (const float* const* channelData, int numChannels, int numSamples) noexcept;

    struct Reading
    {
        float peak = 0.0f;        // linear, largest |x|
        float sumSquares = 0.0f;
        int32_t count = 0;        // samples; 0 means nothing arrived (silence)

        /** Mean square, or 0 when nothing arrived. */
        float meanSquare() const noexcept { return count > 0 ? sumSquares / (float) count : 0.0f; }
    };

    /** Reader thread. Takes and clears what channel (0 or 1) accumulated. */
    Reading collect (int channel) noexcept;

    /** Channels of the last push (at most 2). */
    int getNumChannels() const noexcept { return channels.load (std::memory_order_relaxed); }

    std::array<std::atomic<float>, maxChannels> peak {};        // only rises between collections
    std::array<std::atomic<float>, maxChannels> sumSquares {};
    std::array<std::atomic<int32_t>, maxChannels> count {};
    std::atomic<int32_t> channels { 0 };
};

} // namespace vorant
