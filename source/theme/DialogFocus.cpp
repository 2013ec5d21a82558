#include "DialogFocus.h"

#include <algorithm>
#include <vector>

namespace vorant::theme
{
juce::Component* dialogAround (juce::Component* focused)
{
    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::AlertWindow*> (c) != nullptr || dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr)
            return c;
    return nullptr;
}

juce::TextEditor* firstTextField (juce::Component& dialog)
{
    for (auto* c : juce::KeyboardFocusTraverser().getAllComponents (&dialog))
        if (auto* field = dynamic_cast<juce::TextEditor*> (c);
            field != nullptr && field->isShowing() && field->isEnabled() && ! field->isReadOnly() && field->getWantsKeyboardFocus())
            return field;
    return nullptr;
}

namespace
{
    juce::FileBrowserComponent* browserIn (juce::Component& root)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&root))
            return browser;
        for (auto* child : root.getChildren())
            if (auto* browser = browserIn (*child))
                return browser;
        return nullptr;
    }

    /** The first button in root's tree that Escape clicks. */
    juce::Button* escapeButtonIn (juce::Component& root)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&root);
            button != nullptr && button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)))
            return button;
        for (auto* child : root.getChildren())
            if (auto* button = escapeButtonIn (*child))
                return button;
        return nullptr;
    }

    template <typename Visit>
    void forEachTextEditorIn (juce::Component& root, Visit&& visit)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&root))
            visit (*editor);
        for (auto* child : root.getChildren())
            forEachTextEditorIn (*child, visit);
    }
} // namespace

void rankFieldsFirst (juce::Component& dialog)
{
    // Ranks count among siblings; JUCE gives an AlertWindow's buttons rank 1, and equal
    // ranks go top to bottom.
    if (dynamic_cast<juce::AlertWindow*> (&dialog) != nullptr)
    {
        for (auto* child : dialog.getChildren())
            if (dynamic_cast<juce::TextEditor*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
                child->setExplicitFocusOrder (1);
    }
    else if (dynamic_cast<juce::FileChooserDialogBox*> (&dialog) != nullptr)
    {
        if (auto* browser = browserIn (dialog))
            for (auto* child : browser->getChildren())
                if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
                    child->setExplicitFocusOrder (1);
        dialog.setWantsKeyboardFocus (false);
    }
}

void cancelOnEscape (juce::Component& dialog)
{
    if (dynamic_cast<juce::FileChooserDialogBox*> (&dialog) == nullptr)
        return;

    // The chooser's Cancel has Escape as its shortcut, which a key the focused field takes
    // for itself never reaches: the field passes it on.
    auto* cancel = escapeButtonIn (dialog);
    if (cancel == nullptr)
        return;
    forEachTextEditorIn (dialog, [cancel] (juce::TextEditor& field)
    {
        field.onEscapeKey = [safe = juce::Component::SafePointer<juce::Button> (cancel)]
        {
            if (safe != nullptr)
                safe->triggerClick();
        };
    });
}

struct DialogFocus::Watcher : private juce::FocusChangeListener
{
    Watcher() { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~Watcher() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    void globalFocusChanged (juce::Component* focused) override
    {
        auto* dialog = dialogAround (focused);
        if (dialog == nullptr)
            return;

        // Once per dialog: afterwards its window hands the focus on by itself, and the focus
        // goes where the user sends it (Tab, a click).
        seen.erase (std::remove_if (seen.begin(), seen.end(), [] (const auto& d) { return d.getComponent() == nullptr; }),
                    seen.end());
        if (std::any_of (seen.begin(), seen.end(), [dialog] (const auto& d) { return d.getComponent() == dialog; }))
            return;
        seen.emplace_back (dialog);

        rankFieldsFirst (*dialog);
        cancelOnEscape (*dialog);
        if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
            return;

        if (auto* field = firstTextField (*dialog))
        {
            field->grabKeyboardFocus();
            field->selectAll();
        }
    }

    /** The dialogs that have had the focus; a deleted one reads as null. */
    std::vector<juce::Component::SafePointer<juce::Component>> seen;
};

DialogFocus::DialogFocus() = default;
DialogFocus::~DialogFocus() = default;
} // namespace vorant::theme
