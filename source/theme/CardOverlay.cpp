/*
 * Dims everything behind a card, paints the card from a cached image and leads the keyboard round
 * the controls on it. A click outside the card and a plain Escape both end in closeOverlay. Tab
 * moves the focus through focusableControls and turns on the focus frames, which paintOverChildren
 * then draws above the controls.
 */
#include "CardOverlay.h"

#include "theme/Drawing.h"
#include "theme/FocusFrames.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
    using theme::Role;

    constexpr float cardCornerRadius = 16.0f;

    // How far the card's drop shadow (26 px blur, 10 px down) and glow (34 px) reach
    // beyond it; the cached image covers the card and this margin.
    constexpr int shadowMargin = 48;
} // namespace

bool isOverlayCloseKey (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::escapeKey) && ! key.getModifiers().isAnyModifierKeyDown();
}

int nextFocusIndex (int current, int count, bool forward) noexcept
{
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        return forward ? 0 : count - 1;
    // Going back adds count - 1 instead of subtracting 1, so the remainder is never negative: with
    // 4 controls, back from 0 gives (0 + 3) % 4 = 3.
    return (current + (forward ? 1 : count - 1)) % count;
}

CardOverlay::CardOverlay (juce::uint8 cardFillAlpha) : fillAlpha (cardFillAlpha)
{
    setWantsKeyboardFocus (true);
    // JUCE's own focus traversal (a Tab nobody took) goes round the overlay's controls too.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

// The focus comes last because JUCE gives it only to a component that is showing. resized is
// called directly, as showing the overlay at an unchanged size would not lay it out again.
void CardOverlay::bringUp()
{
    setVisible (true);
    toFront (false);
    resized();
    grabKeyboardFocus();
}

void CardOverlay::paint (juce::Graphics& g)
{
    g.setColour (theme::paletteColour (Role::shadow).withAlpha (dimAlpha));
    g.fillRect (getLocalBounds());

    const auto card = cardBounds();
    if (! card.isEmpty())
    {
        const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        // The shadow and glow are drawn again only when the card moves, changes size or meets
        // another pixel scale; a scale difference up to 0.01 reuses the image.
        if (cardImage.isNull() || card != cardImageBounds || std::abs (scale - cardImageScale) > 0.01f)
            renderCard (card, scale);

        // drawImage takes the opacity of the current colour, which is still that of the dimming.
        g.setOpacity (1.0f);
        g.drawImage (cardImage, card.expanded (shadowMargin).toFloat());
    }

    paintOnCard (g);
}

void CardOverlay::renderCard (juce::Rectangle<int> card, float pixelScale)
{
    const auto area = card.expanded (shadowMargin);
    cardImage = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * pixelScale)),
                             juce::jmax (1, juce::roundToInt ((float) area.getHeight() * pixelScale)), true);
    cardImageBounds = card;
    cardImageScale = pixelScale;

    juce::Graphics g (cardImage);
    // Moves first, then scales: for a card at (100, 80) the area starts at (52, 32), so at scale 2
    // the card's corner lands on image pixel (96, 96).
    g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (pixelScale));

    const auto& p = theme::currentPalette();
    theme::drawPanel (g, card.toFloat(), cardCornerRadius, 1.0f, p[Role::accent]);
    g.setColour (p[Role::surfaceLow].withAlpha (fillAlpha));
    g.fillRoundedRectangle (card.toFloat().reduced (1.0f), cardCornerRadius);
}

void CardOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (! cardBounds().contains (event.getPosition()))
        closeOverlay();
}

bool CardOverlay::keyPressed (const juce::KeyPress& key)
{
    if (isOverlayCloseKey (key))
    {
        closeOverlay();
        return true;
    }

    // Tab counts as handled even without a control to go to, so it does not travel on to a parent.
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        const auto controls = focusableControls();
        // The true also finds a control whose child has the focus.
        const auto focused = std::find_if (controls.begin(), controls.end(), [] (juce::Component* c) { return c->hasKeyboardFocus (true); });
        const int at = focused == controls.end() ? -1 : (int) (focused - controls.begin());
        if (const int next = nextFocusIndex (at, (int) controls.size(), ! key.getModifiers().isShiftDown()); next >= 0)
            controls[(size_t) next]->grabKeyboardFocus();

        if (! focusFramesVisible)
            focusFramesVisible = true;
        repaint();
        return true;
    }
    return false;
}

std::vector<juce::Component*> CardOverlay::focusableControls()
{
    return juce::KeyboardFocusTraverser().getAllComponents (this);
}

void CardOverlay::focusOfChildComponentChanged (FocusChangeType)
{
    // The frame lies outside the control's own bounds and is painted by the overlay, so the
    // overlay has to repaint when the focus moves.
    repaint();
}

void CardOverlay::paintOverChildren (juce::Graphics& g)
{
    if (! focusFramesVisible)
        return;

    for (auto* control : focusableControls())
        if (control->hasKeyboardFocus (true))
        {
            const auto r = getLocalArea (control, control->getLocalBounds()).toFloat().expanded (2.5f);
            g.setColour (theme::paletteColour (Role::accent).withAlpha ((juce::uint8) 178));
            g.drawRoundedRectangle (r, juce::jmin (0.3f * r.getHeight(), 9.0f), 1.5f);
        }
}

void CardOverlay::lookAndFeelChanged()
{
    // The image holds the palette's colours, and a change of look alters neither bounds nor scale,
    // so paint would otherwise keep the old one.
    cardImage = {};
    repaint();
}
} // namespace vorant
