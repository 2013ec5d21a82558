/*
 * Works out what the band editor offers, says and places, as functions of their arguments that
 * keep no state between calls. The rule functions turn a band's type and switches into enabled
 * flags with a translated reason for a control that has no effect. The status functions return the
 * first text whose condition holds, so the order of their tests is the priority of the messages.
 * The layout functions cut rectangles off a shrinking remainder, so moving one cut shifts those
 * after it, and they limit sizes so that a small component gets narrow or empty parts.
 */
#include "BandEditorRules.h"

#include "dsp/FilterDesign.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
namespace
{
// A type outside the list is limited to the first or last name instead of indexing past it.
juce::String typeName (int type) { return bandTypeNames()[juce::jlimit (0, numBandTypes - 1, type)]; }

bool isCut (int type) noexcept { return type == lowCut || type == highCut; }
} // namespace

// The cuts take every entry of the slope list; other types take multiples of 6 up to 96. For a
// Bell an entry of 96 passes, while 100 would fail both tests. An index outside the list is not
// enabled.
bool slopeItemEnabled (int type, int slopeIndex) noexcept
{
    if (slopeIndex < 0 || slopeIndex >= (int) slopeList.size())
        return false;
    const auto slope = slopeList[(size_t) slopeIndex];
    return isCut (type) || (slope % 6 == 0 && slope <= 96);
}

juce::String slopeTooltip (int type)
{
    if (slopeApplies (type))
        return i18n::translate ("Slope of cut and shelf filters");
    return i18n::translate ("{shape} has no slope setting", { { "shape", typeName (type) } });
}

KnobRule gainKnobRule (const BandSettings& b)
{
    if (isGainType (b.type))
        return {};
    return { false, i18n::translate ("{shape} has no gain: it only removes or isolates frequencies", { { "shape", typeName (b.type) } }) };
}

// The reasons go from the type to the slope: a Flat Tilt gets its own text whatever its slope, and
// only then does Brickwall come before the general text that quotes the slope.
KnobRule qKnobRule (const BandSettings& b)
{
    if (bandUsesQ (b.type, b.slope))
        return {};
    if (b.type == flatTilt)
        return { false, i18n::translate ("Flat Tilt has no Q: it tilts the whole spectrum, GAIN / 10 dB per octave") };
    if (b.slope >= brickwallSlope)
        return { false, i18n::translate ("Brickwall has a fixed shape: Q has no effect") };
    return { false, i18n::translate ("Q has no effect on this shape at {slope} dB/oct", { { "slope", juce::String (b.slope) } }) };
}

// Off comes before solo, and both before remarks on the sound. A gain under 0.05 dB counts as 0,
// unless the dynamics are active, because they can move the level of a band whose static gain is
// 0.
juce::String bandStatusText (const BandSettings& b, bool soloed, bool dynamicsActive)
{
    if (! b.on)
        return i18n::translate ("Band is off: switch it on with the power button");
    if (soloed)
        return i18n::translate ("Solo: you hear only the region of this band");
    if (isGainType (b.type) && std::abs (b.gain) < 0.05f && ! dynamicsActive)
        return i18n::translate ("Gain is 0 dB: this band does not change the sound yet");
    if (b.type == allPass)
        return i18n::translate ("All Pass changes only the phase, not the level");
    return {};
}

// The dynamic flag may stay set on a type without gain, so the rules go by active, which needs
// both. The reason names the type first, since switching Dynamic EQ on would not help a cut.
DynamicRules dynamicRules (const BandSettings& b)
{
    DynamicRules r;
    const bool gainType = isGainType (b.type);
    r.active = gainType && b.dynamic;
    r.switchEnabled = gainType;

    const auto reason = gainType ? i18n::translate ("Switch Dynamic EQ on to use this control")
                                 : i18n::translate ("Dynamics work on Bell, Shelf and Tilt bands");
    r.levelKnobs = { r.active, r.active ? juce::String() : reason };

    // Missing dynamics outrank AUTO as the reason. With dynamics active and AUTO off, the timing
    // knobs keep the default rule.
    if (! r.active)
        r.timingKnobs = { false, reason };
    else if (b.autoTiming)
        r.timingKnobs = { false, i18n::translate ("AUTO timing is on: attack and release follow the material") };

    // Learn and listen need the band on but not its dynamics: a level can be learned first, and
    // applying the learned threshold switches the dynamics on.
    r.learnEnabled = r.listenEnabled = gainType && b.on;
    r.autoEnabled = r.spectralEnabled = r.sidechainEnabled = r.active;
    r.freeEnabled = r.active && ! b.spectral;
    return r;
}

