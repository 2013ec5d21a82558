#pragma once

// The instance registry: how the instances of one deliverable in a process see each other's
// spectra and curves.

#include "dsp/BandSettings.h"
#include "dsp/MatchGrid.h"
#include "InstanceSource.h"
#include "SpectrumFft.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorant
{

/**
    The process-wide meeting point through which the instances of one deliverable in a host
    see each other. Every processor registers on construction and receives a small id.
    While at least one view subscribes, a 66 ms timer drains each instance's post-EQ tap into
    a smoothed spectrum on the match grid and keeps each instance's summed EQ curve on the
    same grid; getInstances hands views a snapshot of all of them.

    Threads: every operation takes the registry's lock. Registration and removal come from
    whatever thread the host creates and destroys processors on; subscription, the timer and
    getInstances run on the message thread. The audio thread never touches the registry: it
    only pushes into its own tap, whose single consumer is the timer. While nobody subscribes
    the timer is stopped and every tap is disabled, so instances pay nothing.
*/
class InstanceRegistry : public juce::Timer
{
public:
    static constexpr int tickMs = 66;
    static constexpr juce::uint32 holdMs = 300;   // a silent spectrum keeps its shape this long

    /** One instance as a view draws it. */
    struct Instance
    {
        int id = 0;
        juce::String name;          // the trimmed track name, or "VORANT " and the id
        juce::uint32 colour = 0;    // ARGB: the track colour, or the instance palette's
        std::vector<float> spectrum; // 240 points, dB, at least -120
        std::vector<float> curve;    // 240 points, dB; zeros until first computed
    };

    /** The living registry of the process, or a new one. Each processor keeps the pointer for
        its lifetime, so the registry goes with the last instance. */
    static std::shared_ptr<InstanceRegistry> acquire();

    /** A registry of its own (tests); processors share the one from acquire(). */
    InstanceRegistry();
    ~InstanceRegistry() override;

    /** Adds an instance under the smallest id from 1 upward that is free, and returns it.
        Its tap is enabled exactly when someone subscribes. */
    int registerInstance (InstanceSource& source);

    /** Removes the instance with that id; nothing when there is none. After it returns, the
        registry no longer calls the source. */
    void unregisterInstance (int id);

    /** A view starts showing other instances: the first subscriber clears every stored
        spectrum, enables the taps and starts the timer. */
    void subscribe();

    /** The last subscriber leaving stops the timer and disables the taps. */
    void unsubscribe();

    /** All instances in id order. Message thread. */
    std::vector<Instance> getInstances() const;

    /** One refresh: drains the taps, decays the spectra of instances that fell silent more
        than 300 ms ago and recomputes curves whose bands or rate changed. Message thread. */
    void timerCallback() override;

    /** Millisecond clock of the refresh, juce::Time::getMillisecondCounter unless replaced
        (tests drive their own). Set before the first refresh. */
    std::function<juce::uint32()> clock;

private:
    struct Entry;

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<Entry>> entries;   // ascending ids
    int subscribers = 0;
    alignas (32) std::array<float, SpectrumFft::size> scratch {};

    JUCE_DECLARE_NON_COPYABLE (InstanceRegistry)
};

/** The power sum of several spectra in dB, point by point over the 240 grid points (a
    spectrum shorter than the grid adds nothing where it has no point), at least -120.
    No spectra give 240 values of -120. */
std::vector<float> combineSpectra (const std::vector<std::vector<float>>& spectra);

/** Where the others' spectrum collides with this instance's, 0..1 per point over the
    shorter of the two: 1 where both are within 20 dB of their own maxima and the others are
    at most 6 dB below this instance, falling to 0 when either is 30 dB below its maximum,
    the others are 12 dB or more below, or either is below -90 dB. */
std::vector<float> findCollisions (const std::vector<float>& own, const std::vector<float>& others);

/** The colour of an instance without a track colour: eight colours in turn by id. */
juce::uint32 instanceColour (int id) noexcept;

} // namespace vorant
