#pragma once

#include "theme/StandInPanel.h"

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The content of the "Global" card: input and output gain, gain scale, character, Auto Gain and Level Match. For now a titled placeholder. Message thread. */
class GlobalPanel : public StandInPanel
{
public:
    explicit GlobalPanel (EqProcessor& processor);
};
} // namespace vorant
