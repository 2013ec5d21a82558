/*
 * Carries one band's parameter moves over to the other selected bands. begin takes a snapshot of
 * plain start values and opens the gestures, apply works out each follower from its snapshot, and
 * end closes the gestures and empties the lists. Because apply starts from the snapshots and not
 * from the present values, repeated calls do not add up rounding or clamping.
 */
#include "LinkedEdit.h"

#include "BandActions.h"
#include "dsp/FilterDesign.h"
#include "processor/EqProcessor.h"

#include <cmath>

namespace vorant
{

namespace
{
    /** Parameters that follow by ratio; the others (gain, thr, range) follow by offset. */
    bool movesByRatio (const juce::String& suffix)
    {
        return suffix == "freq" || suffix == "q" || suffix == "att" || suffix == "rel"
            || suffix == "tlo" || suffix == "thi";
    }

    // getValue gives 0 to 1; ratios and offsets only make sense in the parameter's own unit.
    float plainValue (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }
} // namespace

bool parameterAppliesToBand (const BandSettings& band, const juce::String& suffix)
{
    if (! band.used)
        return false;

    const bool dynamicGain = isGainType (band.type) && band.dynamic;

    if (suffix == "freq")
        return true;
    if (suffix == "gain")
        return isGainType (band.type);
    if (suffix == "q")
        return bandUsesQ (band.type, band.slope);
    if (suffix == "thr" || suffix == "range")
        return dynamicGain;
    if (suffix == "att" || suffix == "rel")
        return dynamicGain && ! band.autoTiming;
    if (suffix == "tlo" || suffix == "thi")
        return dynamicGain && band.freeTrigger;

    return false;
}

LinkedEdit::LinkedEdit (BandActions& a) : actions (a) {}

LinkedEdit::~LinkedEdit()
{
    end();
}

void LinkedEdit::begin (int primaryBand, const juce::StringArray& suffixes)
{
    end();

    const auto& selection = actions.selection;
    if (! selection.contains (primaryBand) || ! selection.isMultiple())
        return;

    primary = primaryBand;
    auto& tree = actions.processor.parameters;

    for (const auto& suffix : suffixes)
    {
        // A suffix named twice would open its gestures twice.
        if (startValues.count (suffix) != 0)
            continue;

        // begin has to run before the caller moves the primary, or this start value would already
        // contain the move.
        if (auto* own = tree.getParameter (bandParameterId (primary, suffix.toRawUTF8())))
            startValues[suffix] = plainValue (*own);

        for (const int band : actions.targetBands (primary))
        {
            if (band == primary || ! parameterAppliesToBand (readBand (tree, band), suffix))
                continue;

            if (auto* parameter = tree.getParameter (bandParameterId (band, suffix.toRawUTF8())))
            {
                parameter->beginChangeGesture();
                links.push_back ({ band, suffix, plainValue (*parameter), parameter });
            }
        }
    }
}

void LinkedEdit::apply (const juce::String& suffix, float primaryValue)
{
    const auto start = startValues.find (suffix);
    if (primary < 0 || start == startValues.end() || ! std::isfinite (primaryValue))
        return;

    const float e = start->second;
    // A start of zero or less cannot be divided by sensibly, so such a move falls back to the
    // offset.
    const bool ratio = movesByRatio (suffix) && e > 0.0f;

    for (const auto& link : links)
    {
        if (link.suffix != suffix)
            continue;

        // By ratio, 1000 to 2000 takes a follower from 300 to 600; by offset, 2 to 5 takes one
        // from -4 to -1.
        const float moved = ratio ? link.startValue * (primaryValue / e)
                                  : link.startValue + (primaryValue - e);
        if (! std::isfinite (moved))
            continue;

        const auto& range = link.parameter->getNormalisableRange();
        const float target = range.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, moved)));

        // A follower held at its range end is not reported to the host again on each step.
        if (std::abs (link.parameter->getValue() - target) >= 1.0e-7f)
            link.parameter->setValueNotifyingHost (target);
    }
}

void LinkedEdit::end()
{
    for (const auto& link : links)
        link.parameter->endChangeGesture();

    // With the lists empty, a further end, such as the destructor's, closes no gesture twice.
    links.clear();
    startValues.clear();
    primary = -1;
}

} // namespace vorant
