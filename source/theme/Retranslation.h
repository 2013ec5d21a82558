#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::i18n
{
/** A component that builds texts of its own (composed, cached or drawn) derives from this
    as well as from its component class, and rebuilds those texts in languageChanged. */
class Translatable
{
public:
    virtual ~Translatable() = default;

    /** Called by retranslate after the component's subtree is in the new language. */
    virtual void languageChanged() = 0;
};

/** A component that carries this property (whatever its value) is left out of
    re-translation together with its whole subtree: it manages its own texts. */
inline constexpr const char* noTranslateProperty = "noTranslate";

/** Re-translates a component tree whose texts are in the language fromLanguage into the
    current language, parent before children: a label's text (not while the user edits
    it), a button's text, a combo box's items and nothing-selected text, a text editor's
    empty-field text, and every tooltip, each through retranslateText. A slider's children
    (its value box) are not visited. Translatable components then get languageChanged, and
    every visited component is repainted. Last, the whole tree is laid out again
    (layOutAgain), since a layout may measure the texts that changed. Message thread. */
void retranslate (juce::Component& component, int fromLanguage);

/** Runs resized of every component of root's tree that has a size (root included, also
    hidden and untranslated ones), parent before children: what a language change does to a
    layout that measures texts. Message thread. */
void layOutAgain (juce::Component& root);

/** retranslate from the current language: brings a tree whose texts were set in English,
    or already translated, into the current language. Message thread. */
void translateTree (juce::Component& component);

/** retranslate of every window on the desktop, in the desktop's order. Message thread. */
void retranslateDesktop (int fromLanguage);

/** Chooses the language whose code equals code exactly (English when none does). With
    persist, stores the chosen language's code under the setting "language" even when the
    language does not change. On a change, re-translates every window on the desktop from
    the previous language. Message thread. */
void setLanguage (const juce::String& code, bool persist);

/** The first call in the process applies storedOrSystemLanguage() through setLanguage
    without storing it; later calls do nothing. Called before an editor is created.
    Message thread. */
void loadLanguageSetting();
} // namespace vorant::i18n
