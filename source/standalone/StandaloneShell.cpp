/*
 * Connects the standalone interface to JUCE's plugin holder and the device keeper through two
 * file-level pointers that are set from outside and not owned here. The queries read them at each
 * call and fall back to a fixed answer while they are null. The audio settings dialog is built
 * here too; its selector rewrites JUCE's buffer size items with bufferSizeText when it is made,
 * after a device change and after a switch of language.
 */
#include "StandaloneShell.h"

#include "AudioDeviceKeeper.h"

#include "StandaloneBarModel.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorant
{
namespace
{
juce::StandalonePluginHolder* currentHolder = nullptr;
AudioDeviceKeeper* currentKeeper = nullptr;

juce::StandalonePluginHolder* shell()
{
    return currentHolder;
}

/** JUCE's device selector, whose buffer size box speaks the current language. JUCE fills
    the box anew whenever the device changes, each item in English under its size as id: the
    items are written again once every listener of the change has been told, and after a
    switch of language. */
class AudioSettingsSelector final : public juce::AudioDeviceSelectorComponent,
                                    public i18n::Translatable
{
public:
    // The limits go to JUCE as minimum and maximum channels, with negative maxima raised to 0. The
    // flags after them hide the MIDI inputs and the MIDI output, show channels as stereo pairs and
    // leave the advanced options in view.
    AudioSettingsSelector (juce::AudioDeviceManager& manager, int maxInputs, int maxOutputs)
        : juce::AudioDeviceSelectorComponent (manager, 0, juce::jmax (0, maxInputs), 0, juce::jmax (0, maxOutputs),
                                              false, false, true, false),
          devices (manager)
    {
        devices.addChangeListener (&deviceChanges);
        localiseBufferSizes();
    }

    // The device manager keeps a plain pointer to the listener, so it has to be removed before the
    // selector goes.
    ~AudioSettingsSelector() override { devices.removeChangeListener (&deviceChanges); }

    void languageChanged() override { localiseBufferSizes(); }

private:
    struct DeviceChanges final : juce::ChangeListener
    {
        explicit DeviceChanges (AudioSettingsSelector& s) : selector (s) {}

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // The selector rebuilds its boxes in its own listener, which may come after this one.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AudioSettingsSelector> (&selector)]
            {
                // The dialog may have been closed between the change and this queued call; the
                // SafePointer is null then.
                if (safe != nullptr)
                    safe->localiseBufferSizes();
            });
        }

        AudioSettingsSelector& selector;
    };

    /** The box JUCE labels "Audio buffer size:" (in English, or in the language its label
        was put into); null while the device offers none. */
    juce::ComboBox* bufferSizeBox() const
    {
        const auto caption = juce::String ("Audio buffer size:");
        // A depth-first search through the child components that returns the first match. It is a
        // std::function because the lambda has to call itself by name.
        std::function<juce::ComboBox* (const juce::Component&)> find = [&] (const juce::Component& c) -> juce::ComboBox*
        {
            if (auto* label = dynamic_cast<const juce::Label*> (&c))
                if (label->getText() == caption || label->getText() == i18n::translate (caption))
                    if (auto* box = dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()))
                        return box;
            for (auto* child : c.getChildren())
                if (auto* box = find (*child))
                    return box;
            return nullptr;
        };
        return find (*this);
    }

    void localiseBufferSizes()
    {
        auto* box = bufferSizeBox();
        auto* device = devices.getCurrentAudioDevice();
        // Without the box or an open device there is nothing to write; the next device change runs
        // this again.
        if (box == nullptr || device == nullptr)
            return;

        // The box counts an item as chosen only while it shows that item's text, so the choice
        // is read before the texts change; it shows the new text once chosen again.
        const int chosen = box->getSelectedId();
        const double rate = device->getCurrentSampleRate();
        // Each item's id is its buffer size, so the text can be rebuilt from the id alone,
        // whatever language it was in: id 256 at 48000 Hz becomes 256 samples and 5.3 ms.
        for (int i = 0; i < box->getNumItems(); ++i)
            if (const int samples = box->getItemId (i); samples > 0)
                box->changeItemText (samples, bufferSizeText (samples, rate));

        // Done without notification, since a notified choice would act like the user picking a
        // size and reach the device. An id of 0 means nothing was chosen, and that is kept.
        if (chosen != 0)
            box->setSelectedId (chosen, juce::dontSendNotification);
    }

    juce::AudioDeviceManager& devices;
    DeviceChanges deviceChanges { *this };
};
} // namespace

