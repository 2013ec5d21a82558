// The frequency graph's context menus: the add-band menu of the empty area and the band menu.
// Each is built as a PopupMenu with a handler for its results, so the items can be read
// without showing the menu.

#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "GraphMenuIds.h"
#include "processor/EqProcessor.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"

namespace vorant
{

namespace
{
    // Turns a click position or a band index into a popup menu and the function that carries out
    // the chosen item, then hands both to JUCE's asynchronous menu. What is enabled or ticked is
    // settled while the menu is built, but the handler runs later, so it holds a SafePointer to
    // the graph and copies of the values it needs. Item ids join the two halves: an entry of a
    // list gets a base id plus its index, and the handler subtracts the base again. Changes to the
    // bands go through bandActions, and the selection is updated after them.
    bool isCut (int type) { return type == BandType::lowCut || type == BandType::highCut; }

    // Types not listed here get a greyed Slope submenu, so a new type with a slope has to be added
    // for its entries to be reachable.
    bool hasSlopeSetting (int type)
    {
        return type == BandType::lowShelf || type == BandType::highShelf || isCut (type) || type == BandType::tiltShelf;
    }

    /** Shelves take their slope in steps of 6 dB/oct up to 96; the cuts take every entry. */
    bool offersSlope (int type, int slope) { return isCut (type) || (slope % 6 == 0 && slope <= 96); }

