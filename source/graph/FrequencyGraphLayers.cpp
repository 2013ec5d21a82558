// The frequency graph's layers, bottom to top: the backdrop, the grid with its labels and the
// piano strip (kept in the static layer), the band curves and sums (the curve layer), the hover
// preview and the band handles.

#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "GraphLabels.h"
#include "processor/EqProcessor.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Skins.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
using theme::paletteColour;
using theme::Role;

namespace
{
    juce::Colour scaledAlpha (juce::Colour c, float factor)
    {
        // The cap comes before the cast because 8 bits would wrap: alpha 40 times 2.2 gives 88,
        // but 200 times 2.2 gives 440, which would become 184 instead of 255.
        return c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (c.getAlpha() * factor)));
    }

    // Counts semitones from C, so 1, 3, 6, 8 and 10 are the sharps. The note must not be negative,
    // since its remainder would then be too and match none of them.
    bool isBlackKey (int note) { const int k = note % 12; return k == 1 || k == 3 || k == 6 || k == 8 || k == 10; }

    juce::String upper (const juce::String& text) { return theme::toUpper (text); }

    /** A handle's glow, body, highlight and rim (or, for a band that is off, its hollow body
        and rim) centred on centre. */
    void drawHandleBody (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float r, bool selected, bool on)
    {
        const float x = centre.x, y = centre.y;
        const juce::Rectangle<float> box (x - r, y - r, 2.0f * r, 2.0f * r);
        if (on)
        {
            // handleBodyExtent repeats these two factors, so a change to the glow's size has to be
            // made there as well.
            const float glowRadius = (selected ? 3.6f : 2.6f) * r;
            // A radial gradient whose end point lies glowRadius from the centre: it reaches zero
            // alpha right at the edge of the ellipse filled next, so the glow shows no rim.
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (selected ? 0.55f : 0.35f), x, y,
                                                     colour.withAlpha (0.0f), x + glowRadius, y, true));
            g.fillEllipse (juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius).withCentre (centre));
            g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), box.getX(), box.getY(),
                                                     colour.darker (0.2f), box.getRight(), box.getBottom(), false));
            g.fillEllipse (box);
            g.setColour (theme::fixedColour (theme::FixedColour::white).withAlpha ((juce::uint8) 0xD9));
            // The highlight sits up and to the left, the side on which the body's diagonal
            // gradient is brightest.
            g.fillEllipse (juce::Rectangle<float> (0.6f * r, 0.6f * r).withCentre ({ x - 0.25f * r, y - 0.25f * r }));
        }
        else
        {
            // The body is filled with the background colour and not left open, so curves passing
            // behind a band that is off do not show through as strongly as an outline would let
            // them.
            g.setColour (paletteColour (Role::bgBottom));
            g.fillEllipse (box);
            g.setColour (paletteColour (Role::textDim));
            g.drawEllipse (box, 1.5f);
        }

        g.setColour (paletteColour (Role::shadow, (juce::uint8) 0x8C));
        g.drawEllipse (box, 1.0f);
    }

    /** How far from its centre drawHandleBody draws, with a pixel to spare either side. */
    float handleBodyExtent (float r, bool selected, bool on) { return (on ? (selected ? 3.6f : 2.6f) * r : r) + 2.0f; }

    juce::Colour octaveMarkColour() { return theme::fixedColour (theme::FixedColour::black).withAlpha ((juce::uint8) 0x99); }

    /** The piano strip's shade and an unlit white key's wash, as paintPiano lays them. */
    juce::Colour pianoShade() { return paletteColour (Role::shadow, (juce::uint8) 0x59); }
    juce::Colour whiteKeyWash() { return theme::fixedColour (theme::FixedColour::white).withAlpha ((juce::uint8) 0x8C); }

    /** What a C's label is drawn in on its unlit white key: the mark's colour, made to read on
        the key over any panel of the skin. */
    juce::Colour unlitOctaveLabelColour()
    {
        // Builds each possible key backdrop in painting order, panel, then shade, then wash.
        // Overlaying translucent colours depends on the order, so it has to follow paintPiano.
        auto keys = theme::panelBackdrops();
        for (auto& k : keys)
            k = k.overlaidWith (pianoShade()).overlaidWith (whiteKeyWash());
        return theme::readableOnAll (octaveMarkColour(), keys);
    }

    /** The octave mark of a C whose key starts at left: a line at that edge over the strip's
        height and, on a key wider than 5 px, its "C" + octave label in labelColour. */
    void drawOctaveMark (juce::Graphics& g, int note, float left, float keyWidth, juce::Rectangle<float> strip, juce::Colour labelColour)
    {
        g.setColour (octaveMarkColour());
        g.fillRect (juce::Rectangle<float> (left, strip.getY(), 1.0f, strip.getHeight()));
        // On narrower keys only the line is drawn. The label's octave is note / 12 - 1, so note 60
        // reads C4; its 24 px box may reach past the key's right edge.
        if (keyWidth > 5.0f)
        {
            g.setColour (labelColour);
            g.setFont (theme::uiFont (9.0f, juce::Font::bold));
            g.drawText ("C" + juce::String (note / 12 - 1), juce::Rectangle<float> (left + 2.0f, strip.getY(), 24.0f, strip.getHeight()),
                        juce::Justification::centredLeft, false);
        }
    }
} // namespace

