#pragma once

#include "meters/LoudnessMeter.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/**
    The loudness column beside the level meters: the short-term loudness as a bar, the
    momentary loudness as a line, the integrated loudness as an amber mark and a number, with
    ticks at -23 and -14 LUFS. A click asks the loudness meter to start again.

    It reads the meter's three published results on a 66 ms timer, at rest as well (in a
    window the ticks ride its vertical blank, theme::VBlankTicks), and repaints only when what
    it shows changed (a loudness below the bar's floor shows nothing); a reset request is one
    atomic exchange that the audio thread honours before its next block. Message thread only.
*/
class LoudnessView : public juce::Component,
                     public juce::SettableTooltipClient,
                     public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 66;

    /** The proportion of the bar height a loudness reaches: -60 LUFS at the bottom, 0 at the top. */
    static float loudnessProportion (float lufs) noexcept;

    /** The integrated loudness as the number reads: one decimal, "-inf" before any result. */
    static juce::String integratedText (float lufs);

    explicit LoudnessView (LoudnessMeter& meter);
    ~LoudnessView() override;

    float getMomentary() const noexcept { return momentary; }
    float getShortTerm() const noexcept { return shortTerm; }
    float getIntegrated() const noexcept { return integrated; }
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    /** What a paint of the current values would show, to repaint only when that changes:
        heights in half pixels, -1 for what is not drawn, and the number. */
    struct Shown
    {
        int shortTerm = -1, momentary = -1, integrated = -1;
        juce::String number { "-inf" };
        bool operator== (const Shown& o) const
        {
            return shortTerm == o.shortTerm && momentary == o.momentary && integrated == o.integrated && number == o.number;
        }
    };
    Shown shownNow() const;

    LoudnessMeter& meter;
    float momentary = LoudnessMeter::noValue, shortTerm = LoudnessMeter::noValue, integrated = LoudnessMeter::noValue;
    Shown lastShown;
    theme::VBlankTicks ticks { *this, *this, timerIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessView)
};
} // namespace vorant
