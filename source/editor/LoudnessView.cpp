#include "LoudnessView.h"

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
} // namespace

float LoudnessView::loudnessProportion (float lufs) noexcept
{
    return (std::clamp (lufs, shownFloorLufs, 0.0f) + 60.0f) / 60.0f;
}

juce::String LoudnessView::integratedText (float lufs)
{
    return lufs > LoudnessMeter::noValue ? juce::String (lufs, 1) : juce::String ("-inf");
}

LoudnessView::LoudnessView (LoudnessMeter& loudnessMeter) : meter (loudnessMeter)
{
    setTooltip ("Loudness of the output (ITU-R BS.1770-4, EBU R128). Bar: short-term (3 s). Line: momentary (400 ms). "
                "Number and amber mark: integrated since the last reset. Click to reset.");
    ticks.start();
}

LoudnessView::~LoudnessView()
{
    stopTimer();
}

void LoudnessView::timerCallback()
{
    const float m = meter.momentary.load(), s = meter.shortTerm.load(), i = meter.integrated.load();
    if (m == momentary && s == shortTerm && i == integrated)
        return;

    momentary = m;
    shortTerm = s;
    integrated = i;
    repaint();
}

void LoudnessView::mouseDown (const juce::MouseEvent&)
{
    meter.requestReset();
}

void LoudnessView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    const float top = std::min (h, 14.0f);
    g.setFont (theme::uiFont (10.5f, juce::Font::bold));
    g.setColour (theme::paletteColour (Role::textSecondary));
    g.drawText ("LUFS", juce::Rectangle<float> (0.0f, 0.0f, w, top), juce::Justification::centred, true);

    float rest = h - top;
    const float numberH = std::min (rest, 16.0f);
    const float numberY = top + rest - numberH;
    rest -= numberH;
    const float gap = std::min (rest, 11.0f);
    rest -= gap;

    const float barW = std::min (14.0f, w);
    const float x = (w - barW) / 2.0f;
    const float barTop = top + gap, barH = rest, barBottom = barTop + barH;
    const auto yOf = [&] (float lufs) { return barBottom - loudnessProportion (lufs) * barH; };

    const juce::Rectangle<float> body (x, barTop, barW, barH);
    g.setColour (theme::paletteColour (Role::shadow, 0.35f));
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (theme::paletteColour (Role::ink, 0.05f));
    g.drawRoundedRectangle (body, 2.5f, 1.0f);

    g.setColour (theme::paletteColour (Role::ink, 0.25f));
    for (const float target : { -23.0f, -14.0f })
        g.fillRect (juce::Rectangle<float> (x - 3.0f, yOf (target), 3.0f, 1.0f));

    if (shortTerm > shownFloorLufs)
    {
        juce::ColourGradient gradient (theme::darkenedBy (theme::paletteColour (Role::accent), 0.8333333f), 0.0f, barBottom,
                                       theme::paletteColour (Role::orange), 0.0f, barTop, false);
        gradient.addColour (0.6, theme::paletteColour (Role::cyan));
        g.setGradientFill (gradient);
        const float y = yOf (shortTerm);
        g.fillRoundedRectangle ({ x + 2.0f, y, std::max (barW - 4.0f, 0.0f), barBottom - y }, 1.5f);
    }

    if (momentary > shownFloorLufs)
    {
        g.setColour (theme::paletteColour (Role::text));
        g.fillRect (juce::Rectangle<float> (x, yOf (momentary) - 0.75f, barW, 1.5f));
    }

    const bool marked = integrated > shownFloorLufs;
    if (marked)
    {
        g.setColour (theme::paletteColour (Role::orange));
        g.fillRect (juce::Rectangle<float> (x + barW, yOf (integrated) - 1.0f, 4.0f, 2.0f));
    }

    g.setFont (theme::monoFont (10.5f));
    g.setColour (theme::paletteColour (marked ? Role::orange : Role::textSecondary));
    g.drawText (integratedText (integrated), juce::Rectangle<float> (0.0f, numberY, w, numberH), juce::Justification::centred,
                true);
}
} // namespace vorant
