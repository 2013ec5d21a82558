#include "PresetActions.h"

namespace vorant
{
PresetActions::PresetActions (VorantAudioProcessor&, juce::Component&) {}
} // namespace vorant
