#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/** The standalone application's shell (JUCE's StandalonePluginHolder): its audio device,
    its input mute and its settings dialog. Each answers as stated, or does nothing, when
    there is no shell (in the plug-ins and in tests). Message thread. */

/** The shell's mute-input switch; true without a shell. */
bool isInputMuted();
void unmuteInput();
/** The current device has at least one active input channel; false without one. */
bool hasActiveInput();
/** The device line for the bar; "No audio device - open Audio Settings" without a device
    and empty without a shell. */
juce::String describeAudioDevice();
void showAudioSettings();

/** An asynchronous information box with the translated title, message and "OK". */
void showInfoMessage (juce::Component* associated, const juce::String& title, const juce::String& message);
} // namespace vorant