//==============================================================================
void FrequencyGraph::paintBackdrop (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    if (plot.isEmpty())
        return;

    // The shade gets denser from top to bottom. readableOnPlot repeats both alphas and that of the
    // accent glow below, so they have to be changed together.
    g.setGradientFill (juce::ColourGradient (paletteColour (Role::shadow, (juce::uint8) 0x29), 0.0f, plot.getY(),
                                             paletteColour (Role::shadow, (juce::uint8) 0x57), 0.0f, plot.getBottom(), false));
    g.fillRoundedRectangle (plot, 8.0f);

    // The glow is centred across the plot but at 40% of its height. It fades to nothing at the
    // distance of the bottom right corner, the furthest point, so it covers the plot without an
    // edge.
    const float cx = plot.getX() + 0.5f * plot.getWidth(), cy = plot.getY() + 0.4f * plot.getHeight();
    g.setGradientFill (juce::ColourGradient (paletteColour (Role::accent, (juce::uint8) 0x17), cx, cy,
                                             paletteColour (Role::accent, (juce::uint8) 0), plot.getRight(), plot.getBottom(), true));
    g.fillRoundedRectangle (plot, 8.0f);

    if (theme::currentSkin().neon)
    {
        // The ellipses reach beyond the plot, so they are clipped to it, and the state is restored
        // to free later painting from that clip.
        g.saveState();
        g.reduceClipRegion (plot.toNearestInt());
        // Each entry holds a colour role, the glow's radius and its centre's horizontal position,
        // both as fractions of the plot's width. On a 1000 px plot the first has a radius of 220
        // px, centred 180 px from the left.
        const std::tuple<Role, float, float> glows[] { { Role::teal, 0.22f, 0.18f }, { Role::accent, 0.30f, 0.42f },
                                                      { Role::teal, 0.20f, 0.64f }, { Role::magenta, 0.24f, 0.86f } };
        for (const auto& [r, a, b] : glows)
        {
            const float xc = plot.getX() + b * plot.getWidth(), yt = plot.getY() + 0.08f * plot.getHeight();
            g.setGradientFill (juce::ColourGradient (paletteColour (r, (juce::uint8) 0x29), xc, yt,
                                                     paletteColour (r, (juce::uint8) 0), xc + a * plot.getWidth(), yt, true));
            // The ellipse is as wide as the gradient's diameter, so the glow fades out at its
            // sides, while the height follows the plot's own height.
            const float ew = 2.0f * a * plot.getWidth(), eh = 0.7f * plot.getHeight();
            g.fillEllipse (juce::Rectangle<float> (ew, eh).withCentre ({ xc, yt + 0.05f * plot.getHeight() }));
        }
        g.restoreState();
    }
}

juce::Colour FrequencyGraph::readableOnPlot (juce::Colour text, juce::Colour fill)
{
    // As paintBackdrop shades the plot: darker towards its bottom, the accent's glow at its
    // most. Every backdrop is dark in a dark skin and light in Light, so making the colour read
    // on the second shade keeps it reading on the first.
    const auto glow = paletteColour (Role::accent, (juce::uint8) 0x17);
    // The layers are stacked as they are painted: shade, accent glow, then the fill that the
    // caller puts under its text.
    const auto top = paletteColour (Role::shadow, (juce::uint8) 0x29).overlaidWith (glow).overlaidWith (fill);
    const auto bottom = paletteColour (Role::shadow, (juce::uint8) 0x57).overlaidWith (glow).overlaidWith (fill);
    return theme::readableOnFill (theme::readableOnFill (text, top), bottom);
}

