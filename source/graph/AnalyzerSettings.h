#pragma once

#include "processor/UiState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vorant
{

/** The analyser as the "UI" tree sets it up, each property clamped to its choices. */
struct AnalyzerSettings
{
    ui::AnalyzerMode mode = ui::analyzerMode.fallback;
    bool tilt = true;
    int fftOrder = 12;            // 11..14 (2048 to 16384 points)
    float fallDbPerSecond = 40.0f;
    bool hold = false;
    float floorDb = -90.0f;
    bool frozen = false;
    bool sidechain = false;

    bool showsPre() const noexcept { return mode == ui::AnalyzerMode::pre || mode == ui::AnalyzerMode::both; }
    bool showsPost() const noexcept { return mode == ui::AnalyzerMode::post || mode == ui::AnalyzerMode::both; }
    /** Any spectrum to pull: a mode other than off, or the sidechain's. */
    bool pullsAnything() const noexcept { return mode != ui::AnalyzerMode::off || sidechain; }
    /** The fall an engine runs with: 0 while frozen. */
    float effectiveFallDbPerSecond() const noexcept { return frozen ? 0.0f : fallDbPerSecond; }
};

/** Reads analyzerMode, analyzerTilt, analyzerRes, analyzerSpeed, analyzerHold, analyzerRange,
    analyzerFreeze and analyzerSC; a missing property takes its default, a number outside its
    choices the nearer end. */
AnalyzerSettings readAnalyzerSettings (const juce::ValueTree& uiState);

} // namespace vorant
