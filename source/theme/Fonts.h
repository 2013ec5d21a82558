#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant::theme
{
/** Family name of the interface font carried inside the program. */
inline constexpr const char* uiFontFamily = "Inter";

/** Family name of the monospaced font carried inside the program. */
inline constexpr const char* monoFontFamily = "JetBrains Mono";

/** The interface font at the given height, with juce::Font's style flags (bold 1,
    italic 2, underlined 4). The face is the one built into the program, so text
    looks the same on every machine and never falls back to a missing system face. */
juce::Font uiFont (float height, int styleFlags = juce::Font::plain);

/** The built-in monospaced font at the given height, plain. */
juce::Font monoFont (float height);

/** The built-in face that stands for a font asked for by family name: the interface
    face for uiFontFamily and JUCE's default sans-serif name, the monospaced face for
    monoFontFamily and JUCE's default monospaced name, each in the font's bold and
    italic style. Null for any other family. */
juce::Typeface::Ptr builtInTypefaceFor (const juce::Font& font);

/** Width of text on one line in font, in pixels (kerning included). The one place
    that measures text, so every caller measures the same way. */
float textWidth (const juce::Font& font, const juce::String& text);

/** text broken at blanks into lines no wider than width in font (a word wider than width
    stands on a line of its own). */
juce::StringArray wrapText (const juce::Font& font, const juce::String& text, float width);
} // namespace vorant::theme
