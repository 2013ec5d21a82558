#include "FrequencyGraph.h"

#include "InstanceOverlay.h"
#include "audio/EqProcessor.h"

#include <algorithm>

namespace vorant
{

void FrequencyGraph::updateInstanceSubscription()
{
    const bool active = showCollisions || ! shownInstances.empty();
    if (active != instancesSubscribed && processor.registry != nullptr)
    {
        instancesSubscribed = active;
        if (active)
            processor.registry->subscribe();
        else
            processor.registry->unsubscribe();
    }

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

    instances = processor.registry->getInstances();
    for (auto it = shownInstances.begin(); it != shownInstances.end();)
    {
        const int id = *it;
        const bool alive = std::any_of (instances.begin(), instances.end(), [id] (const auto& i) { return i.id == id; });
        it = alive ? std::next (it) : shownInstances.erase (it);
    }

    collisions.clear();
    collisionSources = 0;
    if (! showCollisions)
        return;

    const auto others = collisionSpectra (instances, processor.instanceId, shownInstances);
    collisionSources = (int) others.size();
    const auto own = std::find_if (instances.begin(), instances.end(), [this] (const auto& i) { return i.id == processor.instanceId; });
    if (own != instances.end() && ! others.empty())
        collisions = findCollisions (own->spectrum, combineSpectra (others));
}

void FrequencyGraph::setShowCollisions (bool on)
{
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
        const int id = result - instanceMenuBase;
        setInstanceShown (id, shownInstances.count (id) == 0);
    }
}

void FrequencyGraph::showInstanceMenu (juce::Component& target)
{
    const auto list = processor.registry != nullptr ? processor.registry->getInstances() : std::vector<InstanceRegistry::Instance> {};
    auto menu = buildInstanceMenu (list, processor.instanceId, shownInstances, showCollisions);
    menu.setLookAndFeel (&getLookAndFeel()); // a menu is its own window: give it the graph's skin
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe = juce::Component::SafePointer<FrequencyGraph> (this)] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->handleInstanceMenuResult (result);
                        });
}

} // namespace vorant
