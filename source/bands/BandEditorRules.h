#pragma once

#include "dsp/BandSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vorant
{
/** Whether a knob takes part, and why not when it does not (already translated). */
struct KnobRule
{
    bool active = true;
    juce::String reason;

    bool operator== (const KnobRule& o) const { return active == o.active && reason == o.reason; }
};

/** Whether an entry of the slope list is offered for a type: every one for the cuts, the
    multiples of 6 up to 96 dB/oct for the others. */
bool slopeItemEnabled (int type, int slopeIndex) noexcept;
/** The slope box's tooltip for a type (translated). */
juce::String slopeTooltip (int type);

KnobRule gainKnobRule (const BandSettings& band);
KnobRule qKnobRule (const BandSettings& band);

/** The band card's status line for the shown band (translated); empty when nothing needs saying. */
juce::String bandStatusText (const BandSettings& band, bool soloed, bool dynamicsActive);

/** The enabled states and reasons of the dynamics controls for the shown band. */
struct DynamicRules
{
    bool active = false;                // a gain type with dynamics on
    bool switchEnabled = false;
    KnobRule levelKnobs;                // THRESH, RANGE, LOW, HIGH
    KnobRule timingKnobs;               // ATTACK, RELEASE
    bool learnEnabled = false, autoEnabled = false, freeEnabled = false, spectralEnabled = false;
    bool listenEnabled = false, sidechainEnabled = false;
};
DynamicRules dynamicRules (const BandSettings& band);

/** What the dynamics status line needs beyond the band. */
struct DynamicStatusInput
{
    bool learning = false;        // Learn runs on the band
    double learnedSeconds = 0.0;
    juce::String message;         // the last Learn result, shown while fresh
    bool messageFresh = false;    // younger than 8 s
    bool listening = false;       // the band is the trigger-listen band
    float liveGainDb = 0.0f;
};
juce::String dynamicStatusText (const BandSettings& band, const DynamicStatusInput& input);

/** LEARN's caption: "LEARN" and, while it runs, the share of the six seconds reached. */
juce::String learnCaption (bool learning, double learnedSeconds);

/** Seconds of material after which Learn ends by itself, and the least it needs to set THRESH. */
inline constexpr double learnFullSeconds = 6.0, learnMinimumSeconds = 1.0;

/** The first used band after this one in direction d (+1 or -1), wrapping, or -1 when no other is used. */
int steppedBand (const std::array<bool, numBands>& used, int band, int direction) noexcept;

/** Where the band card's controls go for a card of this size. */
struct BandCardLayout
{
    juce::Rectangle<int> inner, badge, shapeBox, placementBox, slopeBox, soloButton, onButton,
        previousButton, nextButton, deleteButton, status, curve;
    std::array<juce::Rectangle<int>, 3> knobs;
    bool stepButtonsShown = false, curveShown = false;
};
BandCardLayout bandCardLayout (int width, int height);

/** Where the dynamics panel's controls go; knobs are THRESH, RANGE, ATTACK, RELEASE, LOW, HIGH. */
struct DynamicPanelLayout
{
    juce::Rectangle<int> title, dynamicSwitch, sidechain, learn, autoButton, free, spectral, listen, bottomLine;
    /** In the bottom line: the gain meter's slot (110 px, less in a narrow panel) and, 12 px on,
        the status text, two lines high. */
    juce::Rectangle<int> meter, status;
    std::array<juce::Rectangle<int>, 6> knobs;
    int knobCount = 4;
};
DynamicPanelLayout dynamicPanelLayout (int width, int height, bool freeTrigger, int titleWidth = 100);
} // namespace vorant
