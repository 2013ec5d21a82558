#pragma once

#include <vector>

namespace vorant::theme
{
/** The parts of a row width wide for controls side by side: the preferred widths when each
    is at least what that control needs; otherwise each gets its need and the rest of the row
    is shared out evenly, and in a row too short for the needs each gets its share of it in
    proportion to its need. The parts (as many as needs) add up to width, none negative. */
std::vector<int> shareRow (int width, const std::vector<int>& preferred, const std::vector<float>& needs);
} // namespace vorant::theme