void FrequencyGraph::paintGrid (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    if (plot.isEmpty())
        return;
    const auto c = coordinates();

    // From here to the right edge the plot is darkened, ahead of the grid so that its lines stay
    // on top. A start at or beyond the right edge means there is nothing to shade.
    const float shade = nyquistShadeStart (c, processor.getSampleRate());
    if (shade < plot.getRight())
    {
        g.setColour (paletteColour (Role::shadow, (juce::uint8) 0x59));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (shade, plot.getY(), plot.getRight(), plot.getBottom()));
    }

    for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        for (int m = 1; m <= 9; ++m)
        {
            // Covers 10 to 90 Hz, 100 to 900 Hz and so on up to 90 kHz; lines that fall outside
            // the plot are skipped, so the loops need not know the displayed range.
            const float x = c.xForFrequency (m * decade);
            if (x < plot.getX() || x > plot.getRight())
                continue;
            g.setColour (paletteColour (m == 1 ? Role::gridMajor : Role::gridMinor));
            // Rounded to a whole pixel, since a 1 px line at a fractional position would be
            // smeared over two columns.
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), plot.getY(), 1.0f, plot.getHeight()));
        }

    // The scales' labels lie on the graph's panel, beside the plot: in their roles' colours made
    // to read there; the dim ones stay the dimmest.
    g.setFont (theme::uiFont (11.5f));
    g.setColour (theme::readableText (Role::textDim));
    const auto& scale = layout.frequencyScale;
    for (const auto& label : frequencyLabels (c))
        g.drawText (label.text, juce::Rectangle<float> (label.x - 20.0f, scale.getY() + scale.getHeight() / 2.0f - 9.0f, 40.0f, 18.0f),
                    juce::Justification::centred, true);

    const double range = c.rangeDb;
    for (double gain : gainGridValues (range))
    {
        const float y = (float) juce::roundToInt (c.yForGain (gain));
        // Compared with a tolerance because the grid values are floating point and zero may not
        // come out exact.
        const bool zero = std::abs (gain) < 1.0e-6;
        g.setColour (zero ? scaledAlpha (paletteColour (Role::gridMajor), 2.2f) : scaledAlpha (paletteColour (Role::gridMinor), 1.5f));
        g.fillRect (juce::Rectangle<float> (plot.getX(), y, plot.getWidth(), 1.0f));

        // The orange label marks the top of the scale alone: at a range of 12 the value 12
        // matches, while -12 differs from it by 24.
        g.setColour (zero ? theme::readableText (paletteColour (Role::text, (juce::uint8) 0xD9))
                          : theme::readableText (std::abs (gain - range) < 1.0e-6 ? Role::orange : Role::textSecondary));
        g.drawText (gainLabelText (gain), juce::Rectangle<float> (plot.getRight() + 4.0f, y - 8.0f, 26.0f, 16.0f),
                    juce::Justification::centredLeft, true);
    }

    if (analyzer.mode != ui::AnalyzerMode::off)
    {
        // These labels start 30 px right of the plot, where the gain labels' boxes end (4 + 26),
        // so the two scales stand side by side without overlap.
        g.setColour (theme::readableText (paletteColour (Role::textDim, (juce::uint8) 0xCC)));
        for (int level : analyzerScaleLevels (analyzerFloorDb))
            g.drawText (juce::String (level), juce::Rectangle<float> (plot.getRight() + 30.0f, c.yForLevel ((float) level) - 8.0f, 30.0f, 16.0f),
                        juce::Justification::centredLeft, true);
    }

    // The outline goes on last, over the ends of the grid lines.
    g.setColour (paletteColour (Role::ink, (juce::uint8) 0x12));
    g.drawRoundedRectangle (plot, 8.0f, 1.0f);
}

int FrequencyGraph::pianoBand() const
{
    // A dragged band comes before a hovered one, and that before the primary. The first candidate
    // decides: if it is out of range or unused the result is -1, without trying the next.
    const int shown = dragBand >= 0 ? dragBand : hoverBand >= 0 ? hoverBand : bandActions.selection.primary;
    return shown >= 0 && shown < numBands && curves.bands[(size_t) shown].used ? shown : -1;
}

