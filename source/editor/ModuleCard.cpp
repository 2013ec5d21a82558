/*
 * Frames a module's content in a panel that can shrink to a strip with a sideways title and a
 * badge. ModuleHandle turns mouse presses into toggle, menu and drag callbacks, which the card
 * passes on to its own. The card does not collapse or move itself on these: its state changes when
 * setCollapsed or setDragging is called. setCollapsed ends in updateTexts, which also lays out the
 * children, and the badge is polled only while collapsed.
 */
#include "ModuleCard.h"

#include "ModuleCardIds.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"
#include "settings/Translations.h"

namespace vorant
{
using theme::Role;

int moduleHandleWidth (const juce::String& englishTitle, bool drawsTitle)
{
    if (! drawsTitle)
        return 16;
    // The width follows the translated title in capitals, so it changes with the language. A text
    // 80.6 px wide gives 80 + 16 = 96.
    const auto font = theme::uiFont (11.5f, juce::Font::bold).withExtraKerningFactor (0.14f);
    return (int) theme::textWidth (font, theme::toUpper (i18n::translate (englishTitle))) + 16;
}

//==============================================================================
ModuleHandle::ModuleHandle()
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void ModuleHandle::mouseEnter (const juce::MouseEvent&) { repaint(); }
void ModuleHandle::mouseExit (const juce::MouseEvent&) { repaint(); }

// Measured in the card's parent, since a card that moves during the drag would carry the handle's
// own coordinates along and distort the distance. Without a parent it falls back to the card, then
// to the handle.
juce::Point<float> ModuleHandle::inFrame (const juce::MouseEvent& e) const
{
    auto* card = getParentComponent();
    auto* frame = card != nullptr && card->getParentComponent() != nullptr ? card->getParentComponent() : card;
    return frame != nullptr ? frame->getLocalPoint (this, e.position) : e.position;
}

void ModuleHandle::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    pressPoint = inFrame (e);
    if (e.mods.isRightButtonDown() && onMenu)
        onMenu();
}

void ModuleHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    const auto now = inFrame (e);
    if (! dragging)
    {
        // Small movements still count as a click. Once past the threshold the drag stays on, even
        // if the pointer returns to the press point.
        if (juce::roundToInt (now.getDistanceFrom (pressPoint)) <= dragThreshold)
            return;
        dragging = true;
        repaint();
    }

    // The offset is the total since the press, not the step since the last call, so the first one
    // already includes the threshold.
    if (onDrag)
        onDrag (juce::roundToInt (now.x - pressPoint.x));
}

void ModuleHandle::mouseUp (const juce::MouseEvent& e)
{
    // A release that ends a drag must not also toggle. Without a drag, one click is enough on a
    // collapsed card, while an open one needs a double click.
    if (dragging)
    {
        dragging = false;
        repaint();
        if (onDragEnd)
            onDragEnd();
    }
    else if (collapsed && ! e.mods.isRightButtonDown() && ! e.mods.isPopupMenu() && onToggle)
    {
        onToggle();
    }
}

void ModuleHandle::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! collapsed && onToggle)
        onToggle();
}

void ModuleHandle::paint (juce::Graphics& g)
{
    const float alpha = isMouseOver() || dragging ? 0.95f : 0.5f;
    g.setColour (theme::paletteColour (Role::textDim).withAlpha (alpha));

    const float w = (float) getWidth(), h = (float) getHeight();
    // The dots sit near the bottom centre of a collapsed strip, and at the left, centred in
    // height, on an open card.
    const auto first = collapsed ? juce::Point<float> (w / 2.0f - 4.0f, h - 22.0f) : juce::Point<float> (5.0f, h / 2.0f - 5.0f);
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            g.fillEllipse (first.x + 4.0f * (float) column, first.y + 4.0f * (float) row, 2.2f, 2.2f);
}

