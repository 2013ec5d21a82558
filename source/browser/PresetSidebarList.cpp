/*
 * Lays out, paints and answers the mouse for one flat vector of rows, which rebuild makes from the
 * model, the tab, the search text and the set of expanded categories. Painting and hit testing
 * measure that same vector, so what is drawn and what is clicked agree as long as a change to any
 * of these inputs is followed by rebuild. A click on a preset goes out to PresetActions, while a
 * click on a category header changes the set and rebuilds here. Preset rows hold indices into the
 * model's list, which can go stale when that list changes, whereas the thumbnail curves are cached
 * by preset id and outlive a rebuild.
 */
#include "PresetSidebar.h"

#include "PresetActions.h"
#include "PresetMenus.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/CategoryIcons.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
using theme::Role;

PresetSidebar::List::List (PresetManager& presetModel, PresetActions& presetActions)
    : model (presetModel), actions (presetActions)
{
}

void PresetSidebar::List::rebuild()
{
    // The hover index survives a rebuild while it is in range, whatever row it now points at. It
    // has to be dropped beyond the end, because mouseMove reads the previous hover row from the
    // vector.
    rows = buildPresetRows (model, tab, query, expanded);
    if (! juce::isPositiveAndBelow (hoverRow, (int) rows.size()))
        hoverRow = -1;
    // The width stays as the owner set it and only the height follows the rows. The explicit
    // repaint covers new rows that add up to the old height, where setSize changes nothing.
    setSize (getWidth(), listHeight (rows));
    repaint();
}

void PresetSidebar::List::forgetUserThumbnails()
{
    // Erasing from a map returns the next iterator and leaves the others valid, so each pass
    // advances exactly once.
    for (auto it = thumbnails.begin(); it != thumbnails.end();)
        it = it->first.startsWith ("user:") ? thumbnails.erase (it) : std::next (it);
}

const std::vector<float>& PresetSidebar::List::thumbnailOf (int presetIndex)
{
    const auto id = juce::isPositiveAndBelow (presetIndex, model.presets.size()) ? model.presets.getReference (presetIndex).id
                                                                                 : juce::String();
    // Map nodes do not move, so the returned reference holds while other curves are added, until
    // forgetUserThumbnails erases its entry. An empty vector counts as not computed yet. Indices
    // out of range share the entry under the empty id.
    auto& values = thumbnails[id];
    if (values.empty())
        values = thumbnailCurve (model, presetIndex);
    return values;
}

void PresetSidebar::List::expandCategoryOf (const juce::String& id)
{
    // Changes only the set, so the new rows appear with the next rebuild. An unknown id changes
    // nothing.
    const int index = model.indexOfId (id);
    if (index >= 0)
        expanded.insert (libraryGroupOf (model.presets.getReference (index)));
}

juce::Rectangle<int> PresetSidebar::List::rowBoundsOf (const juce::String& id) const
{
    // A preset in a collapsed category, or one filtered out by the tab or search, has no row and
    // gives the empty rectangle. To scroll to it, expand its category and rebuild first.
    const int row = presetRowOf (rows, model, id);
    if (row < 0)
        return {};
    return { 0, rowTop (rows, row), getWidth(), rowHeight (RowKind::preset) };
}

int PresetSidebar::List::rowAt (int y) const
{
    // The namespace is needed: this method's own name hides the free function.
    return vorant::rowAt (rows, y);
}

juce::String PresetSidebar::List::tooltipFor (int presetIndex) const
{
    if (! juce::isPositiveAndBelow (presetIndex, model.presets.size()))
        return {};
    return presetTooltip (model.presets.getReference (presetIndex));
}

bool PresetSidebar::List::isCollapsed (const juce::String& key) const
{
    // Tells the header which chevron to draw. The set counts only on the All tab without a search,
    // so elsewhere a header is drawn as open whatever the set holds.
    return tab == ui::PresetTab::all && query.isEmpty() && expanded.count (key) == 0;
}

//==============================================================================
void PresetSidebar::List::mouseMove (const juce::MouseEvent& e)
{
    const int r = rowAt (e.y);
    if (r == hoverRow)
        return;

    const int previous = hoverRow;
    hoverRow = r;
    setTooltip (r >= 0 && rows[(size_t) r].kind == RowKind::preset ? tooltipFor (rows[(size_t) r].presetIndex) : juce::String());

    // Only the row left and the row entered are redrawn; -1 stands for no row and is skipped.
    for (const int row : { previous, r })
        if (row >= 0)
            repaint (0, rowTop (rows, row), getWidth(), rowHeight (rows[(size_t) row].kind));
}

void PresetSidebar::List::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    repaint();
}

