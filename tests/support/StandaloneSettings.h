#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace vorant::test
{
/** What a standalone properties file holds on disk now, as the next start reads it: the
    editor's "UI" state inside the saved processor state, the window's place and the device. */
struct StandaloneSettings
{
    explicit StandaloneSettings (const juce::File& file)
        : properties (file, juce::PropertiesFile::Options())
    {
        juce::MemoryBlock data;
        if (data.fromBase64Encoding (properties.getValue ("filterState")) && data.getSize() > 0)
            if (auto state = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
                if (auto* saved = state->getChildByName ("UI"))
                    ui = *saved;
    }

    /** A property of the saved "UI" tree, when the file holds one. */
    std::optional<juce::String> uiValue (const char* name) const
    {
        if (! ui || ! ui->hasAttribute (name))
            return std::nullopt;
        return ui->getStringAttribute (name);
    }

    std::optional<juce::Point<int>> windowPlace() const
    {
        if (! properties.containsKey ("windowX") || ! properties.containsKey ("windowY"))
            return std::nullopt;
        return juce::Point<int> (properties.getIntValue ("windowX"), properties.getIntValue ("windowY"));
    }

    juce::PropertiesFile properties;
    std::optional<juce::XmlElement> ui;
};
} // namespace vorant::test
