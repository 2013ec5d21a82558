/*
 * Finds the texts that C++ sources pass as literals to translate, translateIn and Phrase, and
 * checks that the Russian and Spanish tables have each of them. The scanner is a small lexer with
 * one cursor and one line counter, shared by its methods: scan looks at the current character and
 * hands over to a method that moves the cursor past a whole comment, literal or identifier. Only
 * readIdentifier records texts. The first test fixes how the scanner reads a sample, and the
 * second runs it over the real source tree.
 */
#include "settings/TranslationTables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vorant::i18n;

namespace
{
/** A text passed as a string literal to translate, as the compiler sees it. */
struct ScannedText
{
    juce::String text;
    // The line of the first literal in the call, counted from 1, which is not always the line of
    // the function name.
    int line;
};

class LiteralScanner
{
public:
    // Keeps its own copy of the source. The cursor is not reset, so one scanner serves for one
    // scan.
    explicit LiteralScanner (std::string sourceText) : s (std::move (sourceText)) {}

    /** Every translate ("...") and translate ("..." , ...) call in the source, with
        adjacent literals joined and escapes resolved; comments, strings, character
        literals and raw strings are stepped over, so only real calls count. */
    std::vector<ScannedText> scan()
    {
        std::vector<ScannedText> found;

        // The order of the branches matters. Comments and literals come before identifiers so that
        // calls inside them are stepped over, and the raw string test comes before the identifier
        // test, which would otherwise take the R as a name. Each branch moves the cursor, so the
        // loop ends.
        while (i < s.size())
        {
            const char c = s[i];

            if (startsWith ("//"))
                skipPast ("\n");
            else if (startsWith ("/*"))
                skipPast ("*/");
            else if (c == '"')
                readStringLiteral();
            else if (c == '\'' && i > 0 && std::isxdigit (static_cast<unsigned char> (s[i - 1])))
                advance(); // a digit separator, as in 48'000
            else if (c == '\'')
                skipCharacterLiteral();
            else if (startsWith ("R\"") && (i == 0 || ! isIdentifierChar (s[i - 1])))
                skipRawString();
            else if (isIdentifierStart (c))
                readIdentifier (found);
            else
                advance();
        }

        return found;
    }

private:
    // The casts are needed because the bytes of UTF-8 text can be negative as char, which the
    // character functions do not accept.
    static bool isIdentifierStart (char c) { return std::isalpha (static_cast<unsigned char> (c)) || c == '_'; }
    static bool isIdentifierChar (char c) { return std::isalnum (static_cast<unsigned char> (c)) || c == '_'; }

    // Near the end of the source compare sees a shorter piece, which is unequal, so no separate
    // length check is needed.
    bool startsWith (const char* text) const { return s.compare (i, std::char_traits<char>::length (text), text) == 0; }

    // Steps over one character and counts a newline. Code that moves the cursor directly does so
    // only over characters that cannot be newlines, or the reported lines would be wrong.
    void advance()
    {
        if (s[i] == '\n')
            ++line;
        ++i;
    }

    void skipPast (const char* end)
    {
        while (i < s.size() && ! startsWith (end))
            advance();
        // The end mark is stepped over with advance because it may itself be the newline of a line
        // comment. When the mark is missing, the cursor stops at the end of the source.
        for (auto n = std::char_traits<char>::length (end); n > 0 && i < s.size(); --n)
            advance();
    }

    void skipSpaceAndComments()
    {
        while (i < s.size())
        {
            if (std::isspace (static_cast<unsigned char> (s[i])))
                advance();
            else if (startsWith ("//"))
                skipPast ("\n");
            else if (startsWith ("/*"))
                skipPast ("*/");
            else
                break;
        }
    }

    // Needed for quotes such as '"', which would otherwise open a string and swallow the code
    // after it. Stopping at a newline limits a stray apostrophe to its own line.
    void skipCharacterLiteral()
    {
        advance();
        while (i < s.size() && s[i] != '\'' && s[i] != '\n')
        {
            // Steps over the backslash first, so that an escaped quote does not end the literal.
            if (s[i] == '\\')
                advance();
            advance();
        }
        if (i < s.size())
            advance();
    }

