/*
 * Drives an instance registry by hand, without waiting for a timer: fake sources push sines into
 * their taps, a settable clock gives the time, and a direct call to timerCallback performs one
 * refresh. A refresh drains the taps into smoothed spectra and recomputes the band curves, which
 * getInstances then returns. Order matters: a tap drops what is pushed before someone subscribes,
 * and spectra and curves change at a refresh, so the tests subscribe, push, tick and then read.
 * The free functions for colours, combined spectra and collisions are checked on plain values, and
 * the last two tests use real processors, which share one registry.
 */
#include "dsp/MatchGrid.h"
#include "meters/InstanceRegistry.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/FakeInstanceSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vorant;

namespace
{
/** A fake instance that can also play a sine into its tap, as its audio thread would. */
struct FakeSource : test::FakeInstanceSource
{
    /** A sine of amplitude a at frequency f. */
    void pushSine (double f, float a, int samples)
    {
        std::vector<float> block ((size_t) samples);
        // The phase is advanced before the sine is taken, so the first sample of a fresh source is
        // one step in, not zero.
        for (auto& x : block)
            x = a * (float) std::sin (phase += 2.0 * juce::MathConstants<double>::pi * f / rate);
        const float* channels[] = { block.data() };
        tap.push (channels, 1, samples);
    }

    // In radians, and kept between calls: a sine pushed in several pieces has no jump at the
    // joins, which would spread energy into other bins.
    double phase = 0.0;
};

// Holds a registry whose time stands still until a test moves it, so hold and decay can be checked
// to the millisecond.
struct RegistryRig : ::testing::Test
{
    // The clock reads the member at each call, so assigning to now is enough to move the
    // registry's time.
    RegistryRig() { registry.clock = [this] { return now; }; }

    // Finds an instance by id and returns a copy, which later refreshes leave unchanged; tests
    // keep such copies to compare before and after.
    InstanceRegistry::Instance instance (int id)
    {
        for (auto& i : registry.getInstances())
            if (i.id == id)
                return i;
        // A missing id fails the test without stopping it. The default instance returned next lets
        // the caller go on, so further failures after this one may just be its consequence.
        ADD_FAILURE() << "no instance " << id;
        return {};
    }

    void tickAt (juce::uint32 ms)
    {
        // The time must be set first, since the refresh judges the age of the last sound by the
        // clock.
        now = ms;
        registry.timerCallback();
    }

    InstanceRegistry registry;
    juce::uint32 now = 1000;
};

double smoothedAfterFrames (int frames, double fs)
{
    // One frame lasts size / fs seconds, so the share of the old value kept per frame depends on
    // the rate: 4096 samples are about 85 ms at 48000 Hz but 512 ms at 8000 Hz.
    const double c = std::exp (-(SpectrumFft::size / fs) / SpectrumFft::smoothingSeconds);
    // Closed form of a one-pole smoother that starts at zero power and is fed a constant: after n
    // frames a share of c^n is still missing.
    return 1.0 - std::pow (c, frames);
}
} // namespace

TEST_F (RegistryRig, IdsAreTheSmallestFreeAndListedInOrder)
{
    FakeSource a, b, c, d;
    EXPECT_EQ (registry.registerInstance (a), 1);
    EXPECT_EQ (registry.registerInstance (b), 2);
    EXPECT_EQ (registry.registerInstance (c), 3);

    registry.unregisterInstance (2);
    registry.unregisterInstance (7);   // no such id: nothing happens
    // Ids 1 and 3 are taken, so the gap at 2 is filled before 4 is used.
    EXPECT_EQ (registry.registerInstance (d), 2);

    std::vector<int> ids;
    for (auto& i : registry.getInstances())
        ids.push_back (i.id);
    // The source with id 2 was registered last yet is listed second: the order follows the ids,
    // not the registrations.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));

    // The removed source is never called again: its name would show otherwise.
    d.name = "Drums";
    // No refresh runs between the renaming and this read, so the name has to be fetched from the
    // source when the list is asked for.
    EXPECT_EQ (instance (2).name, "Drums");
}

