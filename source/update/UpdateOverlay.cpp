#include "UpdateOverlay.h"

namespace vorant
{
UpdateOverlay::UpdateOverlay()
{
    setVisible (false);
}

void UpdateOverlay::refreshButtons() {}
} // namespace vorant