void FrequencyGraph::paintPiano (juce::Graphics& g)
{
    // Every key unlit; the highlighted note (with its octave mark on a C) is drawn over this on
    // each paint.
    const auto& strip = layout.piano;
    if (strip.getWidth() <= 0.0f || strip.getHeight() <= 0.0f)
        return;
    const auto c = coordinates();

    g.setColour (pianoShade());
    g.fillRoundedRectangle (strip, 3.0f);
    // Worked out once ahead of the loop, because the colour is the same for every C.
    const auto labelColour = unlitOctaveLabelColour();

    for (int n = 0; n <= 135; ++n)
    {
        // A key spans half a semitone to either side of its note, so the right edge of note n is
        // the left edge of n + 1 and neighbours meet without a gap.
        const float x0 = c.xForFrequency (noteFrequency (n - 0.5)), x1 = c.xForFrequency (noteFrequency (n + 0.5));
        if (x1 < strip.getX() || x0 > strip.getRight())
            continue;
        // Keys at the strip's ends are cut to it. The octave mark still gets the uncut width, so a
        // C that is partly out of view keeps its label.
        const float left = std::max (x0, strip.getX()), right = std::min (x1, strip.getRight());

        if (isBlackKey (n))
        {
            g.setColour (theme::fixedColour (theme::FixedColour::pianoBlackKey));
            // Black keys cover the upper 65% of the strip; below them the shade stays visible.
            g.fillRect (juce::Rectangle<float> (left, strip.getY(), right - left, std::max (0.0f, strip.getHeight() * 0.65f)));
        }
        else
        {
            g.setColour (whiteKeyWash());
            g.fillRect (juce::Rectangle<float> (left, strip.getY() + 0.5f, right - left, strip.getHeight() - 1.0f));
        }

        // Drawn inside the loop so that the keys to the right, painted afterwards, go over the
        // part of the label that spills out of its key.
        if (n % 12 == 0)
            drawOctaveMark (g, n, left, x1 - x0, strip, labelColour);
    }
}

void FrequencyGraph::paintPianoHighlight (juce::Graphics& g)
{
    const auto& strip = layout.piano;
    const int band = pianoBand();
    if (band < 0 || strip.getWidth() <= 0.0f || strip.getHeight() <= 0.0f)
        return;

    const double freq = curves.bands[(size_t) band].freq;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values before the note is computed.
    if (! (freq > 0.0))
        return;
    const int n = nearestNote (freq);
    // The same note range as in paintPiano, so a highlight appears only where a key was drawn.
    if (n < 0 || n > 135)
        return;

    const auto c = coordinates();
    // The same edges and clipping as in paintPiano; if they differed, the highlight would not sit
    // on its key.
    const float x0 = c.xForFrequency (noteFrequency (n - 0.5)), x1 = c.xForFrequency (noteFrequency (n + 0.5));
    if (x1 < strip.getX() || x0 > strip.getRight())
        return;
    const float left = std::max (x0, strip.getX()), right = std::min (x1, strip.getRight());
    // A lit key takes the white keys' full height even when it is a black one, so it stands out as
    // a whole column.
    const juce::Rectangle<float> key (left, strip.getY() + 0.5f, right - left, strip.getHeight() - 1.0f);
    const auto fill = theme::bandColour (band).withAlpha ((juce::uint8) 0xE6);
    g.setColour (fill);
    g.fillRect (key);

    // A C's mark lies over its key's fill: it is drawn again over the lit key, and only there,
    // since the neighbouring keys cover the label's overhang in the kept layer.
    if (n % 12 == 0)
    {
        // The clip goes through a path because the key's edges are fractional, and a clip by
        // rectangle takes whole pixels.
        juce::Path keyArea;
        keyArea.addRectangle (key);
        g.saveState();
        g.reduceClipRegion (keyArea);
        // The fill lets a tenth of the strip through: a margin over the least contrast covers it.
        drawOctaveMark (g, n, left, x1 - x0, strip, theme::readableOn (octaveMarkColour(), fill, theme::readableContrast + 0.5));
        g.restoreState();
    }
}

