/*
 * Moves the texts of live component trees from one language to another. setLanguage gets the
 * previous language's index from chooseLanguage and hands it through retranslateDesktop to each
 * window. retranslate then makes two passes: the first replaces texts and calls languageChanged,
 * the second lays the tree out with the new texts. Both passes can run component code that deletes
 * components, so children and windows are held as safe pointers and checked before use.
 */
#include "Retranslation.h"

#include "SegmentedControl.h"
#include "settings/Translations.h"

namespace vorant::i18n
{
namespace
{
    using ComponentList = std::vector<juce::Component::SafePointer<juce::Component>>;

    void retranslateOwnText (juce::Component& component, int from)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component))
        {
            // setText would close an open editor and drop what the user has typed. Without a
            // notification, listeners don't take the translation for an edit.
            if (label->getCurrentTextEditor() == nullptr)
                label->setText (retranslateText (label->getText(), from), juce::dontSendNotification);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (&component))
        {
            button->setButtonText (retranslateText (button->getButtonText(), from));
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        {
            // Only the texts change, not the item ids, so the selection stays. The text on display
            // belongs to the box's child label, which the walk reaches later.
            for (int i = 0; i < box->getNumItems(); ++i)
                box->changeItemText (box->getItemId (i), retranslateText (box->getItemText (i), from));

            box->setTextWhenNothingSelected (retranslateText (box->getTextWhenNothingSelected(), from));
        }
        else if (auto* segments = dynamic_cast<theme::SegmentedControl*> (&component))
        {
            juce::StringArray items;
            for (const auto& item : segments->items)
                items.add (retranslateText (item, from));
            segments->setItems (items);
        }
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        {
            // The editor takes the empty-field text and its colour together, so the colour is
            // derived again from the text colour at 0.45 opacity.
            editor->setTextToShowWhenEmpty (retranslateText (editor->getTextToShowWhenEmpty(), from),
                                            editor->findColour (juce::TextEditor::textColourId).withAlpha (0.45f));
        }
    }

    void retranslateTree (juce::Component& component, int fromLanguage)
    {
        if (component.getProperties().contains (noTranslateProperty))
            return;

        retranslateOwnText (component, fromLanguage);

        // The stored tooltip, not getTooltip(): a button's override adds its key shortcut.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&component))
            client->setTooltip (retranslateText (client->SettableTooltipClient::getTooltip(), fromLanguage));

        // A slider's value box is a label too, but it holds a formatted value, not a translatable
        // text.
        if (dynamic_cast<juce::Slider*> (&component) == nullptr)
        {
            // A languageChanged further down may add or remove children: walk a snapshot.
            ComponentList children;
            for (auto* child : component.getChildren())
                children.emplace_back (child);

            for (auto& child : children)
                if (child != nullptr)
                    retranslateTree (*child, fromLanguage);
        }

        // Called after the children are done, so a text composed from theirs is built from the new
        // language.
        if (auto* translatable = dynamic_cast<Translatable*> (&component))
            translatable->languageChanged();

        component.repaint();
    }
} // namespace

void layOutAgain (juce::Component& root)
{
    // The parent first: it sizes and places its children by their new texts, and a child
    // whose size did not change is laid out again only here.
    if (root.getWidth() > 0 && root.getHeight() > 0)
        root.resized();

    ComponentList children;
    for (auto* child : root.getChildren())
        children.emplace_back (child);
    for (auto& child : children)
        if (child != nullptr)
            layOutAgain (*child);
}

void retranslate (juce::Component& component, int fromLanguage)
{
    const juce::Component::SafePointer<juce::Component> root (&component);
    retranslateTree (component, fromLanguage);
    // A languageChanged call in the first pass may have deleted the root itself.
    if (root != nullptr)
        layOutAgain (component);
}

void translateTree (juce::Component& component)
{
    retranslate (component, currentLanguageIndex());
}

void retranslateDesktop (int fromLanguage)
{
    auto& desktop = juce::Desktop::getInstance();

    // Re-translating a window may open or close others, which would shift the desktop's indices
    // during the loop.
    ComponentList windows;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.emplace_back (desktop.getComponent (i));

    for (auto& window : windows)
        if (window != nullptr)
            retranslate (*window, fromLanguage);
}

void setLanguage (const juce::String& code, bool persist)
{
    // A negative result means there is nothing to re-translate; 0 is a valid language index.
    if (const int previous = chooseLanguage (code, persist); previous >= 0)
        retranslateDesktop (previous);
}

void loadLanguageSetting()
{
    // Message thread only, like every caller of this function.
    static bool loaded = false;
    if (loaded)
        return;

    // Set before the call, so a nested call made during re-translation returns at once.
    loaded = true;
    setLanguage (storedOrSystemLanguage(), false);
}
} // namespace vorant::i18n
