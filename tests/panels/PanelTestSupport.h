#pragma once

#include "editor/OverlayTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::test
{
/** The component with this id anywhere below root (root itself included); null when none has it. */
inline juce::Component* findById (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findById (*child, id))
            return found;
    return nullptr;
}

/** The control of that id below root as type T; fails the test when there is none. */
template <typename T>
T& control (juce::Component& root, const juce::String& id)
{
    auto* component = findById (root, id);
    auto* found = dynamic_cast<T*> (component);
    // A knob's id is on its slider.
    if (found == nullptr && component != nullptr)
        found = component->findParentComponentOfClass<T>();
    if (found == nullptr)
        throw std::runtime_error (("no control " + id).toStdString());
    return *found;
}

/** A click on a button as the window gives it: posted, then delivered with the messages before it. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    deliverPostedMessages();
}

/** A left-button release at position with these extra modifier keys, given to component itself. */
inline void releaseMouse (juce::Component& component, juce::Point<int> position, int modifierFlags = 0)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (modifierFlags),
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1, false);
    component.mouseUp (event);
}

/** The mouse moved to position over component, as the window reports it. */
inline void moveMouse (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 0, false);
    component.mouseMove (event);
}

/** Each rectangle has no negative size and, unless empty, lies inside a panel of width x height. */
inline ::testing::AssertionResult insidePanel (std::initializer_list<juce::Rectangle<int>> parts, int width, int height)
{
    const juce::Rectangle<int> panel (width, height);
    int index = 0;
    for (const auto& r : parts)
    {
        if (r.getWidth() < 0 || r.getHeight() < 0 || (! r.isEmpty() && ! panel.contains (r)))
            return ::testing::AssertionFailure() << "part " << index << " is " << r.toString() << " in " << width << " x " << height;
        ++index;
    }
    return ::testing::AssertionSuccess();
}
} // namespace vorant::test
