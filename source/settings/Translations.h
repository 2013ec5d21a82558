#pragma once

#include "TranslationTables.h"

#include <initializer_list>
#include <vector>

/** The language of every user-visible text. Texts are written in English where they are
    used and passed through translate() when they are shown; Russian and Spanish come from
    the tables of TranslationTables.h. The language is one for the whole process.

    Call these as i18n::translate (...): JUCE has a juce::translate of its own, which
    argument-dependent lookup finds for a juce::String argument. */
namespace vorant::i18n
{
/** One selectable language: a two-letter code and its name in that language. */
struct Language
{
    juce::String code, name;
};

/** English ("en"), Russian ("ru") and Spanish ("es"), in that order; the position is the
    language index used everywhere. Built on first use, never changed. */
const std::vector<Language>& languageList();

/** The current language index: 0 (English) until setLanguage chooses another. Safe on
    any thread. */
int currentLanguageIndex();

/** The entry of languageList() at the current index. */
const Language& currentLanguage();

/** The table for the current language: Russian, Spanish, or the empty English table. */
const TranslationTable& currentTable();

/** Translation back to English for a language index: Russian-to-English,
    Spanish-to-English, or the empty English table for any other index. */
const TranslationTable& reverseTable (int languageIndex);

/** The table's value for text, or text itself when the table has no such key. */
juce::String lookupTranslation (const TranslationTable& table, const juce::String& text);

/** text in the current language. Safe on any thread. */
juce::String translate (const juce::String& text);

/** text in the current language where it stands in context: the analyser's column "RANGE"
    beside the band editor's knob RANGE, a caption that stays English. Looked up under
    "context|text"; text itself where the table has no such entry (English). Safe on any
    thread. */
juce::String translateIn (const char* context, const juce::String& text);

/** One placeholder "{name}" and what replaces it. name is plain ASCII. */
struct Substitution
{
    juce::String name, value;
};

/** Translates the English pattern first, then fills its placeholders pair by pair:
    translate ("Band {n}", { { "n", juce::String (3) } }). Each pair replaces every "{name}"
    in the result, continuing after each inserted value, so a value is never searched for
    its own placeholder; later pairs see the values earlier pairs inserted. A placeholder
    without a pair stays as written. Safe on any thread. */
juce::String translate (const juce::String& text, std::initializer_list<Substitution> substitutions);

/** A text kept to be shown later, perhaps more than once, in whatever language is current
    each time: the English pattern and the values of its placeholders, put together by
    translate when it is shown. A text made once and painted for minutes (an export's
    outcome in the standalone bar) so follows a switch of language. Any thread. */
struct Phrase
{
    Phrase() = default;
    Phrase (juce::String englishPattern, std::initializer_list<Substitution> values = {})
        : pattern (std::move (englishPattern)), substitutions (values)
    {
    }

    /** The text in the current language. */
    juce::String text() const;
    bool isEmpty() const noexcept { return pattern.isEmpty(); }

    juce::String pattern;
    std::vector<Substitution> substitutions;
};

/** A text currently shown in the language fromLanguage, in the current language: taken
    back to English through reverseTable (a text it lacks counts as English already), then
    translated. An empty text stays empty. */
juce::String retranslateText (const juce::String& text, int fromLanguage);

/** Makes the language whose code equals code exactly current (English when none does).
    With persist, stores the chosen language's code under the setting "language" even when
    the language does not change. On a change, JUCE's own texts follow (JuceTexts.h).
    Returns the previous language index when the language changed, else -1. Open windows
    are not touched: setLanguage (theme/Retranslation.h) re-translates them. Message thread. */
int chooseLanguage (const juce::String& code, bool persist);

/** The code loadLanguageSetting applies: the setting "language", or the system language
    (systemLanguageCode) when that is empty. */
juce::String storedOrSystemLanguage();

} // namespace vorant::i18n
