/*
 * Shows the searchable preset list with its tabs, its buttons and a card for the current preset.
 * Tab and search text are handed to the list, which is then rebuilt; saving and the options menu
 * go to the actions object. Changes from outside arrive in two ways: presetListChanged replaces
 * rows whose indices have gone stale, and the timer polls the current preset's id and modified
 * state. The preset files are checked again when the sidebar becomes visible or its window gains
 * the focus.
 */
#include "PresetSidebar.h"

#include "PresetSidebarIds.h"

#include "PresetActions.h"
#include "processor/EqProcessor.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
using theme::Role;

namespace
{
    // Taken off the list's width whether or not the bar is showing, so the rows keep their width
    // when it comes and goes.
    constexpr int scrollBarThickness = 8;
    constexpr int cardHeight = 96;
    /** The list area must be higher than this for the current-preset card to show. */
    constexpr int cardMinimumListHeight = 360;
} // namespace

// The tab labels must stand in the order of ui::PresetTab, because the selected index is cast
// straight to that type. The model is taken from the actions object, so both work on the same
// presets; it must outlive the sidebar, whose destructor still calls it.
PresetSidebar::PresetSidebar (EqProcessor& p, PresetActions& presetActions)
    : processor (p),
      model (presetActions.getModel()),
      actions (presetActions),
      modifiedState (p, model),
      hideButton (theme::Icon::presetPanel, Role::textSecondary),
      tabs ({ "All", "Favorites", "User" }),
      list (std::make_unique<List> (model, presetActions)),
      saveAsButton ("+   Save as..."),
      optionsButton (theme::Icon::more, Role::textSecondary)
{
    hideButton.setTooltip ("Hide the preset browser");
    hideButton.setComponentID (ids::presets::hide);
    hideButton.onClick = [this] { if (onHide) onHide(); };
    addAndMakeVisible (hideButton);

    searchBox.setComponentID (ids::presets::search);
    searchBox.setMultiLine (false);
    // The left indent keeps the text clear of the search icon, which paint() places 8 to 24 px
    // into the box.
    searchBox.setIndents (32, 0);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setFont (theme::uiFont (14.0f));
    searchBox.setEscapeAndReturnKeysConsumed (false);
    searchBox.setTooltip ("Search by name, category, description or feature (e.g. \"vocal\", \"dynamic\", \"mid/side\")");
    applySearchPlaceholder();
    searchBox.onTextChange = [this] { searchChanged(); };
    // searchChanged() is called directly, so the rows follow whether or not clear() reports a
    // change of text.
    searchBox.onEscapeKey = [this]
    {
        searchBox.clear();
        searchChanged();
    };
    addAndMakeVisible (searchBox);

    tabs.setComponentID (ids::presets::tabs);
    tabs.setTooltip ("All presets, your favorites, or your own user presets");
    tabs.selectedIndex = (int) ui::read (processor.uiState, ui::presetTab);
    tabs.onChange = [this] (int index) { selectTab (index); };
    addAndMakeVisible (tabs);

    viewport.setComponentID (ids::presets::list);
    // The false leaves ownership with the list's unique_ptr; the viewport must not delete it as
    // well.
    viewport.setViewedComponent (list.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);

    saveAsButton.setComponentID (ids::presets::saveAs);
    saveAsButton.setTooltip ("Save the current settings as a new user preset");
    saveAsButton.onClick = [this] { actions.saveAs(); };
    addAndMakeVisible (saveAsButton);

    optionsButton.setComponentID (ids::presets::options);
    optionsButton.framed = true;
    optionsButton.setTooltip ("More: load file, open folder, revert, copy/paste settings, default preset");
    optionsButton.onClick = [this] { actions.showOptionsMenu (&optionsButton); };
    addAndMakeVisible (optionsButton);

    list->tab = static_cast<ui::PresetTab> (tabs.selectedIndex);
    // Recording the id now keeps the first timer call from taking the preset already loaded for a
    // change and scrolling to it.
    lastPresetId = model.currentId;
    list->expandCategoryOf (lastPresetId);
    model.addListener (this);
    model.refreshIfChanged();
    // Called in any case, since refreshIfChanged() may find nothing new and the first rows still
    // have to be built.
    refresh();
    juce::Desktop::getInstance().addFocusChangeListener (this);
    ticks.start();
}

