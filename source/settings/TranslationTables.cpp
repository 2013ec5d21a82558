/*
 * Turns the carried translation texts into lookup tables. The bytes are decoded once and cut into
 * lines, a line yields at most one pair, and the pairs go into ordered maps that are merged per
 * language and then inverted. The inversion has to come last, because the reverse tables must also
 * cover the description entries. translationTables keeps the one result for the whole process.
 */
#include "TranslationTables.h"

#include "VorantData.h"

#include <limits>
#include <string>

namespace vorant::i18n
{
namespace
{
    using Chars = std::basic_string<juce::juce_wchar>;

    juce::String toString (const Chars& chars)
    {
        // The pointer carries no length, so the text ends at its first null character, which
        // c_str() guarantees to be there.
        return juce::String (juce::CharPointer_UTF32 (chars.c_str()));
    }

    struct QuotedString
    {
        Chars text;
        std::size_t next; // position after the closing quote, or the line's length
    };

    QuotedString readQuoted (const Chars& line, std::size_t openingQuote)
    {
        Chars text;
        auto i = openingQuote + 1;

        while (i < line.size())
        {
            const auto c = line[i];

            if (c == '"')
                return { text, i + 1 };

            if (c == '\\')
            {
                // Without this case the string's terminating null would be read as the escaped
                // character and added to the text.
                if (i + 1 == line.size())
                {
                    text += '\\';
                    break;
                }

                const auto escaped = line[i + 1];
                text += escaped == 'n' ? juce::juce_wchar ('\n') : escaped;
                i += 2;
                continue;
            }

            text += c;
            ++i;
        }

        return { text, line.size() };
    }

    void parseLine (const Chars& line, std::vector<TranslationEntry>& entries)
    {
        std::size_t first = 0;
        while (first < line.size() && juce::CharacterFunctions::isWhitespace (line[first]))
            ++first;

        if (first < line.size() && line[first] == '#')
            return;

        const auto keyQuote = line.find ('"');
        if (keyQuote == Chars::npos)
            return;

        const auto key = readQuoted (line, keyQuote);
        // An unclosed key leaves next at the line's length, where find returns npos, so such a
        // line gives no pair.
        const auto valueQuote = line.find ('"', key.next);
        if (valueQuote == Chars::npos)
            return;

        const auto value = readQuoted (line, valueQuote);
        if (! key.text.empty() && ! value.text.empty())
            entries.push_back ({ toString (key.text), toString (value.text) });
    }

    TranslationText carried (const char* data, int numBytes)
    {
        // A negative size would wrap to a huge unsigned count; clamped to 0, it is treated as an
        // empty text.
        return { data, static_cast<std::size_t> (juce::jmax (0, numBytes)) };
    }
} // namespace

std::vector<TranslationEntry> parseTranslationEntries (TranslationText text)
{
    std::vector<TranslationEntry> entries;
    // fromUTF8 takes its length as an int, so a larger count would not survive the cast below.
    if (text.data == nullptr || text.numBytes == 0
        || text.numBytes > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return entries;

    const auto decoded = juce::String::fromUTF8 (text.data, static_cast<int> (text.numBytes));

    Chars line;
    for (auto p = decoded.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\r' || c == '\n')
        {
            // p already stands past the CR, so stepping over the LF makes the two characters end
            // one line instead of two.
            if (c == '\r' && *p == '\n')
                ++p;

            parseLine (line, entries);
            line.clear();
            continue;
        }

        line += c;
    }

    // The last line may lack a line end. If the text did end with one, line is empty here and adds
    // nothing.
    parseLine (line, entries);
    return entries;
}

TranslationTable parseTranslationText (TranslationText text)
{
    TranslationTable table;
    for (auto& entry : parseTranslationEntries (text))
        table[entry.key] = entry.value;
    return table;
}

TranslationTables buildTranslationTables (TranslationText russianInterface, TranslationText spanishInterface,
                                          TranslationText russianDescriptions, TranslationText spanishDescriptions)
{
    TranslationTables result;
    auto& t = result.tables;

    t[russianTable] = parseTranslationText (russianInterface);
    t[spanishTable] = parseTranslationText (spanishInterface);

    // emplace keeps an existing key, so an interface entry wins over a description entry.
    for (auto& [key, value] : parseTranslationText (russianDescriptions))
        t[russianTable].emplace (key, value);
    for (auto& [key, value] : parseTranslationText (spanishDescriptions))
        t[spanishTable].emplace (key, value);

    // If "None" and "Off" were both translated as "No", "None" would be visited first and "Off"
    // would then overwrite it, so "No" would lead back to "Off".
    for (const auto& [key, value] : t[russianTable])
        t[russianToEnglish][value] = key;
    for (const auto& [key, value] : t[spanishTable])
        t[spanishToEnglish][value] = key;

    return result;
}

const TranslationTables& translationTables()
{
    static const TranslationTables tables = buildTranslationTables (
        carried (VorantData::Russian_txt, VorantData::Russian_txtSize),
        carried (VorantData::Spanish_txt, VorantData::Spanish_txtSize),
        carried (VorantData::PresetsRussian_txt, VorantData::PresetsRussian_txtSize),
        carried (VorantData::PresetsSpanish_txt, VorantData::PresetsSpanish_txtSize));
    return tables;
}
} // namespace vorant::i18n
