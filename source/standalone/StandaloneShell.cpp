#include "StandaloneShell.h"

#include "StandaloneBarModel.h"
#include "settings/Translations.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorant
{
namespace
{
juce::StandalonePluginHolder* currentHolder = nullptr;

juce::StandalonePluginHolder* shell()
{
    return currentHolder;
}
} // namespace

void setStandaloneHolder (juce::StandalonePluginHolder* holder)
{
    currentHolder = holder;
}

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

std::unique_ptr<juce::Component> makeAudioSettingsContent (juce::AudioDeviceManager& devices, int maxInputs, int maxOutputs)
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (devices, 0, juce::jmax (0, maxInputs), 0,
                                                                          juce::jmax (0, maxOutputs), false, false, true, false);
    selector->setSize (500, 450);
    return selector;
}

void showAudioSettings()
{
    auto* holder = shell();
    if (holder == nullptr || holder->processor == nullptr)
        return;

    auto& processor = *holder->processor;
    const auto channels = [&processor] (bool input)
    {
        auto* bus = processor.getBus (input, 0);
        return bus != nullptr ? bus->getDefaultLayout().size() : 0;
    };

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (makeAudioSettingsContent (holder->deviceManager, channels (true), channels (false)).release());
    options.dialogTitle = i18n::translate ("Audio settings");
    options.dialogBackgroundColour = options.content->findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void showInfoMessage (juce::Component* associated, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, i18n::translate (title),
                                            i18n::translate (message), i18n::translate ("OK"), associated);
}
} // namespace vorant
