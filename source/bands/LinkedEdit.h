#pragma once

#include "dsp/BandSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace vorant
{

class BandActions;

/** Whether a band's parameter of this suffix moves along in a linked edit: freq always; gain
    on a gain type; q where Q takes effect; thr and range on a dynamic gain type; att and rel
    on one without auto timing; tlo and thi on one with the free trigger range. Never for a
    free band or another suffix. */
bool parameterAppliesToBand (const BandSettings& band, const juce::String& suffix);

/**
    Moves the other selected bands along while the user moves the primary one (a handle drag,
    a wheel step, a knob turn): frequency, Q, attack, release and the trigger range by the
    primary's ratio, gain, threshold and range by its offset, each from its own start value
    and limited to its range, so a value held at a range end comes back when the primary
    returns. The caller writes the primary band's parameter itself; this writes the others.

    begin opens a host gesture on every linked parameter and end closes them, so the host
    records one automation gesture per band and parameter. An edit opens only when the band
    is one of several selected; otherwise apply does nothing, so callers need not check.
    The caller records the undo step when its gesture starts. Message thread only.
*/
class LinkedEdit
{
public:
    /** One other band's parameter that follows the primary. */
    struct Link
    {
        int32_t band = -1;
        juce::String suffix;
        float startValue = 0.0f;
        juce::RangedAudioParameter* parameter = nullptr; // owned by the parameter tree
    };

    explicit LinkedEdit (BandActions& actions);
    ~LinkedEdit();

    /** Ends any open edit, then opens one following this band for these suffixes
        ("freq" and "gain" for a handle drag, "q" for a wheel step, a knob's own suffix). */
    void begin (int primaryBand, const juce::StringArray& suffixes);

    /** The primary band's parameter of this suffix now has this plain value. */
    void apply (const juce::String& suffix, float primaryValue);

    /** Ends every link's gesture and closes the edit; harmless when none is open. */
    void end();

    bool isOpen() const noexcept { return primary >= 0; }
    int getPrimary() const noexcept { return primary; }
    const std::vector<Link>& getLinks() const noexcept { return links; }

private:
    BandActions& actions;
    int32_t primary = -1;
    std::map<juce::String, float> startValues;
    std::vector<Link> links;

    JUCE_DECLARE_NON_COPYABLE (LinkedEdit)
};

} // namespace vorant
