#include "ProcessingPanel.h"

namespace vorant
{
ProcessingPanel::ProcessingPanel (VorantAudioProcessor&) : StandInPanel ("Processing") {}
} // namespace vorant
