#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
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
/** What a message box keeps free of its window's edges, px. */
inline constexpr int messageBoxWindowMargin = 12;

/** Where a message box of size goes: centred on target, where JUCE centres it (the middle of
    the component it belongs to), and moved into area (the window of that component) to lie
    messageBoxWindowMargin inside its edges wherever it fits; along a side that it does not
    fit it is centred on area. All in the box's own coordinates. */
juce::Rectangle<int> messageBoxPlace (juce::Point<int> size, juce::Point<float> target, juce::Rectangle<float> area);

/**
    What sizes a message box to its text and keeps it in its window. JUCE's AlertWindow
    balances a message's lines down to a narrow column, keeps room for an icon this look never
    draws and for the title twice, so a two-line message stood in a large, mostly empty box.
    Attached to a box, this lays its title and message out at the width their longest line
    needs (wrapping past messageWrapWidth, or where the window is narrower) and fits the box
    and its buttons around them (messageBoxGeometry), again after every change of
    look-and-feel. A box with fields (text editors, combo boxes), or in another look-and-feel,
    keeps JUCE's layout. Either way the box then lies inside the window of the component it
    belongs to (messageBoxPlace): JUCE centres it on that component and keeps it on the
    display only, so a box of the standalone bar hung past the window's bottom edge. The
    look-and-feel's drawAlertBox paints the texts of a fitted box with drawTexts. An invisible
    child of the box, which owns it. Message thread.
*/
class MessageFit final : public juce::Component
{
public:
    /** Attaches a fit to window, whose message is message and which belongs to near (JUCE
        keeps both to itself); a box that belongs to no component stays where JUCE puts it. */
    static MessageFit& attach (juce::AlertWindow& window, const juce::String& message, juce::Component* near);

    /** The fit attached to window, if any. */
    static MessageFit* of (const juce::AlertWindow& window);

    /** Lays the box out around its texts and buttons and puts it inside its window. Call it
        once the buttons and fields are added (JUCE lays the box out again for each). */
    void fitToText();

    /** Whether fitToText laid the box out (it has no fields). */
    bool isFitted() const noexcept { return fitted; }

    /** The title and the message where fitToText put them, in the box's text colour. */
    void drawTexts (juce::Graphics&);

    const juce::String& getMessage() const noexcept { return message; }

private:
    MessageFit (juce::AlertWindow& window, const juce::String& message, juce::Component* near);

    void lookAndFeelChanged() override;
    /** The window of the component the box belongs to (as far as it lies on the display),
        and that component's middle, in the box's coordinates; nothing without one. */
    std::optional<std::pair<juce::Rectangle<float>, juce::Point<float>>> windowAndTarget() const;
    juce::AttributedString titleText() const;
    juce::AttributedString messageText() const;

    juce::AlertWindow& box;
    juce::String message;
    juce::Component::SafePointer<juce::Component> near;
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
