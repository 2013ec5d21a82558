#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant::test
{
/** The first component in root's tree (root included, depth first) whose component id is id,
    as a T; nullptr when there is none or it is no T. */
template <typename T = juce::Component>
T* findControl (juce::Component* root, juce::StringRef id)
{
    if (root == nullptr)
        return nullptr;
    if (root->getComponentID() == id)
        return dynamic_cast<T*> (root);
    for (auto* child : root->getChildren())
        if (auto* found = findControl<T> (child, id))
            return found;
    return nullptr;
}

template <typename T = juce::Component>
T* findControl (juce::Component& root, juce::StringRef id)
{
    return findControl<T> (&root, id);
}

/** The first component in root's tree (root included, depth first) that is a T; nullptr when
    there is none. */
template <typename T>
T* findFirst (juce::Component& root)
{
    if (auto* found = dynamic_cast<T*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findFirst<T> (*child))
            return found;
    return nullptr;
}

/** Calls visit for every component in root's tree (root included) that a user operates: a
    button, slider, combo box, text editor, or one of the kinds isControl accepts. Inside such a
    control nothing more is visited (its own parts, a slider's value box or a text editor's
    scroll bars, are not controls of their own). */
inline void forEachControl (juce::Component& root, const std::function<bool (juce::Component&)>& isControl,
                            const std::function<void (juce::Component&)>& visit)
{
    const bool control = dynamic_cast<juce::Button*> (&root) != nullptr || dynamic_cast<juce::Slider*> (&root) != nullptr
                         || dynamic_cast<juce::ComboBox*> (&root) != nullptr || dynamic_cast<juce::TextEditor*> (&root) != nullptr
                         || (isControl && isControl (root));
    if (control)
    {
        visit (root);
        return;
    }
    for (auto* child : root.getChildren())
        forEachControl (*child, isControl, visit);
}
} // namespace vorant::test
