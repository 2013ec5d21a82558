#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorant::theme
{
/** Where a message box's parts go, for a title and a message of the given sizes (laid out at
    the wrapping width) and a row of buttons of the given widths, all in pixels. */
struct MessageBoxGeometry
{
    juce::Rectangle<int> bounds; // the box, at the origin
    juce::Rectangle<float> title, message;
    std::vector<juce::Rectangle<int>> buttons;
};

/** The box around its texts: as wide as the wider of the texts and the button row, plus the
    margins, and never narrower than minimumMessageBoxWidth; the title on top, the message
    below it, the buttons centred in a row at the bottom. */
MessageBoxGeometry messageBoxGeometry (juce::Point<float> titleSize, juce::Point<float> messageSize,
                                       const std::vector<int>& buttonWidths, int buttonHeight);

/** The width past which a message wraps, px. */
inline constexpr float messageWrapWidth = 520.0f;
inline constexpr int minimumMessageBoxWidth = 300;

/**
    What sizes a message box to its text. JUCE's AlertWindow balances a message's lines down
    to a narrow column, keeps room for an icon this look never draws and for the title twice,
    so a two-line message stood in a large, mostly empty box. Attached to a box, this lays its
    title and message out at the width their longest line needs (wrapping past
    messageWrapWidth) and fits the box and its buttons around them (messageBoxGeometry), again
    after every change of look-and-feel. A box with fields (text editors, combo boxes), or in
    another look-and-feel, keeps JUCE's layout. The look-and-feel's drawAlertBox paints the
    texts of a fitted box with drawTexts. An invisible child of the box, which owns it.
    Message thread.
*/
class MessageFit final : public juce::Component
{
public:
    /** Attaches a fit to window, whose message is message (JUCE keeps it to itself). */
    static MessageFit& attach (juce::AlertWindow& window, const juce::String& message);

    /** The fit attached to window, if any. */
    static MessageFit* of (const juce::AlertWindow& window);

    /** Lays the box out around its texts and buttons. Call it once the buttons are added
        (JUCE lays the box out again for each). */
    void fitToText();

    /** Whether fitToText laid the box out (it has no fields). */
    bool isFitted() const noexcept { return fitted; }

    /** The title and the message where fitToText put them, in the box's text colour. */
    void drawTexts (juce::Graphics&);

    const juce::String& getMessage() const noexcept { return message; }

private:
    MessageFit (juce::AlertWindow& window, const juce::String& message);

    void lookAndFeelChanged() override;
    juce::AttributedString titleText() const;
    juce::AttributedString messageText() const;

    juce::AlertWindow& box;
    juce::String message;
    MessageBoxGeometry geometry;
    float wrap = messageWrapWidth;
    bool fitted = false;
};

/** A message box of the program's own (the preset dialogs'), sized to its text by a
    MessageFit once its buttons are in. */
class MessageWindow : public juce::AlertWindow
{
public:
    /** The box is placed around near, as JUCE places an AlertWindow around its associated
        component (the screen's centre without one). */
    MessageWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                   juce::Component* near = nullptr);

    void fitToText() { fit.fitToText(); }

private:
    MessageFit& fit;
};
} // namespace vorant::theme
