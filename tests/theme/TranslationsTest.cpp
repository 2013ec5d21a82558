/*
 * Tests the language in use at run time: how it is chosen, stored and found from the system, and
 * how texts are looked up in it. setLanguage changes one process-wide choice that translate,
 * Phrase and retranslateText follow, so a test that calls it holds an EnglishAfterwards to undo
 * it. Tests that read or write settings create TemporaryDocuments first. Language indices follow
 * languageList: 0 English, 1 Russian, 2 Spanish.
 */
#include "settings/SystemLanguage.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using namespace vorant::i18n;
namespace i18n = vorant::i18n;

namespace
{
// The const char* constructor of juce::String is meant for ASCII, so Cyrillic and accented text
// must come through here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** Leaves the process in English whatever the test chose. */
struct EnglishAfterwards
{
    // Passing false keeps this reset out of the stored setting.
    ~EnglishAfterwards() { setLanguage ("en", false); }
};

/** Sets environment variables for the life of the object and restores them after. */
struct ScopedEnvironment
{
    explicit ScopedEnvironment (std::map<std::string, std::string> values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv (name.c_str());
            // The old value is copied before setenv, which may invalidate the pointer from getenv.
            // nullopt marks a variable that was not set, as opposed to one set to nothing.
            saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
            ::setenv (name.c_str(), value.c_str(), 1);
        }
    }

    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved)
        {
            // Tests the optional, not the string: a variable that was set but empty becomes empty
            // again, and only an unset one is removed.
            if (value)
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
} // namespace

TEST (Translations, LanguageListIsFixedAndEachLanguageUsesItsOwnName)
{
    const auto& languages = languageList();
    ASSERT_EQ (languages.size(), 3u);
    EXPECT_EQ (languages[0].code, "en");
    EXPECT_EQ (languages[0].name, "English");
    EXPECT_EQ (languages[1].code, "ru");
    EXPECT_EQ (languages[1].name, utf8 ("Русский"));
    EXPECT_EQ (languages[2].code, "es");
    EXPECT_EQ (languages[2].name, utf8 ("Español"));

    EXPECT_EQ (currentLanguageIndex(), 0);
    EXPECT_EQ (currentLanguage().code, "en");
}

TEST (Translations, PlaceholdersAreFilledAfterTranslation)
{
    EnglishAfterwards english;

    EXPECT_EQ (i18n::translate ("Band {n}", { { "n", juce::String (3) } }), "Band 3");

    setLanguage ("es", false);
    EXPECT_EQ (currentLanguage().code, "es");
    EXPECT_EQ (i18n::translate ("Band {n}", { { "n", juce::String (3) } }), "Banda 3");

    setLanguage ("ru", false);
    EXPECT_EQ (i18n::translate ("Band {n}", { { "n", juce::String (3) } }), utf8 ("Полоса 3"));

    // The value is never looked up: a file name that happens to be an English key stays.
    EXPECT_EQ (i18n::translate ("Could not write {file}", { { "file", "Vocals" } }),
               utf8 ("Не удалось записать файл Vocals"));
}

// A phrase made once and shown again later reads in the language of each showing; its values
// stay as they were given, and the rules of translate with placeholders hold for it.
TEST (Translations, APhraseIsShownInTheLanguageOfTheMomentWithItsValuesAsGiven)
{
    EnglishAfterwards english;
    // Made while English is current; text() translates at each call, so the later calls follow
    // setLanguage.
    const Phrase exported ("Exported {file}", { { "file", "Vocals.wav" } });
    EXPECT_EQ (exported.text(), "Exported Vocals.wav");

    setLanguage ("es", false);
    EXPECT_EQ (exported.text(), utf8 ("Exportado: Vocals.wav"));
    setLanguage ("ru", false);
    EXPECT_EQ (exported.text(), utf8 ("Экспортировано: Vocals.wav"));
    EXPECT_EQ (exported.text(), i18n::translate ("Exported {file}", { { "file", "Vocals.wav" } }));

    EXPECT_TRUE (Phrase().isEmpty());
    EXPECT_EQ (Phrase().text(), "");
    EXPECT_EQ (Phrase ("{a} and {b}", { { "a", "{b}" }, { "b", "B" } }).text(), "B and B");
}

