// Sixteen processors in one process meeting in the instance registry, built with
// ThreadSanitizer (see CMakeLists.txt beside this file). Each processor runs its audio on a
// thread of its own with host automation and track changes arriving there, the message
// thread runs the registry's timer and reads the instances, and instances come and go on
// the message thread and on a loader thread meanwhile. Processors themselves are created
// and destroyed on the message thread only: JUCE's parameter tree starts a message-thread
// timer before its parameters are in place and cannot stop it safely from elsewhere, so
// the loader thread registers and removes bare entries.

#include "dsp/MatchGrid.h"
#include "meters/InstanceRegistry.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/FakeInstanceSource.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace vorant
{
namespace
{
constexpr int numInstances = 16;
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** Every slot plays a sine of its own frequency, a third of an octave apart. */
double toneOf (int slot) { return 100.0 * std::pow (2.0, slot / 3.0); }
juce::String trackOf (int slot) { return "Track " + juce::String (slot + 1); }

/** One instance as a host runs it: the processor and its audio thread. */
class RunningInstance
{
public:
    RunningInstance (int s, std::unique_ptr<VorantAudioProcessor> p) : slot (s), processor (std::move (p))
    {
        // A used Bell on band 1, so that automation moves the curve but not the tone's peak.
        setParameterValue (processor->parameters, "b01_used", 1.0f);
        processor->prepareToPlay (rate, blockSize);
        audio = std::thread ([this] { run(); });
    }

    ~RunningInstance()
    {
        stop.store (true);
        audio.join();   // the host stops the audio before it destroys the instance
        processor->releaseResources();
    }

    const int slot;
    std::unique_ptr<VorantAudioProcessor> processor;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto* gain = processor->parameters.getParameter ("b01_gain");
        auto* freq = processor->parameters.getParameter ("b01_freq");
        const double step = 2.0 * juce::MathConstants<double>::pi * toneOf (slot) / rate;
        double phase = 0.0;

        for (int n = 0; ! stop.load(); ++n)
        {
            if (n % 16 == 0)   // automation from the host, on the audio thread
            {
                gain->setValueNotifyingHost ((n / 16) % 2 == 0 ? 0.45f : 0.55f);
                freq->setValueNotifyingHost ((float) ((n / 16) % 7) / 7.0f);
            }

            if (n % 64 == 0)
            {
                juce::AudioProcessor::TrackProperties track;
                track.name = trackOf (slot);
                processor->updateTrackProperties (track);
            }

            for (int i = 0; i < blockSize; ++i)
            {
                const float x = 0.25f * (float) std::sin (phase += step);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);

            // Roughly real time, so that a block costs the machine about what a host's would.
            std::this_thread::sleep_for (std::chrono::microseconds (2000));
        }
    }

    std::atomic<bool> stop { false };
    std::thread audio;
};

/** Whether every listed instance carries its track name and peaks at its own tone. */
bool everyInstanceShowsItsOwnTone (const std::vector<InstanceRegistry::Instance>& list, int expectedCount)
{
    int matched = 0;
    for (const auto& instance : list)
    {
        const int slot = instance.name.fromFirstOccurrenceOf ("Track ", false, false).getIntValue() - 1;
        if (slot < 0 || slot >= numInstances || instance.spectrum.size() != (size_t) matchGridSize)
            continue;

        const auto peak = std::max_element (instance.spectrum.begin(), instance.spectrum.end()) - instance.spectrum.begin();
        if (std::abs (std::log2 (matchGridFrequency ((int) peak) / toneOf (slot))) <= 1.0 / 12.0 && instance.spectrum[(size_t) peak] > -30.0f)
            ++matched;
    }
    return matched == expectedCount;
}

TEST (RegistryStress, SixteenProcessorsOnTheirOwnThreads)
{
    std::vector<std::unique_ptr<RunningInstance>> running;
    for (int slot = 0; slot < numInstances; ++slot)
        running.push_back (std::make_unique<RunningInstance> (slot, std::make_unique<VorantAudioProcessor>()));

    auto registry = running.front()->processor->registry;
    for (auto& r : running)
        ASSERT_EQ (r->processor->registry, registry);

    // Entries that come and go on another thread while the registry refreshes.
    std::atomic<bool> loading { true };
    std::atomic<int> transient { 0 };
    std::thread loader ([&]
    {
        while (loading.load())
        {
            test::FakeInstanceSource bare;
            const int id = registry->registerInstance (bare);
            EXPECT_GE (id, 1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            registry->unregisterInstance (id);

            transient.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    registry->subscribe();
    auto* messages = juce::MessageManager::getInstance();

    // Let the real 66 ms timer run, read the instances as a graph would, and replace an
    // instance now and then, until enough instances have come and gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    int replaced = 0;
    for (int round = 0; (replaced < 8 || transient.load() < 200) && std::chrono::steady_clock::now() < deadline; ++round)
    {
        messages->runDispatchLoopUntil (20);
        registry->timerCallback();

        const auto list = registry->getInstances();
        std::set<int> ids;
        for (const auto& instance : list)
        {
            ids.insert (instance.id);
            EXPECT_EQ (instance.spectrum.size(), (size_t) matchGridSize);
            EXPECT_EQ (instance.curve.size(), (size_t) matchGridSize);
        }
        EXPECT_EQ (ids.size(), list.size());
        EXPECT_GE ((int) list.size(), numInstances);

        if (round % 10 == 5)
        {
            const int slot = replaced++ % numInstances;
            running[(size_t) slot].reset();
            running[(size_t) slot] = std::make_unique<RunningInstance> (slot, std::make_unique<VorantAudioProcessor>());
        }

        if (round % 25 == 12)   // a view closing and another opening
        {
            registry->unsubscribe();
            registry->subscribe();
        }
    }
    loading.store (false);
    loader.join();
    EXPECT_GE (replaced, 8);
    EXPECT_GE (transient.load(), 200);

    // With the passing instances gone, every running one shows its own tone under its own
    // track name: nothing crossed between instances.
    std::vector<InstanceRegistry::Instance> list;
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    do
    {
        messages->runDispatchLoopUntil (20);
        list = registry->getInstances();
    } while (! everyInstanceShowsItsOwnTone (list, numInstances) && std::chrono::steady_clock::now() < settle);

    EXPECT_EQ ((int) list.size(), numInstances);
    EXPECT_TRUE (everyInstanceShowsItsOwnTone (list, numInstances));

    registry->unsubscribe();
    std::weak_ptr<InstanceRegistry> last = registry;
    registry.reset();
    running.clear();
    EXPECT_TRUE (last.expired());
}

} // namespace
} // namespace vorant
