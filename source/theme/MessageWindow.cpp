#include "MessageWindow.h"

#include "LookAndFeel.h"

namespace vorant::theme
{
namespace
{
constexpr int sideMargin = 24, topMargin = 20, bottomMargin = 18;
constexpr int titleGap = 10, buttonsGap = 20, buttonSpacing = 12;

juce::Point<float> sizeOf (const juce::AttributedString& text, float wrapWidth)
{
    if (text.getText().isEmpty())
        return {};
    juce::TextLayout layout;
    layout.createLayout (text, wrapWidth);
    return { std::ceil (layout.getWidth()), std::ceil (layout.getHeight()) };
}
} // namespace

MessageBoxGeometry messageBoxGeometry (juce::Point<float> titleSize, juce::Point<float> messageSize,
                                       const std::vector<int>& buttonWidths, int buttonHeight)
{
    int rowWidth = 0;
    for (const int w : buttonWidths)
        rowWidth += w + (rowWidth > 0 ? buttonSpacing : 0);

    const int textWidth = (int) std::ceil (juce::jmax (titleSize.x, messageSize.x));
    const int width = juce::jmax (minimumMessageBoxWidth, textWidth + 2 * sideMargin, rowWidth + 2 * sideMargin);

    MessageBoxGeometry g;
    auto y = (float) topMargin;
    g.title = { (float) sideMargin, y, titleSize.x, titleSize.y };
    y += titleSize.y + (messageSize.y > 0.0f && titleSize.y > 0.0f ? (float) titleGap : 0.0f);
    g.message = { (float) sideMargin, y, messageSize.x, messageSize.y };
    y += messageSize.y;

    const int buttonsTop = (int) std::ceil (y) + (buttonWidths.empty() ? 0 : buttonsGap);
    int x = (width - rowWidth) / 2;
    for (const int w : buttonWidths)
    {
        g.buttons.push_back ({ x, buttonsTop, w, buttonHeight });
        x += w + buttonSpacing;
    }
    g.bounds = { 0, 0, width, buttonsTop + (buttonWidths.empty() ? 0 : buttonHeight) + bottomMargin };
    return g;
}

MessageWindow::MessageWindow (const juce::String& title, const juce::String& shownMessage, juce::MessageBoxIconType icon,
                              juce::Component* near)
    : juce::AlertWindow (title, shownMessage, icon, near), message (shownMessage)
{
}

juce::AttributedString MessageWindow::titleText() const
{
    juce::AttributedString s;
    s.append (getName(), getLookAndFeel().getAlertWindowTitleFont(), findColour (textColourId));
    return s;
}

juce::AttributedString MessageWindow::messageText() const
{
    juce::AttributedString s;
    s.append (message, getLookAndFeel().getAlertWindowMessageFont(), findColour (textColourId));
    return s;
}

void MessageWindow::fitToText()
{
    // Only this look draws the texts where the fit puts them.
    fitted = false;
    if (containsAnyExtraComponents() || dynamic_cast<LookAndFeel*> (&getLookAndFeel()) == nullptr)
    {
        repaint();
        return;
    }

    std::vector<int> widths;
    int buttonHeight = 0;
    std::vector<juce::Component*> row;
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            row.push_back (button);
            widths.push_back (button->getWidth());
            buttonHeight = juce::jmax (buttonHeight, button->getHeight());
        }

    // Wider than the display allows a text never gets.
    wrap = juce::jmax (1.0f, juce::jmin (messageWrapWidth, 0.7f * (float) getParentWidth() - 2.0f * (float) sideMargin));
    geometry = messageBoxGeometry (sizeOf (titleText(), wrap), sizeOf (messageText(), wrap), widths, buttonHeight);
    for (size_t i = 0; i < row.size(); ++i)
        row[i]->setBounds (geometry.buttons[i]);

    // The invisible label that reads the texts to assistive technology covers them.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setBounds (geometry.title.getUnion (geometry.message).getSmallestIntegerContainer());

    // JUCE placed the box around its associated component (or the screen's centre): so does this.
    setBounds (getBounds().withSizeKeepingCentre (geometry.bounds.getWidth(), geometry.bounds.getHeight()));
    fitted = true;
    repaint();
}

void MessageWindow::drawTexts (juce::Graphics& g)
{
    for (const auto& [shown, area] : { std::pair { titleText(), geometry.title }, std::pair { messageText(), geometry.message } })
    {
        // Laid out again at the width it was measured at, it breaks where it was measured.
        juce::TextLayout layout;
        layout.createLayout (shown, wrap);
        layout.draw (g, area.withWidth (wrap));
    }
}

void MessageWindow::lookAndFeelChanged()
{
    juce::AlertWindow::lookAndFeelChanged();
    fitToText();
}
} // namespace vorant::theme