TEST (Translations, SubstitutionRules)
{
    struct Case
    {
        const char* pattern;
        std::initializer_list<Substitution> pairs;
        const char* expected;
    };
    // Pairs are applied one after the other to the whole text. With a = {b} and b = B, "{a} and
    // {b}" first becomes "{b} and {b}" and then "B and B". A pair does not search the value it has
    // just inserted, or replacing {n} by "{n}" would never end.
    const Case cases[] = {
        { "{n} bands", { { "n", "{n}" } }, "{n} bands" },                  // inserted value not searched again
        { "{n}{n}", { { "n", "{n}{n}" } }, "{n}{n}{n}{n}" },
        { "{a} and {b}", { { "a", "{b}" }, { "b", "B" } }, "B and B" },    // a later pair sees earlier values
        { "{a} and {b}", { { "b", "{a}" }, { "a", "A" } }, "A and A" },
        { "{low} to {high}", { { "low", "20" } }, "20 to {high}" },        // no pair: stays as written
        { "no placeholder", { { "n", "3" } }, "no placeholder" },
        { "{N} {n} {n", { { "n", "1" } }, "{N} 1 {n" },                    // exact and case-sensitive
        { "{n}", { { "n", "" } }, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (i18n::translate (c.pattern, c.pairs), juce::String (c.expected)) << c.pattern;
}

TEST (Translations, LookupFallsBackToTheTextItself)
{
    EnglishAfterwards english;

    EXPECT_EQ (i18n::translate ("Vocals"), "Vocals");
    // English needs no table, since the keys are the English texts. An index past the list, such
    // as 7 below, also gives an empty table, and a lookup in an empty table returns the text
    // unchanged.
    EXPECT_TRUE (currentTable().empty());
    EXPECT_TRUE (reverseTable (0).empty());
    EXPECT_TRUE (reverseTable (7).empty());

    setLanguage ("ru", false);
    EXPECT_EQ (i18n::translate ("Vocals"), utf8 ("Вокал"));
    EXPECT_EQ (i18n::translate ("vocals"), "vocals");                     // keys are case-sensitive
    EXPECT_EQ (i18n::translate ("Vocal Clarity"), "Vocal Clarity");       // preset names have no entry
    // reverseTable goes by the index given, not by the current language: Spanish can be reversed
    // while Russian is in use.
    EXPECT_EQ (lookupTranslation (reverseTable (1), utf8 ("Вокал")), "Vocals");
    EXPECT_EQ (lookupTranslation (reverseTable (2), "Voces"), "Vocals");
}

TEST (Translations, SetLanguageStoresTheChosenCodeNotTheOneGiven)
{
    vorant::test::TemporaryDocuments documents;
    EnglishAfterwards english;

    // An unknown code selects English, and the setting gets that result, so "de" is not stored.
    setLanguage ("de", true);
    EXPECT_EQ (vorant::readSetting ("language"), "en");
    EXPECT_EQ (currentLanguageIndex(), 0);

    setLanguage ("ru", true);
    EXPECT_EQ (vorant::readSetting ("language"), "ru");
    EXPECT_EQ (currentLanguageIndex(), 1);

    // Stored again even when the language does not change.
    vorant::settingsFile().deleteFile();
    setLanguage ("ru", true);
    EXPECT_EQ (vorant::readSetting ("language"), "ru");

    for (const char* code : { "RU", "", "es ", "e" })
    {
        // Starting from Russian shows that an unknown code moves to English rather than leaving
        // the language alone. Codes must match exactly: case, a trailing blank and a missing
        // letter all count.
        setLanguage ("ru", false);
        setLanguage (code, false);
        EXPECT_EQ (currentLanguageIndex(), 0) << code;
    }
    EXPECT_EQ (vorant::readSetting ("language"), "ru");                 // persist off writes nothing
}

TEST (Translations, RetranslateTextGoesBackThroughEnglish)
{
    EnglishAfterwards english;
    setLanguage ("es", false);

    // The second argument is the index of the language the text is in now. The Russian word is
    // reversed to "Vocals", and that is looked up in Spanish, giving "Voces".
    EXPECT_EQ (retranslateText (utf8 ("Вокал"), 1), "Voces");
    EXPECT_EQ (retranslateText ("Drums", 1), utf8 ("Batería"));           // an English key counts as English
    EXPECT_EQ (retranslateText ("Vocal Clarity", 1), "Vocal Clarity");    // a preset name stays
    EXPECT_EQ (retranslateText ("Voces", 2), "Voces");
    EXPECT_EQ (retranslateText ("", 1), "");

    setLanguage ("en", false);
    EXPECT_EQ (retranslateText ("Voces", 2), "Vocals");
}

TEST (SystemLanguage, FromTheEnvironment)
{
    struct Case
    {
        std::map<std::string, std::string> variables;
        const char* expected;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. The code is the part before the "_", in
    // lower case. Unless the locale found this way is C, POSIX or unset, the first non-empty entry
    // of LANGUAGE takes its place: ":es_AR:en" gives "es".
    const Case cases[] = {
        { { { "LANG", "es_ES.UTF-8" } }, "es" },
        { { { "LANG", "ru_RU" } }, "ru" },
        { { { "LANG", "ru" } }, "ru" },
        { { { "LANG", "C" } }, "en" },
        { { { "LANG", "C.UTF-8" } }, "en" },
        { { { "LANG", "POSIX" } }, "en" },
        { { { "LANG", "" } }, "en" },
        { {}, "en" },
        { { { "LANG", "de_DE.UTF-8" } }, "de" },                          // setLanguage turns it into English
        { { { "LANG", "sr_RS@latin" } }, "sr" },
        { { { "LANG", "ES_es" } }, "es" },
        { { { "LANG", "en_US.UTF-8" }, { "LC_MESSAGES", "es_MX.UTF-8" } }, "es" },
        { { { "LANG", "es_ES.UTF-8" }, { "LC_ALL", "ru_RU.UTF-8" } }, "ru" },
        { { { "LANG", "ru_RU.UTF-8" }, { "LC_ALL", "C" } }, "en" },      // LC_ALL wins, even as C
        { { { "LANG", "en_GB.UTF-8" }, { "LANGUAGE", "ru:en" } }, "ru" },
        { { { "LANG", "en_GB.UTF-8" }, { "LANGUAGE", ":es_AR:en" } }, "es" },
        { { { "LANG", "C" }, { "LANGUAGE", "ru" } }, "en" },             // gettext ignores LANGUAGE in C
        { { { "LANGUAGE", "es" } }, "en" },
    };

    for (const auto& c : cases)
    {
        // Reads the variables of the case in place of the process environment, so the results do
        // not depend on the machine. An unset variable and an empty one both come back as an empty
        // string.
        const auto code = languageFromEnvironment ([&c] (const char* name)
        {
            const auto found = c.variables.find (name);
            return found != c.variables.end() ? juce::String (found->second) : juce::String();
        });

        juce::String description;
        for (const auto& [name, value] : c.variables)
            description << name << "=" << value << " ";
        EXPECT_EQ (code, juce::String (c.expected)) << description;
    }
}

TEST (Translations, TheStoredLanguageWinsOverTheSystemLanguage)
{
    vorant::test::TemporaryDocuments documents;
    // LANGUAGE is emptied because a value from the user's own session would win over LC_ALL.
    ScopedEnvironment environment (std::map<std::string, std::string> { { "LC_ALL", "ru_RU.UTF-8" }, { "LANGUAGE", "" } });

    EXPECT_EQ (systemLanguageCode(), "ru");
    EXPECT_EQ (storedOrSystemLanguage(), "ru");

    vorant::writeSetting ("language", "es");
    EXPECT_EQ (storedOrSystemLanguage(), "es");

    // The stored code comes back as it is, even if no language has it; setLanguage is where an
    // unknown code becomes English.
    vorant::writeSetting ("language", "xx");
    EXPECT_EQ (storedOrSystemLanguage(), "xx");
}

TEST (Translations, LoadLanguageSettingActsOncePerProcess)
{
    vorant::test::TemporaryDocuments documents;
    EnglishAfterwards english;

    // ctest runs every test in a process of its own, so this is the process's first call.
    vorant::writeSetting ("language", "es");
    loadLanguageSetting();
    EXPECT_EQ (currentLanguageIndex(), 2);
    EXPECT_EQ (vorant::readSetting ("language"), "es");

    setLanguage ("ru", false);
    vorant::writeSetting ("language", "en");
    // A second load that acted would bring English, index 0; staying at 1 shows that this call
    // changed nothing.
    loadLanguageSetting();
    EXPECT_EQ (currentLanguageIndex(), 1);
    EXPECT_EQ (vorant::readSetting ("language"), "en");
}