    void skipRawString()
    {
        // Past the R and the quote; what stands between here and the parenthesis is the delimiter.
        i += 2;
        const auto open = s.find ('(', i);
        if (open == std::string::npos)
            return;
        // With no delimiter the end is )" and with the delimiter x it is )x". Backslashes and
        // quotes inside the body mean nothing, so only this sequence ends it.
        const auto closing = ")" + s.substr (i, open - i) + "\"";
        // Goes on from the parenthesis, so that skipPast counts the newlines in the body.
        i = open;
        skipPast (closing.c_str());
    }

    static void appendUtf8 (std::string& out, juce::juce_wchar codePoint)
    {
        out += juce::String::charToString (codePoint).toStdString();
    }

    /** One "..." literal from the opening quote; returns its bytes as the compiler makes them. */
    std::string readStringLiteral()
    {
        std::string bytes;
        advance();

        // A newline ends an unterminated literal, so the damage stays on that line.
        while (i < s.size() && s[i] != '"' && s[i] != '\n')
        {
            if (s[i] != '\\')
            {
                bytes += s[i];
                advance();
                continue;
            }

            advance();
            if (i >= s.size())
                break;

            const char e = s[i];
            // The cursor now stands behind the escape letter, where the digits of a numeric escape
            // begin.
            advance();

            switch (e)
            {
                case 'n': bytes += '\n'; break;
                case 't': bytes += '\t'; break;
                case 'r': bytes += '\r'; break;
                case 'a': bytes += '\a'; break;
                case 'b': bytes += '\b'; break;
                case 'f': bytes += '\f'; break;
                case 'v': bytes += '\v'; break;
                case 'x':
                {
                    unsigned value = 0;
                    // A hex escape takes as many hex digits as follow, as in C++, and only the low
                    // byte is kept.
                    while (i < s.size() && std::isxdigit (static_cast<unsigned char> (s[i])))
                        value = value * 16 + static_cast<unsigned> (juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (s[i++])));
                    bytes += static_cast<char> (value & 0xff);
                    break;
                }
                case 'u':
                case 'U':
                {
                    unsigned value = 0;
                    for (int n = e == 'u' ? 4 : 8; n > 0 && i < s.size() && std::isxdigit (static_cast<unsigned char> (s[i])); --n)
                        value = value * 16 + static_cast<unsigned> (juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (s[i++])));
                    appendUtf8 (bytes, static_cast<juce::juce_wchar> (value));
                    break;
                }
                default:
                    if (e >= '0' && e <= '7')
                    {
                        // An octal escape has up to three digits, the first of which is already in
                        // e. For \101 that is 1, then 1 * 8 + 0 = 8, then 8 * 8 + 1 = 65, the
                        // letter A.
                        unsigned value = static_cast<unsigned> (e - '0');
                        for (int n = 2; n > 0 && i < s.size() && s[i] >= '0' && s[i] <= '7'; --n)
                            value = value * 8 + static_cast<unsigned> (s[i++] - '0');
                        bytes += static_cast<char> (value & 0xff);
                    }
                    else
                    {
                        bytes += e; // \" \' \\ \?
                    }
                    break;
            }
        }

        // The loop may also have stopped at a newline or at the end; only a real closing quote is
        // consumed.
        if (i < s.size() && s[i] == '"')
            advance();
        return bytes;
    }

    // Reads the whole name before comparing, so retranslateText, translateTree and PhraseBook do
    // not match. On each early return the cursor stays where reading stopped and scan goes on from
    // there, so a call nested in the arguments is still found.
    void readIdentifier (std::vector<ScannedText>& found)
    {
        const auto start = i;
        while (i < s.size() && isIdentifierChar (s[i]))
            ++i;

        // translateIn ("context", "text") looks the text up as "context|text"; a Phrase
        // ("text", ...) is translated each time it is shown.
        const bool inContext = s.compare (start, i - start, "translateIn") == 0;
        if (! inContext && s.compare (start, i - start, "translate") != 0 && s.compare (start, i - start, "Phrase") != 0)
            return;

        // The parenthesis may stand after spaces, a comment or on the next line. A name without
        // one, such as a declared variable, is no call.
        skipSpaceAndComments();
        if (i >= s.size() || s[i] != '(')
            return;
        ++i;
        skipSpaceAndComments();

        // Taken before the literals are read, because joining them may move the line counter on.
        const auto callLine = line;
        auto bytes = readLiterals();
        // An argument that is not a literal, such as a variable, cannot be checked from the source
        // and is left out.
        if (! bytes)
            return;
        if (inContext)
        {
            if (i >= s.size() || s[i] != ',')
                return;
            ++i;
            skipSpaceAndComments();
            // Both arguments must be literals. With "analyzer column" and "RANGE" the recorded key
            // is "analyzer column|RANGE".
            const auto text = readLiterals();
            if (! text)
                return;
            *bytes += "|" + *text;
        }

        found.push_back ({ juce::String::fromUTF8 (bytes->data(), static_cast<int> (bytes->size())), callLine });
    }

    /** Adjacent literals joined, from the first one's opening quote; none when no literal stands here. */
    std::optional<std::string> readLiterals()
    {
        if (i >= s.size() || s[i] != '"')
            return std::nullopt;

        std::string bytes;
        while (i < s.size() && s[i] == '"')
        {
            bytes += readStringLiteral();
            // Also run after the last literal, so the caller finds the cursor on the comma or
            // parenthesis that follows.
            skipSpaceAndComments();
        }
        return bytes;
    }

    std::string s;
    std::size_t i = 0;
    int line = 1;
};

