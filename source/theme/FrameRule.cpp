/*
 * Turns each frame's cost into the next interval, stretching it at once and shortening it
 * gradually.
 */
#include "FrameRule.h"

#include <algorithm>

namespace vorant::theme
{
double FrameRule::frame (double costMs) noexcept
{
    costMs = std::max (0.0, costMs);
    cost = costMs >= cost ? costMs : cost + costFall * (costMs - cost);

    const double fits = std::clamp (cost / share, baseMs, longestMs);
    // Costs 40 then 0: the cost falls to 30, which fits 75, but 100 shortens only to 90.
    interval = fits >= interval ? fits : std::max (fits, interval * speedUp);
    return interval;
}
} // namespace vorant::theme
