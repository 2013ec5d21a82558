// The processor's editor, in a file of its own: the only part of the processor shell that
// reaches the editor, so that a build of the processor without any editor (the sanitizer and
// fuzz builds, tests/support/ProcessorWithoutEditor.cpp) compiles none of the interface above
// the theme.

#include "VorantAudioProcessor.h"

#include "editor/VorantAudioProcessorEditor.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

using namespace vorant;

juce::AudioProcessorEditor* VorantAudioProcessor::createEditor()
{
    // Both apply the stored setting once per process; later editors find it in place.
    theme::loadSkinSetting();
    i18n::loadLanguageSetting();
    return new VorantAudioProcessorEditor (*this, presetManager, players.get());
}