PresetSidebar::~PresetSidebar()
{
    // The callbacks are ended before any member is destroyed, as they use the list and the
    // viewport. The viewport then lets go of the list, so it keeps no pointer to a deleted
    // component.
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    model.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void PresetSidebar::refresh()
{
    // The width is set before the rebuild; position and height are carried over unchanged.
    list->setBounds (list->getX(), list->getY(), juce::jmax (0, viewport.getWidth() - scrollBarThickness), list->getHeight());
    list->rebuild();
    repaint();
}

void PresetSidebar::presetListChanged()
{
    // Rows hold indices into the model's list: a rebuilt list makes them stale at once.
    // A user preset saved anew shows its new curve. The view keeps showing the rows it
    // showed, wherever files added above them moved them.
    const int top = viewport.getViewPositionY();
    // The place has to be read from the old rows, before refresh() replaces them. If the view
    // began at 50, 14 px into a preset at 36, and one 46 px row is added above, that preset moves
    // to 82 and the view to 96.
    const auto place = placeAt (list->getRows(), top);
    list->forgetUserThumbnails();
    refresh();
    viewport.setViewPosition (viewport.getViewPositionX(), topOfPlace (list->getRows(), place, top));
}

void PresetSidebar::visibilityChanged()
{
    // isShowing() also requires every parent to be visible, so nothing is read while the sidebar
    // is hidden along with its parent.
    if (isShowing())
        model.refreshIfChanged();
}

void PresetSidebar::globalFocusChanged (juce::Component* focused)
{
    // The window gains the focus when the focus comes into it from another window or from
    // none (another program); moves inside it read nothing.
    auto* window = getTopLevelComponent();
    const bool inWindow = focused != nullptr && (focused == window || window->isParentOf (focused));
    const bool gained = inWindow && ! focusInWindow;
    // Recorded even while the sidebar is hidden; otherwise a later move inside the window would
    // count as gaining the focus.
    focusInWindow = inWindow;
    if (gained && isShowing())
        model.refreshIfChanged();
}

void PresetSidebar::favouritesChanged()
{
    // Favourites affect neither the layout nor the card, so rebuilding the rows is enough.
    list->rebuild();
}

void PresetSidebar::languageChanged()
{
    // The search box and the message row hold text that is already translated, so both have to be
    // made again in the new language.
    applySearchPlaceholder();
    model.refresh();
    refresh();
}

void PresetSidebar::lookAndFeelChanged()
{
    // The placeholder's colour is handed over as a value, so a new look reaches it only by setting
    // it again.
    applySearchPlaceholder();
}

void PresetSidebar::applySearchPlaceholder()
{
    searchBox.setTextToShowWhenEmpty (i18n::translate ("Search presets..."), theme::readableText (Role::textDim));
}

void PresetSidebar::selectTab (int index)
{
    // The index is clamped before the cast, so only a listed tab is stored. The constructor reads
    // the stored value back, and a sidebar created later opens on the same tab.
    const auto tab = static_cast<ui::PresetTab> (juce::jlimit (0, (int) ui::presetTab.last, index));
    ui::write (processor.uiState, ui::presetTab, tab);
    list->tab = tab;
    list->rebuild();
    viewport.setViewPosition (0, 0);
}

void PresetSidebar::searchChanged()
{
    list->query = searchBox.getText().trim();
    list->rebuild();
}

//==============================================================================
void PresetSidebar::resized()
{
    const int w = juce::jmax (0, getWidth() - 28);
    const int h = juce::jmax (0, getHeight() - 24);
    auto area = juce::Rectangle<int> (14, 12, w, h);

    titleArea = area.removeFromTop (28);
    hideButton.setBounds (14 + w - 28, 13, 28, 26);
    area.removeFromTop (8);
    searchBox.setBounds (area.removeFromTop (36));
    area.removeFromTop (10);
    tabs.setBounds (area.removeFromTop (32));
    area.removeFromTop (8);

    auto buttons = area.removeFromBottom (38);
    optionsButton.setBounds (buttons.removeFromRight (44));
    buttons.removeFromRight (8);
    saveAsButton.setBounds (buttons);
    area.removeFromBottom (10);

    // The fixed parts and margins take 194 px of the height. At 555 px the list area is 361, so
    // the card and its gap take 104 and leave 257; at 554 it is 360 and the list keeps all of it.
    if (area.getHeight() > cardMinimumListHeight)
    {
        cardArea = area.removeFromBottom (cardHeight);
        area.removeFromBottom (8);
    }
    else
    {
        cardArea = {};
    }

    viewport.setBounds (area);
    // The list's width derives from the viewport's, so it must be updated after the viewport has
    // its new bounds.
    refresh();
}

void PresetSidebar::paint (juce::Graphics& g)
{
    auto label = titleArea.toFloat();
    label.removeFromRight (juce::jmin (label.getWidth(), 34.0f)); // the hide button's place
    theme::drawSectionLabel (g, "Presets", label, theme::readableText (theme::paletteColour (Role::text, (juce::uint8) 0xe6)));

    const auto box = searchBox.getBounds().toFloat();
    // The 36 px box counts as 32 here, which puts the 16 px icon (32 - 16) / 2 = 8 px from its
    // left edge.
    const float iconX = box.getX() + (juce::jmin (box.getHeight(), 32.0f) - 16.0f) / 2.0f;
    theme::drawIcon (g, theme::Icon::search, { iconX, box.getCentreY() - 8.0f, 16.0f, 16.0f },
                     theme::paletteColour (Role::textSecondary));

    const auto view = viewport.getBounds();
    g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x0f));
    g.fillRect (view.getX(), view.getY() - 4, view.getWidth(), 1);

    if (! cardArea.isEmpty())
        paintCard (g);
}

