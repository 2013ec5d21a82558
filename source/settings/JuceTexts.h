#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vorant::i18n
{
/** The texts of JUCE's own windows that users of this program meet, in English, exactly as
    JUCE 7.0.5 passes them to TRANS: its file chooser (where the desktop offers none) with
    its new-folder box, the menu of a text field, an empty combo box, and the audio device
    settings of the standalone application. Their translations are interface entries of the
    translation tables like any other. */
const juce::StringArray& juceTexts();

/** JUCE's translations of juceTexts for a language index, from that language's table, as
    juce::LocalisedStrings::setCurrentMappings takes them; null for English. */
std::unique_ptr<juce::LocalisedStrings> juceMappingsFor (int languageIndex);
} // namespace vorant::i18n
