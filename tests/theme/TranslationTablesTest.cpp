/*
 * Checks the translation texts built into VorantData against each other and against the names the
 * program shows. The first tests parse each text by itself, because the parsed entry list still
 * has file order and repeated keys, which a map would hide. The later tests read the merged maps
 * from translationTables(), where a lookup by English key shows what has a translation and what
 * must have none.
 */
#include "presets/FactoryPresets.h"
#include "processor/ValueTexts.h"
#include "settings/TranslationTables.h"
#include "theme/Skins.h"

#include "VorantData.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorant::i18n;

namespace
{
// A text with its name for failure messages and the line-end rule it must keep: crlf true means CR
// LF throughout, false means no CR at all.
struct CarriedText
{
    const char* name;
    TranslationText text;
    bool crlf;
};

TranslationText carried (const char* data, int size)
{
    return { data, static_cast<std::size_t> (size) };
}

const CarriedText russianInterface { "Russian.txt", carried (VorantData::Russian_txt, VorantData::Russian_txtSize), true };
const CarriedText spanishInterface { "Spanish.txt", carried (VorantData::Spanish_txt, VorantData::Spanish_txtSize), true };
const CarriedText russianDescriptions { "PresetsRussian.txt",
                                        carried (VorantData::PresetsRussian_txt, VorantData::PresetsRussian_txtSize), false };
const CarriedText spanishDescriptions { "PresetsSpanish.txt",
                                        carried (VorantData::PresetsSpanish_txt, VorantData::PresetsSpanish_txtSize), false };

const CarriedText* const allTexts[] = { &russianInterface, &spanishInterface, &russianDescriptions, &spanishDescriptions };

juce::StringArray keysOf (const CarriedText& text)
{
    juce::StringArray keys;
    for (const auto& entry : parseTranslationEntries (text.text))
        keys.add (entry.key);
    return keys;
}

/** The placeholder names of a text, "{" + ASCII letters + "}", each once. */
std::set<juce::String> placeholders (const juce::String& text)
{
    std::set<juce::String> names;
    // The search goes on just after each opening brace, not after its closing one, so in "{a {n}"
    // the rejected name "a {n" does not hide "n".
    for (int open = text.indexOfChar ('{'); open >= 0; open = text.indexOfChar (open + 1, '{'))
    {
        // Without a closing brace, close is -1 and the test below fails. "{}" gives close == open
        // + 1 and must be shut out there too, since containsOnly accepts an empty string.
        const auto close = text.indexOfChar (open + 1, '}');
        const auto name = text.substring (open + 1, close);
        if (close > open + 1 && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            names.insert (name);
    }
    return names;
}

} // namespace

TEST (TranslationTables, CarriedTextsOpenWithATitleAndKeepTheirLineEnds)
{
    for (const auto* t : allTexts)
    {
        const juce::String text = juce::String::fromUTF8 (t->text.data, static_cast<int> (t->text.numBytes));
        ASSERT_TRUE (text.startsWith ("# VORANT ")) << t->name;
        const auto title = text.upToFirstOccurrenceOf ("\n", false, false);
        for (const char* part : { "\"English text\" = \"Translation\"", "\\n", "\\\"", "\\\\" })
            EXPECT_TRUE (title.contains (part)) << t->name << " title lacks " << part;

        // Indices count characters, not bytes. At the last character text[i + 1] is the
        // terminating null, so a final CR alone counts as bare.
        for (int i = 0; i < text.length(); ++i)
        {
            if (t->crlf)
            {
                const bool crWithoutLf = text[i] == '\r' && text[i + 1] != '\n';
                const bool lfWithoutCr = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
                ASSERT_FALSE (crWithoutLf || lfWithoutCr) << t->name << " has a bare line end at character " << i;
            }
            else
            {
                ASSERT_NE (text[i], '\r') << t->name << " has a CR at character " << i;
            }
        }
    }
}

TEST (TranslationTables, NoTextHoldsAKeyTwice)
{
    for (const auto* t : allTexts)
    {
        std::set<juce::String> seen;
        for (const auto& entry : parseTranslationEntries (t->text))
            EXPECT_TRUE (seen.insert (entry.key).second) << t->name << " holds twice: " << entry.key;
    }
}

TEST (TranslationTables, RussianAndSpanishInterfaceTextsHaveTheSameKeysInTheSameOrder)
{
    const auto russian = keysOf (russianInterface);
    const auto spanish = keysOf (spanishInterface);
    EXPECT_GT (russian.size(), 0);

    // Running to the longer list catches extra entries at the end, because StringArray gives an
    // empty string past its size. The assertion stops at the first difference, since one missing
    // entry shifts all that follow.
    for (int i = 0; i < juce::jmax (russian.size(), spanish.size()); ++i)
        ASSERT_EQ (russian[i], spanish[i]) << "at entry " << i;
}

TEST (TranslationTables, DescriptionTextsAreSortedShareTheirKeysAndStayOutOfTheInterface)
{
    const auto russian = keysOf (russianDescriptions);
    const auto spanish = keysOf (spanishDescriptions);
    EXPECT_EQ (russian, spanish);

    for (int i = 1; i < russian.size(); ++i)
        EXPECT_LT (russian[i - 1], russian[i]) << "out of order: " << russian[i];

    // In the merged tables an interface entry wins over a description with the same key, so a
    // shared key would lose its description.
    const auto interfaceKeys = keysOf (russianInterface);
    for (const auto& key : russian)
        EXPECT_FALSE (interfaceKeys.contains (key)) << "both a description and an interface text: " << key;
}

TEST (TranslationTables, NoTwoKeysOfOneLanguageShareATranslation)
{
    const auto& t = translationTables().tables;
    for (const auto index : { russianTable, spanishTable })
    {
        // Maps each translation to the first key that had it. A reverse table holds one key per
        // translation, so a shared value would lose a key on the way back to English.
        std::map<juce::String, juce::String> keyOf;
        for (const auto& [key, value] : t[index])
        {
            const auto [at, fresh] = keyOf.emplace (value, key);
            EXPECT_TRUE (fresh) << "\"" << at->second << "\" and \"" << key << "\" share \"" << value << "\"";
        }
        // index + 2 must reach the reverse table of the same language, so this depends on the
        // order of the table constants. Equal sizes mean that reversing lost no entry.
        EXPECT_EQ (t[index + 2].size(), t[index].size());
    }
    EXPECT_EQ (t[russianTable].size(), t[spanishTable].size());
}

TEST (TranslationTables, EveryTranslationKeepsThePlaceholdersAndOuterBlanksOfItsKey)
{
    const auto& t = translationTables().tables;
    for (const auto index : { russianTable, spanishTable })
    {
        for (const auto& [key, value] : t[index])
        {
            // Sets are compared, so a translation may reorder or repeat its placeholders but not
            // drop, rename or add one.
            EXPECT_EQ (placeholders (key), placeholders (value)) << key << " -> " << value;
            EXPECT_EQ (key.trim() == key, value.trim() == value) << key << " -> " << value;
        }
    }
    EXPECT_EQ (placeholders ("Match {db} of {n}, {not a name}"), (std::set<juce::String> { "db", "n" }));
}

TEST (TranslationTables, EveryCategoryGenreTagSkinAndPresetDescriptionIsTranslated)
{
    juce::StringArray texts (vorant::presetCategories());
    texts.addArray (vorant::presetGenres());
    texts.addArray ({ "User", "User Presets", "Favorites" });
    texts.addArray ({ "1 band", "Dynamic EQ", "Mid/Side", "Left/Right", "Sidechain" });
    // "1 band" is listed above, so the loop leaves out 1 and adds 24 texts, "0 bands" to "24
    // bands".
    for (int n = 0; n <= 24; ++n)
        if (n != 1)
            texts.add (juce::String (n) + " bands");
    for (const auto& skin : vorant::theme::skinList())
        texts.add (skin.name);
    for (const auto& preset : vorant::factoryPresets())
        texts.add (juce::String::fromUTF8 (preset.description));
    // Requires at least 208 texts, so lists that came back empty cannot let the loop below pass
    // with little to check.
    ASSERT_GT (texts.size(), 185 + 22);

    const auto& t = translationTables().tables;
    for (const auto& text : texts)
    {
        EXPECT_EQ (t[russianTable].count (text), 1u) << "no Russian for " << text;
        EXPECT_EQ (t[spanishTable].count (text), 1u) << "no Spanish for " << text;
    }
}

TEST (TranslationTables, NamesThatStayEnglishHaveNoEntries)
{
    juce::StringArray english;
    english.addArray (vorant::bandTypeNames());
    english.addArray (vorant::placementNames());
    english.addArray (vorant::slopeNames());
    english.addArray ({ "FREQ", "GAIN", "Q", "THRESH", "RANGE", "ATTACK", "RELEASE", "SC", "EXT SC", "MIX / REF", "A / B" });
    english.addArray ({ "dB", "Hz", "kHz", "ms", "%", "dB/oct" });
    english.addArray ({ "English", juce::String::fromUTF8 ("Русский"), juce::String::fromUTF8 ("Español") });

    const auto& t = translationTables().tables;
    // A lookup returns the text itself when there is no entry, so a missing key is what keeps
    // these names in English.
    for (const auto& text : english)
    {
        EXPECT_EQ (t[russianTable].count (text), 0u) << text;
        EXPECT_EQ (t[spanishTable].count (text), 0u) << text;
    }
}
