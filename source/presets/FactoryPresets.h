#pragma once

#include "dsp/BandSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vorant
{

/** One built-in preset. The four texts point into the program's constant data (ASCII);
    the English description is also the key of its Russian and Spanish translations. */
struct FactoryPreset
{
    const char* id = "";          // category prefix, ".", slug of [a-z0-9-]
    const char* name = "";        // English display name, unique in the table
    const char* category = "";    // one of presetCategories()
    const char* description = ""; // one or two sentences
    std::vector<BandSettings> bands; // in slot order, 0 to 6 bands, every one used and on
    float outputGain = 0.0f;      // dB
    bool autoGain = false;
};

/** The 185 factory presets in table order. Built once on the first call, under thread-safe
    static initialisation, and shared read-only by every instance in the process. */
const std::vector<FactoryPreset>& factoryPresets();

/** The 22 preset categories in the order every preset view uses. */
const juce::StringArray& presetCategories();

/** The 10 genres: the last ten categories, in the same order. */
const juce::StringArray& presetGenres();

} // namespace vorant
