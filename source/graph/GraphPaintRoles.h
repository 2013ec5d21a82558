#pragma once

#include "theme/Skins.h"

#include <juce_graphics/juce_graphics.h>

namespace vorant
{
// The palette lookups of the frequency graph's painting files: a colour role of the current
// skin, whole or at an alpha.
namespace
{
    using Role = theme::Palette::Role;

    inline juce::Colour role (int r) { return theme::paletteColour (r); }
    inline juce::Colour role (int r, juce::uint8 alpha) { return theme::paletteColour (r).withAlpha (alpha); }
    inline juce::Colour role (int r, float alpha) { return theme::paletteColour (r).withAlpha (alpha); }
} // namespace
} // namespace vorant