//==============================================================================
void FrequencyGraph::paintTriggerRange (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    const auto c = coordinates();
    const int primary = bandActions.selection.primary;
    if (primary < 0 || primary >= numBands)
        return;

    const auto& b = curves.bands[(size_t) primary];
    // The range is drawn just for the primary band, and only if it is a dynamic band of a gain
    // type, not spectral, with its free trigger on.
    if (! (b.used && b.dynamic && isGainType (b.type) && ! b.spectral && b.freeTrigger))
        return;

    // jlimit needs an upper limit no smaller than the lower one; the max keeps that true for a
    // plot of negative width.
    const auto clampX = [&plot] (float x) { return juce::jlimit (plot.getX(), std::max (plot.getX(), plot.getRight()), x); };
    // The two trigger frequencies may be stored in either order, so min and max sort them before
    // they become edges.
    const float lo = clampX (c.xForFrequency (std::min (b.triggerLow, b.triggerHigh)));
    const float hi = clampX (c.xForFrequency (std::max (b.triggerLow, b.triggerHigh)));
    const auto colour = theme::bandColour (primary);
    // At least 2 px wide, so that the bar stays visible when both edges fall on the same spot.
    const juce::Rectangle<float> bar (lo, plot.getBottom() - 18.0f, std::max (hi - lo, 2.0f), 18.0f);
    g.setColour (colour.withAlpha (0.18f));
    g.fillRect (bar);
    g.setColour (colour.withAlpha ((juce::uint8) 0x73));
    for (float x : { lo, hi })
    {
        juce::Path line;
        line.startNewSubPath (x, plot.getY());
        line.lineTo (x, plot.getBottom());
        theme::strokeDashed (g, line, 3.0f, 4.0f, 1.0f);
    }
    g.setFont (theme::uiFont (10.0f, juce::Font::bold).withExtraKerningFactor (0.1f));
    // The second argument is the bar's own fill, as the text lies on it. Its alpha has to match
    // the one the bar is painted with.
    g.setColour (readableOnPlot (colour.brighter (0.3f), colour.withAlpha (0.18f)));
    g.drawText (upper (i18n::translate ("TRIGGER")), bar, juce::Justification::centred, false);
}

juce::Colour FrequencyGraph::placementSumColour (int sum)
{
    // Every value other than the side and left sums ends in the right channel's colour, so the
    // main sum must not be passed here.
    return sum == ResponseCurves::sideSum ? paletteColour (Role::magenta)
         : sum == ResponseCurves::leftSum ? paletteColour (Role::blue)
                                          : theme::fixedColour (theme::FixedColour::rightChannel);
}

void FrequencyGraph::paintPlacementSum (juce::Graphics& g, int sum)
{
    const auto& curve = curves.placementCurves[(size_t) sum];
    // An empty curve means there is nothing to draw for this placement.
    if (curve.empty())
        return;
    g.setColour (placementSumColour (sum).withAlpha ((juce::uint8) 0xE6));
    g.strokePath (coordinates().curvePath (curve), juce::PathStrokeType (1.5f));
}

void FrequencyGraph::paintPlacementLegend (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    const auto legend = placementLegend();
    if (legend.empty())
        return;

    g.setFont (placementLegendFont());
    float y = plot.getY() + 10.0f;
    // The text starts 12 + 20 px from the plot's left edge. placementLegendRight adds the same two
    // numbers, so a new indent has to go into both.
    const float x = plot.getX() + 12.0f;
    for (const auto& [colour, text] : legend)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (x, y + 6.0f, 14.0f, 2.5f, 1.0f);
        g.setColour (readableOnPlot (paletteColour (Role::textSecondary)));
        g.drawText (text, juce::Rectangle<float> (x + 20.0f, y, placementLegendTextWidth, 14.0f), juce::Justification::centredLeft, true);
        y += 16.0f;
    }
}

void FrequencyGraph::paintMainSum (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    const auto& main = curves.placementCurves[ResponseCurves::mainSum];
    if (main.empty())
        return;

    const auto path = coordinates().curvePath (main);
    // Four strokes of one path, from wide and faint to narrow and opaque, build up a glow around
    // the line. The opaque one has to come last, or the wide ones would tint it.
    for (const auto& [thickness, alpha] : { std::pair { 14.0f, 0.05f }, { 8.0f, 0.10f }, { 4.5f, 0.20f }, { 2.2f, 1.0f } })
    {
        // The gradient runs across the plot's width and not along the path, so a given frequency
        // keeps its colour whatever the gain.
        juce::ColourGradient gradient (paletteColour (Role::curveTop, alpha), plot.getX(), 0.0f, paletteColour (Role::curveBottom, alpha), plot.getRight(), 0.0f, false);
        gradient.addColour (0.5, paletteColour (Role::curveMid, alpha));
        g.setGradientFill (gradient);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }
}

