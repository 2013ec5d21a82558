#include "ProcessorScenarios.h"

#include "AllocationCounter.h"
#include "WaitFor.h"
#include "plugin/VorantAudioProcessor.h"

#include <chrono>
#include <cmath>
#include <iterator>
#include <random>
#include <thread>

namespace vorant::test
{

const std::vector<ProcessorScenario>& processorScenarios()
{
    using M = ProcessingMode;
    using R = LinearResolution;
    using B = ScenarioBands;
    static const std::vector<ProcessorScenario> all {
        { "Zero Latency, no bands", M::zeroLatency, R::medium, B::none },
        { "Zero Latency, 24 Bells", M::zeroLatency, R::medium, B::bells },
        { "Natural Phase, 24 Bells", M::naturalPhase, R::medium, B::bells },
        { "Linear Low, 24 Bells", M::linearPhase, R::low, B::bells },
        { "Linear Medium, 24 Bells", M::linearPhase, R::medium, B::bells },
        { "Linear High, 24 Bells", M::linearPhase, R::high, B::bells },
        { "Zero Latency, 24 dynamic Bells and shelves", M::zeroLatency, R::medium, B::dynamicBands },
        { "Zero Latency, 24 spectral dynamic Bells", M::zeroLatency, R::medium, B::spectralBells },
        { "Zero Latency, 24 Bells automated", M::zeroLatency, R::medium, B::bells, true },
        { "Natural Phase, 24 Bells automated", M::naturalPhase, R::medium, B::bells, true },
        { "Linear Medium, 24 Bells automated", M::linearPhase, R::medium, B::bells, true },
        { "Linear Phase, dynamic bands of every type automated", M::linearPhase, R::low, B::dynamicEveryType, true },
        { "mode and resolution switches", M::zeroLatency, R::medium, B::bells, false, true },
    };
    return all;
}

namespace
{
    BandSettings scenarioBand (ScenarioBands kind, int b)
    {
        BandSettings s;
        s.used = kind != ScenarioBands::none;
        s.freq = (float) (30.0 * std::pow (2.0, b * 0.42));
        s.gain = (b % 2 == 0) ? 4.0f : -3.0f;
        s.q = 1.4f;
        s.dynamic = kind != ScenarioBands::none && kind != ScenarioBands::bells;
        s.spectral = kind == ScenarioBands::spectralBells;
        s.threshold = -30.0f;
        s.range = (b % 2 == 0) ? -6.0f : 6.0f;
        if (kind == ScenarioBands::dynamicBands || kind == ScenarioBands::dynamicEveryType)
        {
            // Every type both cutting and boosting, at thresholds from well under the levels
            // their detectors hear to above them, so that some gains sit inside the range and
            // the knee rather than at its end.
            static constexpr int oneSection[] { bell, lowShelf, highShelf, tiltShelf };
            static constexpr int everyType[] { bell, lowShelf, highShelf, tiltShelf, flatTilt };
            s.type = kind == ScenarioBands::dynamicBands ? oneSection[(size_t) (b / 2) % std::size (oneSection)]
                                                         : everyType[(size_t) (b / 2) % std::size (everyType)];
            s.slope = b % 6 == 5 ? 6 : 12;
            s.threshold = -54.0f + 6.0f * (float) (b % 5);
            s.range = (b % 2 == 0 ? -1.0f : 1.0f) * (3.0f + 3.0f * (float) (b % 3));
        }
        return s;
    }

    void setChoice (juce::AudioProcessorValueTreeState& state, const char* id, int index)
    {
        setParameterValue (state, id, (float) index);
    }

