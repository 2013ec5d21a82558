#include "BandsPanel.h"

namespace vorant
{
BandsPanel::BandsPanel (VorantAudioProcessor&, EditorBandActions&) : StandInPanel ("Bands") {}
} // namespace vorant