// A running Learn hides everything else, then a fresh message, then listening; the state of the
// band itself comes last.
juce::String dynamicStatusText (const BandSettings& b, const DynamicStatusInput& in)
{
    if (in.learning)
        return i18n::translate ("Learning: keep playing the material ({done} of {total} s)",
                                { { "done", formatDecimals (in.learnedSeconds, 1) }, { "total", juce::String ((int) learnFullSeconds) } });
    if (in.message.isNotEmpty() && in.messageFresh)
        return in.message;
    if (in.listening)
    {
        // The two trigger limits may be stored in either order, so they are sorted for the text:
        // 5000 and 200 read as 200 to 5000 Hz.
        if (b.freeTrigger)
            return i18n::translate ("Listening to the trigger range {low} - {high}",
                                    { { "low", formatFrequency (std::min (b.triggerLow, b.triggerHigh), true) },
                                      { "high", formatFrequency (std::max (b.triggerLow, b.triggerHigh), true) } });
        return i18n::translate ("Listening to what the dynamics react to");
    }
    if (! isGainType (b.type))
        return i18n::translate ("Not available for {shape} (Bell, Shelf and Tilt only)", { { "shape", typeName (b.type) } });
    if (b.dynamic)
    {
        if (std::abs (in.liveGainDb) < 0.1f)
            return i18n::translate ("No gain change: the signal is below THRESH (or nothing is playing)");
        // The size of the change, with its sign in the verb: a 3 dB cut reads "Cutting +3.0 dB".
        const auto db = formatDecibels (std::abs (in.liveGainDb), 1, true);
        const bool cutting = in.liveGainDb < 0.0f;
        if (b.spectral)
            return cutting ? i18n::translate ("Cutting {db} where single frequencies pass THRESH", { { "db", db } })
                           : i18n::translate ("Boosting {db} where single frequencies pass THRESH", { { "db", db } });
        return cutting ? i18n::translate ("Cutting {db}", { { "db", db } }) : i18n::translate ("Boosting {db}", { { "db", db } });
    }
    return i18n::translate ("Off. Switch on to make this band react to the level.");
}

// The percentage is the share of learnFullSeconds heard so far, rounded: half of that time reads
// 50%.
juce::String learnCaption (bool learning, double learnedSeconds)
{
    if (! learning)
        return i18n::translate ("LEARN");
    return i18n::translate ("LEARN") + " " + juce::String (juce::roundToInt (learnedSeconds * 100.0 / learnFullSeconds)) + "%";
}

// Walks from the band in steps of direction, round the ends, to the next used band. The start band
// need not be used and is not a result for steps of 1 or -1, so -1 comes back when no other band
// is used.
int steppedBand (const std::array<bool, numBands>& used, int band, int direction) noexcept
{
    if (band < 0 || band >= numBands || direction == 0)
        return -1;
    for (int k = 1; k < numBands; ++k)
    {
        // The remainder of a negative number is negative in C++, so numBands is added before the
        // second one: from band 0 with direction -1, -1 becomes 23.
        const int candidate = ((band + k * direction) % numBands + numBands) % numBands;
        if (used[(size_t) candidate])
            return candidate;
    }
    return -1;
}

// The fixed-size buttons are cut from the right of the header first, and the three boxes share
// what is left between them and the badge.
BandCardLayout bandCardLayout (int width, int height)
{
    BandCardLayout l;
    l.inner = juce::Rectangle<int> (0, 0, width, height).reduced (18, 12);
    l.inner.setSize (juce::jmax (0, l.inner.getWidth()), juce::jmax (0, l.inner.getHeight()));

    auto rest = l.inner;
    auto header = rest.removeFromTop (juce::jmin (34, rest.getHeight()));
    auto usable = header.withTrimmedRight (14);
    // With the margins of 18 on both sides and the 14 trimmed here, the step buttons appear from a
    // card width of 670.
    l.stepButtonsShown = usable.getWidth() >= 620;

    l.deleteButton = usable.removeFromRight (34);
    usable.removeFromRight (10);
    if (l.stepButtonsShown)
    {
        l.nextButton = usable.removeFromRight (30);
        usable.removeFromRight (2);
        l.previousButton = usable.removeFromRight (30);
        usable.removeFromRight (10);
    }
    l.onButton = usable.removeFromRight (34);
    usable.removeFromRight (6);
    l.soloButton = usable.removeFromRight (34);
    usable.removeFromRight (12);

    l.badge = usable.removeFromLeft (38);
    usable.removeFromLeft (10);
    // The boxes share m less their two gaps of 8 as 38, 28 and 34 percent, each up to its own
    // maximum. For m = 300 they get 107, 79 and 90, the last held back to leave 8 px free; for m =
    // 600 all reach their maximum.
    const int m = usable.getWidth();
    l.shapeBox = usable.removeFromLeft (juce::jmax (0, juce::jmin (m, 148, (m - 16) * 38 / 100)));
    usable.removeFromLeft (8);
    l.placementBox = usable.removeFromLeft (juce::jmax (0, juce::jmin (usable.getWidth(), 106, (m - 16) * 28 / 100)));
    usable.removeFromLeft (8);
    l.slopeBox = usable.removeFromLeft (juce::jmax (0, juce::jmin (usable.getWidth() - 8, 122, (m - 16) * 34 / 100)));

    rest.removeFromTop (6);
    l.status = rest.removeFromBottom (18).withTrimmedLeft (4);
    auto row = rest;
    const int r = row.getHeight();
    // Knob width follows the row height without a jump: 90 up to a height of 80, 110 at 100, and
    // 130 from 120 on.
    const int k = r < 80 ? 90 : juce::jmin (r + 10, 130);
    for (auto& knob : l.knobs)
        knob = row.removeFromLeft (juce::jmin (k, row.getWidth()));
    row.removeFromLeft (juce::jmin (14, row.getWidth()));
    l.curve = row.withTrimmedTop (4).withHeight (juce::jmax (0, row.getHeight() - 8));
    l.curveShown = l.curve.getWidth() >= 101;
    return l;
}

