// Renders the header bar and the preset sidebar of a 1440 x 900 editor window into the
// folder given on the command line, in each skin and in English and Russian (Spanish once):
// header-<state>-<skin>-<language>.png and sidebar-<state>-<skin>-<language>.png, and the
// save and rename dialogs and JUCE's own file chooser as dialog-save-<skin>-<language>.png,
// dialog-rename-...png and dialog-chooser-...png, and the standalone's question before quitting
// with changed settings as dialog-quit-...png (a changed user preset: dialog-quit-user-...png), each on the display as a user meets it (the
// keyboard in its first field, the text there selected); and the context menu of the loaded
// preset and of a user preset beside its row: menu-loaded-...png and menu-user-...png.
//   loaded:    a factory preset loaded and then changed (modified dot), one favourite, slot B visited
//   search:    the search "mid/side"
//   favorites: the Favorites tab with two favourites, one of them a user preset
//   user:      the User tab with user presets, one of them a damaged file
//   library:   settings from outside the library under a long name, the list scrolled to its end
#include "browser/PresetActions.h"
#include "browser/PresetMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"
#include "support/OfflineUpdates.h"
#include "support/PngFiles.h"
#include "support/XErrors.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <set>

namespace
{
using namespace vorant;

void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

int firstOfCategory (const PresetManager& model, const juce::String& category)
{
    for (int i = 0; i < model.presets.size(); ++i)
        if (model.presets.getReference (i).category == category)
            return i;
    return -1;
}

void writeUserPresets (PresetManager& model)
{
    if (model.userFolder.getChildFile ("Lead Vocal.vrnpreset").existsAsFile())
        return;
    model.writePresetFile (model.userFolder.getChildFile ("Lead Vocal.vrnpreset"), "Lead Vocal", nullptr, "Vocals",
                           "My lead vocal chain for the live sessions, with a little more air than the factory one.");
    model.writePresetFile (model.userFolder.getChildFile ("Drum Bus/Punch.vrnpreset"), "Punch", nullptr, "Mix Bus", "");
    model.userFolder.getChildFile ("Damaged.vrnpreset").replaceWithText ("not a preset");
}

void arrange (VorantAudioProcessorEditor& editor, VorantAudioProcessor& processor, const juce::String& state)
{
    auto& model = processor.presetManager;
    auto& actions = editor.getPresetActions();
    auto& sidebar = editor.getPresetSidebar();

    if (state == "loaded")
    {
        actions.load (firstOfCategory (model, "Vocals") + 1);
        model.setFavorite (model.presets[firstOfCategory (model, "Vocals") + 2], true);
        setParameterValue (processor.parameters, "outputGain", 1.5f);
        processor.stateManager.selectSlot (1);
        processor.stateManager.selectSlot (0);
    }
    else if (state == "search")
    {
        sidebar.getSearchBox().setText ("mid/side", true);
    }
    else if (state == "favorites")
    {
        writeUserPresets (model);
        model.refresh();
        model.setFavorite (model.presets[firstOfCategory (model, "Mastering")], true);
        model.setFavorite (model.presets[model.indexOfId ("user:Lead Vocal.vrnpreset")], true);
        sidebar.getTabs().setSelectedIndex (1, juce::sendNotification);
    }
    else if (state == "user")
    {
        writeUserPresets (model);
        model.refresh();
        actions.load (model.indexOfId ("user:Lead Vocal.vrnpreset"));
        sidebar.getTabs().setSelectedIndex (2, juce::sendNotification);
    }

    else if (state == "library")
    {
        model.setCurrent ({}, "Settings pasted from a session with a rather long name");
        setParameterValue (processor.parameters, "inputGain", -2.0f);
    }

    runMessages();
    sidebar.timerCallback();
    editor.getHeaderBar().getPresetBrowser().timerCallback();
    editor.getHeaderBar().timerCallback();
    if (state == "library")
        sidebar.getViewport().setViewPosition (0, sidebar.getList().getHeight());
    runMessages();
}

/** The dialog as it is on the display, once its window has the focus and has passed it on
    to the field it goes to (a few seconds at most, asked for again each half second, as the
    window manager may be slow): that field draws its caret and selection as a user sees them. */
juce::Image shownWithFocus (juce::Component& dialog)
{
    const auto settled = [&dialog]
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return dialog.getPeer() != nullptr && dialog.getPeer()->isFocused() && dynamic_cast<juce::TextEditor*> (focused) != nullptr
               && dialog.isParentOf (focused);
    };
    for (int attempt = 0; attempt < 10 && ! settled(); ++attempt)
    {
        if (auto* peer = dialog.getPeer())
            peer->toFront (true);
        const auto end = juce::Time::getMillisecondCounterHiRes() + 500.0;
        while (! settled() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    if (! settled())
        std::cerr << "the dialog \"" << dialog.getName() << "\" has no focused field in its picture\n";
    return dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
}

/** A preset's context menu as the user opens it with a right click on its row (the current
    preset's on the All tab, Lead Vocal's on the User tab), in its window beside the row, drawn
    over the sidebar where the display shows it: menu-<state>-<skin>-<language>.png. False
    when no menu opened or it opened away from the row. */
bool renderPresetMenu (const juce::File& folder, VorantAudioProcessorEditor& editor, const juce::String& id,
                       const juce::String& name)
{
    auto& list = editor.getPresetSidebar().getList();
    const auto row = list.rowBoundsOf (id);
    if (row.isEmpty())
    {
        std::cerr << "no row for " << id << "\n";
        return false;
    }

    std::set<juce::Component*> before;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.insert (desktop.getComponent (i));
    const auto menuWindow = [&]() -> juce::Component*
    {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); before.count (c) == 0 && c->isShowing() && c->getWidth() > 0)
                return c;
        return nullptr;
    };

