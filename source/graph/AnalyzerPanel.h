#pragma once

#include "theme/StandInPanel.h"

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The analyser options, the content of the "Analyzer" card; its controls come with the
    analyser. Message thread. */
class AnalyzerPanel : public StandInPanel
{
public:
    explicit AnalyzerPanel (EqProcessor& processor);
};
} // namespace vorant
