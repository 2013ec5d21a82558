// The instance registry's membership, ids, analysis timer and snapshots (InstanceRegistry.h).

#include "InstanceRegistry.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

// One instance's source and the results of its last refresh. The source is not owned and must
// outlive its entry, as refreshes and snapshots call it through this pointer.
struct InstanceRegistry::Entry
{
    Entry (int entryId, InstanceSource& s) : id (entryId), source (&s) { initDefaultBands (bands); }

    int id;
    InstanceSource* source;
    SpectrumFft analysis;
    std::vector<float> curve;          // empty until first computed
    BandSettings bands[numBands];      // those the curve was computed from
    double curveRate = 0.0;
    juce::uint32 lastAudioMs = 0;      // clock of the last refresh that brought samples
};

namespace
{
    // The smoothing's 0.6 s time constant applied over one 1/15 s refresh.
    const double silentDecayPerTick = std::exp (-1.0 / 9.0);

    /** At least 8000 Hz; a rate that is not a number counts as that floor too. */
    double analysisRate (const InstanceSource& source)
    {
        const double rate = source.getSampleRate();
        return std::isfinite (rate) && rate > 8000.0 ? rate : 8000.0;
    }
} // namespace

// The static weak pointer does not keep the registry alive; after the last holder lets go, the
// next call makes a new one. The lock spans lookup and creation, so two threads arriving together
// get the same registry.
std::shared_ptr<InstanceRegistry> InstanceRegistry::acquire()
{
    static juce::SpinLock singletonLock;
    static std::weak_ptr<InstanceRegistry> living;

    const juce::SpinLock::ScopedLockType hold (singletonLock);
    auto registry = living.lock();

    if (registry == nullptr)
    {
        registry = std::make_shared<InstanceRegistry>();
        living = registry;
    }

    return registry;
}

InstanceRegistry::InstanceRegistry()
    : clock ([] { return juce::Time::getMillisecondCounter(); })
{
}

InstanceRegistry::~InstanceRegistry()
{
    stopTimer();
}

// Walks the ascending entries while their ids run 1, 2, 3 and stops at the first gap or the end.
// With ids 1, 2 and 4 the new instance gets 3 and goes in before 4, keeping the order the walk
// relies on.
int InstanceRegistry::registerInstance (InstanceSource& source)
{
    // The analysis block (an FFT plan and 64 KB of buffers) is made outside the lock, so a
    // host creating an instance never holds up a refresh on the message thread.
    auto entry = std::make_unique<Entry> (0, source);

    const juce::ScopedLock hold (lock);

    int id = 1;
    auto position = entries.begin();
    while (position != entries.end() && (*position)->id == id)
    {
        ++id;
        ++position;
    }

    entry->id = id;
    // Set under the lock that guards the subscriber count, so a view subscribing meanwhile can't
    // leave this tap in the wrong state.
    source.getSpectrumFifo().enabled.store (subscribers > 0);
    entries.insert (position, std::move (entry));
    return id;
}

void InstanceRegistry::unregisterInstance (int id)
{
    // Declared outside the locked block so that the entry and its buffers are freed after the lock
    // is released.
    std::unique_ptr<Entry> removed;

    {
        const juce::ScopedLock hold (lock);
        const auto found = std::find_if (entries.begin(), entries.end(), [id] (const auto& e) { return e->id == id; });

        if (found == entries.end())
            return;

        removed = std::move (*found);
        entries.erase (found);
    }
}

void InstanceRegistry::subscribe()
{
    const juce::ScopedLock hold (lock);

    if (subscribers++ > 0)
        return;

    for (auto& e : entries)
    {
        // Drops what an earlier subscription left behind, so a view doesn't open on an old
        // spectrum.
        e->analysis.clear();
        e->source->getSpectrumFifo().enabled.store (true);
    }

    startTimer (tickMs);
}

void InstanceRegistry::unsubscribe()
{
    const juce::ScopedLock hold (lock);

    if (subscribers == 0 || --subscribers > 0)
        return;

    stopTimer();

    for (auto& e : entries)
        e->source->getSpectrumFifo().enabled.store (false);
}

