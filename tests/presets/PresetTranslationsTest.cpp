/*
 * Checks the two embedded translation texts against the English descriptions of the factory
 * presets. Each text is first checked as a whole for encoding, line ends and header, then read
 * line by line: a regular expression splits an entry into key and value, the escapes are undone,
 * and the pair is compared with the set of descriptions and with the entries before it. A failed
 * ASSERT ends the test at once, while a failed EXPECT lets it go on and report more.
 */
#include "presets/FactoryPresets.h"

#include "VorantData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace vorant;

namespace
{
struct Table
{
    std::string language;
    std::string text;
};

// Undoes backslash escapes: \n becomes a line feed and any other escaped character stands for
// itself, so \" gives a quote. A lone backslash at the very end is kept as it is.
std::string unescape (const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        out += (s[i] == '\\' && i + 1 < s.size()) ? (s[++i] == 'n' ? '\n' : s[i]) : s[i];
    return out;
}

// The numbers of a text, with a decimal comma read as a point: "6,5 kHz" and "6.5 kHz" agree.
std::multiset<std::string> numbersOf (const std::string& s)
{
    static const std::regex number ("[0-9]+([.,][0-9]+)?");
    std::multiset<std::string> numbers;
    for (auto it = std::sregex_iterator (s.begin(), s.end(), number); it != std::sregex_iterator(); ++it)
    {
        auto n = it->str();
        std::replace (n.begin(), n.end(), ',', '.');
        numbers.insert (n);
    }
    return numbers;
}

// In UTF-8 the letters U+0400 to U+047F, which include the Russian alphabet, begin with the byte
// D0 or D1. Spanish accented letters begin with C3, so they do not count.
bool hasCyrillic (const std::string& s)
{
    return s.find ('\xd0') != std::string::npos || s.find ('\xd1') != std::string::npos;
}
} // namespace

// The Russian and Spanish descriptions of the factory presets: one entry for every
// description, keyed by its exact English text, in the line form the translation reader takes.
TEST (PresetTranslations, OneEntryPerDescriptionInBothLanguages)
{
    const Table tables[] = {
        { "Russian", std::string (VorantData::PresetsRussian_txt, (size_t) VorantData::PresetsRussian_txtSize) },
        { "Spanish", std::string (VorantData::PresetsSpanish_txt, (size_t) VorantData::PresetsSpanish_txtSize) },
    };

    std::set<std::string> descriptions;
    for (const auto& p : factoryPresets())
        descriptions.insert (p.description);
    ASSERT_EQ (descriptions.size(), 185u);

    static const std::regex entry ("\"((?:[^\"\\\\]|\\\\.)*)\" = \"((?:[^\"\\\\]|\\\\.)*)\"");

    for (const auto& table : tables)
    {
        SCOPED_TRACE (table.language);
        const auto& text = table.text;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()));
        EXPECT_NE (text.rfind ("\xef\xbb\xbf", 0), 0u) << "byte-order mark";
        EXPECT_EQ (text.find ('\r'), std::string::npos) << "line ends are LF";
        EXPECT_EQ (text.rfind ("# VORANT factory preset descriptions, " + table.language + ". ", 0), 0u);
        EXPECT_NE (text.find ("\\n"), std::string::npos) << "the header names the escapes";

        std::map<std::string, std::string> entries;
        std::set<std::string> translations;
        std::string previousKey;
        bool inHeader = true;

        for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text.data(), (int) text.size())))
        {
            const auto utf8 = line.toStdString();
            // Only the leading # lines are header. A later one has to match the entry pattern like
            // any other line, and ends the test if it does not.
            if (inHeader && utf8.rfind ("#", 0) == 0)
                continue;
            inHeader = false;
            if (utf8.empty())
                continue;

            std::smatch m;
            ASSERT_TRUE (std::regex_match (utf8, m, entry)) << utf8;
            const auto key = unescape (m[1]), value = unescape (m[2]);

            // The comparison is strict, so a repeated key fails as well as one out of order.
            EXPECT_LT (previousKey, key) << "sorted by English text, each key once";
            previousKey = key;
            EXPECT_TRUE (descriptions.count (key) == 1) << "not a factory description: " << key;
            EXPECT_FALSE (value.empty() || value == key) << key;
            EXPECT_TRUE (translations.insert (value).second) << "translation used twice: " << value;
            EXPECT_EQ (hasCyrillic (value), table.language == "Russian") << value;
            EXPECT_EQ (numbersOf (value), numbersOf (key)) << key << " -> " << value;

            for (const char* kept : { "THRESH", "FREQ", "VORANT", "Side", "Mid" })
                EXPECT_EQ (key.find (kept) != std::string::npos, value.find (kept) != std::string::npos) << kept << ": " << value;

            entries[key] = value;
        }

        // With every key known and none repeated, equal counts mean that no description lacks a
        // translation.
        EXPECT_EQ (entries.size(), descriptions.size());
    }
}
