#include "MatchPanel.h"

namespace vorant
{
MatchPanel::MatchPanel (VorantAudioProcessor&, BandActions&) : StandInPanel ("EQ Match") {}
} // namespace vorant
