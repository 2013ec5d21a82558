#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class AudioDeviceManager;
class StandalonePluginHolder;
}

namespace vorant
{
class AudioDeviceKeeper;

/** The standalone application's shell (JUCE's StandalonePluginHolder, which the standalone
    window owns): its audio device, its input mute and its settings dialog. Each answers as
    stated, or does nothing, when there is no shell (in the plug-ins and in tests). Message
    thread. */

/** The standalone window names its holder while it lives (nullptr when it goes). */
void setStandaloneHolder (juce::StandalonePluginHolder* holder);

/** The standalone window names its audio device keeper while it lives (nullptr when it goes). */
void setAudioDeviceKeeper (AudioDeviceKeeper* keeper);
/** The audio device went away and is being tried again (AudioDeviceKeeper); false without a
    keeper. */
bool isAudioDeviceLost();
/** The audio devices lost since the start, 0 without a keeper: a view that polls sees every
    loss by it, however short. */
int audioDeviceLossCount();

/** The shell's mute-input switch; true without a shell. */
bool isInputMuted();
void unmuteInput();
/** The current device has at least one active input channel; false without one. */
bool hasActiveInput();
/** The device line for the bar; "No audio device - open Audio Settings" without a device
    and empty without a shell. */
juce::String describeAudioDevice();
/** The audio device settings dialog, in the application's look: devices, rates, buffer
    sizes and channels; no MIDI, which VORANT does not take. */
void showAudioSettings();

/** What that dialog shows, for a device manager and the processor's channel counts: JUCE's
    device selector, whose buffer sizes are in the current language, also after a device
    change and a switch of language. */
std::unique_ptr<juce::Component> makeAudioSettingsContent (juce::AudioDeviceManager& devices, int maxInputs, int maxOutputs);

/** A buffer size as the audio settings offer it, in the current language: "512 samples
    (10.7 ms)" at 48 kHz. JUCE writes it in English, outside its translations; a rate that is
    not above 0 counts as 48 kHz, as JUCE takes it. */
juce::String bufferSizeText (int samples, double sampleRate);

/** An asynchronous information box with the translated title, message and "OK". */
void showInfoMessage (juce::Component* associated, const juce::String& title, const juce::String& message);
} // namespace vorant
