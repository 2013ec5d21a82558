/*
 * Turns the font data built into the program into typefaces and hands out fonts made from them.
 * uiFont and monoFont build on these faces directly, while builtInTypefaceFor finds the same faces
 * from a font's family name and style. wrapText measures through textWidth, so its lines break by
 * the same widths callers get.
 */
#include "Fonts.h"

#include "VorantData.h"

namespace vorant::theme
{
namespace
{
    struct BuiltInFaces
    {
        // Indexed by style flags: plain, bold, italic, bold italic.
        juce::Typeface::Ptr ui[4];
        // Plain, then bold. There is no italic here, so an italic request gets the upright face.
        juce::Typeface::Ptr mono[2];
    };

    juce::Typeface::Ptr load (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    const BuiltInFaces& faces()
    {
        // Loaded at the first call and kept for the rest of the process; C++ runs this initialiser
        // once even if threads race to it.
        static const BuiltInFaces built = []
        {
            BuiltInFaces f;
            f.ui[0] = load (VorantData::InterRegular_otf, VorantData::InterRegular_otfSize);
            f.ui[1] = load (VorantData::InterBold_otf, VorantData::InterBold_otfSize);
            f.ui[2] = load (VorantData::InterItalic_otf, VorantData::InterItalic_otfSize);
            f.ui[3] = load (VorantData::InterBoldItalic_otf, VorantData::InterBoldItalic_otfSize);
            f.mono[0] = load (VorantData::JetBrainsMonoRegular_ttf, VorantData::JetBrainsMonoRegular_ttfSize);
            f.mono[1] = load (VorantData::JetBrainsMonoBold_ttf, VorantData::JetBrainsMonoBold_ttfSize);
            return f;
        }();
        return built;
    }

    // Bold adds 1 and italic 2, so bold italic gives 3, matching the order of ui.
    int styleIndex (bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }
} // namespace

juce::Font uiFont (float height, int styleFlags)
{
    const bool bold = (styleFlags & juce::Font::bold) != 0;
    const bool italic = (styleFlags & juce::Font::italic) != 0;
    juce::Font font (faces().ui[styleIndex (bold, italic)]);
    font.setHeight (height);
    // Underlining keeps the face; changing bold or italic would drop it.
    font.setUnderline ((styleFlags & juce::Font::underlined) != 0);
    return font;
}

juce::Font monoFont (float height)
{
    juce::Font font (faces().mono[0]);
    font.setHeight (height);
    return font;
}

juce::Typeface::Ptr builtInTypefaceFor (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();
    if (name == uiFontFamily || name == juce::Font::getDefaultSansSerifFontName())
        return faces().ui[styleIndex (font.isBold(), font.isItalic())];
    if (name == monoFontFamily || name == juce::Font::getDefaultMonospacedFontName())
        return faces().mono[font.isBold() ? 1 : 0];
    return nullptr;
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

juce::StringArray wrapText (const juce::Font& font, const juce::String& text, float width)
{
    juce::StringArray words, lines;
    // The empty last argument gives quotation marks no special meaning. Runs of blanks leave empty
    // tokens, removed next, so blank text returns no lines.
    words.addTokens (text, " ", "");
    words.removeEmptyStrings();
    juce::String line;
    for (const auto& word : words)
    {
        const auto longer = line.isEmpty() ? word : line + " " + word;
        // An empty line takes its word unmeasured; otherwise a first word wider than width would
        // put an empty line before it.
        if (line.isNotEmpty() && textWidth (font, longer) > width)
        {
            lines.add (line);
            line = word;
        }
        else
        {
            line = longer;
        }
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}
} // namespace vorant::theme
