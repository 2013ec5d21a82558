/*
 * Checks that a tree of components set up with English texts is brought into another language,
 * from there into a third and back. A tree off the desktop is switched by hand: setLanguage
 * changes the current language, then translateTree or retranslate walks the components. Trees on
 * the desktop are reached by setLanguage itself. The language belongs to the whole process, so
 * each test holds a guard that puts English back.
 */
#include "theme/Retranslation.h"
#include "theme/SegmentedControl.h"
#include "settings/Translations.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorant::i18n;

namespace
{
// A juce::String made straight from a char pointer expects plain ASCII, so the Cyrillic and
// accented texts have to be decoded explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** A panel that composes a text of its own from its caption. */
struct ComposingPanel : juce::Component, Translatable
{
    ComposingPanel()
    {
        caption.setText ("Guitar", juce::dontSendNotification);
        addAndMakeVisible (caption);
    }

    // Reads the caption as it is at the time of the call, so the result shows the order of work:
    // called before its child was translated, the panel would hold "Guitar (ru)".
    void languageChanged() override
    {
        ++calls;
        composed = caption.getText() + " (" + currentLanguage().code + ")";
    }

    juce::Label caption;
    juce::String composed;
    int calls = 0;
};

/** One component of each kind retranslate knows, with English texts as owners set them. */
struct Tree
{
    // Sets the texts without notifications and hangs everything under root. Each part covers one
    // rule: ids that must survive, a selection that must stay, and subtrees that must not be
    // entered.
    Tree()
    {
        label.setText ("Vocals", juce::dontSendNotification);
        label.setTooltip ("Drums");
        // A name that must come through each language change as it is.
        presetName.setText ("Vocal Clarity", juce::dontSendNotification);
        button.setButtonText ("Presets");
        button.setTooltip ("Favorites");
        toggle.setButtonText ("Sidechain");

        emptyBox.addItemList ({ "Low", "Medium", "High" }, 1);
        emptyBox.setTextWhenNothingSelected ("User");
        emptyBox.setTooltip ("Mix Bus");
        // Ids start at 10 here, so id 11 is "Medium". Ids that differ from the item positions show
        // whether they are kept when the item texts are replaced.
        chosenBox.addItemList ({ "Low", "Medium", "High" }, 10);
        chosenBox.setSelectedId (11, juce::dontSendNotification);

        editor.setTextToShowWhenEmpty ("Mastering", juce::Colours::white);
        // Selected before the callback is attached, so segmentChanges counts only what a
        // translation causes.
        segments.setSelectedIndex (2, juce::dontSendNotification);
        segments.onChange = [this] (int) { ++segmentChanges; };

        // The slider's own tooltip is translated while the label inside it is not, so both are
        // set.
        slider.setTooltip ("Bass");
        sliderChild.setText ("Rock", juce::dontSendNotification);
        slider.addAndMakeVisible (sliderChild);

        skipped.getProperties().set (noTranslateProperty, false); // present counts, not the value
        skippedLabel.setText ("Jazz", juce::dontSendNotification);
        skipped.addAndMakeVisible (skippedLabel);
        // A Translatable inside the skipped part: it must neither be translated nor told of the
        // change.
        skipped.addAndMakeVisible (skippedPanel);

        // The list type is spelled out because the addresses have different types, from which auto
        // could deduce no common one.
        for (auto* c : std::initializer_list<juce::Component*> { &label, &presetName, &button, &toggle, &emptyBox,
                                                                 &chosenBox, &editor, &segments, &slider, &skipped, &panel })
            root.addAndMakeVisible (c);
    }

