#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace vorant::standalone
{
/** One named value put into a translated pattern in place of "{name}". */
using TextValue = std::pair<juce::String, juce::String>;

/** The standalone texts in the current language. Until the translation tables are part of
    the program the English text is the text shown. */
inline juce::String translate (const juce::String& english) { return english; }

/** The pattern in the current language with every "{name}" replaced by its value, pair by
    pair in order; the search resumes after an inserted value, so a value is never searched
    for its own placeholder. */
inline juce::String translate (const juce::String& english, std::initializer_list<TextValue> values)
{
    auto text = standalone::translate (english);

    for (const auto& [name, value] : values)
    {
        const auto placeholder = "{" + name + "}";
        for (int at = text.indexOf (placeholder); at >= 0; at = text.indexOf (at + value.length(), placeholder))
            text = text.replaceSection (at, placeholder.length(), value);
    }
    return text;
}
} // namespace vorant::standalone
