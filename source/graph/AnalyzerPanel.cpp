/*
 * Gives the base class its card name and leaves the processor unused.
 */
#include "AnalyzerPanel.h"

namespace vorant
{
AnalyzerPanel::AnalyzerPanel (EqProcessor&) : StandInPanel ("Analyzer") {}
} // namespace vorant