    // Declared first and so destroyed last: the children are gone from it before the root itself
    // goes.
    juce::Component root;
    juce::Label label, presetName;
    juce::TextButton button;
    juce::ToggleButton toggle;
    juce::ComboBox emptyBox, chosenBox;
    juce::TextEditor editor;
    vorant::theme::SegmentedControl segments { juce::StringArray { "Low", "Medium", "High" } };
    int segmentChanges = 0;
    juce::Slider slider;
    juce::Label sliderChild;
    juce::Component skipped;
    juce::Label skippedLabel;
    ComposingPanel skippedPanel;
    ComposingPanel panel;
};

// Declared before the trees in each test, so it runs after they are destroyed and also when an
// assertion ends the test early. It does not store the language.
struct EnglishAfterwards
{
    ~EnglishAfterwards() { setLanguage ("en", false); }
};
} // namespace

TEST (TranslationRetranslate, TranslateTreeBringsEveryKindIntoTheCurrentLanguage)
{
    EnglishAfterwards english;
    Tree tree;

    // The tree is on no desktop, so this changes only the current language; the texts change in
    // the next call.
    setLanguage ("ru", false);
    translateTree (tree.root);

    EXPECT_EQ (tree.label.getText(), utf8 ("Вокал"));
    EXPECT_EQ (tree.label.getTooltip(), utf8 ("Ударные"));
    EXPECT_EQ (tree.presetName.getText(), "Vocal Clarity");
    EXPECT_EQ (tree.button.getButtonText(), utf8 ("Пресеты"));
    EXPECT_EQ (tree.button.getTooltip(), utf8 ("Избранное"));
    EXPECT_EQ (tree.toggle.getButtonText(), utf8 ("Сайдчейн"));

    EXPECT_EQ (tree.emptyBox.getItemText (0), utf8 ("Низкое"));
    EXPECT_EQ (tree.emptyBox.getItemText (2), utf8 ("Высокое"));
    EXPECT_EQ (tree.emptyBox.getItemId (2), 3);
    EXPECT_EQ (tree.emptyBox.getTextWhenNothingSelected(), utf8 ("Мои"));
    EXPECT_EQ (tree.emptyBox.getTooltip(), utf8 ("Шина микса"));
    // The selection is held by id, and the text shown for it follows the language.
    EXPECT_EQ (tree.chosenBox.getSelectedId(), 11);
    EXPECT_EQ (tree.chosenBox.getText(), utf8 ("Среднее"));

    EXPECT_EQ (tree.editor.getTextToShowWhenEmpty(), utf8 ("Мастеринг"));

    // Segments are replaced in order; the selection stays and nobody is told.
    ASSERT_EQ (tree.segments.items.size(), 3);
    EXPECT_EQ (tree.segments.items[0], utf8 ("Низкое"));
    EXPECT_EQ (tree.segments.items[2], utf8 ("Высокое"));
    EXPECT_EQ (tree.segments.selectedIndex, 2);
    EXPECT_EQ (tree.segmentChanges, 0);

    EXPECT_EQ (tree.slider.getTooltip(), utf8 ("Бас"));
    EXPECT_EQ (tree.sliderChild.getText(), "Rock");       // a slider's children are not visited

    // The whole skipped subtree is left alone: a plain label, a label inside a panel, and the
    // panel's callback.
    EXPECT_EQ (tree.skippedLabel.getText(), "Jazz");
    EXPECT_EQ (tree.skippedPanel.caption.getText(), "Guitar");
    EXPECT_EQ (tree.skippedPanel.calls, 0);

    // languageChanged runs once, after the panel's own children are translated.
    EXPECT_EQ (tree.panel.calls, 1);
    EXPECT_EQ (tree.panel.composed, utf8 ("Гитара (ru)"));
}