void PresetSidebar::paintCard (juce::Graphics& g) const
{
    const auto card = cardArea.toFloat();
    const auto fill = theme::paletteColour (Role::shadow, (juce::uint8) 0x38);
    g.setColour (fill);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x14));
    g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);

    auto text = card.reduced (12.0f, 9.0f);
    const int index = model.indexOfId (model.currentId);
    // Null when the settings match no listed preset, such as after loading a file; the texts below
    // then use fixed wording.
    const PresetEntry* entry = index >= 0 ? &model.presets.getReference (index) : nullptr;
    const bool modified = model.isModified();

    g.setFont (theme::uiFont (13.5f, juce::Font::bold));
    g.setColour (theme::readableOnFill (theme::paletteColour (Role::text), fill));
    g.drawText (model.currentName, text.removeFromTop (18.0f), juce::Justification::centredLeft, true);

    juce::String kind;
    if (entry != nullptr)
        kind = (entry->isFactory ? i18n::translate ("Factory") : i18n::translate ("User")) + "  |  " + featureText (*entry);
    else
        kind = i18n::translate ("Not from the library");
    if (modified)
        kind = i18n::translate ("Modified") + "  |  " + kind;

    g.setFont (theme::uiFont (11.0f, juce::Font::bold));
    g.setColour (theme::readableOnFill (theme::paletteColour (modified ? Role::orange : Role::textSecondary), fill));
    g.drawText (kind, text.removeFromTop (16.0f), juce::Justification::centredLeft, true);

    const auto description = entry != nullptr ? i18n::translate (entry->description)
                                              : i18n::translate ("Loaded from a file or pasted settings.");
    g.setFont (theme::uiFont (11.5f));
    g.setColour (theme::readableOnFill (theme::paletteColour (Role::textSecondary), fill));
    // Of the 78 px inside the card's margins, the two lines above leave 44 for up to three lines.
    // The scale of 1.0 keeps the text from being squeezed horizontally.
    g.drawFittedText (description, text.toNearestInt(), juce::Justification::topLeft, 3, 1.0f);
}

void PresetSidebar::timerCallback()
{
    const auto id = model.currentId;
    const bool modified = modifiedState.get();
    const bool idChanged = id != lastPresetId;

    if (idChanged)
    {
        lastPresetId = id;
        list->expandCategoryOf (id);
        list->rebuild();

        const auto row = list->rowBoundsOf (id);
        // Scrolls only if the row is not wholly in view, and puts it a third of the way down: a
        // row at 500 in a 300 px view gives 400. The bounds are empty when the tab or search
        // leaves the preset out.
        if (! row.isEmpty() && ! viewport.getViewArea().contains (row))
            viewport.setViewPosition (0, juce::jmax (0, row.getY() - viewport.getHeight() / 3));
        repaint();
    }
    else if (modified != lastModified)
    {
        // With the same preset still loaded, only the list and the card are repainted; rows and
        // scroll position stay.
        list->repaint();
        repaint (cardArea);
    }

    // This must run before lastModified is overwritten, or a change of the modified state would go
    // unreported.
    ticks.tick (idChanged || modified != lastModified);
    lastModified = modified;
}
} // namespace vorant
