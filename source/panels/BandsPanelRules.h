#pragma once

#include "dsp/BandSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vorant
{
/** One chip of the band list: which band, what it reads, where it goes, and whether the band is on. */
struct BandChip
{
    int band = -1;
    juce::String text;
    juce::Rectangle<int> bounds;
    bool on = true;
};

/** The chips that fit, and how many used bands did not. */
struct BandChipLayout
{
    std::vector<BandChip> chips;
    int moreCount = 0;
};

/** Where the band list's parts go in a panel of width x height: the title on the left of the
    header row, titleGap px short of "+ Add band" and "Clear bands" at its right (14 px left
    free there for the card's button), and the list below. Never negative. The buttons are as
    wide as the panel allows them (60 to 95 px) while that holds their captions; otherwise the
    title (titleWidth px and its gap) and the two buttons (addWidth and clearWidth px, what
    their captions need: theme::textButtonWidthFor) each get what they need and the rest is
    shared. */
struct BandsPanelGeometry
{
    juce::Rectangle<int> title, add, clear, list;
};

/** The height of the header row and of its buttons. */
inline constexpr int bandsHeaderHeight = 26;

/** The room the title (and the count after it) keeps from "+ Add band", px. */
inline constexpr int titleGap = 8;

BandsPanelGeometry bandsPanelGeometry (int width, int height, float titleWidth = 0.0f, float addWidth = 0.0f,
                                       float clearWidth = 0.0f);

/** "2  Low Cut  80.0 Hz": the band number, the type's English name (empty for a type
    outside the list) and the frequency with its unit, two blanks between. */
juce::String bandChipText (int band, const BandSettings& settings);

/** Height of a chip and the distances between chips and rows, in pixels. */
inline constexpr int chipHeight = 24, chipGap = 6, chipRowPitch = 30, chipTextPadding = 30;

/** The chips of the used bands in list, lowest frequency first (equal frequencies by band
    number), flowing left to right in rows. A chip that does not fit beside the one before
    starts a new row, unless it is the first of its row, which then runs past the edge;
    a chip whose row would reach below the list is counted in moreCount instead. Its
    width is textWidth (its text) + 30. */
BandChipLayout layoutBandChips (const BandSettings (&bands)[numBands], juce::Rectangle<int> list,
                                const std::function<int (const juce::String&)>& textWidth);

/** The chip under point: the last whose bounds contain it; -1 for none. */
int chipIndexAt (const std::vector<BandChip>& chips, juce::Point<int> point);

/** The number of used bands. */
int countUsedBands (const BandSettings (&bands)[numBands]);
} // namespace vorant
