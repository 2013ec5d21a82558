/*
 * Turns the choices stored in the tree into the numbers the analyser works with, through two small
 * tables and an offset for the FFT order.
 */
#include "AnalyzerSettings.h"

#include <array>

namespace vorant
{

AnalyzerSettings readAnalyzerSettings (const juce::ValueTree& tree)
{
    // Indexed by ui::AnalyzerSpeed and ui::AnalyzerRange; the FFT order is 11 + AnalyzerResolution.
    constexpr std::array<float, 3> speeds { 15.0f, 40.0f, 120.0f };
    constexpr std::array<float, 3> floors { -60.0f, -90.0f, -120.0f };

    AnalyzerSettings s;
    s.mode = ui::read (tree, ui::analyzerMode);
    s.tilt = ui::read (tree, ui::analyzerTilt);
    s.fftOrder = 11 + static_cast<int> (ui::read (tree, ui::analyzerRes));
    // The choice indexes the table directly, so a choice added to the enum needs an entry here as
    // well.
    s.fallDbPerSecond = speeds[static_cast<size_t> (ui::read (tree, ui::analyzerSpeed))];
    s.hold = ui::read (tree, ui::analyzerHold);
    s.floorDb = floors[static_cast<size_t> (ui::read (tree, ui::analyzerRange))];
    s.frozen = ui::read (tree, ui::analyzerFreeze);
    s.sidechain = ui::read (tree, ui::analyzerSC);
    return s;
}

} // namespace vorant
