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
    A message box sized to its text. JUCE's AlertWindow balances a message's lines down to
    a narrow column, keeps room for an icon this look never draws and for the title twice,
    so a two-line message stood in a large, mostly empty box. This one lays its title and
    message out at the width their longest line needs (wrapping past messageWrapWidth) and
    fits the box and its buttons around them (messageBoxGeometry). A box with fields (text
    editors, combo boxes), or in another look-and-feel, keeps JUCE's layout. The
    look-and-feel's message boxes are these; its drawAlertBox paints their texts with
    drawTexts. Message thread.
*/
class MessageWindow : public juce::AlertWindow
{
public:
    /** The box is placed around near, as JUCE places an AlertWindow around its associated
        component (the screen's centre without one). */
    MessageWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                   juce::Component* near = nullptr);

    /** Lays the box out around its texts and buttons. Call it once the buttons are added
        (JUCE lays the box out again for each); a change of look-and-feel does it again. */
    void fitToText();

    /** Whether fitToText laid the box out (it has no fields). */
    bool isFitted() const noexcept { return fitted; }

    /** The title and the message where fitToText put them, in the window's text colour. */
    void drawTexts (juce::Graphics&);

    const juce::String& getMessage() const noexcept { return message; }

    void lookAndFeelChanged() override;

private:
    juce::AttributedString titleText() const;
    juce::AttributedString messageText() const;

    juce::String message;
    MessageBoxGeometry geometry;
    float wrap = messageWrapWidth;
    bool fitted = false;
};
} // namespace vorant::theme
