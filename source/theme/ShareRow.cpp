/*
 * Divides a row of pixels among controls, trying the preferred widths, then the needs plus an even
 * surplus, then shares in proportion to the needs.
 */
#include "ShareRow.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vorant::theme
{
std::vector<int> shareRow (int width, const std::vector<int>& preferred, const std::vector<float>& needs)
{
    const size_t n = needs.size();
    width = juce::jmax (0, width);
    bool preferredFits = preferred.size() == n;
    for (size_t i = 0; preferredFits && i < n; ++i)
        preferredFits = (float) preferred[i] >= needs[i];
    if (preferredFits || n == 0)
        return preferred.size() == n ? preferred : std::vector<int>();

    // Whole pixels: each need rounded up.
    std::vector<int> parts;
    int total = 0;
    for (const float need : needs)
    {
        // The small tolerance keeps float noise from costing a pixel: 40.00005 gives 40, while
        // 40.2 gives 41.
        parts.push_back (juce::jmax (0, (int) std::ceil (need - 1.0e-4f)));
        total += parts.back();
    }

    if (total <= width)
    {
        // Leftover pixels go to the first parts: needs 30, 30, 33 in 100 leave 7, giving 33, 32,
        // 35.
        const int extra = width - total;
        for (size_t i = 0; i < n; ++i)
            parts[i] += extra / (int) n + ((int) i < extra % (int) n ? 1 : 0);
        return parts;
    }

    // Too short: shares in proportion to the needs.
    int start = 0;
    double end = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Rounding the running end, not each share, stops errors adding up: three needs of 50 in
        // 100 end at 33, 66, 100.
        end += (double) parts[i] * width / total;
        const int right = i + 1 == n ? width : juce::jlimit (start, width, (int) std::floor (end + 1.0e-9));
        parts[i] = right - start;
        start = right;
    }
    return parts;
}
} // namespace vorant::theme
