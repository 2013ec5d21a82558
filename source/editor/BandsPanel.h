#pragma once

#include "graph/BandActions.h"
#include "theme/StandInPanel.h"

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The content of the "Bands" card: the used bands as chips, with adding and removing bands. For now a titled placeholder. Message thread. */
class BandsPanel : public StandInPanel
{
public:
    BandsPanel (EqProcessor& processor, BandActions& bandActions);

    /** Called with the band whose chip was clicked; the editor selects it when it is used. */
    std::function<void (int)> onBandClicked;
};
} // namespace vorant
