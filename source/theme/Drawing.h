#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorant::theme
{
/** Fills area with the current skin's window background: a vertical gradient, four soft
    coloured glows, and on the neon skin a star field that is the same at every paint. */
void drawBackground (juce::Graphics& g, juce::Rectangle<float> area);

/** A raised card: drop shadow and coloured glow scaled by elevation (none at 0),
    gradient fill, sheen, gradient border and a highlight along the top edge. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float elevation,
                juce::Colour glowColour);

/** What drawBackground and drawPanel can show behind a text in the current skin, opaque: the
    window's background at its top and at its bottom, bare and under each of its glows where
    that is strongest, seen through a panel's fill at its top and at its bottom, with and
    without the panel's own shadow and glow under the fill, bare and under the wash of a
    control at rest; and the opaque boxes (surfaceLow, surface, control). A text that reads on
    all of them reads on any panel of the skin and on its controls. */
std::vector<juce::Colour> panelBackdrops();

/** Strokes path three times, widest and faintest first (thickness + glowWidth, + 2/3, + 1/3
    at 0.07, 0.14 and 0.21 of the colour's alpha), then once at thickness in colour. */
void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness,
                     float glowWidth);

/** Strokes path dashed in the graphics' current colour: dashes of dash px and gaps of gap px
    along it, thickness px wide. */
void strokeDashed (juce::Graphics& g, const juce::Path& path, float dash, float gap, float thickness);

/** The small caption above a group of controls: the English text in the current
    language, upper-cased, bold 11.5 px with wide letter spacing, left-aligned and
    vertically centred in area, cut with an ellipsis. */
void drawSectionLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Colour colour);

/** The width drawSectionLabel takes for text in the current language. */
float sectionLabelWidth (const juce::String& text);

/** Draws text left-aligned in area in the current colour, broken at blanks into at most
    maxLines lines (wrapText) set as a block centred vertically; the last line, when text
    remains, is cut short with an ellipsis. */
void drawTextInLines (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int maxLines);

/** The height drawTextInLines gives each line in font. */
int textLineHeight (const juce::Font& font);

/** Upper-cased copy of text for the interface languages: a..z, the Latin-1 letters
    à..þ (except ÷) and Cyrillic а..я and ѐ..џ; every other character is kept. The same
    in every locale. */
juce::String toUpper (const juce::String& text);

/** Draws the product wordmark in area (picture skins: the built-in picture, left-aligned
    and vertically centred; Classic: glowing gradient text) and returns the width drawn. */
float drawWordmark (juce::Graphics& g, juce::Rectangle<float> area);

/** Draws the circular logo mark in the square centred in area. */
void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area);

//==============================================================================
// The geometry behind the drawings above, for callers that lay out around them.

/** One star of the neon background. */
struct Star
{
    juce::Point<float> centre;
    float diameter = 0.0f;
    float alpha = 0.0f;
};

/** The 220 stars of the neon background in area, from a fixed seed: the same at every call. */
std::vector<Star> starField (juce::Rectangle<float> area);

/** Where the wordmark picture of pictureWidth x pictureHeight pixels goes in area: at most
    0.8 of its height and no wider than area, left-aligned and vertically centred. */
juce::Rectangle<float> wordmarkPictureBounds (juce::Rectangle<float> area, int pictureWidth, int pictureHeight);

/** The font of the Classic text wordmark in area, shrunk so that "VORANT" fits its width. */
juce::Font wordmarkFont (juce::Rectangle<float> area);

/** The built-in wordmark (510 x 93) and logo (171 x 184) pictures, decoded once. */
juce::Image wordmarkPicture();
juce::Image logoPicture();
} // namespace vorant::theme
