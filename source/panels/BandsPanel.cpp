/*
 * Keeps a copy of the processor's bands and draws it as clickable chips. The timer compares a
 * change count, refresh() updates the copy, and layoutChips() turns it into rectangles that
 * painting and mouse handling both use, so a click hits what is drawn. User actions go out through
 * BandActions or onBandClicked, and their effect on the bands comes back with a later poll. The
 * selection is read live from BandActions and is not part of the copy.
 */
#include "BandsPanel.h"

#include "processor/EqProcessor.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"

#include <cmath>

namespace vorant
{
namespace
{
using theme::paletteColour;
using theme::Role;

constexpr double newBandHz = 1000.0;

juce::Font chipFont() { return theme::uiFont (12.0f); }
} // namespace

BandsPanel::BandsPanel (EqProcessor& p, BandActions& a) : processor (p), actions (a)
{
    // Gives the copy defined values before a layout or a comparison reads it.
    initDefaultBands (snapshot);

    addButton.setComponentID ("bands.add");
    addButton.setTooltip ("Add a bell band at 1 kHz (or double-click the graph where you want it)");
    addButton.onClick = [this] { addBand(); };
    clearButton.setComponentID ("bands.clear");
    clearButton.setTooltip ("Remove all bands (undoable)");
    clearButton.onClick = [this] { clearBands(); };

    addAndMakeVisible (addButton);
    addAndMakeVisible (clearButton);
    ticks.start();
}

BandsPanel::~BandsPanel()
{
    // Stopped before the members go, since the Timer base outlives them.
    stopTimer();
}

void BandsPanel::addBand()
{
    const int band = actions.addBandAt (newBandHz, 0.0);
    // A negative result names no band and is not passed on; listeners would take -1 for the signal
    // that clearBands() sends.
    if (band >= 0 && onBandClicked)
        onBandClicked (band);
}

void BandsPanel::clearBands()
{
    // The bands are cleared before the callback, so a listener that reads them sees the state
    // after the change.
    actions.clearAll();
    if (onBandClicked)
        onBandClicked (-1);
}

void BandsPanel::timerCallback()
{
    // Read before the bands are. A change that arrives during refresh() then leaves the count
    // different from settingsSeen, and the next poll picks it up.
    const auto settings = processor.settingsChangeCount();
    // polledOnce forces the first read: settingsSeen starts at 0, and a processor whose count is
    // still 0 would otherwise look unchanged.
    const bool moved = ! polledOnce || settings != settingsSeen;
    // Has to come before the early return, because the ticks learn from the polls without a change
    // when to slow down.
    ticks.tick (moved);
    if (! moved)
        return;
    polledOnce = true;
    settingsSeen = settings;
    refresh();
}

void BandsPanel::refresh()
{
    bool changed = false;
    for (int band = 0; band < numBands; ++band)
    {
        const auto now = processor.getBand (band);
        if (now != snapshot[band])
        {
            // The loop goes on after the first difference, so the layout sees the whole new state
            // and not a mix of old and new bands.
            snapshot[band] = now;
            changed = true;
        }
    }

    if (changed)
    {
        layoutChips();
        repaint();
    }
}

void BandsPanel::layoutChips()
{
    const auto font = chipFont();
    layout = layoutBandChips (snapshot, geometry.list,
                              [&font] (const juce::String& text) { return (int) theme::textWidth (font, text); });
    // hoverChip is an index into the list just replaced and could now mean another band or lie
    // past the end. The next mouse move finds the chip again.
    hoverChip = -1;
}

void BandsPanel::resized()
{
    // The buttons' captions at their font when the header holds them so, else as far shrunk
    // as the look-and-feel shrinks a long caption.
    const auto title = theme::sectionLabelWidth ("Bands");
    const auto need = [] (const juce::Button& b, bool shrunk)
    { return theme::textButtonWidthFor (b.getButtonText(), bandsHeaderHeight, shrunk); };
    geometry = bandsPanelGeometry (getWidth(), getHeight(), title, need (addButton, false), need (clearButton, false));
    // shareRow can hand out less than was asked for when the header is too narrow for all three
    // parts. Only then is the layout repeated with the smaller widths of shrunk captions, which
    // leaves more for the title.
    const bool captionsFit = geometry.add.getWidth() >= need (addButton, false) && geometry.clear.getWidth() >= need (clearButton, false);
    if (! captionsFit)
        geometry = bandsPanelGeometry (getWidth(), getHeight(), title, need (addButton, true), need (clearButton, true));
    addButton.setBounds (geometry.add);
    clearButton.setBounds (geometry.clear);
    layoutChips();
}

void BandsPanel::languageChanged()
{
    // Must run before resized(), which resets hoverChip through layoutChips(); the tooltip's text
    // is built from that index.
    updateHoverTooltip();
    resized();
    repaint();
}

void BandsPanel::updateHoverTooltip()
{
    if (! juce::isPositiveAndBelow (hoverChip, (int) layout.chips.size()))
    {
        setTooltip ({});
        return;
    }

    const auto band = layout.chips[(size_t) hoverChip].band;
    setTooltip (i18n::translate ("Click to edit band {n}. Ctrl- or Shift-click to add it to the selection and edit several bands together.",
                                 { { "n", juce::String (band + 1) } }));
}

void BandsPanel::mouseMove (const juce::MouseEvent& e)
{
    const int chip = chipIndexAt (layout.chips, e.getPosition());
    // Moves within one chip change nothing, so the tooltip and the picture are renewed only on
    // crossing an edge.
    if (chip != hoverChip)
    {
        hoverChip = chip;
        updateHoverTooltip();
        repaint();
    }
}

void BandsPanel::mouseExit (const juce::MouseEvent&)
{
    hoverChip = -1;
    repaint();
}

void BandsPanel::mouseUp (const juce::MouseEvent& e)
{
    // The chip under the release point counts, not the one where the button went down.
    const int chip = chipIndexAt (layout.chips, e.getPosition());
    if (chip < 0)
        return;

    const int band = layout.chips[(size_t) chip].band;
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isCommandDown())
    {
        actions.selection.toggle (band);
        // Needed here because a change of selection alters no band setting, so refresh() would
        // find no reason to repaint.
        repaint();
    }
    else if (onBandClicked)
    {
        onBandClicked (band);
    }
}