TEST_F (RegistryRig, NamesAndColoursFallBackToTheInstanceOwn)
{
    // Each source is allocated on its own, so it keeps its address when the vector grows after it
    // has been registered.
    std::vector<std::unique_ptr<FakeSource>> sources;
    for (int i = 0; i < 9; ++i)
    {
        sources.push_back (std::make_unique<FakeSource>());
        registry.registerInstance (*sources.back());
    }

    EXPECT_EQ (instance (4).name, "VORANT 4");
    EXPECT_EQ (instance (1).colour, 0xff4fc3f7u);
    // Nine sources are needed to see the palette wrap: (9 - 1) % 8 = 0, the colour of id 1.
    EXPECT_EQ (instance (9).colour, 0xff4fc3f7u);
    EXPECT_EQ (instance (2).colour, 0xffffb74du);

    sources[0]->name = "  Lead Vocal ";
    sources[0]->colour = 0xff102030;
    EXPECT_EQ (instance (1).name, "Lead Vocal");
    EXPECT_EQ (instance (1).colour, 0xff102030u);

    sources[1]->name = "   ";
    sources[1]->colour = 0x00ff0000;   // no alpha: the host gave no colour
    EXPECT_EQ (instance (2).name, "VORANT 2");
    EXPECT_EQ (instance (2).colour, 0xffffb74du);
}

TEST (InstanceColour, EightColoursInTurn)
{
    const juce::uint32 palette[] = { 0xff4fc3f7, 0xffffb74d, 0xff81c784, 0xfff06292,
                                     0xffba68c8, 0xfffff176, 0xff4db6ac, 0xffe57373 };
    // Three full rounds: id 8 takes the last entry, id 9 the first again, and id 24 the last.
    for (int id = 1; id <= 24; ++id)
        EXPECT_EQ (instanceColour (id), palette[(id - 1) % 8]) << id;
}

TEST_F (RegistryRig, TapsAndTimerRunOnlyWhileSomeoneSubscribes)
{
    FakeSource a, b;
    registry.registerInstance (a);
    EXPECT_FALSE (a.tap.enabled.load());
    EXPECT_FALSE (registry.isTimerRunning());

    a.pushSine (1000.0, 0.5f, 4096);
    EXPECT_EQ (a.tap.getNumReady(), 0);   // a disabled tap costs the audio thread nothing

    registry.subscribe();
    registry.subscribe();
    EXPECT_TRUE (a.tap.enabled.load());
    EXPECT_TRUE (registry.isTimerRunning());
    EXPECT_EQ (registry.getTimerInterval(), InstanceRegistry::tickMs);

    registry.registerInstance (b);
    // An instance that joins while someone is subscribed is switched on at once, without waiting
    // for the next subscribe.
    EXPECT_TRUE (b.tap.enabled.load());

    registry.unsubscribe();
    // Two subscriptions were made, so one is still open and the tap has to stay on.
    EXPECT_TRUE (a.tap.enabled.load());
    registry.unsubscribe();
    EXPECT_FALSE (a.tap.enabled.load());
    EXPECT_FALSE (b.tap.enabled.load());
    EXPECT_FALSE (registry.isTimerRunning());

    registry.unsubscribe();   // one too many: the count stays at 0
    // Had the count dropped to -1, this call would only bring it back to 0 and the tap would stay
    // off.
    registry.subscribe();
    EXPECT_TRUE (a.tap.enabled.load());
    registry.unsubscribe();
    EXPECT_FALSE (a.tap.enabled.load());
}

TEST_F (RegistryRig, FirstSubscriberStartsFromAnEmptySpectrum)
{
    FakeSource a;
    registry.registerInstance (a);
    registry.subscribe();
    // Three whole frames make the spectrum visible, and the 100 samples left over start a fourth.
    a.pushSine (1000.0, 0.5f, 3 * 4096 + 100);
    tickAt (1000);
    const auto playing = instance (1).spectrum;
    EXPECT_GT (*std::max_element (playing.begin(), playing.end()), -20.0f);

    registry.unsubscribe();
    registry.subscribe();
    // The clearing shows before any refresh has run. The temporary instance lives as long as the
    // loop, because the range refers to one of its members.
    for (float v : instance (1).spectrum)
        EXPECT_EQ (v, -120.0f);

    // The partial frame was forgotten too: one frame now needs 4096 new samples.
    a.pushSine (1000.0, 0.5f, 4000);
    tickAt (1066);
    for (float v : instance (1).spectrum)
        EXPECT_EQ (v, -120.0f);
}

