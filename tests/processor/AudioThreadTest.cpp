#include "plugin/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace vorant;

// The audio thread allocates and frees nothing: not in the processor, not inside JUCE or
// FFTW, in every mode, while bands are automated and while the mode, the Linear Phase
// resolution and the spectral need switch. Host blocks of one sample, of a small power of
// two and of an odd size larger than the engine's chunk.
TEST (AudioThread, ProcessBlockMakesNoHeapCallInAnyScenario)
{
    for (const auto& scenario : test::processorScenarios())
        for (int blockSize : { 1, 64, 1500 })
        {
            SCOPED_TRACE (juce::String (scenario.name) + ", blocks of " + juce::String (blockSize));
            VorantAudioProcessor processor;
            const double seconds = blockSize == 1 ? 0.05 : (scenario.switchingModes ? 2.0 : 0.5);
            EXPECT_EQ (test::heapCallsInProcessBlock (processor, scenario, blockSize, seconds), 0);

            // The count covered the scenario's own path, not a silent wait for a kernel.
            if (! scenario.switchingModes)
            {
                EXPECT_EQ (processor.engine.getActiveMode(), scenario.mode);
                EXPECT_EQ (processor.engine.getSwitchState(), EqEngine::SwitchState::steady);
            }
        }
}

// The engine is handed the parameters only when one changed. Every way a parameter is set
// must count as a change, or the audio would go on with the old value: the editor's and the
// presets' setParameterValue and writeBand, JUCE's plug-in clients (setValueNotifyingHost),
// the CLAP client's events (setValue, then the listeners told), undo and A/B (the value tree
// replaced) and a host state. Each must reach the engine in the very next call, however
// short. The level match flag, which is no parameter, likewise.
TEST (AudioThread, EveryWayOfSettingAParameterReachesTheNextCall)
{
    VorantAudioProcessor processor;
    test::applyScenario (processor, { "", ProcessingMode::zeroLatency, LinearResolution::medium, test::ScenarioBands::bells });
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    auto& tree = processor.parameters;
    const auto id = bandParameterId (0, "gain");
    auto* parameter = tree.getParameter (id);
    const auto normalised = [&] (float gain) { return tree.getParameterRange (id).convertTo0to1 (gain); };

    using Setter = std::function<void (float)>;
    const std::pair<const char*, Setter> paths[] = {
        { "setParameterValue", [&] (float g) { setParameterValue (tree, id, g); } },
        { "writeBand", [&] (float g)
          {
              auto b = readBand (tree, 0);
              b.gain = g;
              writeBand (tree, 0, b);
          } },
        { "setValueNotifyingHost", [&] (float g) { parameter->setValueNotifyingHost (normalised (g)); } },
        { "setValue and listeners", [&] (float g)
          {
              parameter->setValue (normalised (g));
              parameter->sendValueChangedMessageToListeners (normalised (g));
          } },
        { "replaceState", [&] (float g)
          {
              auto state = tree.copyState();
              state.getChildWithProperty ("id", id).setProperty ("value", g, nullptr);
              tree.replaceState (state);
          } },
        { "setStateInformation", [&] (float g)
          {
              juce::MemoryBlock block;
              processor.getStateInformation (block);
              auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
              ASSERT_NE (xml, nullptr);
              auto* params = xml->getChildByName ("PARAMETERS");
              ASSERT_NE (params, nullptr);
              auto* param = params->getChildByAttribute ("id", id);
              ASSERT_NE (param, nullptr);
              param->setAttribute ("value", g);
              juce::AudioProcessor::copyXmlToBinary (*xml, block);
              processor.setStateInformation (block.getData(), (int) block.getSize());
          } },
    };

    float gain = -20.0f;
    for (const auto& [name, setGain] : paths)
        for (int blockSize : { 1, 3, 31, 512 })
        {
            SCOPED_TRACE (juce::String (name) + ", blocks of " + juce::String (blockSize));
            // Calls without a change first, so a reading once in so many samples would show.
            // Silence: a new buffer holds whatever the heap held (another test's audio, or
            // numbers beyond any), which would leave the filters in a state of its own.
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            for (int i = 0; i < 5; ++i)
                processor.processBlock (buffer, midi);

            gain += 1.5f;
            setGain (gain);
            ASSERT_NEAR (tree.getRawParameterValue (id)->load(), gain, 1.0e-3f);
            buffer.clear();
            processor.processBlock (buffer, midi);
            EXPECT_NEAR (processor.engine.getBandProcessor (0).getSettings().gain, gain, 1.0e-3f);
        }

    // Level match measures from the first sub-block it is on: with 24 Bells boosting, the
    // gain leaves 1 at once. Switched off, it glides back to exactly 1 (a 0.3 s time constant,
    // so how long that takes depends on how far the last measurement moved it: a single
    // sample's can move it by up to 5e-4, a 0.5 s glide), and only from there is a step away
    // from 1 the next call's.
    int position = 0;
    for (int blockSize : { 1, 512 })
    {
        SCOPED_TRACE (juce::String ("level match, blocks of ") + juce::String (blockSize));
        processor.setLevelMatch (false);
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto play = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < blockSize; ++j)
                    buffer.setSample (c, j, 0.5f * (float) std::sin (0.05 * (position + j)));
            position += blockSize;
            processor.processBlock (buffer, midi);
        };
        // At least 2000 samples, then until the gain is back at 1, within 5 s of audio.
        const int start = position, deadline = position + 5 * 48000;
        while (position - start < 2000)
            play();
        while (processor.engine.getLevelMatchGain() != 1.0 && position < deadline)
            play();
        ASSERT_EQ (processor.engine.getLevelMatchGain(), 1.0);
        processor.setLevelMatch (true);
        play();
        EXPECT_NE (processor.engine.getLevelMatchGain(), 1.0);
    }
}

