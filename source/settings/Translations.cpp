/*
 * Looks texts up in the process's current language, which is held as one atomic index. A lookup
 * picks the table for that index and falls back to the text it was given, so a text without an
 * entry appears as written. chooseLanguage changes the index, stores the choice on request and
 * gives JUCE matching texts for its own windows. Text already on screen is moved between languages
 * by way of English, through the reverse tables.
 */
#include "Translations.h"

#include "JuceTexts.h"
#include "SystemLanguage.h"
#include "SettingsFile.h"

#include <atomic>

namespace vorant::i18n
{
namespace
{
    constexpr const char* languageSettingKey = "language";

    // Written by setLanguage on the message thread; read by translate on any thread.
    std::atomic<int> languageIndex { 0 };

    const TranslationTable& tableAt (TableIndex index)
    {
        return translationTables().tables[index];
    }
} // namespace

const std::vector<Language>& languageList()
{
    static const std::vector<Language> languages {
        { "en", "English" },
        { "ru", juce::String::fromUTF8 ("Русский") },
        { "es", juce::String::fromUTF8 ("Español") },
    };
    return languages;
}

int currentLanguageIndex()
{
    // Relaxed order is enough: the index publishes no other data, and the tables it selects are
    // guarded by their own one-time initialisation.
    return languageIndex.load (std::memory_order_relaxed);
}

const Language& currentLanguage()
{
    const auto& languages = languageList();
    return languages[static_cast<std::size_t> (juce::jlimit (0, static_cast<int> (languages.size()) - 1, currentLanguageIndex()))];
}

const TranslationTable& currentTable()
{
    switch (currentLanguageIndex())
    {
        case 1:  return tableAt (russianTable);
        case 2:  return tableAt (spanishTable);
        default: return tableAt (englishTable);
    }
}

const TranslationTable& reverseTable (int index)
{
    switch (index)
    {
        case 1:  return tableAt (russianToEnglish);
        case 2:  return tableAt (spanishToEnglish);
        default: return tableAt (englishTable);
    }
}

juce::String lookupTranslation (const TranslationTable& table, const juce::String& text)
{
    const auto found = table.find (text);
    return found != table.end() ? found->second : text;
}

juce::String translate (const juce::String& text)
{
    return lookupTranslation (currentTable(), text);
}

juce::String translateIn (const char* context, const juce::String& text)
{
    const auto& table = currentTable();
    // On a miss the plain entry without context is not tried, so a caption can stay English here
    // even though translate knows the same text.
    const auto found = table.find (juce::String (context) + "|" + text);
    return found != table.end() ? found->second : text;
}

namespace
{
    // A template because translate passes an initializer_list and Phrase a vector.
    template <typename Substitutions>
    juce::String translateAndFill (const juce::String& text, const Substitutions& substitutions)
    {
        auto result = i18n::translate (text);

        for (const auto& substitution : substitutions)
        {
            const auto placeholder = "{" + substitution.name + "}";

            // With "Band {n}" and the value "{n}", the match at 5 is replaced and the search
            // resumes at 8, finding nothing. Resuming at 5 would match the inserted value forever.
            for (int at = result.indexOf (placeholder); at >= 0;
                 at = result.indexOf (at + substitution.value.length(), placeholder))
            {
                result = result.replaceSection (at, placeholder.length(), substitution.value);
            }
        }

        return result;
    }
} // namespace

juce::String translate (const juce::String& text, std::initializer_list<Substitution> substitutions)
{
    return translateAndFill (text, substitutions);
}

juce::String Phrase::text() const
{
    return translateAndFill (pattern, substitutions);
}

juce::String retranslateText (const juce::String& text, int fromLanguage)
{
    if (text.isEmpty())
        return {};

    // When the current language is English, the outer lookup meets an empty table and the English
    // text passes through.
    return i18n::translate (lookupTranslation (reverseTable (fromLanguage), text));
}

int chooseLanguage (const juce::String& code, bool persist)
{
    const auto& languages = languageList();

    int chosen = 0;
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i].code == code)
            chosen = static_cast<int> (i);

    if (persist)
        writeSetting (languageSettingKey, languages[static_cast<std::size_t> (chosen)].code);

    const auto previous = currentLanguageIndex();
    if (chosen == previous)
        return -1;

    // setCurrentMappings takes ownership, hence the release() below; the null for English returns
    // JUCE to its untranslated texts.
    languageIndex.store (chosen, std::memory_order_relaxed);
    // JUCE's own windows take their texts from JUCE's mappings.
    juce::LocalisedStrings::setCurrentMappings (juceMappingsFor (chosen).release());
    return previous;
}

juce::String storedOrSystemLanguage()
{
    const auto stored = readSetting (languageSettingKey);
    // Any non-empty stored code wins over the system's, even one that chooseLanguage matches to no
    // language and so turns into English.
    return stored.isNotEmpty() ? stored : systemLanguageCode();
}

} // namespace vorant::i18n