juce::Font FrequencyGraph::placementLegendFont()
{
    // Shared by the painting and the measuring of the legend, so that the width
    // placementLegendRight reports matches what is drawn.
    return theme::uiFont (10.5f, juce::Font::bold);
}

std::vector<std::pair<juce::Colour, juce::String>> FrequencyGraph::placementLegend() const
{
    const auto& shown = curves.placementShown;
    std::vector<std::pair<juce::Colour, juce::String>> rows;
    // With nothing but the main sum shown there is no other curve to tell it from, so the legend
    // stays empty.
    if (! (shown[ResponseCurves::shownSide] || shown[ResponseCurves::shownLeft] || shown[ResponseCurves::shownRight]
           || shown[ResponseCurves::shownMid]))
        return rows;

    // The first row's text depends on whether a mid curve is shown as well: if not, the main sum's
    // row stands for both stereo and mid.
    if (shown[ResponseCurves::shownMain])
        rows.emplace_back (paletteColour (Role::curveTop), shown[ResponseCurves::shownMid] ? "STEREO + MID" : "STEREO / MID");
    if (shown[ResponseCurves::shownSide])
        rows.emplace_back (paletteColour (Role::magenta).withAlpha ((juce::uint8) 0xE6), "SIDE");
    if (shown[ResponseCurves::shownLeft])
        rows.emplace_back (paletteColour (Role::blue).withAlpha ((juce::uint8) 0xE6), "LEFT");
    if (shown[ResponseCurves::shownRight])
        rows.emplace_back (theme::fixedColour (theme::FixedColour::rightChannel).withAlpha ((juce::uint8) 0xE6), "RIGHT");
    return rows;
}

float FrequencyGraph::placementLegendRight() const
{
    const auto plotLeft = layout.plot.getX();
    const auto legend = placementLegend();
    // The plot's left edge doubles as the answer for no legend; instanceNamesLeft compares against
    // it.
    if (legend.empty())
        return plotLeft;

    const auto font = placementLegendFont();
    float widest = 0.0f;
    for (const auto& row : legend)
        widest = std::max (widest, theme::textWidth (font, row.second));
    // Capped because the painter cuts the text at that width. With the plot at 60 and a widest
    // text of 50 px below the cap, the result is 60 + 12 + 20 + 50 = 142.
    return plotLeft + 12.0f + 20.0f + std::min (widest, placementLegendTextWidth);
}

void FrequencyGraph::paintHoverPreview (juce::Graphics& g, const GraphCoordinates& c)
{
    // The band a drag from the pointer would create: its curve, a marker where it would start
    // and a bubble that says what the drag does.
    if (hoverTarget == PressTarget::empty || dragBand >= 0 || rubberBanding || hoverPreviewCurve.size() != curves.grid.size()
        || hoverPreviewCurve.empty())
        return;

    const auto& plot = layout.plot;
    const bool peak = hoverTarget == PressTarget::spectrumPeak;
    g.setColour (paletteColour (Role::ink, (juce::uint8) 0x8C));
    theme::strokeDashed (g, c.curvePath (hoverPreviewCurve), 4.0f, 3.0f, 1.4f);

    const float x = c.xForFrequency (hoverPreviewBand.freq);
    // Over a spectrum peak the marker sits on the 0 dB line at the peak's frequency; elsewhere it
    // follows the pointer's height.
    const float y = peak ? c.yForGain (0.0) : lastMousePosition.y;
    const auto marker = juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ x, y });
    g.setColour (paletteColour (Role::ink, (juce::uint8) 0x2E));
    g.fillEllipse (marker);
    g.setColour (paletteColour (Role::ink, (juce::uint8) 0xCC));
    g.drawEllipse (marker, 1.0f);
    g.drawLine (x - 3.5f, y, x + 3.5f, y, 1.0f);
    g.drawLine (x, y - 3.5f, x, y + 3.5f, 1.0f);

    // The bubble sits 12 px right of the marker unless its 190 px would leave the plot: with a
    // right edge at 1000, x = 300 gives 312, but x = 900 gives 810. Left of the plot it holds to
    // the left edge.
    const float bx = plot.getX() > x + 12.0f ? plot.getX() : std::min (plot.getRight() - 190.0f, x + 12.0f);
    g.setColour (paletteColour (Role::surface, (juce::uint8) 0xD9));
    // The bubble's lower edge is 8 px above the marker's centre, which clears the marker's 7 px
    // radius by one pixel.
    g.fillRoundedRectangle (juce::Rectangle<float> (bx, y - 26.0f, 190.0f, 18.0f), 6.0f);

    const auto& names = bandTypeNames();
    // A type outside the list of names gives an empty text instead of an index out of range.
    const auto shape = juce::isPositiveAndBelow (hoverPreviewBand.type, names.size()) ? names[hoverPreviewBand.type] : juce::String();
    const auto text = peak ? i18n::translate ("Grab peak: {shape} at {freq}",
                                              { { "shape", shape }, { "freq", formatFrequency (hoverPreviewBand.freq, false) } })
                           : i18n::translate ("Drag to add {shape}", { { "shape", shape } });
    g.setFont (theme::uiFont (11.5f, juce::Font::bold));
    g.setColour (paletteColour (Role::text));
    g.drawText (text, juce::Rectangle<float> (bx + 8.0f, y - 26.0f, 174.0f, 18.0f), juce::Justification::centredLeft, true);
}

