#pragma once

#include "dsp/BandSettings.h"
#include "processor/UiState.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace vorant
{

// The frequency graph's geometry as pure functions: the areas of its strips, the visible
// frequency range, the grid every curve is evaluated on, and the maps between frequency,
// gain, analyser level and pixels. All coordinates are the component's own pixels.

constexpr double zoomFloorHz = 10.0;
constexpr double zoomCeilingHz = 40000.0;
/** The highest low edge a zoom may have, so the range can still span an octave. */
constexpr double zoomLowCeilingHz = 20000.0;

/** The gain half-ranges the "UI" property displayRange picks, in dB, indexed by ui::DisplayRange. */
constexpr std::array<double, 4> displayRangesDb { 3.0, 6.0, 12.0, 30.0 };

/** The gain half-range for a displayRange choice. */
double displayRangeDbFor (ui::DisplayRange displayRange) noexcept;

/** The gain half-range the "UI" tree holds now (property displayRange as ui::read gives it:
    12 dB when absent, a value outside the choices at the nearer end). */
double displayRangeDbOf (const juce::ValueTree& uiState);

/** A visible frequency range in Hz. */
struct ZoomRange
{
    double low = zoomFloorHz;
    double high = zoomCeilingHz;

    bool operator== (const ZoomRange& other) const noexcept { return low == other.low && high == other.high; }
    bool operator!= (const ZoomRange& other) const noexcept { return ! (*this == other); }
};

/** What setZoom makes of a request: low below 10 Hz becomes 10 Hz, above 20 kHz 20 kHz; high is
    at least an octave above low and at most 40 kHz. Not-finite input gives the full range. */
ZoomRange limitZoom (double low, double high) noexcept;

/** A zoom read back from the "UI" tree: each edge clamped to 10 Hz .. 40 kHz, and the full range
    when what is left spans less than an octave. */
ZoomRange restoredZoom (double low, double high) noexcept;

/** The strips of the graph: a plot, a frequency scale below it and, when shown, a piano strip
    between the two. The 62 px right of the plot hold the dB and analyser labels. */
struct GraphLayout
{
    juce::Rectangle<float> plot, frequencyScale, piano;
};

GraphLayout computeGraphLayout (int width, int height, bool pianoVisible) noexcept;

/** The frequencies (Hz) the curves are evaluated at: one per two plot pixels, at least 64,
    log-spaced from zoom.low to zoom.high. A plot of zero width gives 64 points at zoom.low. */
std::vector<double> frequencyGridFor (float plotWidth, ZoomRange zoom);

/** +4.5 dB per octave about 1 kHz: the analyser's display tilt. */
float analyzerTiltDb (double hz) noexcept;

/** The maps between values and pixels for one plot, zoom, gain range and analyser floor. */
struct GraphCoordinates
{
    juce::Rectangle<float> plot;
    ZoomRange zoom;
    double rangeDb = displayRangesDb[(size_t) ui::displayRange.fallback];
    float floorDb = -90.0f;

    float xForFrequency (double hz) const noexcept;
    double frequencyAtX (float x) const noexcept;
    /** 0 dB at mid-height, +-rangeDb 16 px inside the top and bottom edges. */
    float yForGain (double db) const noexcept;
    /** The inverse of yForGain; finite for every plot height (a plot lower than 34 px has no
        room for the 16 px margins, and its scale is taken as 1 dB per range per pixel). */
    double gainAtY (float y) const noexcept;
    /** Analyser levels: 0 dB at the plot's top edge, floorDb at its bottom edge. */
    float yForLevel (float db) const noexcept;
    /** A band's handle: at its gain for the gain types, on the 0 dB line for the others, kept
        2 px inside the plot's top and bottom edges. */
    juce::Point<float> handlePosition (const BandSettings& band) const noexcept;

    /** How far a drawn curve may lie from its values: a 64th of a pixel (PolylineThinning). */
    static constexpr float curveThinningPx = 1.0f / 64.0f;

    /** dB values on an evenly spaced run across the plot (the log grid), joined by lines and
        kept within 4 px of the plot, thinned to within curveThinningPx; empty for fewer than
        two values. */
    juce::Path curvePath (const std::vector<float>& values) const;
    /** The curvePath closed back along base (when it has as many values) or along the 0 dB line. */
    juce::Path fillPath (const std::vector<float>& values, const std::vector<float>* base = nullptr) const;
    /** The points of curvePath before thinning, into points (emptied first). */
    void curvePoints (const std::vector<float>& values, std::vector<juce::Point<float>>& points) const;

private:
    float curveY (float db) const noexcept;
    template <typename Visit>
    void forEachCurvePoint (const std::vector<float>& values, Visit&& visit) const;
};

} // namespace vorant
