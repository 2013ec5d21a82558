#pragma once

#include "Skins.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorant::theme
{
// Whether a text reads on what is drawn behind it, and the colour that makes it read: the
// skins' palettes give each text its role, and a role's colour that does not stand out from a
// tinted box in some skin (a pale accent on its own pale tint in Light) is made to here.

/** The WCAG 2 contrast ratio of two colours as they show over each other, opaque: 1 (the
    same) to 21 (black and white). Alpha is ignored. */
double contrastRatio (juce::Colour a, juce::Colour b);

/** The least contrast a text keeps against what is drawn behind it, in every skin (WCAG 2,
    level AA for text of every size). */
inline constexpr double readableContrast = 4.5;

/** The colour to draw a text of colour text in on an opaque background: text itself when it
    reads there (its alpha counted), else text as it would show there, moved towards black or
    white (whichever stands further from the background) just far enough to read: the hue is
    kept, so an orange warning stays amber and an accent stays violet, only darker or lighter.
    minimumContrast above readableContrast leaves room for a background known only roughly. */
juce::Colour readableOn (juce::Colour text, juce::Colour background, double minimumContrast = readableContrast);

/** text made to read on every one of backgrounds (all light or all dark): readableOn the one
    it reads least on, until it reads on all. */
juce::Colour readableOnAll (juce::Colour text, const std::vector<juce::Colour>& backgrounds,
                            double minimumContrast = readableContrast);

/** The colour to draw a text of colour text in straight on the editor's panels and controls
    in the current skin: readableOnAll of panelBackdrops (Drawing.h). A text on a box or a fill
    of its own (a selected row, a progress fill, a banner) is made readable on that instead
    (readableOn). Message thread. */
juce::Colour readableText (juce::Colour text);

/** The colour to draw a text of colour text in on a translucent fill (a selected row's tint, a
    chip, a track) laid over the editor's panels: readableOnAll of panelBackdrops under fill.
    Message thread. */
juce::Colour readableOnFill (juce::Colour text, juce::Colour fill);

/** readableText of the role's colour in the current skin: what the panels' texts of that role
    are drawn in. The dim roles reach the least contrast and stay dimmer
    than the main text. Message thread. */
juce::Colour readableText (Role role);
} // namespace vorant::theme
