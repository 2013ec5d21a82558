#include "AnalyzerPanel.h"

namespace vorant
{
AnalyzerPanel::AnalyzerPanel (VorantAudioProcessor&) : StandInPanel ("Analyzer") {}
} // namespace vorant
