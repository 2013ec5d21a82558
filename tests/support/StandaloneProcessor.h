#pragma once

#include "plugin/VorantAudioProcessor.h"

#include <memory>

namespace vorant::test
{
/** A processor made as the standalone application makes it (JUCE is told so while it is
    constructed), with its file players, prepared at 48 kHz in blocks of 512. */
inline std::unique_ptr<VorantAudioProcessor> standaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<VorantAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->createFilePlayers();
    processor->prepareToPlay (48000.0, 512);
    return processor;
}
} // namespace vorant::test