    // A switch of mode, of resolution or of spectral need, cycling through them all.
    void switchStep (VorantAudioProcessor& processor, int step)
    {
        static constexpr std::pair<ProcessingMode, LinearResolution> order[] {
            { ProcessingMode::naturalPhase, LinearResolution::medium }, { ProcessingMode::linearPhase, LinearResolution::low },
            { ProcessingMode::linearPhase, LinearResolution::high }, { ProcessingMode::zeroLatency, LinearResolution::high },
            { ProcessingMode::linearPhase, LinearResolution::medium },
        };
        const auto& next = order[(size_t) step % std::size (order)];
        setChoice (processor.parameters, "mode", choiceIndex (next.first));
        setChoice (processor.parameters, "lpres", choiceIndex (next.second));
        // Every other switch also turns one spectral dynamic band on or off.
        setParameterValue (processor.parameters, bandParameterId (0, "spec"), (step / 2) % 2 == 0 ? 1.0f : 0.0f);
        setParameterValue (processor.parameters, bandParameterId (0, "dyn"), 1.0f);
    }
} // namespace

void applyScenario (VorantAudioProcessor& processor, const ProcessorScenario& scenario)
{
    for (int b = 0; b < numBands; ++b)
        writeBand (processor.parameters, b, scenarioBand (scenario.bands, b));

    setChoice (processor.parameters, "mode", choiceIndex (scenario.mode));
    setChoice (processor.parameters, "lpres", choiceIndex (scenario.lpres));
}

namespace
{
    /** What heapCallsInProcessBlock and renderScenario share: the scenario prepared, settled and
        driven for `seconds` of stereo noise (and for the processor's latency before them, when
        pastLatency is true), each block handed to runBlock, which runs it. */
    template <typename RunBlock>
    void driveScenario (VorantAudioProcessor& processor, const ProcessorScenario& scenario, int blockSize, double seconds,
                        bool pastLatency, RunBlock&& runBlock)
    {
        constexpr double rate = 48000.0;
        applyScenario (processor, scenario);
        processor.prepareToPlay (rate, blockSize);
        const double latencySeconds = pastLatency ? processor.getLatencySamples() / rate : 0.0;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        const auto fill = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, noise (random));
        };

        // Settle: the first kernel of a phase mode comes from the builder thread.
        const auto settled = [&]
        {
            fill();
            processor.processBlock (buffer, midi);
            return processor.engine.getSwitchState() == EqEngine::SwitchState::steady && ! processor.engine.isKernelPending();
        };
        pumpUntil (settled, [] { std::this_thread::yield(); });

        const int blocks = (int) std::ceil ((latencySeconds + seconds) * rate / blockSize);
        const int blocksPerSwitch = juce::jmax (1, (int) (0.25 * rate / blockSize));

        for (int block = 0; block < blocks; ++block)
        {
            fill();

            if (scenario.automated)
                for (int b = 0; b < numBands; ++b)
                {
                    const double phase = 2.0 * juce::MathConstants<double>::pi * block / 97.0 + b;
                    setParameterValue (processor.parameters, bandParameterId (b, "freq"),
                                       (float) (30.0 * std::pow (2.0, b * 0.42) * (1.0 + 0.3 * std::sin (phase))));
                    setParameterValue (processor.parameters, bandParameterId (b, "gain"), (float) (6.0 * std::cos (phase)));
                }

            if (scenario.switchingModes && block % blocksPerSwitch == 0)
                switchStep (processor, block / blocksPerSwitch);

            runBlock (buffer, midi);
        }
    }
} // namespace

long heapCallsInProcessBlock (VorantAudioProcessor& processor, const ProcessorScenario& scenario,
                              int blockSize, double seconds)
{
    long heapCalls = 0;
    driveScenario (processor, scenario, blockSize, seconds, false, [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const AllocationCounter counter;
        processor.processBlock (buffer, midi);
        heapCalls += counter.count();
    });
    return heapCalls;
}

std::vector<float> renderScenario (VorantAudioProcessor& processor, const ProcessorScenario& scenario, int blockSize,
                                   double seconds)
{
    processor.setNonRealtime (true);
    std::vector<float> output;
    driveScenario (processor, scenario, blockSize, seconds, true, [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            output.insert (output.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    });
    return output;
}

} // namespace vorant::test
