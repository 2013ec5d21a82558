/*
 * Works out where a message box's title, message and buttons go, applies that to a live
 * juce::AlertWindow and moves the box into the window it belongs to. The arithmetic sits in two
 * free functions, one for sizes and one for position; MessageFit gathers their input from the box
 * and carries out the results. Fitting stores the wrapping width and the geometry, and drawing
 * reads both again, so painted lines break where they were measured. Attaching a fit lays nothing
 * out: that waits for fitToText, called directly or through a look-and-feel change.
 */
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
    // An empty text has to count as exactly zero high: messageBoxGeometry compares the heights
    // with zero to decide on the gap between title and message.
    if (text.getText().isEmpty())
        return {};
    juce::TextLayout layout;
    layout.createLayout (text, wrapWidth);
    return { std::ceil (layout.getWidth()), std::ceil (layout.getHeight()) };
}
} // namespace

// Example: title 120 x 18, message 200 x 32, buttons 80 and 100 wide, 28 high. The row is 80 + 12
// + 100 = 192, the width max (300, 248, 240) = 300. The title lies at y 20, the message at 20 + 18
// + 10 = 48, the buttons at 80 + 20 = 100, with x 54 and 146; the box is 100 + 28 + 18 = 146 high.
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

    // Text heights may be fractional, so the row starts at the next whole pixel and can't overlap
    // the message. Without buttons both the gap and the row height drop out.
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

juce::Rectangle<int> messageBoxPlace (juce::Point<int> size, juce::Point<float> target, juce::Rectangle<float> area)
{
    const auto inside = area.reduced ((float) messageBoxWindowMargin);
    // One axis at a time. With an area from 0 to 400 the inside runs from 12 to 388: a box 300
    // long centred on 380 would start at 230 and is moved back to 88, while one 390 long exceeds
    // the 376 inside and is centred on the area, at 5.
    const auto along = [] (float centre, int length, float low, float high, float areaLow, float areaHigh)
    {
        const float start = centre - (float) length / 2.0f;
        if ((float) length > high - low)
            return 0.5f * (areaLow + areaHigh) - (float) length / 2.0f;
        // The length check above keeps the upper limit from falling below the lower one, which
        // jlimit requires.
        return juce::jlimit (low, high - (float) length, start);
    };
    const float x = along (target.x, size.x, inside.getX(), inside.getRight(), area.getX(), area.getRight());
    const float y = along (target.y, size.y, inside.getY(), inside.getBottom(), area.getY(), area.getBottom());
    return { juce::roundToInt (x), juce::roundToInt (y), size.x, size.y };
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

MessageFit& MessageFit::attach (juce::AlertWindow& window, const juce::String& message, juce::Component* near)
{
    // A second call returns the first fit and ignores its own message and near.
    if (auto* existing = of (window))
        return *existing;

    auto* owner = new FitOwner();
    owner->fit.reset (new MessageFit (window, message, near));
    // The property holds the counted reference that keeps the owner, and with it the fit, alive.
    // Removing or replacing it would destroy the fit and leave references returned by attach
    // dangling.
    window.getProperties().set (fitProperty, juce::var (owner));
    return *owner->fit;
}

MessageFit* MessageFit::of (const juce::AlertWindow& window)
{
    // A box without the property yields a void var, whose object is null, so the cast gives null
    // too.
    if (auto* owner = dynamic_cast<FitOwner*> (window.getProperties()[fitProperty].getObject()))
        return owner->fit.get();
    return nullptr;
}

MessageFit::MessageFit (juce::AlertWindow& window, const juce::String& shownMessage, juce::Component* nearComponent)
    : box (window), message (shownMessage), near (nearComponent)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    // Added without being made visible; as a child it still receives the box's look-and-feel
    // changes.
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

std::optional<std::pair<juce::Rectangle<float>, juce::Point<float>>> MessageFit::windowAndTarget() const
{
    // The safe pointer also turns null when the component is deleted while the box is open.
    if (near == nullptr)
        return std::nullopt;
    auto* window = near->getTopLevelComponent();
    // JUCE's own reckoning of where a box belongs (TopLevelWindow::centreAroundComponent): the
    // box is drawn at the scale of the component it belongs to.
    const float scale = juce::Component::getApproximateScaleFactorForComponent (near);
    // Screen coordinates divided by the scale give the box's own: at scale 1.5, a window 1200 wide
    // on screen counts as 800.
    auto area = window->localAreaToGlobal (window->getLocalBounds()).toFloat() / scale;
    // A window that reaches past the display's edge keeps its box on the display.
    if (const auto shown = area.getIntersection (near->getParentMonitorArea().toFloat() / scale); ! shown.isEmpty())
        area = shown;
    const auto target = near->localPointToGlobal (near->getLocalBounds().getCentre()).toFloat() / scale;
    return std::pair { area, target };
}

void MessageFit::fitToText()
{
    const auto placed = windowAndTarget();
    const auto placeInWindow = [this, &placed]
    {
        // Takes the box's current size, so it has to run after the last resize. The repaint is
        // needed as well, since setting unchanged bounds draws nothing anew.
        if (placed.has_value())
            box.setBounds (messageBoxPlace ({ box.getWidth(), box.getHeight() }, placed->second, placed->first));
        box.repaint();
    };

    // Only this look draws the texts where the fit puts them.
    fitted = false;
    // Such a box is still placed, but fitted stays false, so geometry left from an earlier fit no
    // longer counts.
    if (box.containsAnyExtraComponents() || dynamic_cast<LookAndFeel*> (&box.getLookAndFeel()) == nullptr)
    {
        placeInWindow();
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

    // Wider than the display or the window allows a text never gets.
    auto room = 0.7f * (float) box.getParentWidth();
    if (placed.has_value())
        room = juce::jmin (room, placed->first.getWidth() - 2.0f * (float) messageBoxWindowMargin);
    // In a window 400 wide the room is at most 376 and the wrap 376 - 48 = 328, so text plus side
    // margins just fills the space inside the window's margins. The lower bound of 1 keeps the
    // width positive in a tiny window.
    wrap = juce::jmax (1.0f, juce::jmin (messageWrapWidth, room - 2.0f * (float) sideMargin));
    geometry = messageBoxGeometry (sizeOf (titleText(), wrap), sizeOf (messageText(), wrap), widths, buttonHeight);
    // row and widths were filled together, so index i means the same button in both; all get the
    // tallest one's height.
    for (size_t i = 0; i < row.size(); ++i)
        row[i]->setBounds (geometry.buttons[i]);

    // The invisible label that reads the texts to assistive technology covers them.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setBounds (geometry.title.getUnion (geometry.message).getSmallestIntegerContainer());

    // JUCE placed the box around its associated component (or the screen's centre): so does
    // this, inside the window.
    box.setBounds (box.getBounds().withSizeKeepingCentre (geometry.bounds.getWidth(), geometry.bounds.getHeight()));
    fitted = true;
    placeInWindow();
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

// The base class is built before fit is initialised, so attach receives a complete AlertWindow.
MessageWindow::MessageWindow (const juce::String& title, const juce::String& shownMessage, juce::MessageBoxIconType icon,
                              juce::Component* near)
    : juce::AlertWindow (title, shownMessage, icon, near), fit (MessageFit::attach (*this, shownMessage, near))
{
}
} // namespace vorant::theme
