#pragma once

#include "meters/MeterAccumulator.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vorant
{
/**
    A level meter beside the graph: per channel a peak bar with a translucent body, an inner
    RMS bar and a peak-hold mark, one clip lamp for the channels and the highest peak as a
    number. A click resets hold, highest peak and clip.

    The audio thread only accumulates into the MeterAccumulator; this meter takes what
    accumulated with atomic exchanges on its 33 ms timer, so each block counts in exactly one
    tick. The ticks keep their rate at rest, so audio that starts shows on the next tick; a
    tick repaints only when what the meter shows has changed, so at rest it costs a look at
    the accumulator. In a window the ticks ride its vertical blank (theme::VBlankTicks).
    Message thread only; no allocation in the timer.
*/
class LevelMeter : public juce::Component,
                   public juce::SettableTooltipClient,
                   public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    /** Both bars and a released hold mark fall this much per tick: 26 dB per second. */
    static constexpr float fallDbPerTick = 0.8666667f;
    static constexpr double holdSeconds = 1.5;
    /** The display state at start and after a reset. */
    static constexpr float restDb = -70.0f;
    /** A level of a tick in which nothing arrived. */
    static constexpr float silenceDb = -200.0f;

    /** What one channel shows. */
    struct ChannelState
    {
        float peakDb = restDb, rmsDb = restDb, holdDb = restDb, maxDb = restDb;
        double holdTime = 0.0;   // seconds of the clock at the hold mark's last rise
        bool clipped = false;    // latched until a click
    };

    /** One tick of the ballistics on what a channel accumulated since the last tick, at
        nowSeconds: bars fall fallDbPerTick or jump up to the new level, the hold mark rises
        with the peak and falls once it is older than holdSeconds, the highest peak and the
        clip latch (peak above 1.0) only rise. */
    static void advance (ChannelState& state, const MeterAccumulator::Reading& reading, double nowSeconds) noexcept;

    /** The proportion of the bar height a level reaches: -60 dB at the bottom, +6 dB at the top. */
    static float levelProportion (float db) noexcept;

    /** The highest peak as the number reads: "-inf" at -60 dB or below, else one decimal. */
    static juce::String peakText (float maxDb);

    /** label is drawn as it is ("IN", "OUT"): a code every language keeps. */
    LevelMeter (MeterAccumulator& accumulator, const juce::String& label);
    ~LevelMeter() override;

    /** The output meter's colours (blue and cyan) instead of the input's (green and yellow). */
    bool outputStyle = false;

    /** Seconds of a steady clock: JUCE's high-resolution millisecond counter unless replaced. */
    std::function<double()> clock;

    const ChannelState& getChannel (int channel) const noexcept { return channels[(size_t) juce::jlimit (0, 1, channel)]; }
    /** The channels shown: those of the last block fed (at most 2), 1 before any. */
    int getNumChannels() const noexcept { return numChannels; }
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    /** What a paint of the current state would show, to repaint only when that changes. */
    struct Shown
    {
        int channels = 0;
        std::array<int, 2> peak {}, rms {}, hold {};   // half pixels of the bar; hold -1 when not drawn
        std::array<bool, 2> holdAboveZero {};
        bool clipped = false;
        int numberTenths = 0;                            // the number in tenths of a dB; INT_MIN for "-inf"
        bool operator== (const Shown& o) const
        {
            return channels == o.channels && peak == o.peak && rms == o.rms && hold == o.hold
                && holdAboveZero == o.holdAboveZero && clipped == o.clipped && numberTenths == o.numberTenths;
        }
    };
    Shown shownNow() const;
    float highestPeak() const noexcept;

    MeterAccumulator& accumulator;
    juce::String label;
    std::array<ChannelState, 2> channels;
    int numChannels = 2;
    Shown lastShown;
    theme::VBlankTicks ticks { *this, *this, timerIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace vorant