void BandsPanel::paint (juce::Graphics& g)
{
    const auto title = geometry.title.toFloat();
    theme::drawSectionLabel (g, "Bands", title, theme::readableText (Role::textSecondary));

    // The count after the title, where the title leaves room for it.
    const auto countFont = theme::uiFont (12.0f);
    const auto count = juce::String (countUsedBands (snapshot)) + " / " + juce::String (numBands);
    // Rounded up so that the count cannot start inside the title's last pixel; 8 px separate the
    // two.
    const int countX = (int) std::ceil (theme::sectionLabelWidth ("Bands")) + 8;
    if ((float) (geometry.title.getWidth() - countX) >= theme::textWidth (countFont, count))
    {
        g.setFont (countFont);
        g.setColour (theme::readableText (Role::textDim));
        g.drawText (count, geometry.title.withTrimmedLeft (countX), juce::Justification::centredLeft, false);
    }

    // Both tests are needed: in a very low panel no chip may fit although bands are in use, and
    // then moreCount is above 0 and the hint would be wrong.
    if (layout.chips.empty() && layout.moreCount == 0)
    {
        g.setFont (theme::uiFont (12.5f));
        g.setColour (theme::readableText (Role::textDim));
        g.drawFittedText (i18n::translate ("No bands yet. Double-click the graph or press \"+ Add band\"."), geometry.list,
                          juce::Justification::centredLeft, 2, 1.0f);
    }

    const auto& selection = actions.selection;
    for (int i = 0; i < (int) layout.chips.size(); ++i)
    {
        const auto& chip = layout.chips[(size_t) i];
        // Half a pixel in on each side puts the 1 px outline in the middle of a pixel row, where
        // it is drawn sharp. A chip 24 px high leaves 23, and the radius of 11.5 makes its ends
        // half circles.
        const auto r = chip.bounds.toFloat().reduced (0.5f);
        const float radius = r.getHeight() / 2.0f;
        const auto colour = theme::bandColour (chip.band);
        const bool selected = selection.contains (chip.band);
        const bool primary = selected && selection.primary == chip.band;

        // Selection outranks hover: a selected chip keeps its band colour under the mouse,
        // stronger for the primary band. Hover only doubles the faint fill of an unselected chip.
        const auto fill = selected ? colour.withAlpha (primary ? 0.25f : 0.14f) : paletteColour (Role::ink, i == hoverChip ? 0.08f : 0.04f);
        g.setColour (fill);
        g.fillRoundedRectangle (r, radius);

        if (selected)
            g.setColour (colour.withAlpha (primary ? 0.9f : 0.6f));
        else
            g.setColour (paletteColour (Role::ink, 0.1f));
        g.drawRoundedRectangle (r, radius, 1.0f);

        g.setColour (chip.on ? colour : paletteColour (Role::textDim));
        // The dot covers 8 to 16 px from the chip's left edge and the text starts at 22. Of the 30
        // px that layoutBandChips() adds to the text width, about 8 remain on the right.
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ r.getX() + 12.0f, r.getCentreY() }));

        g.setFont (chipFont());
        // Takes the fill computed above, since the background behind the text differs with
        // selection and hover.
        g.setColour (theme::readableOnFill (chip.on ? paletteColour (Role::text, 0.9f) : paletteColour (Role::textDim), fill));
        g.drawText (chip.text, r.withTrimmedLeft (juce::jmin (22.0f, r.getWidth())), juce::Justification::centredLeft, false);
    }

    if (layout.moreCount > 0)
    {
        g.setFont (theme::uiFont (11.5f));
        g.setColour (theme::readableText (Role::textDim));
        g.drawText (i18n::translate ("+{n} more", { { "n", juce::String (layout.moreCount) } }),
                    geometry.list.withTop (geometry.list.getBottom() - 16), juce::Justification::bottomRight, true);
    }
}
} // namespace vorant
