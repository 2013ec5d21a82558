#pragma once

#include "settings/Translations.h"

namespace vorant::theme
{
/** The current language's text for an English text that the theme paints itself
    (section captions). The one place the drawing code asks for a translation. */
inline juce::String paintedText (const juce::String& english)
{
    return i18n::translate (english);
}
} // namespace vorant::theme