// The title grows only as far as the switch and sidechain button allow. At width 400 usableWidth
// is 346, so the title gets at most 214 and the switch then ends 12 px before the sidechain
// button.
DynamicPanelLayout dynamicPanelLayout (int width, int height, bool freeTrigger, int titleWidth)
{
    DynamicPanelLayout l;
    const int w = juce::jmax (0, width - 40), h = juce::jmax (0, height - 24);
    juce::Rectangle<int> inner (20, 12, w, h);

    auto header = inner.removeFromTop (juce::jmin (h, 34));
    const int usableWidth = juce::jmax (0, w - 14);
    auto usable = header.withWidth (usableWidth);
    // 100 px, or what a longer translation of the title needs while the switch and EXT SC
    // still fit beside it.
    const int title = juce::jlimit (100, juce::jmax (100, usableWidth - 48 - 72 - 12), titleWidth);
    l.title = usable.removeFromLeft (juce::jmin (usableWidth, title));
    const auto switchSlot = juce::Rectangle<int> (usable.getX(), header.getY(), 48, header.getHeight());
    // When less than 48 px remain after the title, the switch moves left by the shortfall, over
    // the title, so that its right edge stays within the usable width.
    const int switchShift = juce::jmax (0, 48 - usable.getWidth());
    l.dynamicSwitch = switchSlot.translated (-switchShift, 0).withSizeKeepingCentre (48, 24);
    l.sidechain = juce::Rectangle<int> (20 + usableWidth - 72, header.getY(), 72, header.getHeight()).withSizeKeepingCentre (72, 28);

    auto buttons = inner.removeFromTop (juce::jmin (inner.getHeight(), 26));
    // Cuts the next button and a gap of 6 from the left. In a narrow panel the first buttons keep
    // their width and the later ones shrink, down to nothing.
    const auto take = [&buttons] (int most)
    {
        auto r = buttons.removeFromLeft (juce::jmin (most, buttons.getWidth()));
        buttons.removeFromLeft (juce::jmin (6, buttons.getWidth()));
        return r;
    };
    l.learn = take (84);
    l.autoButton = take (60);
    l.free = take (60);
    l.spectral = take (84);
    l.listen = take (30);

    inner.removeFromTop (juce::jmin (4, inner.getHeight()));
    // The bottom line holds the status in two lines: a long text (or translation) wraps
    // instead of being cut short.
    inner.removeFromBottom (juce::jmin (34, inner.getHeight()));
    // Only the first knobCount rectangles are set; the free trigger range adds two. At w = 360 a
    // knob is 90 wide with four and 60 with six.
    l.knobCount = freeTrigger ? 6 : 4;
    const int each = w / l.knobCount;
    for (int i = 0; i < l.knobCount; ++i)
        l.knobs[(size_t) i] = inner.removeFromLeft (juce::jmin (each, inner.getWidth()));

    // Measured from the panel's bottom edge, not from the remainder: at full size the line runs
    // from 40 to 10 px above it, 6 px below the knobs, whose area ends 46 px above that edge.
    const int lineHeight = juce::jmin (height, 40);
    l.bottomLine = juce::Rectangle<int> (20, height - lineHeight, w, juce::jmax (0, lineHeight - 10));
    auto line = l.bottomLine;
    l.meter = line.removeFromLeft (juce::jmin (110, line.getWidth()));
    line.removeFromLeft (juce::jmin (12, line.getWidth()));
    l.status = line;
    return l;
}
} // namespace vorant
