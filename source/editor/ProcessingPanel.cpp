/*
 * The base class gets only the title; the processor reference is not kept.
 */
#include "ProcessingPanel.h"

namespace vorant
{
ProcessingPanel::ProcessingPanel (EqProcessor&) : StandInPanel ("Processing") {}
} // namespace vorant
