#pragma once

#include "support/TemporaryDocuments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vorant::test
{
/** What a test needs to open the standalone application's window as the application does,
    for the life of the object: JUCE told it runs the standalone application, a Documents
    folder of the test's own and the application's properties file in it. */
struct StandaloneStart
{
    StandaloneStart()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "standalone-start";
        options.filenameSuffix = ".settings";
        settings = std::make_unique<juce::PropertiesFile> (documents.folder.getChildFile ("standalone-start.settings"), options);
    }

    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone
    };
    TemporaryDocuments documents;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace vorant::test
