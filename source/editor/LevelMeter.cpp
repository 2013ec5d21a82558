/*
 * Shows the levels of up to two channels as falling bars, with a hold mark, a clip lamp and a
 * number. The timer drives it: timerCallback takes what the accumulator gathered, advance applies
 * it to each shown channel's state, and shownNow reduces those states to what a viewer could tell
 * apart. A repaint follows only when that result differs from the last one. paint reads the same
 * states through the same MeterGeometry, so the comparison and the drawing agree on where a level
 * lies.
 */
#include "LevelMeter.h"

#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/MeterColours.h"
#include "theme/Skins.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vorant
{
using theme::Role;

namespace
{
    constexpr float shownFloorDb = -60.0f;   // the bottom of the bar; no hold mark or number below it

    /** The strips of a meter h pixels high: caption, clip lamp, bars and number, top to bottom. */
    struct MeterGeometry
    {
        float top, clipH, barTop, barH, numberY, numberH;

        // Each strip takes its wish or what is left, in the order caption, number, lamp, gap, and
        // the bar gets the remainder, so no height turns negative. For h = 200 the caption is 14,
        // the number starts at 184, the bar starts at 25 and is 159 high; for h = 20 the number
        // gets 6 and the bar nothing.
        explicit MeterGeometry (float h)
        {
            top = std::min (h, 14.0f);
            float rest = h - top;
            numberH = std::min (rest, 16.0f);
            numberY = top + rest - numberH;
            rest -= numberH;
            clipH = std::min (rest, 8.0f);
            rest -= clipH;
            const float gap = std::min (rest, 3.0f);
            rest -= gap;
            barTop = top + clipH + gap;
            barH = rest;
        }

        float barBottom() const noexcept { return barTop + barH; }
        float yOf (float db) const noexcept { return barBottom() - LevelMeter::levelProportion (db) * barH; }
    };

    double highResolutionSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
} // namespace

//==============================================================================
void LevelMeter::advance (ChannelState& s, const MeterAccumulator::Reading& reading, double now) noexcept
{
    // Zero samples or a zero level must not reach the logarithm, which would give minus infinity;
    // such a tick counts as silenceDb.
    const float rms = reading.count > 0 ? std::sqrt (reading.meanSquare()) : 0.0f;
    float peakNow = silenceDb, rmsNow = silenceDb;
    if (reading.count > 0)
    {
        if (reading.peak > 0.0f)
            peakNow = 20.0f * std::log10 (reading.peak);
        if (rms > 0.0f)
            rmsNow = 20.0f * std::log10 (rms);
    }

    // The fall comes before the comparison, so a louder tick is taken at once and a quieter one
    // only lets the bar sink: from -10 dB, a reading of -5 gives -5 and a reading of -30 gives
    // about -10.87.
    s.rmsDb = std::max (s.rmsDb - fallDbPerTick, rmsNow);
    s.peakDb = std::max (s.peakDb - fallDbPerTick, peakNow);

    // A peak equal to the mark also renews its time, so a steady tone keeps the mark in place.
    // Once the time has run out the mark falls on every tick until a peak reaches it again.
    if (peakNow >= s.holdDb)
    {
        s.holdDb = peakNow;
        s.holdTime = now;
    }
    else if (now - s.holdTime > holdSeconds)
    {
        s.holdDb -= fallDbPerTick;
    }

    s.maxDb = std::max (s.maxDb, peakNow);
    if (reading.peak > 1.0f)
        s.clipped = true;
}

float LevelMeter::levelProportion (float db) noexcept
{
    // 0 dB gives 60 / 66, about 0.909, the height of the line that paint draws across the bars.
    return (std::clamp (db, shownFloorDb, 6.0f) + 60.0f) / 66.0f;
}

juce::String LevelMeter::peakText (float maxDb)
{
    return maxDb <= shownFloorDb ? juce::String ("-inf") : juce::String (maxDb, 1);
}

//==============================================================================
LevelMeter::LevelMeter (MeterAccumulator& source, const juce::String& caption)
    : clock (highResolutionSeconds), accumulator (source), label (caption)
{
    setTooltip ("Peak (bar) and RMS (inner bar). The number is the highest peak; click to reset.");
    ticks.setPaced (true);
    ticks.start();
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

float LevelMeter::highestPeak() const noexcept
{
    // Starting from restDb, which is below the bar's floor, makes the number read "-inf" until a
    // shown channel has peaked higher.
    float highest = restDb;
    for (int i = 0; i < numChannels; ++i)
        highest = std::max (highest, channels[(size_t) i].maxDb);
    return highest;
}

void LevelMeter::timerCallback()
{
    // Calling an empty std::function would throw, so a cleared clock falls back to the default
    // one.
    const double now = clock ? clock() : highResolutionSeconds();
    const int fed = accumulator.getNumChannels();
    // The state array has two entries: six fed channels show as two, and none fed as one.
    numChannels = fed > 0 ? std::min (fed, 2) : 1;

    // Both channels are taken, so that a channel hidden now brings no stale peak along when
    // it is shown again.
    for (int i = 0; i < MeterAccumulator::maxChannels; ++i)
    {
        const auto reading = accumulator.collect (i);
        if (i < numChannels)
            advance (channels[(size_t) i], reading, now);
    }

    // Falling below the bar's floor changes nothing on screen: repaint only what shows.
    const auto shown = shownNow();
    if (! (shown == lastShown))
    {
        lastShown = shown;
        repaint();
    }
}

LevelMeter::Shown LevelMeter::shownNow() const
{
    const MeterGeometry m ((float) getHeight());
    Shown s;
    s.channels = numChannels;
    for (int i = 0; i < numChannels; ++i)
    {
        const auto& c = channels[(size_t) i];
        // Half a pixel is the finest step that counts as a change. With a bar 132 px high, 1 dB is
        // 4 steps.
        const auto halfPixels = [&m] (float db) { return juce::roundToInt (2.0f * levelProportion (db) * m.barH); };
        s.peak[(size_t) i] = halfPixels (c.peakDb);
        s.rms[(size_t) i] = halfPixels (c.rmsDb);
        // A mark just above the floor can round to 0 and is still drawn, so -1 stands apart from
        // it.
        s.hold[(size_t) i] = c.holdDb > shownFloorDb ? halfPixels (c.holdDb) : -1;
        // A mark can cross 0 dB within the same half pixel, yet its colour changes there.
        s.holdAboveZero[(size_t) i] = c.holdDb > 0.0f;
        s.clipped = s.clipped || c.clipped;
    }
    const float highest = highestPeak();
    s.numberTenths = highest <= shownFloorDb ? INT_MIN : juce::roundToInt (highest * 10.0f);
    return s;
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    // Hidden channels are reset too, since their state stands still while hidden and an old
    // maximum would come back with them. The bars are left to fall by themselves.
    for (auto& c : channels)
    {
        c.holdDb = restDb;
        c.maxDb = restDb;
        c.clipped = false;
    }
    // Keeps the next tick from repainting what this click already repaints.
    lastShown = shownNow();
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const MeterGeometry m (h);

    g.setFont (theme::uiFont (10.5f, juce::Font::bold));
    g.setColour (theme::readableText (Role::textSecondary));
    g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, w, m.top), juce::Justification::centred, true);

    const int n = numChannels;
    // With w = 23 and two channels each bar is 10 wide and the second starts at 13.
    const float barW = (w - 3.0f * (float) (n - 1)) / (float) n;
    const auto base = theme::paletteColour (outputStyle ? Role::blue : Role::green);
    const auto second = outputStyle ? theme::paletteColour (Role::cyan) : theme::inputMeterYellow();

    // The gradient spans the full bar height whatever the level, so a colour belongs to a level
    // and not to the length of the bar. The stops below lie at -24, -6 and -1 dB.
    juce::ColourGradient gradient (theme::darkenedBy (base, 0.7692308f), 0.0f, m.barBottom(), theme::paletteColour (Role::red), 0.0f,
                                   m.barTop, false);
    gradient.addColour (36.0 / 66.0, base);
    gradient.addColour (54.0 / 66.0, second);
    gradient.addColour (59.0 / 66.0, theme::paletteColour (Role::orange));

    for (int i = 0; i < n; ++i)
    {
        const auto& c = channels[(size_t) i];
        const float x = (float) i * (barW + 3.0f);
        const juce::Rectangle<float> body (x, m.barTop, barW, m.barH);

        g.setColour (theme::paletteColour (Role::shadow, 0.35f));
        g.fillRoundedRectangle (body, 2.5f);
        g.setColour (theme::paletteColour (Role::ink, 0.05f));
        g.drawRoundedRectangle (body, 2.5f, 1.0f);

        const float peakY = m.yOf (c.peakDb);
        g.setGradientFill (gradient);
        g.setOpacity (0.4f);
        g.fillRoundedRectangle ({ x, peakY, barW, m.barBottom() - peakY }, 2.0f);

        const float rmsY = m.yOf (c.rmsDb);
        // setOpacity changed the current fill, so the gradient is set afresh to draw the RMS bar
        // opaque.
        g.setGradientFill (gradient);
        g.fillRoundedRectangle ({ x + 0.15f * barW, rmsY, 0.7f * barW, m.barBottom() - rmsY }, 1.5f);

        if (c.holdDb > shownFloorDb)
        {
            g.setColour (theme::paletteColour (c.holdDb > 0.0f ? Role::red : Role::text));
            g.fillRect (juce::Rectangle<float> (x, m.yOf (c.holdDb) - 1.0f, barW, 1.5f));
        }
    }

    g.setColour (theme::paletteColour (Role::text, 0.35f));
    // 0.9090909 is 60 / 66, the place of 0 dB. Rounding puts the line on a whole pixel: for h =
    // 200 it is 39.45, drawn at 39.
    g.fillRect (juce::Rectangle<float> (-2.0f, (float) juce::roundToInt (m.barTop + m.barH - 0.9090909f * m.barH), w + 4.0f, 1.0f));

    bool clipped = false;
    for (int i = 0; i < n; ++i)
        clipped = clipped || channels[(size_t) i].clipped;
    g.setColour (theme::paletteColour (clipped ? Role::red : Role::surfaceLow));
    g.fillRoundedRectangle ({ 2.0f, m.top + 1.0f, std::max (w - 4.0f, 0.0f), std::max (m.clipH - 2.0f, 0.0f) }, 2.0f);

    const float highest = highestPeak();
    g.setFont (theme::monoFont (10.5f));
    g.setColour (theme::readableText (highest > 0.0f ? Role::red : Role::textSecondary));
    g.drawText (peakText (highest), juce::Rectangle<float> (0.0f, m.numberY, w, m.numberH), juce::Justification::centred, true);
}
} // namespace vorant