void PresetSidebar::List::mouseUp (const juce::MouseEvent& e)
{
    const int r = rowAt (e.y);
    // A release after a drag is not a click, so it neither loads a preset nor toggles a category.
    if (r < 0 || e.mouseWasDraggedSinceMouseDown())
        return;

    // A copy, because rebuild replaces the vector and would leave a reference dangling if an
    // action led to one.
    const auto row = rows[(size_t) r];
    if (row.kind == RowKind::preset)
    {
        // The menu is tested first, so a popup click on the heart opens the menu and leaves the
        // favorite alone. In a list 260 wide, the heart takes clicks with x above 220.
        if (e.mods.isPopupMenu())
            actions.showPresetMenu (row.presetIndex, this, { 0, rowTop (rows, r), getWidth(), rowHeight (row.kind) });
        else if (e.x > getWidth() - heartColumn)
            actions.toggleFavorite (row.presetIndex);
        else
            actions.load (row.presetIndex);
    }
    else if (row.kind == RowKind::categoryHeader && tab == ui::PresetTab::all && query.isEmpty())
    {
        // Erasing nothing means the category was collapsed, so it is inserted instead: one click
        // toggles it. The key is the untranslated row text, which isCollapsed looks up too.
        if (expanded.erase (row.text) == 0)
            expanded.insert (row.text);
        rebuild();
    }
}

//==============================================================================
void PresetSidebar::List::paint (juce::Graphics& g)
{
    // Rows above the clip are measured but not painted, since y has to add up from the top. With a
    // clip from 100 to 200, a row ending at 100 is skipped and a row starting at 200 ends the
    // loop.
    const auto clip = g.getClipBounds();
    int y = 0;

    for (int i = 0; i < (int) rows.size() && y < clip.getBottom(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const int h = rowHeight (row.kind);

        if (y + h > clip.getY())
        {
            switch (row.kind)
            {
                case RowKind::categoryHeader: paintCategoryHeader (g, row, y, i == hoverRow); break;
                case RowKind::genresHeader:   paintGenresHeader (g, y); break;
                case RowKind::message:        paintMessage (g, row, y); break;
                case RowKind::preset:         paintPreset (g, row, y, i == hoverRow); break;
            }
        }
        y += h;
    }
}

void PresetSidebar::List::paintCategoryHeader (juce::Graphics& g, const PresetRow& row, int y, bool hovered) const
{
    const float w = (float) getWidth();
    const float top = (float) y;

    if (hovered)
    {
        g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x0a));
        g.fillRoundedRectangle (2.0f, top + 2.0f, w - 4.0f, 32.0f, 8.0f);
    }

    const auto c = theme::categoryColour (row.text);
    g.setColour (c.withAlpha ((juce::uint8) 0x29));
    g.fillEllipse (3.0f, top + 4.0f, 28.0f, 28.0f);
    theme::drawCategoryIcon (g, row.text, { 8.0f, top + 9.0f, 18.0f, 18.0f }, c);

    theme::drawIcon (g, isCollapsed (row.text) ? theme::Icon::chevronRight : theme::Icon::chevronDown,
                     { w - 20.0f, top + 11.0f, 14.0f, 14.0f }, theme::paletteColour (Role::textSecondary));

    g.setFont (theme::uiFont (11.5f));
    g.setColour (theme::readableText (Role::textDim));
    g.drawText (juce::String (row.count), juce::Rectangle<float> (w - 54.0f, top + 2.0f, 30.0f, 32.0f),
                juce::Justification::centredRight, false);

    g.setFont (categoryNameFont());
    g.setColour (theme::paletteColour (Role::text, (juce::uint8) 0xeb));
    // Translated for display only. The icon, the colour and the expanded set go by the raw text,
    // so they do not depend on the language.
    g.drawText (i18n::translate (row.text), categoryNameArea (w).translated (0.0f, top), juce::Justification::centredLeft, true);
}

void PresetSidebar::List::paintGenresHeader (juce::Graphics& g, int y) const
{
    const float w = (float) getWidth();
    g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x1a));
    g.fillRect (8.0f, (float) y + 6.0f, w - 16.0f, 1.0f);

    g.setFont (theme::uiFont (11.0f, juce::Font::bold));
    g.setColour (theme::readableText (Role::textSecondary));
    g.drawText (i18n::translate ("GENRES"), juce::Rectangle<float> (8.0f, (float) y + 8.0f, w - 16.0f, 22.0f),
                juce::Justification::centredLeft, true);
}

void PresetSidebar::List::paintMessage (juce::Graphics& g, const PresetRow& row, int y) const
{
    g.setFont (theme::uiFont (13.0f));
    g.setColour (theme::readableText (Role::textDim));
    g.drawFittedText (row.text, { 12, y + 8, getWidth() - 24, 54 }, juce::Justification::centred, 3);
}

