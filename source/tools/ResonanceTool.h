#pragma once

#include "ResonanceDetector.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace vorant { class EqProcessor; }

namespace vorant
{
class BandActions;

/**
    The resonance finder: listens to the equaliser's input for 8 seconds (or until it is
    toggled again) and turns the frequencies that stick out into narrow Bell cuts in free
    bands, all in one undo step, the new bands selected.

    It is the only reader of the processor's resonance tap, which it enables only while it
    collects (atomic stores; the tap is emptied before it is enabled, so stale samples do not
    count). Everything else, the FFT work included, runs on the message thread: a 100 ms timer
    drains the tap into the detector.
*/
class ResonanceTool : public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 100;
    static constexpr double collectSeconds = 8.0;    // analysed by itself after this much audio
    static constexpr double shortestSeconds = 2.0;   // less is too little to analyse
    static constexpr juce::uint32 audioTimeoutMs = 1500;
    static constexpr int maxCuts = 6;
    static constexpr int drainPiece = 4096;

    ResonanceTool (EqProcessor& processor, BandActions& actions);
    ~ResonanceTool() override;

    /** Called with each translated status text. */
    std::function<void (const juce::String&)> onStatus;
    /** Called when collecting starts or stops. */
    std::function<void()> onStateChanged;
    /** The millisecond clock of the no-audio notice: juce::Time::getMillisecondCounter unless replaced. */
    std::function<juce::uint32()> clock;

    /** Starts collecting, or while collecting analyses at once. */
    void toggle();

    /** Stops collecting, analyses, writes the cuts and reports; the number of bands added. */
    int analyse();

    /** Moves everything the tap holds into the detector. */
    void drain();

    bool isCollecting() const noexcept { return collecting; }
    const ResonanceDetector& getDetector() const noexcept { return detector; }

    /** The detector's parameters for a number of free bands. */
    static ResonanceDetector::Params paramsFor (int freeBands) noexcept;

    void timerCallback() override;

private:
    void report (const juce::String& text);
    void reportProgress (double seconds);
    juce::uint32 now() const;

    EqProcessor& processor;
    BandActions& actions;
    ResonanceDetector detector;
    std::vector<float> scratch;
    bool collecting = false;
    double lastSeconds = 0.0;
    juce::uint32 lastAudioTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceTool)
};
} // namespace vorant