    // A menu closes itself when no window of the program has the focus, so the editor's window
    // takes it first (asked again each half second, as the window manager may be slow); a
    // menu that another program's window closed as it opened is opened again.
    const auto click = juce::Point<float> ((float) list.getWidth() / 3.0f, (float) row.getCentreY());
    juce::Component* menu = nullptr;
    for (int attempt = 0; attempt < 10 && menu == nullptr; ++attempt)
    {
        for (int ask = 0; ask < 20 && ! (editor.getPeer() != nullptr && editor.getPeer()->isFocused()); ++ask)
        {
            editor.toFront (true);
            const auto end = juce::Time::getMillisecondCounterHiRes() + 500.0;
            while (! editor.getPeer()->isFocused() && juce::Time::getMillisecondCounterHiRes() < end)
                runMessages();
        }

        const auto now = juce::Time::getCurrentTime();
        list.mouseUp (juce::MouseEvent (desktop.getMainMouseSource(), click, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list, now, click, now, 1, false));
        for (int turn = 0; turn < 200 && menuWindow() == nullptr; ++turn)
            runMessages();
        for (int turn = 0; turn < 10 && menuWindow() != nullptr; ++turn) // the menu's window settles where it goes
            runMessages();
        menu = menuWindow();
    }
    if (menu == nullptr)
    {
        std::cerr << "no menu stayed open for " << name << "\n";
        return false;
    }

    const auto rowOnScreen = list.localAreaToGlobal (row);
    const auto menuOnScreen = menu->getScreenBounds();
    const bool besideTheRow = std::abs (menuOnScreen.getY() - rowOnScreen.getBottom()) <= 6
                              || std::abs (menuOnScreen.getBottom() - rowOnScreen.getY()) <= 6
                              || (menuOnScreen.getY() <= rowOnScreen.getBottom() && menuOnScreen.getBottom() >= rowOnScreen.getY());
    const auto editorOnScreen = editor.getScreenBounds();
    auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (picture);
        g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f),
                       menuOnScreen.getX() - editorOnScreen.getX(), menuOnScreen.getY() - editorOnScreen.getY());
    }
    juce::PopupMenu::dismissAllActiveMenus();
    for (int turn = 0; turn < 200 && menuWindow() != nullptr; ++turn)
        runMessages();

    const auto file = folder.getChildFile ("menu-" + name + ".png");
    if (! besideTheRow)
        std::cerr << "the menu of " << name << " opened at " << menuOnScreen.toString() << ", away from its row at "
                  << rowOnScreen.toString() << "\n";
    if (! test::writePng (picture.getClippedImage ({ 0, 80, 640, 820 }), file))
        std::cerr << "could not render " << file.getFileName() << "\n";
    return besideTheRow && file.existsAsFile();
}

