#include "MatchPanel.h"

namespace vorant
{
MatchPanel::MatchPanel (VorantAudioProcessor&, EditorBandActions&) : StandInPanel ("EQ Match") {}
} // namespace vorant
