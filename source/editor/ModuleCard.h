#pragma once

#include "theme/IconButton.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant
{
/** The grip of a module card: on an open card a small area over the card's title, on a
    collapsed card the whole strip. A click opens a collapsed strip, a double-click
    collapses an open card, a drag of more than 4 px moves the card, the right button asks
    for the module menu. Message thread. */
class ModuleHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    ModuleHandle();

    std::function<void()> onToggle, onMenu, onDragEnd;
    /** The horizontal distance of the mouse from the press point, in the rack's pixels. */
    std::function<void (int)> onDrag;

    bool collapsed = false;
    bool dragging = false;

    /** The press is further from its start than a click may move: 4 px, rounded. */
    static constexpr int dragThreshold = 4;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    /** The press and the mouse in the coordinates of the card's parent, which does not
        move while the card follows the mouse. */
    juce::Point<float> inFrame (const juce::MouseEvent& e) const;

    juce::Point<float> pressPoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleHandle)
};

/** One module of a rack row: frames one panel (its content, not owned), open at a width
    its rack derives from preferredWidth, or collapsed to a 44 px strip with the title
    running upwards and a badge. The rack decides open and collapsed (setCollapsed); the
    card reports its button, handle and menu requests through its callback members.
    Message thread. */
class ModuleCard : public juce::Component, private juce::Timer
{
public:
    /** drawsTitle: the content paints the module's title in its top-left corner itself, so
        the handle is made as wide as that title. */
    ModuleCard (const juce::String& id, const juce::String& title, juce::Component& content, int preferredWidth,
                bool drawsTitle);
    ~ModuleCard() override;

    /** The badge of the collapsed strip; empty for none. Asked every 250 ms while collapsed. */
    std::function<juce::String()> getBadgeText;
    std::function<void()> onToggle, onDragEnd, onMenu;
    std::function<void (int)> onDrag;

    /** The module's id in the layout text, and its English title. */
    const juce::String id, title;
    const int preferredWidth;

    void setCollapsed (bool shouldBeCollapsed);
    bool isCollapsed() const noexcept { return collapsed; }

    /** Set by the rack while the card follows the mouse; the card glows cyan meanwhile. */
    void setDragging (bool isDragging);
    bool isDragging() const noexcept { return dragging; }

    /** The tooltips of handle and button in the current language, then a new layout. */
    void updateTexts();

    const juce::String& getBadge() const noexcept { return badgeText; }
    ModuleHandle& getHandle() noexcept { return handle; }
    juce::Button& getButton() noexcept { return button; }
    juce::Component& getContent() noexcept { return content; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Width of the strip of a collapsed card. */
    static constexpr int collapsedWidth = 44;

private:
    void timerCallback() override;
    /** Takes the badge text; whether it changed. */
    bool refreshBadge();

    juce::Component& content;
    const bool drawsTitle;
    ModuleHandle handle;
    theme::IconButton button;
    juce::String badgeText;
    /** 250 ms while collapsed, in step with the other idle views once the badge stands still. */
    theme::VBlankTicks badgeTicks { *this, *this, 250, 250, 1 };
    bool collapsed = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleCard)
};

/** Width in pixels of the handle over an open card's title: the title as the section
    label draws it (translated, upper-cased, bold 11.5 px, extra kerning 0.14), truncated,
    plus 16; 16 alone when the content draws no title. */
int moduleHandleWidth (const juce::String& englishTitle, bool drawsTitle);
} // namespace vorant