bool render (const juce::File& folder, const juce::String& state, const juce::String& skin, const juce::String& language)
{
    VorantAudioProcessor processor;
    VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
    editor.setSize (1440, 900);
    arrange (editor, processor, state);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto name = state + "-" + skin + "-" + language + ".png";
    const auto header = image.getClippedImage ({ 0, 0, 1440, 92 });
    const auto sidebar = image.getClippedImage ({ 0, 80, 316, 820 });

    if (! test::hasContent (image) || ! test::writePng (header, folder.getChildFile ("header-" + name))
        || ! test::writePng (sidebar, folder.getChildFile ("sidebar-" + name)))
    {
        std::cerr << "could not render " << name << "\n";
        return false;
    }

    // The context menu of the loaded preset's row and of a user preset's row.
    if (state == "loaded" || state == "user")
    {
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        const auto id = state == "loaded" ? processor.presetManager.currentId : juce::String ("user:Lead Vocal.vrnpreset");
        const bool shown = renderPresetMenu (folder, editor, id, name.upToLastOccurrenceOf (".png", false, false));
        editor.removeFromDesktop();
        if (! shown)
            return false;
    }

    // The save dialog over the loaded preset, the rename dialog over the user presets and
    // JUCE's own file chooser (load preset file) over the settings from outside the library.
    auto& actions = editor.getPresetActions();
    juce::String kind;
    if (state == "loaded")
        actions.saveAs(), kind = "save";
    else if (state == "user")
        actions.rename (processor.presetManager.indexOfId ("user:Lead Vocal.vrnpreset")), kind = "rename";
    else if (state == "library")
        actions.handleOptionsMenuResult (OptionsMenuId::loadFile), kind = "chooser";
    else
        return true;

    juce::Component* dialog = actions.getOpenDialog();
    for (int turn = 0; turn < 100 && dialog == nullptr; ++turn) // the chooser opens its window itself
    {
        runMessages();
        dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    }
    const auto file = folder.getChildFile ("dialog-" + kind + "-" + skin + "-" + language + ".png");
    if (dialog == nullptr || ! test::writePng (shownWithFocus (*dialog), file))
    {
        std::cerr << "could not render " << file.getFileName() << "\n";
        return false;
    }
    dialog->exitModalState (0);
    runMessages();

    // The standalone's question before quitting with the changed settings: both slots changed
    // from a factory preset, and a user preset changed in view with slot B as it was.
    if (state != "loaded" && state != "user")
        return true;
    if (state == "user")
        setParameterValue (processor.parameters, "inputGain", -2.0f);
    runMessages();
    actions.askBeforeQuit ({});
    const auto question = folder.getChildFile ("dialog-quit-" + juce::String (state == "user" ? "user-" : "") + skin + "-"
                                               + language + ".png");
    runMessages();
    auto* asked = actions.getOpenDialog();
    if (asked == nullptr || ! test::writePng (asked->createComponentSnapshot (asked->getLocalBounds(), true, 1.0f), question))
    {
        std::cerr << "could not render " << question.getFileName() << "\n";
        return false;
    }
    asked->exitModalState (0);
    runMessages();
    return true;
}

int renderAll (const juce::File& folder)
{
    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const auto& skin : theme::skinList())
        {
            if (language.code == "es" && skin.id != "classic")
                continue;
            theme::setSkin (skin.id, false);
            for (const char* state : { "loaded", "search", "favorites", "user", "library" })
            {
                if (! render (folder, state, skin.id, language.code))
                    return 1;
            }
        }
    }

    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);
    const auto written = folder.getNumberOfChildFiles (juce::File::findFiles, "*.png");
    std::cout << written << " preset browser pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_preset_gallery");
    // The editor reads the settings and the presets: give it a Documents folder of its own.
    const auto documents = folder.getChildFile ("documents");
    if (folder == juce::File() || ! documents.deleteRecursively() || ! documents.createDirectory())
        return 1;
    ::setenv ("VORANT_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    vorant::test::keepUpdateChecksOffline();
    return vorant::test::exitCodeAfterXErrors (renderAll (folder));
}
