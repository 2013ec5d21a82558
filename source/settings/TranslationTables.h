#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace vorant::i18n
{
/** English text to translation. Keys compare exactly and case-sensitively; juce::String's
    ordering compares code points, which is the byte order of the UTF-8 form. */
using TranslationTable = std::map<juce::String, juce::String>;

/** Positions in TranslationTables::tables. */
enum TableIndex : std::size_t
{
    englishTable = 0,     // always empty: English is the texts themselves
    russianTable = 1,
    spanishTable = 2,
    russianToEnglish = 3, // reverse of russianTable
    spanishToEnglish = 4, // reverse of spanishTable
};

/** The five tables of the process, indexed by TableIndex. */
struct TranslationTables
{
    std::array<TranslationTable, 5> tables;
};

/** One line of a translation text that carried a pair, in the order of the text. */
struct TranslationEntry
{
    juce::String key, value;
};

/** A translation text as carried in the binary: UTF-8 bytes, no byte-order mark. */
struct TranslationText
{
    const char* data = nullptr;
    std::size_t numBytes = 0;
};

/** Every pair of a translation text, in line order, duplicates included.

    Lines end at LF, CR LF or a lone CR. A line whose first non-blank character is "#", or
    that holds no double quote, is skipped. The key is the quoted string that starts at the
    line's first double quote; the value is the quoted string that starts at the next double
    quote after the key's closing one; anything around them is ignored. Inside a string,
    backslash-n is a line feed, a backslash before any other character gives that character,
    a backslash at the end of the line stays a backslash, and a string that is still open at
    the end of the line ends there. Pairs with an empty key or value are dropped. */
std::vector<TranslationEntry> parseTranslationEntries (TranslationText text);

/** The table of a translation text: its entries, a later key replacing an earlier one. */
TranslationTable parseTranslationText (TranslationText text);

/** Builds the five tables: each interface text is parsed into its table, the description
    text of the same language adds the keys the interface text lacks (an interface entry
    wins), and each reverse table maps translation back to English key, walking the forward
    table in key order so that of two keys sharing a translation the later one wins. */
TranslationTables buildTranslationTables (TranslationText russianInterface, TranslationText spanishInterface,
                                          TranslationText russianDescriptions, TranslationText spanishDescriptions);

/** The tables built from the four texts the program carries. Built on first use under
    thread-safe one-time initialisation; read-only afterwards and safe on any thread. */
const TranslationTables& translationTables();
} // namespace vorant::i18n