TEST_F (RegistryRig, SineCentredOnAPointReadsItsMeanSquare)
{
    // At these rates the grid point's twelfth-octave range covers exactly three bins, with
    // the sine on the middle one: the Hann window's main lobe lies wholly inside it.
    struct Case
    {
        double rate;
        int point, bin;
    };
    const Case cases[] = { { 48000.0, 36, 5 }, { 8000.0, 0, 10 } };

    for (const auto& c : cases)
    {
        // A new registry for each case, so the smoothing starts from zero again. Its clock may
        // stand still because the expected level depends on the number of frames, not on time.
        InstanceRegistry own;
        own.clock = [] { return 1000u; };
        FakeSource source;
        source.rate = c.rate;
        own.registerInstance (source);
        own.subscribe();

        constexpr float amplitude = 0.5f;
        // The centre frequency of the bin: 5 * 48000 / 4096 = 58.6 Hz in the first case, 10 * 8000
        // / 4096 = 19.5 Hz in the second.
        const double f = c.bin * c.rate / SpectrumFft::size;
        // A sine of amplitude a has mean square a * a / 2, here 0.125 or -9.03 dB. The smoothing
        // still lacks some power, so the readings lie below this by 10 log10 of the share reached.
        const double meanSquareDb = 10.0 * std::log10 (amplitude * amplitude / 2.0);

        // One frame and a bit, then the rest of the second frame in a later refresh.
        source.pushSine (f, amplitude, SpectrumFft::size + 100);
        own.timerCallback();
        auto spectrum = own.getInstances()[0].spectrum;
        EXPECT_NEAR (spectrum[(size_t) c.point], meanSquareDb + 10.0 * std::log10 (smoothedAfterFrames (1, c.rate)), 0.02)
            << c.rate;

        // The 100 samples waiting plus these make exactly eight frames, nine with the first. A
        // registry that lost the remainder would reach only eight, and the tap could not end up
        // empty.
        source.pushSine (f, amplitude, SpectrumFft::size - 100 + 7 * SpectrumFft::size);
        own.timerCallback();
        spectrum = own.getInstances()[0].spectrum;
        EXPECT_NEAR (spectrum[(size_t) c.point], meanSquareDb + 10.0 * std::log10 (smoothedAfterFrames (9, c.rate)), 0.02)
            << c.rate;

        // Three octaves up the sine is far down the window's side lobes.
        EXPECT_LT (spectrum[(size_t) c.point + 72], spectrum[(size_t) c.point] - 60.0f) << c.rate;
        EXPECT_EQ (source.tap.getNumReady(), 0);
    }
}

TEST_F (RegistryRig, SilentSpectrumHolds300msThenDecays)
{
    FakeSource a;
    registry.registerInstance (a);
    registry.subscribe();
    a.pushSine (1000.0, 0.5f, 8 * 4096);
    tickAt (1000);
    const auto playing = instance (1).spectrum;

    // The last sound came at 1000, so 1300 is exactly 300 ms later and still belongs to the hold;
    // 1301 is the first refresh that decays.
    for (juce::uint32 t : { 1066u, 1132u, 1198u, 1264u, 1300u })
    {
        tickAt (t);
        EXPECT_EQ (instance (1).spectrum, playing) << t;
    }

    // exp(-1/9) per refresh of power: 10 log10 of it in dB.
    const float step = (float) (10.0 * std::log10 (std::exp (-1.0 / 9.0)));
    tickAt (1301);
    auto decayed = instance (1).spectrum;
    int audible = 0;
    for (size_t j = 0; j < playing.size(); ++j)
    {
        // Points near the -120 dB floor are left out, as clamping there would hide the step. The
        // count below makes sure that enough points were really compared.
        if (playing[j] > -100.0f)
        {
            EXPECT_NEAR (decayed[j], playing[j] + step, 1e-3f) << j;
            ++audible;
        }
    }
    EXPECT_GE (audible, 10);

    // 400 refreshes of -0.48 dB take off about 193 dB, enough to bring every point down to the
    // floor, where it must read exactly -120.
    for (juce::uint32 t = 1367; t < 1367 + 400 * 66; t += 66)
        tickAt (t);
    for (float v : instance (1).spectrum)
        EXPECT_EQ (v, -120.0f);

    // Sound again: the hold starts over.
    a.pushSine (1000.0, 0.5f, 4096);
    tickAt (40000);
    const auto again = instance (1).spectrum;
    tickAt (40300);
    EXPECT_EQ (instance (1).spectrum, again);
}

