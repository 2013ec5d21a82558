#include "GlobalPanel.h"

namespace vorant
{
GlobalPanel::GlobalPanel (VorantAudioProcessor&) : StandInPanel ("Global") {}
} // namespace vorant
