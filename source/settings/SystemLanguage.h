#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorant::i18n
{
/** Looks up an environment variable by name; an empty text when it is not set. */
using EnvironmentLookup = std::function<juce::String (const char* name)>;

/** The user's language as two lower-case letters, read the way gettext reads it: the
    messages locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG; when that is
    set and is not the C or POSIX locale, the first entry of the colon-separated LANGUAGE
    list comes first. The language is the part before "_", "." or "@", cut to two letters.
    "en" when no language is given (no variable, or the C locale). */
juce::String languageFromEnvironment (const EnvironmentLookup& variable);

/** languageFromEnvironment of this process's environment. The system's own report
    (SystemStats::getUserLanguage) is not used: on Linux it gives English names or nothing. */
juce::String systemLanguageCode();
} // namespace vorant::i18n