// Each text must be traced from the language it is in back to its English key before the new one
// is looked up. Looking up the Russian text directly would find no Spanish.
TEST (TranslationRetranslate, RussianToSpanishGoesThroughTheEnglishKey)
{
    EnglishAfterwards english;
    Tree tree;
    setLanguage ("ru", false);
    translateTree (tree.root);

    setLanguage ("es", false); // no window on the desktop: the tree is switched by hand
    // The second argument goes with the language being left: 1 while the texts are Russian, and 2
    // below while they are Spanish.
    retranslate (tree.root, 1);

    EXPECT_EQ (tree.label.getText(), "Voces");
    EXPECT_EQ (tree.label.getTooltip(), utf8 ("Batería"));
    EXPECT_EQ (tree.presetName.getText(), "Vocal Clarity");
    // The Spanish text is the same as the English key, so this shows that the Russian one was
    // replaced.
    EXPECT_EQ (tree.button.getButtonText(), "Presets");
    EXPECT_EQ (tree.emptyBox.getItemText (1), "Media");
    EXPECT_EQ (tree.emptyBox.getTextWhenNothingSelected(), "Usuario");
    EXPECT_EQ (tree.chosenBox.getText(), "Media");
    EXPECT_EQ (tree.editor.getTextToShowWhenEmpty(), utf8 ("Masterización"));
    EXPECT_EQ (tree.panel.composed, "Guitarra (es)");
    // One call for each pass over the tree: the first into Russian, the second into Spanish.
    EXPECT_EQ (tree.panel.calls, 2);

    setLanguage ("en", false);
    retranslate (tree.root, 2);
    // Going back to English gives the keys themselves, so nothing was lost on the way through two
    // languages.
    EXPECT_EQ (tree.label.getText(), "Vocals");
    EXPECT_EQ (tree.emptyBox.getTextWhenNothingSelected(), "User");
    EXPECT_EQ (tree.editor.getTextToShowWhenEmpty(), "Mastering");
}

// Label::setText closes an open editor and drops what was typed, so the text of such a label has
// to wait. Its tooltip and the other components are translated as usual.
TEST (TranslationRetranslate, ALabelBeingEditedKeepsItsTextButItsTooltipChanges)
{
    EnglishAfterwards english;
    Tree tree;
    tree.label.showEditor();
    // Without an open editor the checks below would say nothing about editing.
    ASSERT_NE (tree.label.getCurrentTextEditor(), nullptr);

    setLanguage ("es", false);
    translateTree (tree.root);

    EXPECT_EQ (tree.label.getText(), "Vocals");
    EXPECT_NE (tree.label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (tree.label.getTooltip(), utf8 ("Batería"));
    EXPECT_EQ (tree.presetName.getText(), "Vocal Clarity");
    EXPECT_EQ (tree.button.getButtonText(), "Presets");

    tree.label.hideEditor (true);
}

// No translateTree here: with their roots on the desktop, both trees must be found and translated
// by setLanguage alone.
TEST (TranslationRetranslate, SetLanguageRetranslatesEveryWindowOnlyWhenTheLanguageChanges)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    vorant::test::TemporaryDocuments documents;
    EnglishAfterwards english;

    Tree first, second;
    first.root.setSize (200, 100);
    second.root.setSize (200, 100);
    first.root.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    second.root.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    setLanguage ("ru", true);
    EXPECT_EQ (first.label.getText(), utf8 ("Вокал"));
    EXPECT_EQ (second.button.getButtonText(), utf8 ("Пресеты"));
    EXPECT_EQ (first.panel.calls, 1);

    // Choosing the current language again stores it and re-translates nothing.
    first.label.setText ("Drums", juce::dontSendNotification);
    // The label was given an English text, and the panel has counted one call. A second pass would
    // raise that count.
    setLanguage ("ru", true);
    EXPECT_EQ (first.label.getText(), "Drums");
    EXPECT_EQ (first.panel.calls, 1);
    EXPECT_EQ (vorant::readSetting ("language"), "ru");

    setLanguage ("es", true);
    // "Drums" was put in by hand while the language was Russian. It is not a Russian text, so it
    // is taken as the English key it is and still reaches Spanish.
    EXPECT_EQ (first.label.getText(), utf8 ("Batería"));
    EXPECT_EQ (second.label.getText(), "Voces");
    EXPECT_EQ (second.chosenBox.getText(), "Media");
    EXPECT_EQ (vorant::readSetting ("language"), "es");

    // A Tree does not do this itself, so the windows are closed before the trees are destroyed.
    first.root.removeFromDesktop();
    second.root.removeFromDesktop();
}