// The pointer is borrowed: it must be set to null before the holder is destroyed, because the
// functions below follow it whenever it is not null.
void setStandaloneHolder (juce::StandalonePluginHolder* holder)
{
    currentHolder = holder;
}

// Borrowed like the holder. With null, no loss is reported and the loss count reads 0.
void setAudioDeviceKeeper (AudioDeviceKeeper* keeper)
{
    currentKeeper = keeper;
}

bool isAudioDeviceLost()
{
    return currentKeeper != nullptr && currentKeeper->isDeviceLost();
}

int audioDeviceLossCount()
{
    return currentKeeper != nullptr ? currentKeeper->getLossCount() : 0;
}

bool isInputMuted()
{
    auto* holder = shell();
    // Without a holder the input counts as muted.
    return holder == nullptr || (bool) holder->getMuteInputValue().getValue();
}

void unmuteInput()
{
    // Writes to the holder's own mute value, the same one isInputMuted reads, so the two agree at
    // once.
    if (auto* holder = shell())
        holder->getMuteInputValue().setValue (false);
}

bool hasActiveInput()
{
    auto* holder = shell();
    auto* device = holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr;
    // An open device is not enough: it may run with outputs only, so at least one input channel
    // must be switched on.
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
    auto selector = std::make_unique<AudioSettingsSelector> (devices, maxInputs, maxOutputs);
    // Sized before it is handed over, because the dialog window takes its size from its content.
    selector->setSize (500, 450);
    return selector;
}

juce::String bufferSizeText (int samples, double sampleRate)
{
    // A device may report no rate yet; 48000 then stands in, which avoids a division by zero. 512
    // samples at 44100 Hz give 11.6 ms.
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    return i18n::translate ("{n} samples ({ms} ms)",
                            { { "n", juce::String (samples) }, { "ms", juce::String (samples * 1000.0 / rate, 1) } });
}

void showAudioSettings()
{
    auto* holder = shell();
    if (holder == nullptr || holder->processor == nullptr)
        return;

    auto& processor = *holder->processor;
    // Counts come from the main bus's default layout, not its current one, so the selector offers
    // the full width even while fewer channels run. A processor without such a bus gives 0.
    const auto channels = [&processor] (bool input)
    {
        auto* bus = processor.getBus (input, 0);
        return bus != nullptr ? bus->getDefaultLayout().size() : 0;
    };

    juce::DialogWindow::LaunchOptions options;
    // The options take ownership, hence the release from the unique_ptr. This has to precede the
    // background colour below, which is read from the content.
    options.content.setOwned (makeAudioSettingsContent (holder->deviceManager, channels (true), channels (false)).release());
    options.dialogTitle = i18n::translate ("Audio settings");
    options.dialogBackgroundColour = options.content->findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Returns at once while the dialog stays open, so nothing in it may refer to this function's
    // locals; the content holds a reference to the holder's device manager, which must outlive it.
    options.launchAsync();
}

void showInfoMessage (juce::Component* associated, const juce::String& title, const juce::String& message)
{
    // Title and message are translated here, so callers pass the English text. The box is
    // asynchronous: the call returns before the user has answered it.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, i18n::translate (title),
                                            i18n::translate (message), i18n::translate ("OK"), associated);
}
} // namespace vorant
