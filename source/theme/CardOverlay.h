#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorant
{
/** Escape without Shift, Ctrl, Command or Alt: the one key that closes an overlay. Escape
    with a modifier does not close it. */
bool isOverlayCloseKey (const juce::KeyPress& key);

/** Where Tab (forward) or Shift+Tab takes the keyboard focus among count controls from the
    one at index current, going round at either end; from -1 (none of them has the focus)
    forward to the first and back to the last. -1 when there are none. */
int nextFocusIndex (int current, int count, bool forward) noexcept;

/** The common part of the help, about and update overlays. An overlay covers the whole
    editor window (its owner gives it the window's bounds, unscaled), dims everything behind
    it and shows one centred card; it closes with Escape or a press on the dimmed area
    through closeOverlay, which is setVisible (false) unless the overlay has more to do.
    It takes the keyboard focus when it comes up and keeps it among its own controls: Tab and
    Shift+Tab go round them (they never leave the overlay for what it covers), Return presses
    the focused button (JUCE's buttons do), and the focused control wears a focus frame while
    the keyboard frames show. Every other key goes on to the owner, which answers its own
    shortcuts and hands nothing to the panels behind the overlay. Created hidden. Message
    thread.

    The card (panel with shadow and glow, then its fill) is drawn into an image once, at
    the device's pixel scale, and blitted afterwards: scrolling the help text repaints
    what lies behind its transparent text box, and the card's blurred shadows are far too
    slow to draw again for every such repaint. */
class CardOverlay : public juce::Component
{
public:
    /** Dims the whole overlay with the skin's shadow colour, draws the card, then paintOnCard. */
    void paint (juce::Graphics& g) override;

    /** A press outside the card closes the overlay; a press on it does nothing. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** isOverlayCloseKey closes the overlay; Tab and Shift+Tab (any other modifiers) move
        the focus among its controls and show the focus frames. Those are consumed; every
        other key is left to the owner. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The focus frame around the focused control. */
    void paintOverChildren (juce::Graphics& g) override;
    /** The focus frame follows the focus. */
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    /** The controls Tab goes round, in JUCE's focus order (top to bottom, left to right, an
        explicit focus order first): the showing, enabled children that want the focus. */
    std::vector<juce::Component*> focusableControls();

    /** A skin change: the cached card is drawn again in the new palette. */
    void lookAndFeelChanged() override;

    /** Alpha, of 255, of the shadow colour that dims the editor behind an overlay. */
    static constexpr juce::uint8 dimAlpha = 140;

protected:
    /** cardFillAlpha: alpha, of 255, of the field colour filled over the card's panel. */
    explicit CardOverlay (juce::uint8 cardFillAlpha);

    /** The card in overlay coordinates, for the overlay's current size. */
    virtual juce::Rectangle<int> cardBounds() const = 0;

    /** What the overlay draws on its card (texts, rules), in overlay coordinates. */
    virtual void paintOnCard (juce::Graphics& g) = 0;

    /** Makes the overlay visible in front of its siblings, lays it out and gives it the
        keyboard focus. */
    void bringUp();

    /** What Escape and a press outside the card do: hide the overlay. */
    virtual void closeOverlay() { setVisible (false); }

private:
    void renderCard (juce::Rectangle<int> card, float pixelScale);

    const juce::uint8 fillAlpha;
    juce::Image cardImage;
    juce::Rectangle<int> cardImageBounds;
    float cardImageScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CardOverlay)
};
} // namespace vorant
