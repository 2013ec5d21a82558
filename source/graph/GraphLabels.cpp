/*
 * Chooses which frequencies, gains and analyser levels get a label or grid line, and where the
 * shade above Nyquist begins. Frequency labels and the shade go through the coordinate maps and
 * depend on plot and zoom; gain and level values depend only on the range or floor passed in.
 */
#include "GraphLabels.h"

#include "processor/ValueTexts.h"

#include <cmath>

namespace vorant
{

std::vector<FrequencyLabel> frequencyLabels (const GraphCoordinates& c)
{
    std::vector<FrequencyLabel> labels;
    const float left = c.plot.getX() + 12.0f, right = c.plot.getRight() - 12.0f;

    // The order is a priority: 20, 200, 2000 and 20000 claim their room first, then the fives, and
    // the rest fill gaps of at least 40 px.
    for (int m : { 2, 5, 1, 3, 4, 6, 7, 8, 9 })
    {
        for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        {
            const double f = m * decade;
            if (f < 20.0 || f > 20000.0)
                continue;
            const float x = c.xForFrequency (f);
            if (x < left || x > right)
                continue;

            bool crowded = false;
            for (const auto& placed : labels)
                crowded = crowded || std::abs (placed.x - x) < 40.0f;
            if (crowded)
                continue;

            const auto text = f >= 1000.0 ? juce::String (juce::roundToInt (f / 1000.0)) + "k"
                                          : juce::String (juce::roundToInt (f));
            labels.push_back ({ f, x, text });
        }
    }
    return labels;
}

double gainGridStep (double rangeDb) noexcept
{
    if (rangeDb <= 3.0)
        return 1.0;
    if (rangeDb <= 6.0)
        return 2.0;
    if (rangeDb <= 12.0)
        return 3.0;
    return 6.0;
}

std::vector<double> gainGridValues (double rangeDb)
{
    std::vector<double> values;
    if (! std::isfinite (rangeDb) || rangeDb <= 0.0)
        return values;
    const double step = gainGridStep (rangeDb);
    // Each value is computed from k, so rounding errors do not add up, and the small tolerance
    // keeps the top line. A range of 12 gives -12, -9 .. 12.
    for (int k = 0; -rangeDb + k * step <= rangeDb + 1.0e-6; ++k)
        values.push_back (-rangeDb + k * step);
    return values;
}

juce::String gainLabelText (double db)
{
    // Catches tiny remainders that would otherwise read as a signed zero.
    if (std::abs (db) < 1.0e-6)
        return "0";
    return (db > 0.0 ? "+" : "") + formatDecimals (db, 0);
}

std::vector<int> analyzerScaleLevels (float floorDb)
{
    std::vector<int> levels;
    const int step = floorDb < -100.0f ? 20 : 10;
    // The floor itself gets no label: -90 ends at -80, and -120 ends at -100.
    for (int level = -step; (float) level > floorDb; level -= step)
        levels.push_back (level);
    return levels;
}

float nyquistShadeStart (const GraphCoordinates& c, double sampleRate) noexcept
{
    const float xn = c.xForFrequency (sampleRate / 2.0);
    if (! std::isfinite (xn) || xn >= c.plot.getRight())
        return c.plot.getRight();
    // A Nyquist frequency left of the visible range shades the whole plot.
    return std::max (xn, c.plot.getX());
}

} // namespace vorant
