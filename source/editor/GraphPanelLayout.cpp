/*
 * Places the graph panel's parts by cutting strips off a shrinking rectangle: first the toolbar
 * row, then the meter column, with the rest going to the graph. The toolbar has a wide and a
 * narrow form, chosen before its controls are placed, since their sizes and gaps depend on it. The
 * caption's width comes in as a number, so the layout itself measures no font. The status text is
 * worded in ever shorter forms, from which the first that fits is taken.
 */
#include "GraphPanelLayout.h"

#include "settings/Translations.h"
#include "theme/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vorant
{
namespace
{
    constexpr int captionGap = 8;          // between the caption and the analyser box
    constexpr int captionAreaWidth = 70;   // the caption's area at the least, the gap included
} // namespace

float analyzerCaptionWidth()
{
    return theme::textWidth (theme::uiFont (analyzerCaptionFontHeight), i18n::translate ("Analyzer"));
}

GraphPanelLayout graphPanelLayout (int width, int height, bool fullRangeVisible, bool tracksVisible, float captionWidth)
{
    GraphPanelLayout l;
    juce::Rectangle<int> area (16, 12, std::max (0, width - 32), std::max (0, height - 24));
    const int w = area.getWidth();

    auto toolbar = area.removeFromTop (34);
    l.toolbar = toolbar;

    // A caption longer than its least area takes more room, and the toolbar turns narrow
    // (dropping the caption) that much sooner.
    const int captionArea = std::max (captionAreaWidth, (int) std::ceil (std::max (captionWidth, 0.0f)) + captionGap);
    int rangeWidth = std::min (w / 3, 260);
    // 720 is what the wide controls right of the range take with Tracks: 34 + 10 + 74 + 8 + 132 +
    // 70 + 8 + 3 x 66 + 3 x 6 + 96 + 6 + 66. Full range adds 8 + 92. A size or gap changed below
    // must change these sums too. Without Full range, w = 996 just stays wide: 996 - 260 - 16 =
    // 720. A caption of 80.2 px makes captionArea 89 and raises the limit by 19.
    l.narrow = (w - rangeWidth - 16) < (fullRangeVisible ? 820 : 720) + (captionArea - captionAreaWidth);
    // 576 is the 8 px gap after the range, 560 px of narrow controls with Tracks, and 8 px left
    // for the status. At w = 800 without Full range the range gets 224.
    if (l.narrow)
        rangeWidth = std::clamp (w - 576 - (fullRangeVisible ? 100 : 0), 150, 260);
    const int g = l.narrow ? 56 : 66;
    // Cuts from the local toolbar, which shrinks with each part; l.toolbar was copied before and
    // keeps the whole row.
    const auto gap = [&toolbar] (int n, bool fromLeft)
    {
        if (fromLeft)
            toolbar.removeFromLeft (std::min (n, toolbar.getWidth()));
        else
            toolbar.removeFromRight (std::min (n, toolbar.getWidth()));
    };

    l.range = toolbar.removeFromLeft (rangeWidth);
    gap (l.narrow ? 8 : 16, true);

    l.fullScreen = toolbar.removeFromRight (34);
    gap (l.narrow ? 8 : 10, false);
    l.freeze = toolbar.removeFromRight (l.narrow ? 62 : 74);
    gap (l.narrow ? 6 : 8, false);
    l.analyzerBox = toolbar.removeFromRight (l.narrow ? 110 : 132);
    // No gap is cut between box and caption, because captionArea already contains it;
    // analyzerCaptionArea takes it off again for drawing.
    l.analyzerLabel = l.narrow ? juce::Rectangle<int>() : toolbar.removeFromRight (captionArea);
    gap (l.narrow ? 6 : 8, false);
    l.piano = toolbar.removeFromRight (g);
    gap (6, false);
    l.sketch = toolbar.removeFromRight (g);
    gap (6, false);
    l.match = toolbar.removeFromRight (g);
    gap (6, false);
    l.resonances = toolbar.removeFromRight (l.narrow ? 86 : 96);
    if (tracksVisible)
    {
        gap (6, false);
        l.tracks = toolbar.removeFromRight (g);
    }
    // Parts cut late run out of room first when the row is too short, and the status gets only
    // what they leave.
    if (fullRangeVisible)
    {
        gap (8, false);
        l.fullRange = toolbar.removeFromRight (92);
    }
    l.status = toolbar;

    area.removeFromTop (std::min (8, area.getHeight()));
    auto column = area.removeFromRight (std::min (w, 124));
    column.removeFromLeft (10);
    l.loudness = column.removeFromRight (34);
    column.removeFromRight (4);
    // At full width 124 - 10 - 34 - 4 leaves 76, so each meter gets (76 - 6) / 2 = 35. The max
    // matters for a column under 6 px, where the width would turn negative.
    const int meterWidth = std::max (0, (column.getWidth() - 6) / 2);
    l.inMeter = column.removeFromLeft (meterWidth);
    column.removeFromLeft (6);
    l.outMeter = column.removeFromLeft (std::min (column.getWidth(), meterWidth));
    l.graph = area;
    return l;
}

juce::Rectangle<int> analyzerCaptionArea (const GraphPanelLayout& layout)
{
    return layout.analyzerLabel.withWidth (std::max (0, layout.analyzerLabel.getWidth() - captionGap));
}

// Its bytes are its value: a part added to the toolbar is compared with the others.
static_assert (std::has_unique_object_representations_v<GraphToolbarLayout>);

bool operator== (const GraphToolbarLayout& a, const GraphToolbarLayout& b) noexcept
{
    return std::memcmp (&a, &b, sizeof (GraphToolbarLayout)) == 0;
}

bool sameToolbar (const GraphPanelLayout& a, const GraphPanelLayout& b)
{
    // The casts leave out graph, meters and narrow: panels of 1000 x 600 and 1000 x 700 have the
    // same toolbar.
    return static_cast<const GraphToolbarLayout&> (a) == static_cast<const GraphToolbarLayout&> (b);
}

std::vector<juce::String> graphStatusTexts (int mode, bool spectral, int latencySamples, double sampleRate)
{
    // 480 samples at 48000 Hz give 10 ms. The lower bound of 1.0 keeps a sample rate of 0 from
    // dividing by zero.
    const double ms = latencySamples * 1000.0 / std::max (sampleRate, 1.0);
    const auto latency = ms > 0.0 ? juce::String (juce::roundToInt (ms)) + " ms" : juce::String();

    struct Words
    {
        const char* mode;
        const char* spectral;
        const char* separator;
    };
    const char* shortMode = mode == 2 ? "Linear" : mode == 1 ? "Natural" : "Zero Lat.";
    const Words steps[] = {
        { mode == 2 ? "Linear Phase" : mode == 1 ? "Natural Phase" : "Zero Latency", "spectral", "  |  " },
        { shortMode, "spectral", "  |  " },
        { shortMode, "spec.", "  |  " },
        { shortMode, "spec.", " | " },
    };

    std::vector<juce::String> texts;
    for (const auto& step : steps)
    {
        auto text = i18n::translate (step.mode);
        if (spectral)
            text << " + " << i18n::translate (step.spectral);
        if (latency.isNotEmpty())
            text << step.separator << latency;
        // Steps that differ only in an absent part give the same text and are dropped. Zero
        // latency without spectral leaves two forms, "Zero Latency" and "Zero Lat."; Linear Phase
        // with both parts gives five. The first step is always added, so front() and back() are
        // valid for the callers.
        if (std::find (texts.begin(), texts.end(), text) == texts.end())
            texts.push_back (text);
    }
    if (latency.isNotEmpty())
        texts.push_back (latency);
    return texts;
}

juce::String graphStatusText (int mode, bool spectral, int latencySamples, double sampleRate)
{
    return graphStatusTexts (mode, spectral, latencySamples, sampleRate).front();
}

juce::String fittedGraphStatusText (int mode, bool spectral, int latencySamples, double sampleRate, float width,
                                    const juce::Font& font)
{
    const auto texts = graphStatusTexts (mode, spectral, latencySamples, sampleRate);
    for (const auto& text : texts)
        if (theme::textWidth (font, text) <= width)
            return text;
    // Reached when even the shortest form is too wide; the caller then gets a text that exceeds
    // width.
    return texts.back();
}
} // namespace vorant
