#include "WindowKeys.h"

namespace vorant
{
namespace
{
    /** Whether a key that reached the window while focused has the keyboard focus goes to
        the editor: focused is nothing, or a component around the editor. */
    bool forEditor (const juce::Component& editor, const juce::Component* focused)
    {
        return focused == nullptr || (focused != &editor && focused->isParentOf (&editor));
    }
} // namespace

WindowKeys::WindowKeys (juce::Component& e) : editor (e)
{
    editor.addComponentListener (this);
    listenToWindow();
}

WindowKeys::~WindowKeys()
{
    if (window != nullptr)
        window->removeKeyListener (this);
    editor.removeComponentListener (this);
}

bool WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! editor.isShowing() || ! forEditor (editor, juce::Component::getCurrentlyFocusedComponent()))
        return false;
    return editor.keyPressed (key);
}

void WindowKeys::componentParentHierarchyChanged (juce::Component&)
{
    listenToWindow();
}

void WindowKeys::listenToWindow()
{
    auto* top = editor.getTopLevelComponent();
    if (top == &editor)
        top = nullptr; // on the desktop by itself, its keys reach it anyway
    if (top == window.getComponent())
        return;
    if (window != nullptr)
        window->removeKeyListener (this);
    window = top;
    if (window != nullptr)
        window->addKeyListener (this);
}
} // namespace vorant
