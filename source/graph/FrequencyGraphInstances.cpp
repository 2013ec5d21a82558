// The other instances in the host process: the registry subscription, the "Tracks" menu and
// the overlay of their spectra, curves and collisions.

#include "FrequencyGraph.h"

#include "InstanceOverlay.h"
#include "processor/EqProcessor.h"
#include "settings/Translations.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Skins.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
using theme::paletteColour;
using theme::Role;

// Keeps the registry subscription in step with need: it is wanted while collisions are on or at
// least one instance is shown. The registry is called just on a change of that state, so repeated
// calls do not stack up subscriptions.
void FrequencyGraph::updateInstanceSubscription()
{
    const bool active = showCollisions || ! shownInstances.empty();
    if (active != instancesSubscribed && processor.registry != nullptr)
    {
        // Set to true here only with a registry present, which is what lets refreshInstances use
        // the pointer without a null test of its own.
        instancesSubscribed = active;
        if (active)
            processor.registry->subscribe();
        else
            processor.registry->unsubscribe();
    }

    // With nothing left to show, the copied list and the results drawn from it go too, so a later
    // subscription does not start from old data.
    if (! active)
    {
        instances.clear();
        collisions.clear();
        collisionSources = 0;
    }
    repaint();
}

void FrequencyGraph::refreshInstances()
{
    if (! instancesSubscribed)
        return;

    // The list is replaced as a whole, then ids whose instance has gone are dropped from
    // shownInstances. erase returns the following iterator, so the loop must not advance again
    // after it.
    instances = processor.registry->getInstances();
    for (auto it = shownInstances.begin(); it != shownInstances.end();)
    {
        const int id = *it;
        const bool alive = std::any_of (instances.begin(), instances.end(), [id] (const auto& i) { return i.id == id; });
        it = alive ? std::next (it) : shownInstances.erase (it);
    }

    // Emptied before the early return, so that switching collisions off also removes the columns
    // of the previous run.
    collisions.clear();
    collisionSources = 0;
    if (! showCollisions)
        return;

    const auto others = collisionSpectra (instances, processor.instanceId, shownInstances);
    collisionSources = (int) others.size();
    // The own spectrum comes from the same list as the others. If this instance is not in it,
    // there are no collisions to draw, but the source count for the caption stands.
    const auto own = std::find_if (instances.begin(), instances.end(), [this] (const auto& i) { return i.id == processor.instanceId; });
    if (own != instances.end() && ! others.empty())
        collisions = findCollisions (own->spectrum, combineSpectra (others));
}

void FrequencyGraph::setShowCollisions (bool on)
{
    // The flag has to be set before the subscription is updated, and the subscription before the
    // refresh, because refreshInstances returns at once while unsubscribed.
    showCollisions = on;
    ui::write (processor.uiState, ui::collisions, on);
    updateInstanceSubscription();
    refreshInstances();
}

void FrequencyGraph::setInstanceShown (int id, bool shown)
{
    if (shown)
        shownInstances.insert (id);
    else
        shownInstances.erase (id);
    updateInstanceSubscription();
    refreshInstances();
}

void FrequencyGraph::handleInstanceMenuResult (int result)
{
    if (result == instanceMenuCollisions)
    {
        setShowCollisions (! showCollisions);
    }
    else if (result == instanceMenuHideAll)
    {
        shownInstances.clear();
        updateInstanceSubscription();
        refreshInstances();
    }
    else if (result >= instanceMenuBase)
    {
        // An instance's menu result is instanceMenuBase plus its id, so base + 3 toggles instance
        // 3. Results below the base that match neither fixed entry do nothing.
        const int id = result - instanceMenuBase;
        setInstanceShown (id, shownInstances.count (id) == 0);
    }
}

void FrequencyGraph::showInstanceMenu (juce::Component& target)
{
    // Asks the registry directly instead of using the member list, which is empty while
    // unsubscribed; otherwise the first instance could not be picked from the menu.
    const auto list = processor.registry != nullptr ? processor.registry->getInstances() : std::vector<InstanceRegistry::Instance> {};
    auto menu = buildInstanceMenu (list, processor.instanceId, shownInstances, showCollisions);
    menu.setLookAndFeel (&getLookAndFeel()); // a menu is its own window: give it the graph's skin
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe = juce::Component::SafePointer<FrequencyGraph> (this)] (int result)
                        {
                            // The menu answers after this method has returned, possibly when the
                            // graph is gone, hence the SafePointer. Result 0 means it was
                            // dismissed without a choice.
                            if (safe != nullptr && result != 0)
                                safe->handleInstanceMenuResult (result);
                        });
}

