/*
 * Converts a block's CLAP transport event into the JUCE PositionInfo that getPosition() returns
 * until the next update(). Tempo, positions and time signature are set only when their flag is, so
 * a reader finds the others empty rather than zero.
 */
#include "ClapTransport.h"

namespace vorant::clap
{

namespace
{
// The flags of a CLAP transport event.
enum : uint32_t
{
    hasTempo = 1u << 0,
    hasBeatsTimeline = 1u << 1,
    hasSecondsTimeline = 1u << 2,
    hasTimeSignature = 1u << 3,
    isPlaying = 1u << 4,
    isRecording = 1u << 5,
    isLoopActive = 1u << 6
};
} // namespace

void TransportPlayHead::update (const clap_event_transport* transport, int64_t sampleTime) noexcept
{
    // Starts empty on each call, so a value the host stops sending does not linger from the block
    // before.
    juce::AudioPlayHead::PositionInfo info;

    if (transport != nullptr)
    {
        // Beat and second positions are fixed point with 31 fraction bits.
        constexpr double timeFactor = (double) (1ll << 31);
        const auto flags = transport->flags;

        if ((flags & hasTempo) != 0)
            info.setBpm (transport->tempo);

        if ((flags & hasBeatsTimeline) != 0)
        {
            // A song_pos_beats of 3 * 2^30 divided by 2^31 gives 1.5.
            info.setPpqPosition ((double) transport->song_pos_beats / timeFactor);
            info.setPpqPositionOfLastBarStart ((double) transport->bar_start / timeFactor);
            info.setBarCount (transport->bar_number);

            // The loop points are in beats: an active loop without a beats timeline still reports
            // looping below, but has no points.
            if ((flags & isLoopActive) != 0)
                info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) transport->loop_start_beats / timeFactor,
                                                                      (double) transport->loop_end_beats / timeFactor });
        }

        if ((flags & hasSecondsTimeline) != 0)
            info.setTimeInSeconds ((double) transport->song_pos_seconds / timeFactor);

        if ((flags & hasTimeSignature) != 0)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport->tsig_num, transport->tsig_denom });

        info.setIsPlaying ((flags & isPlaying) != 0);
        info.setIsRecording ((flags & isRecording) != 0);
        info.setIsLooping ((flags & isLoopActive) != 0);
    }

    info.setTimeInSamples (sampleTime);
    position = info;
}

} // namespace vorant::clap