void FrequencyGraph::paintBandStatic (juce::Graphics& g, int i)
{
    const auto& b = curves.bands[(size_t) i];
    const auto& curve = curves.bandCurves[(size_t) i];
    if (! b.used || curve.empty())
        return;

    const auto& plot = layout.plot;
    const auto c = coordinates();
    const auto colour = theme::bandColour (i);
    const bool selected = bandActions.selection.contains (i);
    const auto path = c.curvePath (curve);

    // A band that is off gets a dim dashed line alone, without the fill or the range that follow.
    if (! b.on)
    {
        g.setColour (paletteColour (Role::textDim, (juce::uint8) 0x99));
        theme::strokeDashed (g, path, 4.0f, 4.0f, 1.0f);
        return;
    }

    // Finds the value furthest from 0 dB and keeps its sign: of +3 and -9 it takes -9, so the
    // gradient below runs towards the side on which the curve bulges.
    float peak = 0.0f;
    for (float v : curve)
        if (std::abs (v) > std::abs (peak))
            peak = v;
    float y0 = c.yForGain (0.0);
    const float yp = juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), c.yForGain (peak));
    // On a nearly flat curve the gradient's two ends would coincide; moving one by a pixel keeps
    // its direction defined.
    if (std::abs (yp - y0) < 1.0f)
        y0 += 1.0f;
    // The fill is strongest at the peak's height and almost gone at the 0 dB line, so overlapping
    // bands stay distinguishable.
    juce::ColourGradient fill (colour.withAlpha (selected ? 0.66f : 0.36f), 0.0f, yp, colour.withAlpha ((juce::uint8) 0x08), 0.0f, y0, false);
    fill.addColour (0.55, colour.withAlpha (selected ? 0.30f : 0.14f));
    g.setGradientFill (fill);
    g.fillPath (c.fillPath (curve));

    if (selected)
    {
        theme::strokeWithGlow (g, path, colour.withAlpha ((juce::uint8) 0xF2), 1.8f, 6.0f);
    }
    else
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x99));
        g.strokePath (path, juce::PathStrokeType (1.3f));
    }

    const auto& range = curves.rangeCurves[(size_t) i];
    // The size check leaves out a range curve that is empty or was computed for a different grid,
    // whose points would not line up with this one.
    if (b.dynamic && isGainType (b.type) && range.size() == curves.grid.size())
    {
        g.setColour (colour.withAlpha (selected ? 0.14f : 0.06f));
        g.fillPath (c.fillPath (range, &curve));
        g.setColour (colour.withAlpha ((juce::uint8) 0x80));
        theme::strokeDashed (g, c.curvePath (range), 2.0f, 3.0f, 1.0f);
    }
}

