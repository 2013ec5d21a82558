// Message-thread costs of undo and of the instance registry: one undo step (a snapshot of
// all 467 parameters), one undo and redo pair, and one 66 ms registry refresh with 16
// instances each bringing 66 ms of 48 kHz audio (with and without a curve to recompute).

#include "meters/InstanceRegistry.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/StateManager.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace vorant;

// Declared first in each benchmark, so JUCE is up before the processor or registry is made and
// shuts down after they are destroyed.
struct Juce
{
    juce::ScopedJuceInitialiser_GUI init;
};

void BM_PushUndo (benchmark::State& state)
{
    Juce juce;
    VorantAudioProcessor processor;
    StateManager manager { processor.parameters };
    float gain = 0.0f;

    for (auto _ : state)
    {
        manager.pushUndo();
        // Gives each snapshot a state that differs from the one before: the gain climbs by 0.5 to
        // 10.5, then returns to 0. The parameter change is inside the timing too.
        setParameterValue (processor.parameters, "b01_gain", gain = gain > 10.0f ? 0.0f : gain + 0.5f);
    }
}
BENCHMARK (BM_PushUndo)->Unit (benchmark::kMicrosecond);

void BM_UndoRedo (benchmark::State& state)
{
    Juce juce;
    VorantAudioProcessor processor;
    StateManager manager { processor.parameters };
    // Leaves one step to undo: the snapshot holds the default gain and the parameter then moves to
    // 6. Undo followed by redo ends where it began, so one step serves every pass.
    manager.pushUndo();
    setParameterValue (processor.parameters, "b01_gain", 6.0f);

    for (auto _ : state)
    {
        manager.undo();
        manager.redo();
    }
}
BENCHMARK (BM_UndoRedo)->Unit (benchmark::kMicrosecond);

struct BenchSource : InstanceSource
{
    BenchSource() { initDefaultBands (bands); }
    juce::String getTrackName() const override { return {}; }
    std::uint32_t getTrackColour() const override { return 0; }
    SampleFifo& getSpectrumFifo() override { return tap; }
    double getSampleRate() const override { return 48000.0; }
    void getBandSnapshots (BandSettings (&out)[numBands]) const override
    {
        for (int i = 0; i < numBands; ++i)
            out[i] = bands[i];
    }

    SampleFifo tap;
    BandSettings bands[numBands];
};

/** Arg 0: the bands stay; arg 1: every instance changes a band before each refresh. */
void BM_RegistryRefresh16 (benchmark::State& state)
{
    Juce juce;
    constexpr int instances = 16;
    // The audio that arrives between two refreshes: 3168 samples for a 66 ms tick.
    constexpr int samplesPerTick = 48000 * InstanceRegistry::tickMs / 1000;
    InstanceRegistry registry;
    // Held by pointer so that each source keeps its address as the vector grows; the registry is
    // given references to them.
    std::vector<std::unique_ptr<BenchSource>> sources;

    for (int i = 0; i < instances; ++i)
    {
        sources.push_back (std::make_unique<BenchSource>());
        for (int b = 0; b < 8; ++b)
        {
            sources.back()->bands[b].used = true;
            sources.back()->bands[b].freq = 100.0f * (float) (b + 1);
            sources.back()->bands[b].gain = 3.0f;
        }
        registry.registerInstance (*sources.back());
    }
    registry.subscribe();

    std::vector<float> audio (samplesPerTick);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.25f * (float) std::sin (0.05 * (double) i);
    const float* channels[] = { audio.data() };
    const bool changeBands = state.range (0) != 0;
    float gain = 0.0f;

    for (auto _ : state)
    {
        // Bringing the audio and the band changes is the instances' work, not the registry's, so
        // it stays outside the timing.
        state.PauseTiming();
        // Runs 1 to 6 and then 0, so with arg 1 the first band's gain differs from its last value
        // on every pass.
        gain = gain > 5.0f ? 0.0f : gain + 1.0f;
        for (auto& s : sources)
        {
            s->tap.push (channels, 1, samplesPerTick);
            if (changeBands)
                s->bands[0].gain = gain;
        }
        state.ResumeTiming();

        // Called by hand for one refresh per pass; no message loop runs here to deliver timer
        // callbacks.
        registry.timerCallback();
    }
    registry.unsubscribe();
}
BENCHMARK (BM_RegistryRefresh16)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

} // namespace
