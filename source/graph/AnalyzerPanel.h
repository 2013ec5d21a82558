#pragma once

#include "editor/StandInPanel.h"

class VorantAudioProcessor;

namespace vorant
{
/** The analyser options, the content of the "Analyzer" card; its controls come with the
    analyser. Message thread. */
class AnalyzerPanel : public StandInPanel
{
public:
    explicit AnalyzerPanel (VorantAudioProcessor& processor);
};
} // namespace vorant
