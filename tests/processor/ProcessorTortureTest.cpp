#include "plugin/VorantAudioProcessor.h"

#include "support/AllocationCounter.h"
#include "support/ChildTrials.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>

using namespace vorant;

namespace
{
// Bounded by default so the whole suite stays quick on a small CI machine; a longer run is
// VORANT_TORTURE_TRIALS=200 (and VORANT_TORTURE_SEED to repeat a reported trial), with
// VORANT_TORTURE_JOBS trials (2 unless told) running at once.
unsigned environmentNumber (const char* name, unsigned fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && *text != 0 ? (unsigned) std::strtoul (text, nullptr, 10) : fallback;
}

constexpr double rates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
constexpr int blockSizes[] { 0, 1, 2, 3, 17, 64, 511, 512, 4096 };

// What one call's input holds: plain noise, or one kind of bad input.
enum class Feed { noise, nan, inf, denormal, square };

void fill (juce::AudioBuffer<float>& buffer, Feed feed, std::mt19937& random, int& phase)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* d = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            switch (feed)
            {
                case Feed::noise:    d[i] = noise (random); break;
                case Feed::nan:      d[i] = i % 5 == 0 ? std::numeric_limits<float>::quiet_NaN() : noise (random); break;
                case Feed::inf:      d[i] = i % 7 == 0 ? (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity() : noise (random); break;
                case Feed::denormal: d[i] = std::numeric_limits<float>::denorm_min() * (float) (1 + i % 3); break;
                case Feed::square:   d[i] = ((phase + i) / 37) % 2 == 0 ? 1.0f : -1.0f; break;
            }
        }
    }
    phase += buffer.getNumSamples();
}

// One trial: a rate, random block sizes per call, random values for random parameters (all of
// them over a trial, every mode and switch among them), bad input on main and sidechain. Every
// output sample is finite and processing touches the heap not once; then, back at the defaults
// with clean input, the output is the input again within a bounded time.
void runTrial (unsigned seed, double& largestPeak, double& recoverySeconds)
{
    std::mt19937 random (seed);
    const double rate = rates[random() % std::size (rates)];
    SCOPED_TRACE (::testing::Message() << "seed " << seed << ", " << rate << " Hz");
    std::cout << "[ torture  ] seed " << seed << ", " << rate << " Hz" << std::endl;

    // Half of the trials render offline, as a host bouncing a mix does.
    const bool offline = seed % 2 == 0;
    VorantAudioProcessor processor;
    processor.setNonRealtime (offline);
    processor.prepareToPlay (rate, 4096);
    const auto params = processor.getParameters();
    const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 4096);
    juce::MidiBuffer midi;
    int phase = 0;
    long heapCalls = 0;

    // Only the processing itself is counted, not the test's own filling and checking.
    const auto process = [&]
    {
        const test::AllocationCounter counter;
        processor.processBlock (buffer, midi);
        heapCalls += counter.count();
    };

    const auto processCall = [&] (int n, Feed feed)
    {
        buffer.setSize (channels, n, false, false, true);
        fill (buffer, feed, random, phase);
        process();
        for (int c = 0; c < processor.getTotalNumOutputChannels() && c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float v = buffer.getSample (c, i);
                if (! std::isfinite (v))
                    return false;
                largestPeak = std::max (largestPeak, (double) std::abs (v));
            }
        return true;
    };

    // Half a second of audio in random calls.
    for (int done = 0; done < (int) (rate / 2);)
    {
        for (int k = 0; k < 12; ++k)
            params[(int) (random() % (unsigned) params.size())]->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));

        const int n = blockSizes[random() % std::size (blockSizes)];
        const auto feed = random() % 4 == 0 ? (Feed) (1 + random() % 4) : Feed::noise;
        ASSERT_TRUE (processCall (n, feed)) << "non-finite output after " << done << " samples";
        done += std::max (n, 1);

        if (random() % 50 == 0)
            processor.reset();
    }

    // Back to the defaults with clean noise: the output becomes the input again, delayed
    // by the reported latency. Offline, the audio waits for each kernel, so the time this
    // takes is a fixed amount of audio; in real time it also waits for the kernel builder,
    // which the test runs far faster than real time, so there it is waited on.
    for (auto* p : params)
        p->setValueNotifyingHost (p->getDefaultValue());

    std::vector<float> in, out;
    in.reserve (8 * 512);
    out.reserve (8 * 512);
    const auto passesInput = [&]
    {
        // 8 blocks of clean noise; true when the last 4 of them are the input.
        in.clear();
        out.clear();
        for (int block = 0; block < 8; ++block)
        {
            buffer.setSize (channels, 512, false, false, true);
            fill (buffer, Feed::noise, random, phase);
            in.insert (in.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            process();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        const auto latency = (size_t) processor.getLatencySamples();
        for (size_t i = 2048; i < out.size(); ++i)
            if (i < latency || std::abs (out[i] - in[i - latency]) > 1.0e-4f)
                return false;
        return true;
    };

    if (offline)
    {
        // Bounded in audio: the fade out, the new mode's latency, the fade in, a margin.
        const int bound = (int) (0.5 * rate);
        int recovered = 0;
        while (! passesInput() && recovered < bound)
            recovered += 8 * 512;
        EXPECT_LT (recovered, bound) << "not recovered within " << bound << " samples";
        recoverySeconds = recovered / rate;
    }
    else
    {
        EXPECT_TRUE (test::waitUntil (passesInput)) << "not recovered";
    }

    EXPECT_EQ (heapCalls, 0) << "heap calls on the audio thread";
}
} // namespace

