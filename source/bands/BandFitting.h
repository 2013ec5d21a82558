#pragma once

#include "dsp/BandSettings.h"

#include <vector>

namespace vorant
{

/** The match-grid point nearest a frequency: round (24 x log2 (max (1, f) / 20)), clamped to
    0..239 (a frequency that is not a number gives 0). */
int matchGridIndex (double frequency) noexcept;

/**
    At most maxBands Bell bands whose summed response on the match grid approximates a target
    correction curve (dB, one value per grid point): a greedy fit followed by joint gain passes.

    Each new bell sits on the largest remaining deviation above 0.5 dB among the usable points
    (25 Hz to min (0.45 x sampleRate, 18 kHz), weights above 0), its Q from the width of the
    run around it where the deviation keeps its sign and stays above half its peak, its gain
    the deviation limited to +-18 dB. Eight passes then move every band's gain by 0.8 of the
    residual at its own grid point, so overlapping bells do not overshoot.

    The bands come largest deviation first, used and on, every other field the BandSettings
    default (analog clear; analog only steers the trial responses' filter design).
    A target of another size than 240 or maxBands below 1 gives no band; weights of another
    size than 240 are ignored (all usable points weigh 1). Pure; any thread.
*/
std::vector<BandSettings> fitBands (const std::vector<float>& target, int maxBands, double sampleRate,
                                    const std::vector<float>* weights = nullptr, bool analog = false);

} // namespace vorant