TEST_F (RegistryRig, CurveIsTheSumOfTheUsedAndOnBands)
{
    FakeSource a;
    registry.registerInstance (a);
    for (float v : instance (1).curve)
        EXPECT_EQ (v, 0.0f);   // nothing computed before the first refresh

    auto& bell = a.bands[0];
    bell.used = true;
    bell.gain = 6.0f;
    bell.freq = 800.0f;
    a.bands[1].used = true;      // switched off: does not count
    a.bands[1].on = false;
    a.bands[1].gain = -12.0f;
    a.bands[2].gain = 9.0f;      // not used: does not count

    // Built from the bell alone, so a contribution from either of the other two bands breaks the
    // equality. It captures by reference and sees later changes to the bell.
    const auto expected = [&] (double rate)
    {
        const auto r = bandsResponse (&a.bands[0], 1, rate);
        return std::vector<float> (r.begin(), r.end());
    };

    // Nobody has subscribed here: the curve is computed at a refresh even while the taps are off.
    tickAt (1000);
    EXPECT_EQ (instance (1).curve, expected (48000.0));

    bell.gain = -3.0f;
    tickAt (1066);
    EXPECT_EQ (instance (1).curve, expected (48000.0));

    a.rate = 96000.0;
    tickAt (1132);
    EXPECT_EQ (instance (1).curve, expected (96000.0));

    a.rate = 0.0;                // no usable rate: the floor of 8000 Hz
    tickAt (1198);
    EXPECT_EQ (instance (1).curve, expected (8000.0));
}

TEST (CombineSpectra, PowerSumPointByPoint)
{
    const std::vector<float> flat (240, -20.0f);
    const std::vector<float> shorter (10, -20.0f);

    const auto two = combineSpectra ({ flat, flat });
    ASSERT_EQ (two.size(), 240u);
    // Powers are added, not decibels: twice the power of -20 dB is -16.99 dB.
    for (float v : two)
        EXPECT_NEAR (v, -20.0f + 10.0f * std::log10 (2.0f), 1e-4f);

    const auto mixed = combineSpectra ({ flat, shorter });
    // The shorter spectrum ends after point 9, so from point 10 on it adds nothing and the longer
    // one stands alone.
    EXPECT_NEAR (mixed[9], two[9], 1e-4f);
    EXPECT_NEAR (mixed[10], -20.0f, 1e-4f);

    for (float v : combineSpectra ({}))
        EXPECT_EQ (v, -120.0f);
    for (float v : combineSpectra ({ std::vector<float> (240, -150.0f) }))
        EXPECT_EQ (v, -120.0f);
}

TEST (FindCollisions, ThresholdsAroundBothMaximaAndTheLevelGap)
{
    // Two equal spectra falling from 0 dB: 1 within 20 dB of the maximum, 0 beyond 30 dB,
    // the square of the position in the 10 dB between.
    std::vector<float> falling;
    for (int j = 0; j < 50; ++j)
        falling.push_back (-1.0f * (float) j);

    const auto same = findCollisions (falling, falling);
    ASSERT_EQ (same.size(), falling.size());
    for (size_t j = 0; j < same.size(); ++j)
    {
        // Both spectra are the same, so the level gap is 0 dB and each contributes the same ramp,
        // which gives the square: at -25 dB it is 0.5 * 0.5 = 0.25.
        const float x = juce::jlimit (0.0f, 1.0f, (falling[j] + 30.0f) / 10.0f);
        EXPECT_NEAR (same[j], x * x, 1e-6f) << j;
    }
    EXPECT_EQ (same[20], 1.0f);
    EXPECT_EQ (same[30], 0.0f);

    struct Case
    {
        float ownDb, othersDb, expected;
    };
    // Both maxima at 0 dB (point 0); the case sits at point 1.
    const Case cases[] = {
        { -10.0f, -16.0f, 1.0f },    // others 6 dB below: still a full collision
        { -10.0f, -19.0f, 0.5f },    // 9 dB below: half
        { -10.0f, -22.0f, 0.0f },    // 12 dB below: none
        { -10.0f, 0.0f, 1.0f },      // others louder
        { -25.0f, -10.0f, 0.5f },    // own 25 dB below its maximum
        { -25.0f, -25.0f, 0.25f },   // both 25 dB below theirs
        { -95.0f, -95.0f, 0.0f },    // both below -90 dB
    };
    // The expected value is the product of three ramps: each level against its own maximum, and
    // the gap, which falls from 1 at 6 dB to 0 at 12 dB. For -10 and -19 dB the gap gives (12 - 9)
    // / 6 = 0.5 and both levels give 1.
    for (const auto& c : cases)
    {
        const std::vector<float> own { 0.0f, c.ownDb }, others { 0.0f, c.othersDb };
        EXPECT_NEAR (findCollisions (own, others)[1], c.expected, 1e-6f) << c.ownDb << " " << c.othersDb;
    }

    // Each point equals its maximum and the gap is zero, so the ramps alone would report full
    // collisions; only the absolute limit brings these to 0.
    std::vector<float> quiet (2, -95.0f);   // every point below -90 dB
    EXPECT_EQ (findCollisions (quiet, quiet), (std::vector<float> { 0.0f, 0.0f }));
    // The result is as long as the shorter input.
    EXPECT_EQ (findCollisions (falling, { -3.0f, -4.0f }).size(), 2u);
    EXPECT_TRUE (findCollisions ({}, falling).empty());
}