TEST (ProcessorTorture, RandomAutomationAndBadInputNeverGiveANonFiniteSampleAndTheSoundRecovers)
{
    // Each trial runs in a child process of its own, so a trial that crashes or hangs is
    // counted and named by its seed, and the others still run.
    if (const auto trial = test::childTrial ("VORANT_TORTURE_CHILD"); trial >= 0)
    {
        double peak = 0.0, recovery = 0.0;
        runTrial ((unsigned) trial, peak, recovery);
        std::cout << "torture-peak=" << peak << " torture-recovery=" << recovery << std::endl;
        return;
    }

    const unsigned trials = environmentNumber ("VORANT_TORTURE_TRIALS", 16);
    const unsigned firstSeed = environmentNumber ("VORANT_TORTURE_SEED", 1);
    const unsigned jobs = environmentNumber ("VORANT_TORTURE_JOBS", 2);
    double largestPeak = 0.0, worstRecoverySeconds = 0.0;
    int failed = 0, crashed = 0;

    test::runTrialsInChildren ("VORANT_TORTURE_CHILD", firstSeed, trials, jobs, [&] (unsigned seed, const test::ChildOutcome& outcome)
    {
        std::cout << "[ torture  ] seed " << seed << ": " << outcome.describe() << std::endl;
        EXPECT_TRUE (outcome.passed()) << "seed " << seed << " " << outcome.describe()
                                       << " (repeat it with VORANT_TORTURE_SEED=" << seed << " VORANT_TORTURE_TRIALS=1):\n"
                                       << outcome.output;
        failed += outcome.passed() ? 0 : 1;
        crashed += outcome.signal != 0 || outcome.hung ? 1 : 0;
        largestPeak = std::max (largestPeak, outcome.number ("torture-peak"));
        worstRecoverySeconds = std::max (worstRecoverySeconds, outcome.number ("torture-recovery"));
    });

    std::cout << "[ torture  ] " << trials << " trials from seed " << firstSeed << ", " << failed << " failed ("
              << crashed << " crashed or hung), largest peak " << juce::Decibels::gainToDecibels (largestPeak)
              << " dBFS, worst offline recovery " << worstRecoverySeconds << " s of audio" << std::endl;
}