std::vector<ScannedText> scanSource (const char* source)
{
    return LiteralScanner (source).scan();
}
} // namespace

TEST (TranslationSourceScan, FindsLiteralCallsAsTheCompilerReadsThem)
{
    // The sample is itself written in C++ literals, so the scanner sees one level of escapes less:
    // \\x41 here reaches it as \x41. Each line is one case, and two of the calls are spread over
    // two lines to test the line count.
    const auto found = scanSource (
        "// translate (\"in a line comment\")\n"
        "/* translate (\"in a block comment\") */\n"
        "auto a = i18n::translate (\"Band {n}\", { { \"n\", juce::String (3) } });\n"
        "auto b = translate(\"Say \\\"hi\\\"\");\n"
        "auto c = retranslateText (\"not a translate call\", 1);\n"
        "auto d = translate (name) + translateTree (\"x\");\n"
        "auto e = translate ( /* why */ \"Joined \"\n    \"text\\non two lines\");\n"
        "auto f = \"translate (\\\"inside a string\\\")\";\n"
        "auto g = translate (\"\\x41\\101\\u00e9\\t\\\\\");\n"
        "auto h = R\"(translate (\"in a raw string\"))\";\n"
        "char q = '\"'; auto i = translate\n(\"after a quote character\") + 48'000;\n"
        "auto j = i18n::translateIn (\"analyzer column\", \"RANGE\") + translateIn (context, \"x\");\n"
        "auto k = i18n::Phrase (\"Exported {file}\", { { \"file\", name } }); Phrase later; PhraseBook (\"x\");\n");

    juce::StringArray texts;
    // Text and line are joined, so the single comparison below covers the wording, the position,
    // the order and the number of finds.
    for (const auto& f : found)
        texts.add (f.text + "@" + juce::String (f.line));

    EXPECT_EQ (texts, (juce::StringArray { "Band {n}@3", "Say \"hi\"@4", "Joined text\non two lines@7",
                                           juce::String::fromUTF8 ("AA\xc3\xa9\t\\@10"), "after a quote character@13",
                                           "analyzer column|RANGE@14", "Exported {file}@15" }));
}

TEST (TranslationSourceScan, EveryTranslatedLiteralInTheSourcesHasRussianAndSpanish)
{
    const juce::File sourceRoot (VORANT_SOURCE_DIR);
    ASSERT_TRUE (sourceRoot.isDirectory()) << VORANT_SOURCE_DIR;

    const auto files = sourceRoot.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp");
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE (files.isEmpty());

    const auto& t = translationTables().tables;
    for (const auto& file : files)
    {
        // The vector is returned by value, so it outlives the scanner that exists only for this
        // expression.
        for (const auto& found : LiteralScanner (file.loadFileAsString().toStdString()).scan())
        {
            const auto where = file.getRelativePathFrom (sourceRoot) + ":" + juce::String (found.line);
            // The key must match exactly, context prefix included. EXPECT lets the loop go on, so
            // one run lists all the missing texts with file and line.
            EXPECT_EQ (t[russianTable].count (found.text), 1u) << where << " has no Russian for \"" << found.text << "\"";
            EXPECT_EQ (t[spanishTable].count (found.text), 1u) << where << " has no Spanish for \"" << found.text << "\"";
        }
    }
}
