/*
 * Splits a band's drawing into a costly step and a cheap one. show() compares its arguments with
 * the stored state and, on a difference, stores them, refills both response vectors and asks for a
 * repaint. paint() turns those vectors into paths without computing a response. The points are
 * log-spaced, so x follows from an element's index alone.
 */
#include "BandCurveView.h"

#include "dsp/BandResponse.h"
#include "theme/Drawing.h"
#include "theme/Skins.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
using theme::paletteColour;
using theme::Role;

// Built once, at the first call: point i is 20 * 1000^(i / 89), so point 0 is 20 Hz and point 89
// is 20000 Hz.
const std::vector<double>& BandCurveView::frequencies()
{
    static const std::vector<double> points = []
    {
        std::vector<double> f;
        for (int i = 0; i < 90; ++i)
            f.push_back (20.0 * std::pow (1000.0, i / 89.0));
        return f;
    }();
    return points;
}

bool BandCurveView::hasRange() const noexcept
{
    return cached.dynamic && isGainType (cached.type);
}

bool BandCurveView::show (const BandSettings& band, int newIndex, double rate, float liveGain)
{
    // The live gain is compared with the value last stored, so slow drift adds up until it
    // redraws: stored at -1.00 dB, -1.03 is skipped and -1.06 redraws.
    const bool changed = band != cached || newIndex != index || rate != sampleRate || std::abs (liveGainDb - liveGain) >= liveThresholdDb;
    if (! changed)
        return false;

    cached = band;
    index = newIndex;
    sampleRate = rate;
    liveGainDb = liveGain;

    // Cleared first, so that a free band or index -1 leaves both empty and paint() stops after the
    // frame.
    response.clear();
    rangeResponse.clear();
    if (showsBand())
    {
        // A time-domain dynamic band is drawn with its gain of the moment; a spectral one acts per
        // frequency, so its static response is drawn.
        const auto offset = hasRange() && ! cached.spectral ? liveGainDb : 0.0f;
        bandResponse (cached, cached.gain + offset, frequencies(), sampleRate, response);
        if (hasRange())
            bandResponse (cached, cached.gain + cached.range, frequencies(), sampleRate, rangeResponse);
    }

    repaint();
    return true;
}

// Needs at least two levels, as x divides by their count minus one; paint() checks this. R dB
// spans half the plot height: with R 12, a level of 6 lies a quarter of the height above the
// middle.
juce::Path BandCurveView::pathOf (const std::vector<float>& levels, juce::Rectangle<float> frame, juce::Rectangle<float> plot, float R) const
{
    // The curve may run into the plot's margins, up to 2 px inside the frame.
    const auto middle = plot.getCentreY();
    const auto last = (float) (levels.size() - 1);
    juce::Path path;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto x = plot.getX() + (float) i / last * plot.getWidth();
        const auto y = juce::jlimit (frame.getY() + 2.0f, frame.getBottom() - 2.0f, middle - levels[i] / R * plot.getHeight() / 2.0f);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void BandCurveView::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto frame = juce::Rectangle<float> (0.5f, 0.5f, W - 1.0f, H - 1.0f);
    g.setColour (paletteColour (Role::shadow).withAlpha ((juce::uint8) 0x47));
    g.fillRoundedRectangle (frame, 10.0f);
    g.setColour (paletteColour (Role::ink).withAlpha ((juce::uint8) 0x12));
    g.drawRoundedRectangle (frame, 10.0f, 1.0f);

    if (! showsBand() || response.size() < 2)
        return;

    const auto plot = frame.reduced (8.0f, 10.0f);
    // Leaves 3 dB beyond the gain and the far end of the range: gain -6 with range -8 gives 17.
    // The range counts with dynamics off too, so switching them does not rescale the view.
    const auto R = std::max ({ 12.0f, std::abs (cached.gain) + 3.0f, std::abs (cached.gain + cached.range) + 3.0f });
    const auto middle = plot.getCentreY();

    g.setColour (paletteColour (Role::ink).withAlpha ((juce::uint8) 0x14));
    g.fillRect (plot.getX(), middle, plot.getWidth(), 1.0f);
    for (double f : { 100.0, 1000.0, 10000.0 })
        g.fillRect (plot.getX() + plot.getWidth() * (float) (std::log (f / 20.0) / std::log (1000.0)), plot.getY(), 1.0f, plot.getHeight());

    const bool gainType = isGainType (cached.type);
    const auto colour = theme::bandColour (index);
    const auto main = pathOf (response, frame, plot, R);

    if (rangeResponse.size() >= 2)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x80));
        theme::strokeDashed (g, pathOf (rangeResponse, frame, plot, R), 3.0f, 3.0f, 1.0f);
    }

    auto fill = main;
    fill.lineTo (plot.getRight(), middle);
    fill.lineTo (plot.getX(), middle);
    fill.closeSubPath();
    // The fill is strongest at the edge the curve leans to, the bottom for a cut, and fades
    // towards the middle line.
    const auto gradientStart = gainType && cached.gain < 0.0f ? plot.getBottom() : plot.getY();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x73), plot.getX(), gradientStart,
                                             colour.withAlpha ((juce::uint8) 0x05), plot.getX(), middle, false));
    g.fillPath (fill);

    theme::strokeWithGlow (g, main, cached.on ? colour : paletteColour (Role::textDim), 1.8f, 6.0f);
}

} // namespace vorant