void InstanceRegistry::timerCallback()
{
    const juce::ScopedLock hold (lock);
    const juce::uint32 now = clock ? clock() : juce::Time::getMillisecondCounter();

    for (auto& e : entries)
    {
        auto& tap = e->source->getSpectrumFifo();
        const double rate = analysisRate (*e->source);

        // Only what was queued when the refresh began: an offline render may push faster
        // than a drain that waits for an empty tap would ever finish.
        int pending = tap.getNumReady();
        const bool arrived = pending > 0;

        while (pending > 0)
        {
            const int got = tap.read (scratch.data(), std::min (pending, (int) scratch.size()));
            // Without this, a read that brings nothing would leave pending unchanged and the loop
            // would not end.
            if (got <= 0)
                break;

            e->analysis.append (scratch.data(), got, rate);
            pending -= got;
        }

        // The unsigned subtraction stays right when the millisecond counter wraps: from 0xfffffff0
        // to 0x00000100 is 272 ms, still within the hold.
        if (arrived)
            e->lastAudioMs = now;
        else if ((juce::uint32) (now - e->lastAudioMs) > holdMs)
            e->analysis.decay (silentDecayPerTick);

        BandSettings bands[numBands];
        e->source->getBandSnapshots (bands);

        // The stored curve is kept while the bands and rate it was computed from stand still. An
        // empty one is computed even when no band is active.
        if (! e->curve.empty() && rate == e->curveRate && std::equal (std::begin (bands), std::end (bands), std::begin (e->bands)))
            continue;

        // bandsResponse counts every band it is given, so used and on are filtered here.
        std::vector<BandSettings> active;
        for (const auto& b : bands)
            if (b.used && b.on)
                active.push_back (b);

        const auto response = bandsResponse (active.data(), active.size(), rate);
        e->curve.assign (response.begin(), response.end());
        std::copy (std::begin (bands), std::end (bands), std::begin (e->bands));
        e->curveRate = rate;
    }
}

// Copies the spectra and curves out under the lock, so a view can draw from the list while later
// refreshes change the entries.
std::vector<InstanceRegistry::Instance> InstanceRegistry::getInstances() const
{
    const juce::ScopedLock hold (lock);
    std::vector<Instance> list;
    list.reserve (entries.size());

    for (const auto& e : entries)
    {
        Instance instance;
        instance.id = e->id;

        instance.name = e->source->getTrackName().trim();
        if (instance.name.isEmpty())
            instance.name = "VORANT " + juce::String (e->id);

        const auto trackColour = e->source->getTrackColour();
        instance.colour = (trackColour >> 24) != 0 ? trackColour : instanceColour (e->id);

        const auto& spectrum = e->analysis.getSpectrumDb();
        instance.spectrum.assign (spectrum.begin(), spectrum.end());

        if (e->curve.empty())
            instance.curve.assign ((size_t) matchGridSize, 0.0f);
        else
            instance.curve = e->curve;

        list.push_back (std::move (instance));
    }

    return list;
}

//==============================================================================
std::vector<float> combineSpectra (const std::vector<std::vector<float>>& spectra)
{
    std::vector<float> combined ((size_t) matchGridSize);

    for (size_t j = 0; j < combined.size(); ++j)
    {
        // Levels add as power, not as dB: two spectra at -20 dB give 0.01 + 0.01 = 0.02, about -17
        // dB.
        double power = 0.0;
        for (const auto& s : spectra)
            if (j < s.size())
                power += std::pow (10.0, s[j] / 10.0);

        // The tiny offset keeps the logarithm finite when nothing was added; the resulting -300 dB
        // is then raised to the floor.
        combined[j] = (float) std::max (10.0 * std::log10 (power + 1e-30), (double) SpectrumFft::floorDb);
    }

    return combined;
}

std::vector<float> findCollisions (const std::vector<float>& own, const std::vector<float>& others)
{
    const size_t n = std::min (own.size(), others.size());
    std::vector<float> collisions (n, 0.0f);

    if (n == 0)
        return collisions;

    const float ownRef = *std::max_element (own.begin(), own.end()) - 30.0f;
    const float othersRef = *std::max_element (others.begin(), others.end()) - 30.0f;
    const auto unit = [] (float x) { return juce::jlimit (0.0f, 1.0f, x); };

    for (size_t j = 0; j < n; ++j)
    {
        // Without this a nearly silent spectrum could still collide, since its levels are judged
        // against its own maximum.
        if (own[j] < -90.0f || others[j] < -90.0f)
            continue;

        // Three ramps are multiplied, so one at 0 rules out a collision. With maxima of -10 dB
        // (own) and -20 dB (others), points at -15 and -24 dB put the first two ramps at 1; the
        // others lie 9 dB lower, so the third gives (-9 + 12) / 6 = 0.5.
        collisions[j] = unit ((others[j] - othersRef) / 10.0f)
                      * unit ((own[j] - ownRef) / 10.0f)
                      * unit ((others[j] - own[j] + 12.0f) / 6.0f);
    }

    return collisions;
}

juce::uint32 instanceColour (int id) noexcept
{
    static constexpr juce::uint32 palette[] = { 0xff4fc3f7, 0xffffb74d, 0xff81c784, 0xfff06292,
                                                0xffba68c8, 0xfffff176, 0xff4db6ac, 0xffe57373 };
    constexpr int count = (int) std::size (palette);
    // Ids 1 and 9 share the first colour. Adding count before the second remainder keeps the index
    // in range for id 0 too: -1 becomes 7.
    return palette[(((id - 1) % count) + count) % count];
}

} // namespace vorant
