#pragma once

#include "theme/StandInPanel.h"

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The content of the "Processing" card: processing mode, phase and curve switches and the latency line. For now a titled placeholder. Message thread. */
class ProcessingPanel : public StandInPanel
{
public:
    explicit ProcessingPanel (EqProcessor& processor);
};
} // namespace vorant
