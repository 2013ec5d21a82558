#include "PresetActions.h"

namespace vorant
{
PresetActions::PresetActions (EqProcessor&, PresetManager&, juce::Component&) {}
} // namespace vorant
