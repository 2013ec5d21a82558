#pragma once

#include "GraphCoordinates.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

namespace vorant
{

// The frequency graph's pointer decisions as pure functions: what a press hits, when a press
// becomes a drag, what the wheel does to a slope, a Q or the zoom, the pan range and the
// analyser peak a drag grabs. The graph component only wires them to its events and state.

/** What a point of the graph hits, in the order the graph tests them. */
enum class PressTarget
{
    handle,
    curve,
    spectrumPeak,
    scale,
    soloLevel,
    empty
};

/** A handle position per band, with whether the band is used. */
struct HandleSpot
{
    juce::Point<float> position;
    bool used = false;
};

/** Pointer distance below which a handle is hit, px. */
constexpr float handleHitRadius = 12.0f;

/** The used band whose handle is nearest to p and closer than 12 px, the primary band counted
    1 px nearer; on a tie the lower index keeps it. -1 when none is that near. */
int nearestHandle (const std::array<HandleSpot, numBands>& handles, juce::Point<float> p, int primary) noexcept;

/** Whether p lies on the curve (dB values evenly spread across the plot): inside the plot and
    strictly within 7 px of the curve's height at the nearest value. False for fewer than two values. */
bool isOnCurve (const GraphCoordinates& c, const std::vector<float>& curve, juce::Point<float> p) noexcept;

/** Whether p lies on a spectrum drawn at this level (dB): the level must stand more than 6 dB
    above the analyser floor and p.y strictly between 10 px above and 22 px below its line. */
bool isOnSpectrumLevel (const GraphCoordinates& c, float levelDb, juce::Point<float> p) noexcept;

/** The press-to-pointer distance as JUCE's getDistanceFromDragStart reports it: rounded. */
int roundedDragDistance (juce::Point<float> press, juce::Point<float> now) noexcept;

/** A handle press turns into a drag once the pointer is 2 px away, measured unrounded. */
bool handleDragBegins (juce::Point<float> press, juce::Point<float> now) noexcept;

/** A pending band creation waits for a rounded 3 px, a rubber band for 4 px. */
constexpr int createDragPx = 3, rubberBandDragPx = 4;

/** What a handle drag may change: both, the frequency only, or the gain only. */
enum class AxisLock
{
    none,
    frequency,
    gain
};

/** The axis an Alt-drag keeps: the frequency when the pointer moved at least as far across
    as up or down (so also on a tie), else the gain. */
AxisLock axisLockFor (juce::Point<float> press, juce::Point<float> now) noexcept;

// Desktops that move a window on Alt+press (Openbox, Xfce, KDE) take that press for themselves,
// so the graph never sees it; an Alt pressed once the button is down reaches the graph. The keys
// of a drag therefore count whenever they come while the button is held, not only with the press.

/** The lock of a handle drag after one of its steps: a lock holds until the release; until one
    is set, Alt held at a step sets it from the way the pointer has come since the press. */
AxisLock axisLockAfterStep (AxisLock current, bool altHeld, juce::Point<float> press, juce::Point<float> now) noexcept;

/** Ctrl and Alt held together: a handle held so plays alone, from the moment both are down
    (with the press or after it) until the release. */
bool soloKeysHeld (bool ctrlDown, bool altDown) noexcept;

/** What the release of a press on a handle does when no drag followed: nothing, select only
    that band, or toggle it (take it out of the selection it belongs to). */
enum class ClickAction
{
    none,
    selectOnly,
    toggle
};

/** The slope-list index a wheel step gives a cut: one entry up for a positive delta, down
    for a negative one, held at 3 dB/oct and Brickwall. A slope not in the list starts from the
    first entry above it (Brickwall when none). */
int wheelSlopeIndex (int slopeDbPerOct, float delta) noexcept;

/** The Q a wheel step gives: q x 2^(k delta), k 0.6 fine and 2.5 otherwise, within 0.025..40. */
double wheelQ (double q, float delta, bool fine) noexcept;

/** Wheel deltas smaller than this are no step (and record no undo step). */
constexpr float wheelDeadZone = 1.0e-4f;

/** Ctrl+wheel zoom about the pointer at t (0 left .. 1 right edge of the plot): the span
    shrinks by 0.8 for a positive delta and grows by 1.25 otherwise, kept within one octave and
    log2 (4000) octaves, the frequency under the pointer held until the range meets 10 Hz or 40 kHz. */
ZoomRange wheelZoom (ZoomRange zoom, double t, float delta) noexcept;

/** The range a pan shows: the range at the press moved by dx pixels of a plot this wide
    (right moves to lower frequencies), kept inside 10 Hz .. 40 kHz. */
ZoomRange pannedZoom (ZoomRange start, float dx, float plotWidth) noexcept;

/** The result of findSpectrumPeak. */
struct PeakResult
{
    bool found = false;
    double freq = 0.0;
    double q = 1.0;
    float level = -150.0f;
};

/** The peak of a spectrum within +-1/3 octave of centreHz (and inside lowHz..highHz), in
    1/96-octave steps: found only when it stands at least 3 dB above the lower window edge and
    lies inside the window rather than at one of its ends. Its Q comes from the -3 dB points
    (two octaves away when the level does not fall that far), within 0.7..12. */
PeakResult findSpectrumPeak (const std::function<float (double)>& levelAt, double centreHz, double lowHz, double highHz);

/** The bands a rubber band selects, with their primary. */
struct RubberBandChoice
{
    std::vector<int> bands;
    int primary = -1;
};

/** The rectangle spanned by two points. */
juce::Rectangle<float> rectangleBetween (juce::Point<float> from, juce::Point<float> to) noexcept;

/** base plus every used band whose handle lies inside the rectangle (left and top edges
    inclusive), in index order; primary stays when it is among them, else the first band the
    rectangle caught (-1 when none). */
RubberBandChoice rubberBandChoice (const std::array<HandleSpot, numBands>& handles, juce::Rectangle<float> area,
                                   const std::vector<int>& base, int primary);

} // namespace vorant
