/*
 * Draws the loudness values that a LoudnessMeter publishes, as a column with a number below it.
 * Each timer tick copies the three values, and if one has changed, shownNow works out positions
 * and text to decide whether a repaint is due. paint uses only the copies and the same
 * ViewGeometry, so it never reads the meter itself. A click goes the other way, as a reset request
 * to the meter, and its effect comes back through the timer.
 */
#include "LoudnessView.h"

#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/MeterColours.h"
#include "theme/Skins.h"

#include <algorithm>

namespace vorant
{
using theme::Role;

namespace
{
    constexpr float shownFloorLufs = -60.0f;   // the bottom of the bar: nothing of it is drawn below

    /** The strips of a view w x h pixels: caption, bar and number, top to bottom. */
    struct ViewGeometry
    {
        float top, numberY, numberH, barW, x, barTop, barH;

        // Strips are taken from the height in the order caption, number, gap, and the bar gets
        // what is left, so none turns negative. The gap of 11 equals the clip lamp and gap of
        // LevelMeter (8 + 3), so at equal heights the bars of both line up: for h = 200 from 25 to
        // 184.
        ViewGeometry (float w, float h)
        {
            top = std::min (h, 14.0f);
            float rest = h - top;
            numberH = std::min (rest, 16.0f);
            numberY = top + rest - numberH;
            rest -= numberH;
            const float gap = std::min (rest, 11.0f);
            rest -= gap;
            barW = std::min (14.0f, w);
            x = (w - barW) / 2.0f;
            barTop = top + gap;
            barH = rest;
        }

        float barBottom() const noexcept { return barTop + barH; }
        float yOf (float lufs) const noexcept { return barBottom() - LoudnessView::loudnessProportion (lufs) * barH; }
    };
} // namespace

float LoudnessView::loudnessProportion (float lufs) noexcept
{
    // -23 LUFS gives 37 / 60, about 0.617, and -14 LUFS gives 46 / 60, about 0.767.
    return (std::clamp (lufs, shownFloorLufs, 0.0f) + 60.0f) / 60.0f;
}

juce::String LoudnessView::integratedText (float lufs)
{
    // The limit here is noValue and not the bar's floor, so a result too low for a mark can still
    // read as a number.
    return lufs > LoudnessMeter::noValue ? juce::String (lufs, 1) : juce::String ("-inf");
}

LoudnessView::LoudnessView (LoudnessMeter& loudnessMeter) : meter (loudnessMeter)
{
    setTooltip ("Loudness of the output (ITU-R BS.1770-4, EBU R128). Bar: short-term (3 s). Line: momentary (400 ms). "
                "Number and amber mark: integrated since the last reset. Click to reset.");
    ticks.setPaced (true);
    ticks.start();
}

LoudnessView::~LoudnessView()
{
    // Stopped while the members that the callback reads still exist.
    stopTimer();
}

void LoudnessView::timerCallback()
{
    const float m = meter.momentary.load(), s = meter.shortTerm.load(), i = meter.integrated.load();
    // Exact comparison is meant: the copies came from the same meter, so equal values mean nothing
    // new was published.
    if (m == momentary && s == shortTerm && i == integrated)
        return;

    // Stored before the check for a repaint, so the getters return the latest values even when the
    // picture stays the same.
    momentary = m;
    shortTerm = s;
    integrated = i;

    // Loudness moving below the bar's floor, or by less than the bar shows, changes nothing
    // on screen: repaint only what shows.
    const auto shown = shownNow();
    if (! (shown == lastShown))
    {
        lastShown = shown;
        repaint();
    }
}

LoudnessView::Shown LoudnessView::shownNow() const
{
    const ViewGeometry v ((float) getWidth(), (float) getHeight());
    // These are positions from the top of the view, which are never negative, so -1 can only mean
    // not drawn. For h = 200, -30 LUFS lies at 104.5 px and gives 209.
    const auto halfPixels = [&v] (float lufs) { return lufs > shownFloorLufs ? juce::roundToInt (2.0f * v.yOf (lufs)) : -1; };
    Shown s;
    s.shortTerm = halfPixels (shortTerm);
    s.momentary = halfPixels (momentary);
    s.integrated = halfPixels (integrated);
    // Compared as text, so a change that leaves the shown decimal alone causes no repaint.
    s.number = integratedText (integrated);
    return s;
}

void LoudnessView::mouseDown (const juce::MouseEvent&)
{
    // The copies are left alone; the column changes once the meter publishes new values and a tick
    // picks them up.
    meter.requestReset();
}

void LoudnessView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const ViewGeometry v (w, h);
    const float top = v.top, numberY = v.numberY, numberH = v.numberH, barW = v.barW, x = v.x;
    const float barBottom = v.barBottom();
    const auto yOf = [&v] (float lufs) { return v.yOf (lufs); };

    g.setFont (theme::uiFont (10.5f, juce::Font::bold));
    g.setColour (theme::readableText (Role::textSecondary));
    g.drawText ("LUFS", juce::Rectangle<float> (0.0f, 0.0f, w, top), juce::Justification::centred, true);

    const juce::Rectangle<float> body (x, v.barTop, barW, v.barH);
    g.setColour (theme::paletteColour (Role::shadow, 0.35f));
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (theme::paletteColour (Role::ink, 0.05f));
    g.drawRoundedRectangle (body, 2.5f, 1.0f);

    g.setColour (theme::paletteColour (Role::ink, 0.25f));
    // The ticks for the two targets stand left of the bar, while the integrated mark stands right
    // of it, so they cannot cover each other.
    for (const float target : { -23.0f, -14.0f })
        g.fillRect (juce::Rectangle<float> (x - 3.0f, yOf (target), 3.0f, 1.0f));

    if (shortTerm > shownFloorLufs)
    {
        // The gradient runs over the whole bar and not just the filled part, so a colour keeps its
        // loudness; the stop at 0.6 is -24 LUFS.
        juce::ColourGradient gradient (theme::darkenedBy (theme::paletteColour (Role::accent), 0.8333333f), 0.0f, barBottom,
                                       theme::paletteColour (Role::orange), 0.0f, v.barTop, false);
        gradient.addColour (0.6, theme::paletteColour (Role::cyan));
        g.setGradientFill (gradient);
        const float y = yOf (shortTerm);
        g.fillRoundedRectangle ({ x + 2.0f, y, std::max (barW - 4.0f, 0.0f), barBottom - y }, 1.5f);
    }

    if (momentary > shownFloorLufs)
    {
        g.setColour (theme::paletteColour (Role::text));
        // Drawn after the bar so that it stays visible on top of it, and moved up by half its
        // thickness to centre it on the value.
        g.fillRect (juce::Rectangle<float> (x, yOf (momentary) - 0.75f, barW, 1.5f));
    }

    // Also picks the number's colour below: amber goes with a visible mark.
    const bool marked = integrated > shownFloorLufs;
    if (marked)
    {
        g.setColour (theme::paletteColour (Role::orange));
        g.fillRect (juce::Rectangle<float> (x + barW, yOf (integrated) - 1.0f, 4.0f, 2.0f));
    }

    g.setFont (theme::monoFont (10.5f));
    g.setColour (theme::readableText (marked ? Role::orange : Role::textSecondary));
    g.drawText (integratedText (integrated), juce::Rectangle<float> (0.0f, numberY, w, numberH), juce::Justification::centred,
                true);
}
} // namespace vorant