void PresetSidebar::List::paintPreset (juce::Graphics& g, const PresetRow& row, int y, bool hovered)
{
    // A row built before the model's list shrank shows nothing until the next rebuild.
    if (! juce::isPositiveAndBelow (row.presetIndex, model.presets.size()))
        return;

    const auto& entry = model.presets.getReference (row.presetIndex);
    const bool current = entry.id == model.currentId;
    const float w = (float) getWidth();
    const float top = (float) y;
    const auto card = juce::Rectangle<float> (14.0f, top + 2.0f, w - 18.0f, 42.0f);

    // The current row's texts lie on its tint, strongest at its left, where they start.
    const auto currentTint = theme::paletteColour (Role::accent, (juce::uint8) 0x52);
    const auto onRow = [&] (juce::Colour text) { return current ? theme::readableOnFill (text, currentTint) : theme::readableText (text); };
    if (current)
    {
        g.setGradientFill (juce::ColourGradient (currentTint, card.getX(), 0.0f,
                                                 theme::paletteColour (Role::blue, (juce::uint8) 0x1f), card.getRight(), 0.0f, false));
        g.fillRoundedRectangle (card, 9.0f);
        g.setColour (theme::paletteColour (Role::accent, (juce::uint8) 0xbf));
        g.drawRoundedRectangle (card.reduced (0.5f), 9.0f, 1.0f);
    }
    else if (hovered)
    {
        g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x0d));
        g.fillRoundedRectangle (card, 9.0f);
    }

    drawThumbnail (g, row.presetIndex, { 22.0f, top + 10.0f, 38.0f, 26.0f }, current);

    // Names start at 70 and end at w - 34, just short of the heart at w - 31. At a width of 260
    // that leaves 156 for the text.
    const float tw = w - 104.0f;
    const auto nameFont = theme::uiFont (13.5f, current ? juce::Font::bold : juce::Font::plain);
    g.setFont (nameFont);
    if (! entry.valid)
        g.setColour (onRow (theme::paletteColour (Role::red, (juce::uint8) 0xcc)));
    else
        g.setColour (onRow (current ? theme::paletteColour (Role::text) : theme::paletteColour (Role::text, (juce::uint8) 0xd9)));
    g.drawText (entry.name, juce::Rectangle<float> (70.0f, top + 6.0f, tw, 34.0f * 0.55f), juce::Justification::bottomLeft, true);

    if (current && model.isModified())
    {
        // The dot sits 5 after the name, measured in the bold font of the current row. A name 80
        // wide puts it at 155; at a list width of 260 a long name is capped at 148, so the dot
        // spans 223 to 229 and stops where the heart begins.
        const float x = 70.0f + juce::jmin (theme::textWidth (nameFont, entry.name), tw - 8.0f) + 5.0f;
        g.setColour (theme::paletteColour (Role::orange));
        g.fillEllipse (x, top + 14.7f, 6.0f, 6.0f);
    }

    g.setFont (theme::uiFont (11.0f));
    g.setColour (onRow (theme::paletteColour (Role::textDim)));
    g.drawText (i18n::translate (entry.description), juce::Rectangle<float> (70.0f, top + 24.7f, tw, 15.3f),
                juce::Justification::topLeft, true);

    const auto heart = juce::Rectangle<float> (w - 31.0f, top + 15.0f, 16.0f, 16.0f);
    // The order decides: a favorite shows its filled heart at all times, hovering gives a stronger
    // outline than being current, and other rows show none.
    if (model.favorites.contains (entry.id))
        theme::drawIcon (g, theme::Icon::heartFilled, heart, theme::categoryColour ("Favorites"));
    else if (hovered)
        theme::drawIcon (g, theme::Icon::heart, heart, theme::paletteColour (Role::textSecondary, (juce::uint8) 230));
    else if (current)
        theme::drawIcon (g, theme::Icon::heart, heart, theme::paletteColour (Role::textSecondary, (juce::uint8) 128));
}

void PresetSidebar::List::drawThumbnail (juce::Graphics& g, int presetIndex, juce::Rectangle<float> box, bool current)
{
    // The index is used unchecked here; paintPreset has already tested it against the model's
    // list.
    const auto& entry = model.presets.getReference (presetIndex);
    const auto& values = thumbnailOf (presetIndex);

    g.setColour (theme::paletteColour (Role::shadow, (juce::uint8) 0x4c));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x14));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    if (box.getWidth() > 4.0f)
        g.fillRect (box.getX() + 2.0f, (float) (int) box.getCentreY(), box.getWidth() - 4.0f, 1.0f);

    juce::Path curve;
    // In the 26 high box that paintPreset passes, this is 0.91 pixels per unit, so a value of 12
    // lies 10.92 above the centre, just inside the limit of 11. Larger values are flattened at the
    // edge by the clamp below.
    const float scale = box.getHeight() * 0.42f / 12.0f;
    for (int k = 0; k < (int) values.size(); ++k)
    {
        const float x = box.getX() + 2.0f + (float) k * (box.getWidth() - 4.0f) / (float) (thumbnailPoints - 1);
        const float y = juce::jlimit (box.getY() + 2.0f, box.getBottom() - 2.0f, box.getCentreY() - values[(size_t) k] * scale);
        if (k == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }

    // User presets share one colour whatever their category says.
    const auto c = theme::categoryColour (entry.isFactory ? entry.category : juce::String ("User"));
    g.setColour (c.withAlpha ((juce::uint8) (current ? 0xff : 0xcc)));
    g.strokePath (curve, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace vorant
