/*
 * Builds the titled placeholder panel, reading neither of its constructor's arguments.
 */
#include "BandsPanel.h"

namespace vorant
{
BandsPanel::BandsPanel (EqProcessor&, BandActions&) : StandInPanel ("Bands") {}
} // namespace vorant
