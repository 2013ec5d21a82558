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

namespace
{
    /** Keeps a box's fit alive as long as the box: a component does not own its children. */
    struct FitOwner : juce::ReferenceCountedObject
    {
        std::unique_ptr<MessageFit> fit;
    };
    const juce::Identifier fitProperty ("vorantMessageFit");
} // namespace

MessageFit& MessageFit::attach (juce::AlertWindow& window, const juce::String& message)
{
    if (auto* existing = of (window))
        return *existing;

    auto* owner = new FitOwner();
    owner->fit.reset (new MessageFit (window, message));
    window.getProperties().set (fitProperty, juce::var (owner));
    return *owner->fit;
}

MessageFit* MessageFit::of (const juce::AlertWindow& window)
{
    if (auto* owner = dynamic_cast<FitOwner*> (window.getProperties()[fitProperty].getObject()))
        return owner->fit.get();
    return nullptr;
}

MessageFit::MessageFit (juce::AlertWindow& window, const juce::String& shownMessage) : box (window), message (shownMessage)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    box.addChildComponent (this);
}

juce::AttributedString MessageFit::titleText() const
{
    juce::AttributedString s;
    s.append (box.getName(), box.getLookAndFeel().getAlertWindowTitleFont(), box.findColour (juce::AlertWindow::textColourId));
    return s;
}

juce::AttributedString MessageFit::messageText() const
{
    juce::AttributedString s;
    s.append (message, box.getLookAndFeel().getAlertWindowMessageFont(), box.findColour (juce::AlertWindow::textColourId));
    return s;
}

void MessageFit::fitToText()
{
    // Only this look draws the texts where the fit puts them.
    fitted = false;
    if (box.containsAnyExtraComponents() || dynamic_cast<LookAndFeel*> (&box.getLookAndFeel()) == nullptr)
    {
        box.repaint();
        return;
    }

    std::vector<int> widths;
    int buttonHeight = 0;
    std::vector<juce::Component*> row;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            row.push_back (button);
            widths.push_back (button->getWidth());
            buttonHeight = juce::jmax (buttonHeight, button->getHeight());
        }

    // Wider than the display allows a text never gets.
    wrap = juce::jmax (1.0f, juce::jmin (messageWrapWidth, 0.7f * (float) box.getParentWidth() - 2.0f * (float) sideMargin));
    geometry = messageBoxGeometry (sizeOf (titleText(), wrap), sizeOf (messageText(), wrap), widths, buttonHeight);
    for (size_t i = 0; i < row.size(); ++i)
        row[i]->setBounds (geometry.buttons[i]);

    // The invisible label that reads the texts to assistive technology covers them.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setBounds (geometry.title.getUnion (geometry.message).getSmallestIntegerContainer());

    // JUCE placed the box around its associated component (or the screen's centre): so does this.
    box.setBounds (box.getBounds().withSizeKeepingCentre (geometry.bounds.getWidth(), geometry.bounds.getHeight()));
    fitted = true;
    box.repaint();
}

void MessageFit::drawTexts (juce::Graphics& g)
{
    for (const auto& [shown, area] : { std::pair { titleText(), geometry.title }, std::pair { messageText(), geometry.message } })
    {
        // Laid out again at the width it was measured at, it breaks where it was measured.
        juce::TextLayout layout;
        layout.createLayout (shown, wrap);
        layout.draw (g, area.withWidth (wrap));
    }
}

void MessageFit::lookAndFeelChanged()
{
    // The box's own change came first, and JUCE laid it out again.
    fitToText();
}

MessageWindow::MessageWindow (const juce::String& title, const juce::String& shownMessage, juce::MessageBoxIconType icon,
                              juce::Component* near)
    : juce::AlertWindow (title, shownMessage, icon, near), fit (MessageFit::attach (*this, shownMessage))
{
}
} // namespace vorant::theme
