/*
 * Derives a two-letter language code from locale variables. languageFromEnvironment sees the
 * environment only through the lookup passed to it, and systemLanguageCode supplies one based on
 * getenv. A missing or portable locale settles on English before LANGUAGE is read.
 */
#include "SystemLanguage.h"

#include <cstdlib>

namespace vorant::i18n
{
namespace
{
    bool isPortableLocale (const juce::String& locale)
    {
        return locale == "C" || locale == "POSIX" || locale.startsWith ("C.") || locale.startsWith ("C@");
    }

    juce::String languagePart (const juce::String& locale)
    {
        // "pt_BR.UTF-8" is cut at index 2 and gives "pt"; a locale that starts with a separator
        // gives an empty text, which callers must handle.
        const auto end = locale.indexOfAnyOf ("_.@");
        return (end < 0 ? locale : locale.substring (0, end)).substring (0, 2).toLowerCase();
    }
} // namespace

juce::String languageFromEnvironment (const EnvironmentLookup& variable)
{
    juce::String locale;
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        locale = variable (name).trim();
        if (locale.isNotEmpty())
            break;
    }

    if (locale.isEmpty() || isPortableLocale (locale))
        return "en";

    // Blank and portable entries are passed over: "C::de_DE:fr" gives "de".
    for (const auto& token : juce::StringArray::fromTokens (variable ("LANGUAGE"), ":", {}))
    {
        const auto entry = token.trim();
        if (entry.isNotEmpty() && ! isPortableLocale (entry) && languagePart (entry).isNotEmpty())
            return languagePart (entry);
    }

    const auto language = languagePart (locale);
    return language.isNotEmpty() ? language : juce::String ("en");
}

juce::String systemLanguageCode()
{
    return languageFromEnvironment ([] (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    });
}
} // namespace vorant::i18n
