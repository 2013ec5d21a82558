/*
 * Draws a rounded bar with the current preset's name between previous, next and save buttons, and
 * hands every click to PresetActions. The layout function turns the size into four rectangles;
 * resized gives three to the buttons and keeps the fourth as the area where paint draws the name
 * and mouseUp opens the options menu. Nothing here is told when the preset changes: timerCallback
 * compares the model with the values last shown and repaints on a difference.
 */
#include "PresetBrowser.h"

#include "PresetActions.h"
#include "presets/PresetManager.h"
#include "settings/Translations.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
using theme::Role;

namespace
{
    const char* const presetsTip = "Every preset by category, and the preset options: save, revert, load file, copy/paste settings";
} // namespace

// Space is shared out in order: previous first, then save, then next, and the name gets the rest,
// so a narrow bar loses the name first. Each button is at most a square of the inner height, and
// the clamps keep sizes from going negative. For 300 by 40, w is 292 and h is 32: previous starts
// at 4, the name at 36 with width 192, next at 228 and save at 264.
PresetBrowserLayout presetBrowserLayout (int width, int height)
{
    const int w = juce::jmax (0, width - 8);
    const int h = juce::jmax (0, height - 8);
    const int s = juce::jmin (w, h);
    const int s2 = juce::jmin (w - s, h);
    // The 4 taken off here is the gap between next and save, where paint draws its separator.
    const int r = juce::jmax (0, w - s - s2 - 4);
    const int s3 = juce::jmin (r, h);

    PresetBrowserLayout layout;
    layout.previous = { 4, 4, s, h };
    layout.save = { 4 + w - s2, 4, s2, h };
    layout.next = { 4 + s + r - s3, 4, s3, h };
    layout.name = { 4 + s, 4, r - s3, h };
    return layout;
}

// modifiedState is built from model, so model must stay declared before it in the class: members
// are initialised in declaration order.
PresetBrowser::PresetBrowser (EqProcessor& processor, PresetActions& presetActions)
    : model (presetActions.getModel()),
      actions (presetActions),
      modifiedState (processor, model),
      previousButton (theme::Icon::previous, Role::textSecondary),
      nextButton (theme::Icon::next, Role::textSecondary),
      saveButton (theme::Icon::save, Role::textSecondary)
{
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    saveButton.setTooltip ("Save: overwrites your user preset, or saves a new one (factory presets are never overwritten)");
    previousButton.setComponentID ("header.previousPreset");
    nextButton.setComponentID ("header.nextPreset");
    saveButton.setComponentID ("header.savePreset");
    previousButton.onClick = [this] { actions.step (-1); };
    nextButton.onClick = [this] { actions.step (1); };
    saveButton.onClick = [this] { actions.save(); };

    for (auto* b : { &previousButton, &nextButton, &saveButton })
    {
        addAndMakeVisible (*b);
        // A button goes to "over" and back as the mouse enters and leaves it: the hover
        // outline of the whole pill follows the mouse over the buttons too.
        b->onStateChange = [this] { repaint(); };
    }

    setTooltip (presetsTip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    ticks.start();
}

void PresetBrowser::resized()
{
    const auto layout = presetBrowserLayout (getWidth(), getHeight());
    previousButton.setBounds (layout.previous);
    nextButton.setBounds (layout.next);
    saveButton.setBounds (layout.save);
    // The name has no component of its own, so clicks on it reach this component's mouseUp.
    nameArea = layout.name;
}

void PresetBrowser::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                                           juce::jmax (0.0f, (float) getHeight() - 1.0f));
    const float corner = r.getHeight() / 2.0f;
    // Passing true counts the child buttons as part of the bar.
    const bool hovered = isMouseOverOrDragging (true);

    g.setColour (theme::paletteColour (Role::shadow, (juce::uint8) 0x40));
    g.fillRoundedRectangle (r, corner);

    g.setGradientFill (juce::ColourGradient (theme::paletteColour (Role::cyan, (juce::uint8) (hovered ? 0x80 : 0x47)), 0.5f, 0.0f,
                                             theme::paletteColour (Role::accent, (juce::uint8) (hovered ? 0xb2 : 0x66)), (float) getWidth() - 0.5f, 0.0f, false));
    g.drawRoundedRectangle (r, corner, 1.0f);

    g.setColour (theme::paletteColour (Role::ink, (juce::uint8) 0x1a));
    g.fillRect ((float) saveButton.getX() - 3.0f, 8.5f, 1.0f, juce::jmax (0.0f, r.getHeight() - 16.0f));

    const auto font = theme::uiFont (15.5f, juce::Font::bold);
    const auto& name = model.currentName;
    // The 20 pixels held back leave room for the dot even when it is hidden, so a long name is cut
    // at the same width in both states.
    const float t = juce::jmax (0.0f, juce::jmin (theme::textWidth (font, name), (float) nameArea.getWidth() - 20.0f));
    const float d = shownModified ? 16.0f : 0.0f;
    // Name and dot are centred as one group. With a 192-wide area at 36, a 100-wide name starts at
    // 82 alone and at 74 with the dot.
    const float x = (float) nameArea.getX() + ((float) nameArea.getWidth() - (t + d)) / 2.0f;

    g.setFont (font);
    g.setColour (theme::paletteColour (Role::text));
    g.drawText (name, juce::Rectangle<float> (x, (float) nameArea.getY(), t, (float) nameArea.getHeight()),
                juce::Justification::centredLeft, true);

    if (shownModified)
    {
        const float dotX = x + t + 7.5f;
        const float dotY = (float) nameArea.getCentreY() - 3.5f;
        g.setColour (theme::paletteColour (Role::orange, (juce::uint8) 0x4c));
        g.fillEllipse (dotX - 3.0f, dotY - 3.0f, 13.0f, 13.0f);
        g.setColour (theme::paletteColour (Role::orange));
        g.fillEllipse (dotX, dotY, 7.0f, 7.0f);
    }
}

void PresetBrowser::mouseUp (const juce::MouseEvent& e)
{
    if (nameArea.contains (e.getPosition()))
        actions.showOptionsMenu (this);
}

void PresetBrowser::mouseEnter (const juce::MouseEvent&) { repaint(); }
void PresetBrowser::mouseExit (const juce::MouseEvent&) { repaint(); }

void PresetBrowser::timerCallback()
{
    const bool modified = modifiedState.get();
    const auto& name = model.currentName;
    const bool moved = modified != shownModified || name != shownName;
    // Must come before the early return, so that ticks also hears of passes without a change.
    ticks.tick (moved);
    if (! moved)
        return;

    shownModified = modified;
    shownName = name;
    setTooltip (modified ? i18n::translate ("Changed since the preset was loaded. Save to keep it, or choose Revert in this menu.")
                         : i18n::translate (presetsTip));
    repaint();
}
} // namespace vorant