TEST (ProcessorTorture, StateAndParameterCallsDuringProcessingKeepTheOutputFinite)
{
    // The audio thread processes while a host thread automates random parameters and the
    // message thread saves states and loads good, cut-off and bit-flipped ones. A fixed
    // number of calls on each side, so the amount of work does not depend on the machine.
    const unsigned seed = environmentNumber ("VORANT_TORTURE_SEED", 1);
    std::cout << "[ torture  ] concurrent calls, seed " << seed << std::endl;
    std::mt19937 random (seed);

    VorantAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto params = processor.getParameters();
    juce::MemoryBlock good;
    processor.getStateInformation (good);

    std::atomic<bool> finite { true }, stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<long> heapCalls { 0 };
    std::thread audio ([&] {
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        std::mt19937 noise (seed + 1);
        while (! stop.load())
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, std::uniform_real_distribution<float> (-0.5f, 0.5f) (noise));
            {
                const test::AllocationCounter counter;
                processor.processBlock (buffer, midi);
                heapCalls += counter.count();
            }
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (0, i)) || ! std::isfinite (buffer.getSample (1, i)))
                    finite = false;
            ++blocks;
        }
    });
    std::thread automation ([&, r = std::mt19937 (seed + 2)] () mutable {
        for (int k = 0; k < 20000; ++k)
            params[(int) (r() % (unsigned) params.size())]->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (r));
    });

    for (int k = 0; k < 40; ++k)
    {
        juce::MemoryBlock chunk = good;
        auto* bytes = static_cast<uint8_t*> (chunk.getData());
        switch (k % 3)
        {
            case 0: break;
            case 1: chunk.setSize (random() % chunk.getSize()); break;
            case 2: for (int f = 0; f < 8; ++f) bytes[random() % chunk.getSize()] ^= (uint8_t) (1u << (random() % 8)); break;
        }
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    automation.join();
    ASSERT_TRUE (test::waitUntil ([&] { return blocks.load() >= 200; }));
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (heapCalls.load(), 0) << "heap calls on the audio thread";

    for (auto* p : params)
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (64);
}

TEST (ProcessorTorture, LayoutsAndLifecycleCallsInOddOrdersAcrossManyInstances)
{
    // 50 instances in a row, then 16 alive at once, each with a random layout (mono or stereo
    // main, sidechain off, mono or stereo) and prepare, release, reset and process calls in a
    // random order, at random rates and with a Linear Phase band or two: no crash, and every
    // processed sample finite.
    const unsigned seed = environmentNumber ("VORANT_TORTURE_SEED", 1);
    std::cout << "[ torture  ] layouts and lifecycles, seed " << seed << std::endl;
    std::mt19937 random (seed);
    const juce::AudioChannelSet sets[] { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
    long heapCalls = 0;

    const auto exercise = [&] (VorantAudioProcessor& p, int calls)
    {
        bool prepared = false;
        for (int k = 0; k < calls; ++k)
        {
            switch (random() % 5)
            {
                case 0:
                    p.prepareToPlay (rates[random() % std::size (rates)], 512);
                    prepared = true;
                    break;
                case 1:
                    p.releaseResources();
                    prepared = false;
                    break;
                case 2:
                    p.reset();
                    break;
                default:
                {
                    if (! prepared)
                        break;
                    const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
                    juce::AudioBuffer<float> buffer (channels, 512);
                    juce::MidiBuffer midi;
                    int phase = 0;
                    fill (buffer, random() % 3 == 0 ? Feed::nan : Feed::noise, random, phase);
                    {
                        const test::AllocationCounter counter;
                        p.processBlock (buffer, midi);
                        heapCalls += counter.count();
                    }
                    for (int c = 0; c < p.getTotalNumOutputChannels(); ++c)
                        for (int i = 0; i < 512; ++i)
                            if (! std::isfinite (buffer.getSample (c, i)))
                                return false;
                }
            }
        }
        return true;
    };

    const auto makeInstance = [&]
    {
        auto p = std::make_unique<VorantAudioProcessor>();
        auto layout = p->getBusesLayout();
        const auto main = sets[random() % 2];
        layout.inputBuses.getReference (0) = main;
        layout.outputBuses.getReference (0) = main;
        if (layout.inputBuses.size() > 1)
            layout.inputBuses.getReference (1) = random() % 3 == 0 ? juce::AudioChannelSet::disabled() : sets[random() % 2];
        EXPECT_TRUE (p->setBusesLayout (layout));
        setParameterValue (p->parameters, "mode", (float) (random() % 3));
        setParameterValue (p->parameters, "b01_used", 1.0f);
        setParameterValue (p->parameters, "b01_gain", 6.0f);
        return p;
    };

    for (int i = 0; i < 50; ++i)
    {
        auto p = makeInstance();
        ASSERT_TRUE (exercise (*p, 12)) << "instance " << i;
    }

    std::vector<std::unique_ptr<VorantAudioProcessor>> alive;
    for (int i = 0; i < 16; ++i)
        alive.push_back (makeInstance());
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < alive.size(); ++i)
            ASSERT_TRUE (exercise (*alive[i], 4)) << "instance " << i << ", round " << round;
    EXPECT_EQ (heapCalls, 0) << "heap calls while processing";
}
