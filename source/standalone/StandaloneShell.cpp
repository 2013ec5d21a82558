#include "StandaloneShell.h"

#include "StandaloneBarModel.h"
#include "settings/Translations.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorant
{
namespace
{
juce::StandalonePluginHolder* shell()
{
    return juce::StandalonePluginHolder::getInstance();
}
} // namespace

bool isInputMuted()
{
    auto* holder = shell();
    return holder == nullptr || (bool) holder->getMuteInputValue().getValue();
}

void unmuteInput()
{
    if (auto* holder = shell())
        holder->getMuteInputValue().setValue (false);
}

bool hasActiveInput()
{
    auto* holder = shell();
    auto* device = holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr;
    return device != nullptr && device->getActiveInputChannels().countNumberOfSetBits() > 0;
}

juce::String describeAudioDevice()
{
    auto* holder = shell();
    if (holder == nullptr)
        return {};

    auto* device = holder->deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return i18n::translate ("No audio device - open Audio Settings");

    return formatDeviceLine (device->getName(), device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void showAudioSettings()
{
    if (auto* holder = shell())
        holder->showAudioSettingsDialog();
}

void showInfoMessage (juce::Component* associated, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, i18n::translate (title),
                                            i18n::translate (message), i18n::translate ("OK"), associated);
}
} // namespace vorant