bool FrequencyGraph::showsLiveCurve (int i) const
{
    const auto& b = curves.bands[(size_t) i];
    const auto n = curves.grid.size();
    // Asks for everything the range needs in paintBandStatic and, on top, a live curve of the
    // grid's size, so a live line does not appear without its range.
    return b.used && b.on && ! curves.bandCurves[(size_t) i].empty() && b.dynamic && isGainType (b.type)
        && curves.rangeCurves[(size_t) i].size() == n && curves.liveCurves[(size_t) i].size() == n;
}

void FrequencyGraph::paintBandLive (juce::Graphics& g, int i)
{
    if (! showsLiveCurve (i))
        return;
    // Brighter than the band's static curve, so the moving line can be told from it where they run
    // close together.
    g.setColour (theme::bandColour (i).brighter (0.4f).withAlpha ((juce::uint8) 0xF2));
    g.strokePath (coordinates().curvePath (curves.liveCurves[(size_t) i]), juce::PathStrokeType (1.6f));
}

//==============================================================================
void FrequencyGraph::paintHandle (juce::Graphics& g, int i)
{
    const auto& b = curves.bands[(size_t) i];
    if (! b.used)
        return;

    const auto& plot = layout.plot;
    const auto c = coordinates();
    const auto pos = handlePosition (i);
    const float x = pos.x, y = pos.y;
    const auto colour = theme::bandColour (i);
    const float r = (i == hoverBand || i == dragBand) ? 9.0f : 7.5f;
    const bool selected = bandActions.selection.contains (i);
    // Keeps the marks of the dynamics inside the plot when gain plus range goes beyond the
    // displayed scale.
    const auto clampY = [&plot] (float v) { return juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), v); };

    if (b.dynamic && isGainType (b.type) && b.on)
    {
        // The ring marks the full range and the dot the current state: with gain 3, range -6 and a
        // live change of -2, the ring sits at -3 dB and the dot at 1 dB.
        const float ye = clampY (c.yForGain (b.gain + b.range));
        const float yl = clampY (c.yForGain (b.gain + curves.lastLiveGainDb[(size_t) i]));
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.drawLine (x, y, x, ye, 1.0f);
        g.setColour (colour.brighter (0.3f));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ x, yl }));
        g.drawEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ x, ye }), 1.0f);
    }

    const juce::Rectangle<float> box (x - r, y - r, 2.0f * r, 2.0f * r);
    // The extent is computed from the same radius and states as the drawing, so it takes in the
    // glow: a selected band at r = 7.5 reaches 27 px, plus 2 to spare.
    layerCache.drawHandle (g, pos, { colour, r, selected, b.on }, handleBodyExtent (r, selected, b.on),
                           [&] (juce::Graphics& target, juce::Point<float> at) { drawHandleBody (target, at, colour, r, selected, b.on); });

    if (selected)
    {
        const auto ring = box.expanded (3.5f);
        // The primary band, which the keyboard acts from, has a solid ring; the rest of the
        // selection has a dashed one.
        if (i == bandActions.selection.primary)
        {
            g.setColour (paletteColour (Role::ink, 0.9f));
            g.drawEllipse (ring, 1.5f);
        }
        else
        {
            juce::Path ellipse;
            ellipse.addEllipse (ring);
            g.setColour (paletteColour (Role::ink, 0.6f));
            theme::strokeDashed (g, ellipse, 3.0f, 2.5f, 1.4f);
        }
    }

    // The solo ring lies 6 px out against the selection's 3.5, so both remain visible on one
    // handle.
    if (i == processor.engine.getSoloBand())
    {
        g.setColour (paletteColour (Role::orange));
        g.drawEllipse (box.expanded (6.0f), 1.5f);
    }

    // Indexed by the placement's value, so the order has to follow that enumeration, and a new
    // placement needs its letter here. The test below keeps stereo and values out of range from
    // being drawn.
    static const char* const letters[] { "", "L", "R", "M", "S" };
    if (b.placement > placeStereo && b.placement < numPlacements)
    {
        g.setFont (theme::uiFont (10.5f, juce::Font::bold));
        g.setColour (readableOnPlot (colour.brighter (0.4f)));
        // The letter's box ends 3 px above the handle and moves up with the larger radius of a
        // hovered or dragged one.
        g.drawText (letters[b.placement], juce::Rectangle<float> (x - 8.0f, y - r - 15.0f, 16.0f, 12.0f), juce::Justification::centred, true);
    }
}

} // namespace vorant
