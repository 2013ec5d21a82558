#include "GlobalPanel.h"

namespace vorant
{
GlobalPanel::GlobalPanel (EqProcessor&) : StandInPanel ("Global") {}
} // namespace vorant
