#pragma once

#include "GraphCoordinates.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorant
{

// What the frequency graph shows over its plot besides the curves: the banners (solo, sketch,
// zoom, frozen analyser, a notice) and the hint for an empty graph or a waiting input file, as
// a pure function of a small model, so the rules are testable as data without a window.

/** What the banners and hints depend on. */
struct GraphBannerModel
{
    juce::Rectangle<float> plot;
    int soloBand = -1;           // -1 for none
    float soloLevelDb = 0.0f;
    bool sketchMode = false;
    ZoomRange zoom;
    bool analyzerOn = false, analyzerFrozen = false;
    juce::String notice;         // the graph panel's notice, already translated
    bool noticeFresh = false;    // set less than noticeShownMs ago
    bool fileWaiting = false;    // standalone: the input file is the source and is not playing
    bool fileLoaded = false;
    bool anyBandUsed = false;

    bool operator== (const GraphBannerModel& o) const
    {
        return plot == o.plot && soloBand == o.soloBand && soloLevelDb == o.soloLevelDb && sketchMode == o.sketchMode
            && zoom == o.zoom && analyzerOn == o.analyzerOn && analyzerFrozen == o.analyzerFrozen && notice == o.notice
            && noticeFresh == o.noticeFresh && fileWaiting == o.fileWaiting && fileLoaded == o.fileLoaded
            && anyBandUsed == o.anyBandUsed;
    }
};

/** How long a notice stays over the plot. */
constexpr juce::uint32 noticeShownMs = 8000;

enum class BannerKind
{
    solo,
    sketch,
    zoom,
    frozen,
    notice
};

struct Banner
{
    BannerKind kind;
    juce::Rectangle<float> box;
    juce::String text;
};

/** The hint over the plot: none, one faint centred line (an empty graph), or a boxed list of
    steps for the waiting input file whose last line is a footnote. Each line has its row. */
struct GraphHint
{
    enum class Style
    {
        none,
        line,
        list
    };

    struct Row
    {
        juce::String text;
        juce::Rectangle<float> area;
    };

    Style style = Style::none;
    juce::Rectangle<float> box;
    std::vector<Row> rows;

    /** Where the lines go: the union of their rows; empty without a hint. */
    juce::Rectangle<float> textArea() const;
};

/** The font of a hint's row: the list's steps bold and its footnote smaller, or the one line's. */
juce::Font hintRowFont (const GraphHint& hint, size_t row);

/** Where the getting-started card's lines are written: each row's text as wide as it is drawn
    (at most its row) and as tall as its font, with a few pixels around; empty for any other
    hint. The graph lays a backing of the card's colour there over what it draws above the
    card (curves, handles, a drag's marks) and writes the lines on it, so they stay readable
    wherever a curve or a band lies. */
std::vector<juce::Rectangle<int>> cardLineAreas (const GraphHint& hint);

struct GraphBanners
{
    /** In drawing order: solo, sketch, zoom, frozen, notice (a later one lies over an earlier;
        the notice goes below any it would cover). */
    std::vector<Banner> banners;
    GraphHint hint;

    /** The solo banner's box, where the wheel changes the solo level; empty without solo. */
    juce::Rectangle<float> soloLevelArea() const;
};

/** The banners and the hint for this state, with their boxes and translated texts. */
GraphBanners graphBanners (const GraphBannerModel& model);

} // namespace vorant
