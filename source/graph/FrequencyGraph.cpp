#include "FrequencyGraph.h"

#include "theme/Skins.h"

#include <cmath>

namespace vorant
{
using theme::Palette;

FrequencyGraph::FrequencyGraph (VorantAudioProcessor&, BandActions& actions) : bandActions (actions)
{
    bandActions.selection.onChange = [this]
    {
        if (onSelectionChanged)
            onSelectionChanged (bandActions.selection.primary);
    };
}

FrequencyGraph::~FrequencyGraph()
{
    bandActions.selection.onChange = nullptr;
}

bool FrequencyGraph::keyPressed (const juce::KeyPress&)
{
    return false;
}

void FrequencyGraph::paint (juce::Graphics& g)
{
    // 20 Hz to 20 kHz on a logarithmic axis, ±12 dB: the grid the curves will sit on.
    const auto plot = getLocalBounds().toFloat().reduced (1.0f);
    if (plot.isEmpty())
        return;

    const auto xOf = [&] (double hz) { return plot.getX() + plot.getWidth() * (float) (std::log10 (hz / 20.0) / 3.0); };
    for (double decade = 20.0; decade < 20000.0; decade *= 10.0)
    {
        for (int step = 1; step < 10; ++step)
        {
            const double hz = decade * step;
            if (hz <= 20.0 || hz >= 20000.0)
                continue;
            const bool major = step == 5 || step == 1;
            g.setColour (theme::paletteColour (major ? Palette::gridMajor : Palette::gridMinor));
            g.fillRect (xOf (hz), plot.getY(), 1.0f, plot.getHeight());
        }
    }

    for (int line = 1; line < 6; ++line)
    {
        g.setColour (theme::paletteColour (line == 3 ? Palette::gridMajor : Palette::gridMinor));
        g.fillRect (plot.getX(), plot.getY() + plot.getHeight() * (float) line / 6.0f, plot.getWidth(), 1.0f);
    }
}
} // namespace vorant
