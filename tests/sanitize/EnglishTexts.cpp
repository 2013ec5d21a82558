// The sanitized player test runs without the translation tables (they pull in the whole
// interface): its texts stay English, placeholders filled in order.

#include "settings/Translations.h"

namespace vorant::i18n
{
juce::String translate (const juce::String& text)
{
    return text;
}

juce::String translate (const juce::String& text, std::initializer_list<Substitution> substitutions)
{
    auto result = text;
    for (const auto& s : substitutions)
        result = result.replace ("{" + s.name + "}", s.value);
    return result;
}
} // namespace vorant::i18n
