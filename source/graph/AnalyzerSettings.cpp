#include "AnalyzerSettings.h"

#include <algorithm>
#include <array>

namespace vorant
{

AnalyzerSettings readAnalyzerSettings (const juce::ValueTree& ui)
{
    constexpr std::array<float, 3> speeds { 15.0f, 40.0f, 120.0f };
    constexpr std::array<float, 3> floors { -60.0f, -90.0f, -120.0f };
    const auto choice = [&ui] (const char* name, int fallback, int last)
    { return std::clamp ((int) ui.getProperty (name, fallback), 0, last); };

    AnalyzerSettings s;
    s.mode = (AnalyzerMode) choice ("analyzerMode", 3, 3);
    s.tilt = (bool) ui.getProperty ("analyzerTilt", true);
    s.fftOrder = 11 + choice ("analyzerRes", 1, 3);
    s.fallDbPerSecond = speeds[(size_t) choice ("analyzerSpeed", 1, 2)];
    s.hold = (bool) ui.getProperty ("analyzerHold", false);
    s.floorDb = floors[(size_t) choice ("analyzerRange", 1, 2)];
    s.frozen = (bool) ui.getProperty ("analyzerFreeze", false);
    s.sidechain = (bool) ui.getProperty ("analyzerSC", false);
    return s;
}

} // namespace vorant
