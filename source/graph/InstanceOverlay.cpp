/*
 * Builds the instance menu and works out what the collision drawing needs, keeping no state
 * between calls. Each menu toggle comes back as a result id, which the caller decodes with the
 * header's constants. The set of shown ids drives both the menu's ticks and the choice of spectra.
 * When it is empty no instance is ticked, yet all the others enter the collision measure.
 */
#include "InstanceOverlay.h"

#include "settings/Translations.h"

#include <cmath>

namespace vorant
{

juce::PopupMenu buildInstanceMenu (const std::vector<InstanceRegistry::Instance>& list, int ownId,
                                   const std::set<int>& shown, bool collisionsOn)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (i18n::translate ("VORANT instances in this project ({n})", { { "n", juce::String ((int) list.size()) } }));

    for (const auto& instance : list)
    {
        juce::PopupMenu::Item item;
        item.colour = juce::Colour (instance.colour);
        if (instance.id == ownId)
        {
            item.text = instance.name + "  (" + i18n::translate ("this one") + ")";
            item.isEnabled = false;
        }
        else
        {
            // Registry ids start at 1, so these results begin at 1001, clear of the two fixed
            // commands.
            item.itemID = instanceMenuBase + instance.id;
            item.text = i18n::translate ("Show {name}", { { "name", instance.name } });
            item.isTicked = shown.count (instance.id) > 0;
        }
        menu.addItem (item);
    }

    if (list.size() < 2)
    {
        menu.addItem (-1, i18n::translate ("No other VORANT instance is loaded"), false);
        menu.addItem (-1, i18n::translate ("Put VORANT on other tracks of this DAW project (bass, kick, vocal...)"), false);
        menu.addItem (-1, i18n::translate ("to see their spectrum here and where they collide with this one"), false);
    }

    menu.addSeparator();
    // A switch left on stays enabled even with a lone instance, so it can still be turned off.
    menu.addItem (instanceMenuCollisions, i18n::translate ("Show collisions"), list.size() >= 2 || collisionsOn, collisionsOn);
    menu.addItem (instanceMenuHideAll, i18n::translate ("Hide all instances"), ! shown.empty(), false);
    return menu;
}

std::optional<CollisionAlphas> collisionAlphas (float measure) noexcept
{
    // Negated so that NaN, which fails the comparison, also gives no alphas.
    if (! (measure >= 0.05f))
        return std::nullopt;
    const auto alpha = [measure] (float k) { return (juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, k * measure)); };
    // A measure of 0.5 gives 255 x 0.08, rounded to 20, for the column and 108 for the bar.
    return CollisionAlphas { alpha (0.16f), alpha (0.85f) };
}

std::vector<std::vector<float>> collisionSpectra (const std::vector<InstanceRegistry::Instance>& list, int ownId,
                                                  const std::set<int>& shown)
{
    std::vector<std::vector<float>> spectra;
    for (const auto& instance : list)
        if (instance.id != ownId && (shown.empty() || shown.count (instance.id) > 0))
            spectra.push_back (instance.spectrum);
    return spectra;
}

} // namespace vorant
