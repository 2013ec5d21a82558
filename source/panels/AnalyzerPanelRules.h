#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace vorant
{
/** Where the analyser options go in a panel of width x height: the title, the mode control,
    the column labels and boxes of resolution, speed and range (a row 6 px wider than the
    content on each side, in three columns 6 px apart, the middle one the widest), and the
    Hold, Tilt and SC switches. Rows are taken from the top and shrink from the bottom when
    the panel is low; nothing is ever negative. */
struct AnalyzerPanelGeometry
{
    juce::Rectangle<int> title, mode;
    juce::Rectangle<int> resolutionLabel, speedLabel, rangeLabel;
    juce::Rectangle<int> resolution, speed, range;
    juce::Rectangle<int> hold, tilt, sidechain;
};

/** The height of the analyser's boxes, which sets their font (theme::comboBoxFontHeight). */
inline constexpr int analyzerBoxHeight = 28;

/** The widths of the texts the analyser shows, px: the widest item of each box in the boxes'
    font and the switches' captions. */
struct AnalyzerTextWidths
{
    float resolution = 0.0f, speed = 0.0f, range = 0.0f;
    float hold = 0.0f, tilt = 0.0f, sidechain = 0.0f;
};

/** The boxes take the columns above (resolution and range 31 % of the content width each)
    and the switches thirds of their row while those hold every text in full; otherwise each
    box or switch gets what its texts need and the rest is shared (theme::shareRow). */
AnalyzerPanelGeometry analyzerPanelGeometry (int width, int height, const AnalyzerTextWidths& texts = {});

/** The item a box of numItems items shows for the stored index of its property: the value
    read as the "UI" tree's numbers are read (an integer, towards zero; fallback when it is
    not a finite number), or -1, no selection, when that lies outside the items. */
int shownItemIndex (const juce::var& stored, int fallback, int numItems);
} // namespace vorant
