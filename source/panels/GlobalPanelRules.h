#pragma once

#include "dsp/BandSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace vorant
{
/** The Auto Gain switch's text: the translated "Auto Gain", and while it is on a blank and
    the correction in force ("Auto Gain -1.5 dB"). */
juce::String autoGainText (bool on, float correctionDb);

/** The Level Match switch's text: while on the translated "Match {db}" with the correction
    in force, else the translated "Level Match". */
juce::String levelMatchText (bool on, float correctionDb);

/** Whether gain scale changes anything: some band is used, on and of a gain type. */
bool gainScaleAffectsAnyBand (const BandSettings (&bands)[numBands]);

/** The character box's item id for the "character" raw value: Clean 1, Subtle 2, Warm 3. */
int characterBoxId (float characterValue);

/** The widest texts the two switches can show, in the current language: the engine holds
    auto gain within +-24 dB and level match within x 0.125 .. 8 (+-18.1 dB). */
juce::String widestAutoGainText();
juce::String widestLevelMatchText();

/** Where the Global panel's parts go in a panel of width x height: the title and the
    character box in the header row (14 px left free at its right for the card's button),
    the IN, OUT and SCALE knobs side by side, and the Auto Gain and Level Match switches
    splitting the bottom row, which runs 8 px wider than the content on each side. The
    switches share the row in halves while each half holds its caption (the widest it can
    show, autoGainCaption and levelMatchCaption px) and a 6 px gap before the next; else each
    gets what its caption needs and the rest is shared (theme::shareRow). */
struct GlobalPanelGeometry
{
    juce::Rectangle<int> title, character, in, out, scale, autoGain, levelMatch;
};

GlobalPanelGeometry globalPanelGeometry (int width, int height, float autoGainCaption = 0.0f, float levelMatchCaption = 0.0f);
} // namespace vorant