// A host may cut the same audio into calls of any length. With the settings holding still,
// calls of 1 to 17 samples give the same output, bit for bit, as blocks of 512, and the taps
// and the level meters receive the same samples; the loudness agrees to its float rounding.
TEST (AudioThread, ShortCallsGiveTheSameAudioTapsAndMetersAsLongBlocks)
{
    for (const auto bands : { test::ScenarioBands::none, test::ScenarioBands::bells })
    {
        SCOPED_TRACE ((int) bands);
        constexpr int total = 24 * 1024;
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        juce::AudioBuffer<float> input (2, total);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                input.setSample (c, i, noise (random));

        struct Run
        {
            VorantAudioProcessor processor;
            juce::AudioBuffer<float> output { 2, total };
            std::vector<float> pre, post, registry;
        };
        Run runs[2];
        std::uniform_int_distribution<int> callSize (1, 17);

        for (int r = 0; r < 2; ++r)
        {
            auto& run = runs[r];
            test::applyScenario (run.processor, { "", ProcessingMode::zeroLatency, LinearResolution::medium, bands });
            run.processor.prepareToPlay (48000.0, 512);
            juce::MidiBuffer midi;
            std::vector<float> scratch (4096);
            const auto drain = [&] (SampleFifo& tap, std::vector<float>& into)
            {
                for (int got; (got = tap.read (scratch.data(), (int) scratch.size())) > 0;)
                    into.insert (into.end(), scratch.begin(), scratch.begin() + got);
            };

            // Both end on a block of 512.
            for (int pos = 0; pos < total;)
            {
                const int n = r == 0 || pos >= total - 512 ? 512 : std::min (callSize (random), total - 512 - pos);
                float* channels[2] = { run.output.getWritePointer (0, pos), run.output.getWritePointer (1, pos) };
                for (int c = 0; c < 2; ++c)
                    std::copy_n (input.getReadPointer (c, pos), n, channels[c]);
                juce::AudioBuffer<float> block (channels, 2, n);
                run.processor.processBlock (block, midi);
                drain (run.processor.preTap, run.pre);
                drain (run.processor.postTap, run.post);
                drain (run.processor.registryTap, run.registry);
                pos += n;
            }
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (runs[0].output.getSample (c, i), runs[1].output.getSample (c, i)) << "channel " << c << ", sample " << i;

        EXPECT_EQ ((int) runs[0].pre.size(), total);
        EXPECT_EQ (runs[0].pre, runs[1].pre);
        EXPECT_EQ (runs[0].post, runs[1].post);
        EXPECT_EQ (runs[0].registry, runs[1].registry);

        for (auto meter : { &VorantAudioProcessor::inputMeter, &VorantAudioProcessor::outputMeter })
            for (int c = 0; c < 2; ++c)
            {
                const auto a = (runs[0].processor.*meter).collect (c), b = (runs[1].processor.*meter).collect (c);
                EXPECT_EQ (a.count, total);
                EXPECT_EQ (b.count, total);
                EXPECT_EQ (a.peak, b.peak);
                EXPECT_NEAR (a.sumSquares, b.sumSquares, 1.0e-5 * a.sumSquares);
            }

        EXPECT_GT (runs[0].processor.loudnessMeter.momentary.load(), -60.0f);
        EXPECT_NEAR (runs[0].processor.loudnessMeter.momentary.load(), runs[1].processor.loudnessMeter.momentary.load(), 1.0e-3f);
        EXPECT_NEAR (runs[0].processor.loudnessMeter.integrated.load(), runs[1].processor.loudnessMeter.integrated.load(), 1.0e-3f);
    }
}
