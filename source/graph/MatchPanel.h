#pragma once

#include "graph/BandActions.h"
#include "editor/StandInPanel.h"

class VorantAudioProcessor;

namespace vorant
{
/** EQ match, the content of the "EQ Match" card; its controls come with EQ match.
    Message thread. */
class MatchPanel : public StandInPanel
{
public:
    MatchPanel (VorantAudioProcessor& processor, BandActions& bandActions);
};
} // namespace vorant
