#pragma once

#include "graph/BandActions.h"
#include "theme/StandInPanel.h"

namespace vorant { class EqProcessor; }

namespace vorant
{
/** EQ match, the content of the "EQ Match" card; its controls come with EQ match.
    Message thread. */
class MatchPanel : public StandInPanel
{
public:
    MatchPanel (EqProcessor& processor, BandActions& bandActions);
};
} // namespace vorant