    // Bands are indexed from 0 but shown from 1, so index 0 reads "Band 1".
    juce::String bandName (int band) { return i18n::translate ("Band {n}", { { "n", juce::String (band + 1) } }); }
} // namespace

// The position is in the same coordinates as layout.plot, which it is tested against.
FrequencyGraph::Menu FrequencyGraph::buildEmptyAreaMenu (juce::Point<float> position)
{
    const auto c = coordinates();
    // Both values are worked out now and copied into the handler, so the new band lands where the
    // click was even if the view changes while the menu is open.
    const double frequency = c.frequencyAtX (position.x);
    const double gain = c.gainAtY (position.y);
    // Adding needs an unused slot and a click inside the plot. If either is missing, the shapes
    // and Paste are greyed, but the menu still opens and the items for all bands stay usable.
    const bool free = bandActions.firstFreeBand() >= 0 && layout.plot.contains (position);
    const int used = bandActions.countUsedBands();

    Menu result;
    auto& menu = result.menu;
    menu.addSectionHeader (i18n::translate ("Add band at {freq}", { { "freq", formatFrequency (frequency, true) } }));
    for (int type = 0; type < numBandTypes; ++type)
        menu.addItem (GraphMenuId::firstType + type, bandTypeNames()[type], free);
    menu.addSeparator();
    menu.addItem (GraphMenuId::paste, i18n::translate ("Paste band"), free && bandActions.clipboardHoldsBand());
    // Selecting all takes two used bands to be enabled, removing all takes one; with a single band
    // only the removal is on offer.
    menu.addItem (GraphMenuId::selectAll, i18n::translate ("Select all bands"), used > 1);
    menu.addItem (GraphMenuId::removeAll, i18n::translate ("Remove all bands"), used > 0);

    result.handle = [safe = juce::Component::SafePointer<FrequencyGraph> (this), frequency, gain] (int id)
    {
        // JUCE reports 0 when the menu is dismissed without a choice, and the SafePointer is null
        // once the graph has been deleted.
        if (safe == nullptr || id == 0)
            return;

        auto& actions = safe->bandActions;
        if (id >= GraphMenuId::firstType && id < GraphMenuId::firstType + numBandTypes)
        {
            auto band = BandActions::defaultBandAt (frequency, gain);
            band.type = id - GraphMenuId::firstType;
            // 0.7071 is about 1 / sqrt (2), the Q at which a second-order cut has no peak at its
            // corner.
            band.q = isCut (band.type) ? 0.7071f : 1.0f;
            band.slope = isCut (band.type) ? 24 : 12;
            // A type without a gain ignores the height of the click: at +6 dB, such a band still
            // starts with gain 0.
            if (! isGainType (band.type))
                band.gain = 0.0f;
            // The free slot was tested when the menu was built, not now, so a negative result is
            // allowed for and leaves the selection as it was.
            const int added = actions.addBand (band);
            if (added >= 0)
                actions.selection.selectOnly (added);
        }
        else if (id == GraphMenuId::paste)
        {
            // -1 names no target band, where the band menu passes its own index. The clicked
            // frequency and gain are not used here.
            const int pasted = actions.pasteBand (-1);
            if (pasted >= 0)
                actions.selection.selectOnly (pasted);
        }
        else if (id == GraphMenuId::removeAll)
        {
            actions.clearAll();
            actions.selection.selectOnly (-1);
        }
        else if (id == GraphMenuId::selectAll)
        {
            safe->selectAllBands();
        }
    };
    return result;
}

FrequencyGraph::Menu FrequencyGraph::buildBandMenu (int band)
{
    Menu result;
    // Tested before the index reaches curves.bands. The empty menu still gets a handler that does
    // nothing, so the result can be used like any other.
    if (band < 0 || band >= numBands)
    {
        result.handle = [] (int) {};
        return result;
    }

    // One copy serves both the ticks and the toggles: a band shown as enabled is switched off by
    // "Enabled", even if its state has changed since the menu was built.
    const auto captured = curves.bands[(size_t) band];
    // Clamped because it indexes the type names.
    const int type = juce::jlimit (0, numBandTypes - 1, (int) captured.type);
    const auto targets = bandActions.targetBands (band);
    const bool multi = targets.size() > 1;
    const juce::String name = bandName (band);
    const juce::String count (targets.size());
    // The arrays behind these lists live only as long as the two variables, so the handler must
    // not capture them.
    const std::initializer_list<i18n::Substitution> named { { "band", name } }, counted { { "n", count } };

    auto& menu = result.menu;
    menu.addSectionHeader (multi ? i18n::translate ("{n} bands selected  -  changes apply to all", { { "n", count } })
                                 : name + "  -  " + bandTypeNames()[type]);

    juce::PopupMenu shapes;
    for (int t = 0; t < numBandTypes; ++t)
        shapes.addItem (GraphMenuId::firstType + t, bandTypeNames()[t], true, t == type);
    menu.addSubMenu (i18n::translate ("Shape"), shapes);

    juce::PopupMenu slopes;
    for (int i = 0; i < (int) slopeList.size(); ++i)
    {
        // The id carries the position in slopeList, not the slope itself, and the handler looks
        // the value up again. Entries a type cannot take are greyed, not left out, which keeps ids
        // and positions in step. For a shelf, 12 would pass (12 % 6 is 0), while 120 would fail
        // the limit of 96.
        const int slope = slopeList[(size_t) i];
        slopes.addItem (GraphMenuId::firstSlope + i, slopeNames()[i], offersSlope (type, slope), slope == captured.slope);
    }
    menu.addSubMenu (i18n::translate ("Slope"), slopes, hasSlopeSetting (type));

    juce::PopupMenu placements;
    for (int p = 0; p < numPlacements; ++p)
        placements.addItem (GraphMenuId::firstPlacement + p, placementNames()[p], true, p == captured.placement);
    menu.addSubMenu (i18n::translate ("Stereo placement"), placements);

    // A split keeps this band for one half and needs a free slot for the other.
    const bool canSplit = captured.placement == placeStereo && bandActions.firstFreeBand() >= 0;
    // With several bands targeted, items that act on the clicked band alone name it, while Reset
    // and Delete give the number of bands instead.
    menu.addItem (GraphMenuId::splitLeftRight, multi ? i18n::translate ("Split {band} into Left + Right", named) : i18n::translate ("Split into Left + Right"), canSplit);
    menu.addItem (GraphMenuId::splitMidSide, multi ? i18n::translate ("Split {band} into Mid + Side", named) : i18n::translate ("Split into Mid + Side"), canSplit);
    menu.addSeparator();

    menu.addItem (GraphMenuId::enabled, i18n::translate ("Enabled"), true, captured.on);
    menu.addItem (GraphMenuId::dynamic, i18n::translate ("Dynamic"), isGainType (type), captured.dynamic);
    // The tick comes from the engine, as solo is not read from the captured band.
    menu.addItem (GraphMenuId::solo, multi ? i18n::translate ("Solo {band}", named) : i18n::translate ("Solo"), true, processor.engine.getSoloBand() == band);
    menu.addSeparator();

    menu.addItem (GraphMenuId::duplicate, (multi ? i18n::translate ("Duplicate {band}", named) : i18n::translate ("Duplicate")));
    menu.addItem (GraphMenuId::copy, (multi ? i18n::translate ("Copy settings of {band}", named) : i18n::translate ("Copy settings")));
    menu.addItem (GraphMenuId::paste, multi ? i18n::translate ("Paste settings to {band}", named) : i18n::translate ("Paste settings"), bandActions.clipboardHoldsBand());
    menu.addItem (GraphMenuId::reset, (multi ? i18n::translate ("Reset {n} bands", counted) : i18n::translate ("Reset band")));
    menu.addItem (GraphMenuId::deleteBands, (multi ? i18n::translate ("Delete {n} bands", counted) : i18n::translate ("Delete band")));

    if (multi)
    {
        menu.addSeparator();
        menu.addItem (GraphMenuId::selectOnly, i18n::translate ("Select only {band}", { { "band", name } }));
    }

    result.handle = [safe = juce::Component::SafePointer<FrequencyGraph> (this), band, captured] (int id)
    {
        if (safe == nullptr || id == 0)
            return;

        auto& actions = safe->bandActions;
        // The first match wins, so the three id ranges must stay clear of each other and of the
        // single ids below. The slope range grows with slopeList.
        if (id >= GraphMenuId::firstType && id < GraphMenuId::firstType + numBandTypes)
            actions.setType (band, id - GraphMenuId::firstType);
        else if (id >= GraphMenuId::firstSlope && id < GraphMenuId::firstSlope + (int) slopeList.size())
            actions.setSlope (band, slopeList[(size_t) (id - GraphMenuId::firstSlope)]);
        else if (id >= GraphMenuId::firstPlacement && id < GraphMenuId::firstPlacement + numPlacements)
            actions.setPlacement (band, id - GraphMenuId::firstPlacement);
        else if (id == GraphMenuId::splitLeftRight || id == GraphMenuId::splitMidSide)
        {
            // True asks for mid and side, false for left and right. Both halves are selected
            // afterwards, with the clicked band as the leading one.
            const int copy = actions.splitBand (band, id == GraphMenuId::splitMidSide);
            if (copy >= 0)
                actions.selection.set ({ band, copy }, band);
        }
        else if (id == GraphMenuId::enabled)   actions.setEnabled (band, ! captured.on);
        else if (id == GraphMenuId::dynamic)   actions.setDynamic (band, ! captured.dynamic);
        else if (id == GraphMenuId::solo)      actions.toggleSolo (band);
        else if (id == GraphMenuId::duplicate)
        {
            const int copy = actions.duplicateBand (band);
            if (copy >= 0)
                actions.selection.selectOnly (copy);
        }
        else if (id == GraphMenuId::copy)      actions.copyBand (band);
        else if (id == GraphMenuId::paste)     actions.pasteBand (band);
        else if (id == GraphMenuId::reset)     actions.resetBands (band);
        else if (id == GraphMenuId::deleteBands)
        {
            // The selection is replaced only after the delete, so deleteBands still finds it as it
            // was when the item was chosen.
            actions.deleteBands (band);
            actions.selection.selectOnly (-1);
        }
        else if (id == GraphMenuId::selectOnly)
            safe->selectBand (band);
        else
            return;

        // Handled choices end here; an id that matches nothing has already returned.
        safe->repaint();
    };
    return result;
}

void FrequencyGraph::showMenu (Menu built)
{
    // A menu window is a desktop window of its own: without this it would take JUCE's
    // default look instead of the skin the graph is drawn in.
    built.menu.setLookAndFeel (&getLookAndFeel());
    // This returns at once. The handler is moved into the call because it runs when the menu
    // closes, after the parameter is gone.
    built.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), std::move (built.handle));
}

void FrequencyGraph::showEmptyAreaMenu (juce::Point<float> position) { showMenu (buildEmptyAreaMenu (position)); }

void FrequencyGraph::showBandMenu (int band) { showMenu (buildBandMenu (band)); }

} // namespace vorant
