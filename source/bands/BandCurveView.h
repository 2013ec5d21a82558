#pragma once

#include "dsp/BandSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorant
{

/**
    The band editor's small response view: the shown band's own response from 20 Hz to 20 kHz
    with its live dynamic gain, the far end of its dynamic range dashed, on a scale of at least
    +-12 dB.

    show() takes the band as the engine sees it and computes the responses (bandResponse, at
    90 log-spaced points) only when something drawn changed: any field of the band, the index,
    the rate, or the live gain by 0.05 dB or more. paint only draws them. Message thread only.
*/
class BandCurveView : public juce::Component
{
public:
    /** Smallest move of the live gain that redraws the view, in dB. */
    static constexpr float liveThresholdDb = 0.05f;

    /** The frequencies of the view's points, 20 Hz to 20 kHz, log-spaced. */
    static const std::vector<double>& frequencies();

    /** Shows band index (-1 for none) as the engine sees it, at sampleRate, with its live dynamic
        gain; true (and repainted) when that changes what the view draws. */
    bool show (const BandSettings& band, int index, double sampleRate, float liveGainDb);

    void paint (juce::Graphics& g) override;

    /** What the view shows now. */
    BandSettings cached = [] { BandSettings b; b.used = false; return b; }();
    int index = -1;
    double sampleRate = 0.0;
    float liveGainDb = 0.0f;

    /** The response drawn solid (with the live gain of a time-domain dynamic band) and the far
        end of a dynamic band's range (empty for other bands), in dB at frequencies(); both empty
        while nothing is shown. */
    const std::vector<float>& getResponse() const noexcept { return response; }
    const std::vector<float>& getRangeResponse() const noexcept { return rangeResponse; }

private:
    std::vector<float> response, rangeResponse;

    /** The band is shown: index set, used, and a rate above 0. */
    bool showsBand() const noexcept { return index >= 0 && cached.used && sampleRate > 0.0; }
    bool hasRange() const noexcept;
    juce::Path pathOf (const std::vector<float>& levels, juce::Rectangle<float> frame, juce::Rectangle<float> plot, float rangeDb) const;
};

} // namespace vorant