TEST (InstanceRegistry, ProcessorsShareOneRegistryWhileAnyLives)
{
    // Watches the registry without keeping it alive, so it can tell when the last owner has gone.
    std::weak_ptr<InstanceRegistry> shared;
    {
        auto first = std::make_unique<VorantAudioProcessor>();
        auto second = std::make_unique<VorantAudioProcessor>();
        ASSERT_EQ (first->registry, second->registry);
        shared = first->registry;
        EXPECT_EQ (first->instanceId, 1);
        EXPECT_EQ (second->instanceId, 2);
        EXPECT_FALSE (first->registryTap.enabled.load());

        first.reset();
        VorantAudioProcessor third;
        // Destroying the first processor gave back id 1, while the second kept the registry and
        // its own id.
        EXPECT_EQ (third.instanceId, 1);
        EXPECT_EQ (InstanceRegistry::acquire(), third.registry);
    }
    EXPECT_TRUE (shared.expired());
}

TEST (InstanceRegistry, AProcessorShowsItsOutputCurveAndTrack)
{
    VorantAudioProcessor processor;
    auto& registry = *processor.registry;
    EXPECT_EQ (processor.getSampleRate(), 48000.0);

    juce::AudioProcessor::TrackProperties track;
    track.name = "Bass";
    processor.updateTrackProperties (track);

    setParameterValue (processor.parameters, "b01_used", 1.0f);
    setParameterValue (processor.parameters, "b01_gain", 6.0f);
    setParameterValue (processor.parameters, "gainScale", 50.0f);

    BandSettings bands[numBands];
    processor.getBandSnapshots (bands);
    for (int b = 0; b < numBands; ++b)
        EXPECT_EQ (bands[b], processor.getEffectiveBand (b)) << b;
    // 6 dB at a gain scale of 50 percent is 3 dB.
    EXPECT_FLOAT_EQ (bands[0].gain, 3.0f);   // the engine's view: gain scale folded in

    // Comes before the audio, since a tap that is still off would drop it.
    registry.subscribe();
    EXPECT_TRUE (processor.registryTap.enabled.load());

    constexpr double rate = 44100.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // 80 blocks of 512 samples, ten frames of 4096 in all.
    for (int n = 0; n < 10 * 4096 / block; ++n)
    {
        for (int i = 0; i < block; ++i)
        {
            const float x = 0.25f * (float) std::sin (phase += 2.0 * juce::MathConstants<double>::pi * 4000.0 / rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
    }
    registry.timerCallback();
    registry.unsubscribe();

    // Read after the last unsubscribe: the spectrum has to survive it, since a cleared one would
    // put the peak at point 0.
    const auto list = registry.getInstances();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].id, processor.instanceId);
    EXPECT_EQ (list[0].name, "Bass");

    const auto peak = std::max_element (list[0].spectrum.begin(), list[0].spectrum.end()) - list[0].spectrum.begin();
    // Within the twelfth of an octave each grid point averages over.
    EXPECT_NEAR (std::log2 (matchGridFrequency ((int) peak) / 4000.0), 0.0, 1.0 / 12.0);

    // Uses the snapshot with the scaled gain of 3 dB and the prepared rate of 44100 Hz, so a curve
    // left at the initial 48000 Hz would not match.
    const auto curve = bandsResponse (&bands[0], 1, rate);
    EXPECT_EQ (list[0].curve, std::vector<float> (curve.begin(), curve.end()));
}
