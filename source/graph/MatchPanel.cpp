/*
 * Passes only a title to its base; both arguments go unused.
 */
#include "MatchPanel.h"

namespace vorant
{
MatchPanel::MatchPanel (EqProcessor&, BandActions&) : StandInPanel ("EQ Match") {}
} // namespace vorant
