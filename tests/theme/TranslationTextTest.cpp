/*
 * Pins down how translation text is parsed and merged, using short inline strings so that a
 * failure points at a rule and not at a carried file. parseTranslationEntries lists what each line
 * stores, in order; parseTranslationText gives a map in which the last of equal keys stays;
 * buildTranslationTables merges interface and description texts and adds the reverse maps.
 */
#include "settings/TranslationTables.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorant::i18n;

namespace
{
// The length is in bytes and ends at the first null, so a test text cannot contain one.
TranslationText textOf (const char* utf8)
{
    return { utf8, std::strlen (utf8) };
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Joins the entries into one string, so a single comparison covers their number, order and
// content.
juce::String describe (const std::vector<TranslationEntry>& entries)
{
    juce::String text;
    for (const auto& e : entries)
        text << "[" << e.key << "|" << e.value << "]";
    return text;
}
} // namespace

TEST (TranslationText, LineRules)
{
    struct Case
    {
        const char* line;
        const char* key; // nullptr: the line stores nothing
        const char* value;
    };
    // The first quoted string is the key and the second the value; text around them is ignored.
    // Inside a string a backslash is dropped and the next character kept, except that \n becomes a
    // line feed, so \t gives the letter t. A line stores nothing if either string is missing or
    // empty.
    const Case cases[] = {
        { "\"Band {n}\" = \"Banda {n}\"", "Band {n}", "Banda {n}" },
        { "# \"Band {n}\" = \"Banda {n}\"", nullptr, nullptr },           // comment with two strings
        { "  \t# \"a\" = \"b\"", nullptr, nullptr },                     // comment after white space
        { "x # \"a\" = \"b\"", "a", "b" },                              // "#" not first: no comment
        { "\"Empty value\" = \"\"", nullptr, nullptr },
        { "\"\" = \"Empty key\"", nullptr, nullptr },
        { "\"Lone key\"", nullptr, nullptr },
        { "\"Lone key\" = ", nullptr, nullptr },
        { "no quotes at all", nullptr, nullptr },
        { "", nullptr, nullptr },
        { "lead \"a\" between == stuff \"b\" trailing \"c\"", "a", "b" },
        { "\"a\"\"b\"", "a", "b" },
        { "\"Two\\nlines\" = \"x\"", "Two\nlines", "x" },
        { "\"Say \\\"hi\\\"\" = \"y\"", "Say \"hi\"", "y" },
        { "\"back\\\\slash\" = \"z\"", "back\\slash", "z" },
        { "\"\\t\" = \"tab\"", "t", "tab" },                               // only \n is special
        { "\"a\" = \"ends in \\", "a", "ends in \\" },                      // trailing backslash kept
        { "\"a\" = \"never closed", "a", "never closed" },                // ends at the line end
        { "\"never closed = x", nullptr, nullptr },                       // key swallows the line
        { "\"a\\\"b\" = \"c\"", "a\"b", "c" },                              // an escaped quote does not end the key
    };

    for (const auto& c : cases)
    {
        const auto entries = parseTranslationEntries (textOf (c.line));
        if (c.key == nullptr)
        {
            EXPECT_TRUE (entries.empty()) << c.line << " gave " << describe (entries);
        }
        else
        {
            ASSERT_EQ (entries.size(), 1u) << c.line << " gave " << describe (entries);
            EXPECT_EQ (entries[0].key, juce::String (c.key)) << c.line;
            EXPECT_EQ (entries[0].value, juce::String (c.value)) << c.line;
        }
    }
}

TEST (TranslationText, LinesEndAtLfCrLfAndLoneCr)
{
    // The line of "b" ends at its CR, so the backslash has nothing to escape and stays in the
    // value. The lone CR leaves "e" without a value and makes "5" a key without one, so neither is
    // stored.
    const auto entries = parseTranslationEntries (textOf ("\"a\" = \"1\"\r\n"
                                                          "\"b\" = \"2\\\r\n"      // trailing backslash before CR LF
                                                          "\"c\" = \"3\"\n"
                                                          "\r\n\n\r"
                                                          "\"d\" = \"4\"\r"
                                                          "\"e\" =\r\"5\"\r\n"     // a lone CR splits key from value
                                                          "\"f\" = \"6\""));        // no line end at all
    EXPECT_EQ (describe (entries), "[a|1][b|2\\][c|3][d|4][f|6]");
}

TEST (TranslationText, DecodesUtf8AndLaterKeysReplaceEarlierOnes)
{
    const auto text = textOf ("\"Band {n}\" = \"Полоса {n}\"\n"
                              "\"Solo\" = \"Соло\"\n"
                              "\"Band {n}\" = \"Banda {n}\"\n");

    // The list keeps both "Band {n}" lines, the map below only the later one: 3 entries, 2 keys.
    EXPECT_EQ (parseTranslationEntries (text).size(), 3u);

    const auto table = parseTranslationText (text);
    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table.at ("Band {n}"), "Banda {n}");
    EXPECT_EQ (table.at ("Solo"), utf8 ("Соло"));
}

TEST (TranslationText, EmptyOrMissingTextGivesNoEntries)
{
    EXPECT_TRUE (parseTranslationEntries ({}).empty());
    EXPECT_TRUE (parseTranslationEntries (textOf ("")).empty());
    EXPECT_TRUE (parseTranslationEntries (textOf ("# only a comment\r\n\r\n")).empty());
}

TEST (TranslationText, TablesMergeDescriptionsBehindInterfaceAndReverseInKeyOrder)
{
    // The arguments are the Russian and Spanish interface texts, then the Russian and Spanish
    // descriptions.
    const auto tables = buildTranslationTables (
        textOf ("\"Vocals\" = \"Вокал\"\r\n\"B\" = \"Общий\"\r\n\"A\" = \"Общий\"\r\n"),
        textOf ("\"Vocals\" = \"Voces\"\r\n"),
        textOf ("\"Vocals\" = \"описание\"\n\"Warm pad.\" = \"Тёплый пэд.\"\n"),
        textOf ("\"Warm pad.\" = \"Pad cálido.\"\n"));
    const auto& t = tables.tables;

    EXPECT_TRUE (t[englishTable].empty());

    // Five Russian lines give four keys, since "Vocals" is in both texts.
    EXPECT_EQ (t[russianTable].size(), 4u);
    EXPECT_EQ (t[russianTable].at ("Vocals"), utf8 ("Вокал"));       // the interface entry wins
    EXPECT_EQ (t[russianTable].at ("Warm pad."), utf8 ("Тёплый пэд."));
    EXPECT_EQ (t[spanishTable].at ("Vocals"), "Voces");
    EXPECT_EQ (t[spanishTable].at ("Warm pad."), utf8 ("Pad cálido."));

    EXPECT_EQ (t[russianToEnglish].at (utf8 ("Вокал")), "Vocals");
    // Reversing walks the map, not the text, so "B" overwrites "A" although the text lists it
    // first.
    EXPECT_EQ (t[russianToEnglish].at (utf8 ("Общий")), "B");         // "B" follows "A" in key order
    // A description that lost to an interface entry must not come back through the reverse table.
    EXPECT_EQ (t[russianToEnglish].count (utf8 ("описание")), 0u);
    EXPECT_EQ (t[spanishToEnglish].at (utf8 ("Pad cálido.")), "Warm pad.");
    EXPECT_EQ (t[spanishToEnglish].size(), 2u);
}