//==============================================================================
float FrequencyGraph::instanceNamesLeft() const
{
    // placementLegendRight gives the plot's left edge when there is no legend. With that edge at
    // 60 the names start at 70; with a legend ending at 150 they start at 164.
    const float legendRight = placementLegendRight();
    return legendRight > layout.plot.getX() ? legendRight + 14.0f : layout.plot.getX() + 10.0f;
}

void FrequencyGraph::paintInstances (juce::Graphics& g)
{
    if (! instancesSubscribed)
        return;

    const auto& plot = layout.plot;
    const auto c = coordinates();

    for (size_t i = 0; i < collisions.size(); ++i)
    {
        const auto alphas = collisionAlphas (collisions[i]);
        if (! alphas)
            continue;
        const double f = matchGridFrequency ((int) i);
        // The column reaches a 48th of an octave to either side of its grid frequency: around 1000
        // Hz it runs from about 985.7 to 1014.5 Hz.
        const float x0 = c.xForFrequency (f * std::pow (2.0, -1.0 / 48.0)), x1 = c.xForFrequency (f * std::pow (2.0, 1.0 / 48.0));
        g.setColour (paletteColour (Role::red, alphas->column));
        g.fillRect (juce::Rectangle<float> (x0, plot.getY(), x1 - x0 + 0.5f, plot.getHeight()));
        g.setColour (paletteColour (Role::red, alphas->bar));
        g.fillRect (juce::Rectangle<float> (x0, plot.getBottom() - 5.0f, x1 - x0 + 0.5f, 5.0f));
    }

    // These pointers refer into instances, so that list must not be changed until the painting
    // below is done.
    std::vector<const InstanceRegistry::Instance*> shown;
    for (const auto& instance : instances)
        if (shownInstances.count (instance.id) > 0)
            shown.push_back (&instance);

    for (const auto* instance : shown)
    {
        const auto colour = juce::Colour (instance->colour);
        // Both traces take their frequencies from the match grid by index; gain picks the vertical
        // scale, gain for the curve and level for the spectrum.
        const auto trace = [&] (const std::vector<float>& values, bool gain)
        {
            juce::Path path;
            for (size_t j = 0; j < values.size(); ++j)
            {
                const juce::Point<float> p { c.xForFrequency (matchGridFrequency ((int) j)), gain ? c.yForGain (values[j]) : c.yForLevel (values[j]) };
                if (j == 0)
                    path.startNewSubPath (p);
                else
                    path.lineTo (p);
            }
            return path;
        };
        g.setColour (colour.withAlpha ((juce::uint8) 0xB2));
        g.strokePath (trace (instance->spectrum, false), juce::PathStrokeType (1.2f));
        g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
        theme::strokeDashed (g, trace (instance->curve, true), 5.0f, 4.0f, 1.3f);
    }

    const auto font = theme::uiFont (11.5f);
    g.setFont (font);
    float x = instanceNamesLeft();
    const float y = plot.getY() + 8.0f;
    // The row's height gives way on a low plot: 16 px from a plot height of 32 px, 8 px at 24, and
    // 0 at 16 or less.
    const float h = std::min (std::max (plot.getHeight() - 16.0f, 0.0f), 16.0f);
    float widthLeft = std::max (plot.getRight() - 10.0f - x, 0.0f);
    for (const auto* instance : shown)
    {
        // The 22 px are 15 for the swatch and its gap plus 7 after the name: a 60 px name takes
        // 82. The cap keeps the text within the plot.
        const float e = std::min (widthLeft, theme::textWidth (font, instance->name) + 22.0f);
        g.setColour (juce::Colour (instance->colour));
        g.fillRoundedRectangle (juce::Rectangle<float> (x, y + h / 2.0f - 1.5f, 10.0f, 3.0f), 1.5f);
        g.setColour (readableOnPlot (paletteColour (Role::textSecondary)));
        g.drawText (instance->name, juce::Rectangle<float> (x + 15.0f, y, std::max (e - 15.0f, 0.0f), h), juce::Justification::centredLeft, false);
        x += e;
        widthLeft -= e;
    }

    // The caption follows the last name and gets whatever width the names have left.
    if (showCollisions)
    {
        g.setColour (readableOnPlot (paletteColour (Role::red, (juce::uint8) 0xE6)));
        const auto caption = collisionSources < 1 ? i18n::translate ("Collisions: no other VORANT instance")
                                                  : i18n::translate ("Collisions with tracks: {n}", { { "n", juce::String (collisionSources) } });
        g.drawText (caption, juce::Rectangle<float> (x, y, widthLeft, h), juce::Justification::centredLeft, false);
    }
}

} // namespace vorant