//==============================================================================
ModuleCard::ModuleCard (const juce::String& moduleId, const juce::String& moduleTitle, juce::Component& contentToShow,
                        int preferred, bool contentDrawsTitle)
    : id (moduleId), title (moduleTitle), preferredWidth (preferred), content (contentToShow),
      drawsTitle (contentDrawsTitle), button (theme::Icon::minus, Role::textSecondary)
{
    // The card itself takes no clicks, but its children do.
    setInterceptsMouseClicks (false, true);

    // Each callback is looked up when it fires, so the card's own may be set or replaced after
    // construction.
    handle.onToggle = [this] { if (onToggle) onToggle(); };
    handle.onMenu = [this] { if (onMenu) onMenu(); };
    handle.onDrag = [this] (int dx) { if (onDrag) onDrag (dx); };
    handle.onDragEnd = [this] { if (onDragEnd) onDragEnd(); };
    button.onClick = [this] { if (onToggle) onToggle(); };
    handle.setComponentID (ids::card::handle (id));
    button.setComponentID (ids::card::toggle (id));

    // The content fills the whole card, so the handle and then the button are added after it to
    // lie on top. When collapsed, the handle covers everything and the button must stay above it.
    addAndMakeVisible (content);
    addAndMakeVisible (handle);
    addAndMakeVisible (button);
    updateTexts();
}

ModuleCard::~ModuleCard()
{
    stopTimer();
}

void ModuleCard::setCollapsed (bool shouldBeCollapsed)
{
    collapsed = shouldBeCollapsed;
    content.setVisible (! collapsed);
    handle.collapsed = collapsed;
    handle.repaint();
    repaint();

    button.icon = collapsed ? theme::Icon::plus : theme::Icon::minus;
    button.repaint();

    if (collapsed)
    {
        // Refreshed before the ticks start, so the strip does not first appear with an old badge.
        refreshBadge();
        badgeTicks.start();
    }
    else
    {
        badgeTicks.stop();
    }

    // Comes last because it calls resized, which places the children by the new collapsed state.
    updateTexts();
}

void ModuleCard::setDragging (bool isDragging)
{
    dragging = isDragging;
    repaint();
}

void ModuleCard::updateTexts()
{
    const auto module = i18n::translate (title);
    handle.setTooltip (collapsed
        ? i18n::translate ("Click to open the {module} module, drag to move it. Right-click: options.", { { "module", module } })
        : i18n::translate ("Drag to move the {module} module. Double-click: collapse. Right-click: options.", { { "module", module } }));
    button.setTooltip (collapsed ? i18n::translate ("Open this module") : i18n::translate ("Collapse this module"));
    // The handle's width depends on the translated title, so new texts need a new layout.
    resized();
    repaint();
}

void ModuleCard::timerCallback()
{
    badgeTicks.tick (refreshBadge());
}

bool ModuleCard::refreshBadge()
{
    // Without a callback the text is empty and paint draws no badge.
    const auto text = getBadgeText ? getBadgeText() : juce::String();
    if (text == badgeText)
        return false;

    badgeText = text;
    repaint();
    return true;
}

void ModuleCard::resized()
{
    const int w = getWidth(), h = getHeight();
    content.setBounds (0, 0, w, h);

    if (collapsed)
    {
        button.setBounds ((w - 22) / 2, 7, 22, 22);
        handle.setBounds (0, 0, w, h);
    }
    else
    {
        button.setBounds (w - 29, 7, 22, 22);
        handle.setBounds (2, 6, moduleHandleWidth (title, drawsTitle), 34);
    }
}

void ModuleCard::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    theme::drawPanel (g, r, 14.0f, 0.0f, theme::paletteColour (dragging ? Role::cyan : Role::accent));

    if (! collapsed)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    // After the quarter turn the label's x axis runs up the strip, starting 32 px above the bottom
    // to leave room for the dots. For a height of 400 the label is 333 long and ends at 34.5, just
    // below the button, which ends at 29.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                        .translated (r.getCentreX(), r.getBottom() - 32.0f));
    const juce::Rectangle<float> label (0.0f, -9.0f, juce::jmax (0.0f, r.getHeight() - 66.0f), 18.0f);
    theme::drawSectionLabel (g, title, label, theme::paletteColour (Role::text));

    if (badgeText.isNotEmpty())
    {
        g.setFont (theme::uiFont (10.5f, juce::Font::bold));
        g.setColour (theme::readableText (Role::teal));
        // The right end of the turned label is its top, so the badge sits under the button.
        g.drawText (badgeText, label, juce::Justification::centredRight, false);
    }
}
} // namespace vorant
