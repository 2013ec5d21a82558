#include "BandsPanel.h"

namespace vorant
{
BandsPanel::BandsPanel (VorantAudioProcessor&, BandActions&) : StandInPanel ("Bands") {}
} // namespace vorant
