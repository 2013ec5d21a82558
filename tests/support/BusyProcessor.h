#pragma once

#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/BandMaker.h"

#include <memory>

namespace vorant::test
{
/** A processor in a state that makes the panels' texts long: a boosting bell and shelf and a
    low cut, Auto Gain and Level Match on, their corrections measured from two seconds of
    noise; made as the standalone application makes it (with its file players) or as a plug-in. */
inline std::unique_ptr<VorantAudioProcessor> busyProcessor (bool standalone)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<VorantAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    if (standalone)
        processor->createFilePlayers();

    writeBand (processor->parameters, 0, band (bell, 400.0f, 7.5f, 0.8f));
    writeBand (processor->parameters, 1, band (highShelf, 6000.0f, 4.0f));
    writeBand (processor->parameters, 2, band (lowCut, 40.0f, 0.0f, 0.7071f, 24));
    setParameterValue (processor->parameters, "autoGain", 1.0f);
    processor->setLevelMatch (true);

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));
        processor->processBlock (buffer, midi);
    }
    return processor;
}
} // namespace vorant::test
