// Renders the standalone window on a display the program gives it (a 1600 x 1000 user area
// inside the screen), in each skin: the editor after each Window size item and after each
// Interface scale item chosen at Medium that the display has room for, the view menu with
// its Window size and Interface scale submenus (the items that do not fit disabled, saying
// why), and the help and about overlays opened from the menu; then the same window in
// Russian at Compact with its menus and overlays. Into the folder given on the command line:
// fit-<skin>-<language>-<what>.png. It fails when a window leaves the user area, a picture
// does not have the editor's size, an enabled item does not give what it names or a
// disabled one changes the window.
#include "editor/EditorMenus.h"
#include "editor/MenuItems.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "settings/Translations.h"
#include "standalone/StandaloneWindow.h"
#include "support/MenuKeys.h"
#include "support/PngFiles.h"
#include "support/XErrors.h"
#include "theme/Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <set>

namespace
{
using namespace vorant;

const juce::Rectangle<int> userArea (100, 60, 1600, 1000);

bool runUntil (const std::function<bool()>& done, double seconds = 20.0)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

std::set<juce::Component*> desktopWindows()
{
    std::set<juce::Component*> windows;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        windows.insert (juce::Desktop::getInstance().getComponent (i));
    return windows;
}

/** The newest window on the desktop that was not among before and shows. */
juce::Component* newWindow (const std::set<juce::Component*>& before)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); before.count (c) == 0 && c->isShowing() && c->getWidth() > 0)
            return c;
    return nullptr;
}

class Gallery
{
public:
    Gallery (const juce::File& folderToUse, juce::PropertySet& settings) : folder (folderToUse)
    {
        window = std::make_unique<StandaloneWindow> ("VORANT", &settings, [] { return UserAreas { userArea }; });
        window->setVisible (true);
        editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
        if (editor != nullptr)
            editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> (userArea); };
    }

    int failures = 0, written = 0;

    bool ready()
    {
        return editor != nullptr
               && runUntil ([this] { return window->getPeer() != nullptr && window->getPeer()->getFrameSizeIfPresent() && ! window->isPlacing(); });
    }

    void fail (const juce::String& what)
    {
        std::cerr << what << "\n";
        ++failures;
    }

    void save (const juce::Image& image, const juce::String& name)
    {
        if (! test::writePng (image, folder.getChildFile (name + ".png")))
            fail ("could not write " + name);
        ++written;
    }

    /** The editor as it shows now, checked to lie inside the user area with its frame. */
    void snapshotEditor (const juce::String& name)
    {
        const auto frame = *window->getPeer()->getFrameSizeIfPresent();
        const auto shown = frame.addedTo (window->getScreenBounds());
        if (! userArea.contains (shown))
            fail (name + ": the window " + shown.toString() + " leaves the user area " + userArea.toString());
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        if (image.getWidth() != editor->getWidth() || image.getHeight() != editor->getHeight())
            fail (name + ": a picture of " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()));
        save (image, name);
    }

    void choose (int id)
    {
        editor->handleViewMenuResult (id);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The item of that id as the view menu shows it now: enabled, or disabled saying why. */
    bool offered (int id)
    {
        const auto items = test::itemsOf (buildViewMenu (editor->getViewMenuState()));
        const auto* item = test::find (items, id);
        return item != nullptr && item->enabled;
    }

    /** Chooses an item the menu shows disabled: nothing may change. */
    void chooseRefused (int id, const juce::String& name)
    {
        const auto bounds = window->getBounds();
        const float scale = editor->getUiScale();
        choose (id);
        if (window->getBounds() != bounds || editor->getUiScale() != scale)
            fail (name + ": a disabled item changed the window");
    }

    /** The submenu of the view menu that many Down keys reach, opened with Right. */
    void submenuSnapshot (const juce::String& name, int downs)
    {
        const auto before = desktopWindows();
        editor->showViewMenu (&editor->getHeaderBar().gearButton);
        juce::Component* menu = nullptr;
        if (! runUntil ([&] { return (menu = newWindow (before)) != nullptr; }))
            return fail (name + ": no view menu");
        for (int i = 0; i < downs; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        juce::Component* submenu = nullptr;
        if (runUntil ([&] { return (submenu = newWindow (before)) != nullptr && submenu != menu; }))
            save (submenu->createComponentSnapshot (submenu->getLocalBounds(), true, 1.0f), name);
        else
            fail (name + ": no submenu");
        juce::PopupMenu::dismissAllActiveMenus();
        runUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    /** The view menu opened at the gear, its Interface scale submenu, then the help and about
        overlays chosen in it with the keys. */
    void menuAndOverlays (const juce::String& prefix)
    {
        window->toFront (true);
        runUntil ([this] { return window->getPeer()->isFocused(); });

        const auto before = desktopWindows();
        editor->showViewMenu (&editor->getHeaderBar().gearButton);
        juce::Component* menu = nullptr;
        if (! runUntil ([&] { return (menu = newWindow (before)) != nullptr; }))
            return fail (prefix + ": no view menu");
        save (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), prefix + "-view-menu");
        juce::PopupMenu::dismissAllActiveMenus();
        runUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });

        // Window size and Interface scale, the third and fourth items.
        submenuSnapshot (prefix + "-size-menu", 3);
        submenuSnapshot (prefix + "-scale-menu", 4);

        for (const auto& [id, name] : { std::pair<int, const char*> { ViewMenuId::help, "help" }, { ViewMenuId::about, "about" } })
        {
            auto& overlay = id == ViewMenuId::help ? (juce::Component&) editor->getHelpOverlay() : (juce::Component&) editor->getAboutOverlay();
            // The overlay takes the focus as it opens only while the window has it, and a
            // window another program opens meanwhile can take it first: then the overlay is
            // closed and opened from the menu again, until it opens with the focus.
            const auto end = juce::Time::getMillisecondCounterHiRes() + 30000.0;
            bool opened = false;
            while (! opened && juce::Time::getMillisecondCounterHiRes() < end)
            {
                window->toFront (true);
                runUntil ([this] { return window->getPeer()->isFocused(); }, 5.0);
                if (! chooseWithKeys (id))
                    return fail (prefix + ": no view menu with the " + name + " item");
                opened = runUntil ([&] { return overlay.isVisible() && overlay.hasKeyboardFocus (true); }, 5.0);
                if (! opened)
                {
                    juce::PopupMenu::dismissAllActiveMenus();
                    overlay.setVisible (false);
                }
            }
            if (! opened)
                fail (prefix + ": the " + name + " overlay did not open with the focus");
            snapshotEditor (prefix + "-" + name);
            editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
            if (overlay.isVisible())
                fail (prefix + ": Escape left the " + name + " overlay open");
        }
    }

    /** Opens the view menu at the gear and chooses the item of that id with Down and
        Return; false when no menu came or it has no such item. */
    bool chooseWithKeys (int id)
    {
        const auto before = desktopWindows();
        const auto shown = buildViewMenu (editor->getViewMenuState());
        editor->showViewMenu (&editor->getHeaderBar().gearButton);
        juce::Component* view = nullptr;
        return runUntil ([&] { return (view = newWindow (before)) != nullptr; }) && test::chooseWithKeys (*view, shown, id);
    }

    void renderSkin (const juce::String& skin)
    {
        const auto prefix = "fit-" + skin + "-en";
        for (int row = 0; row < 4; ++row)
        {
            const auto size = windowSizeChoices (true)[(size_t) row];
            const auto name = prefix + "-size-" + size.name;
            if (! offered (ViewMenuId::size (row)))
            {
                chooseRefused (ViewMenuId::size (row), name);
                continue;
            }
            choose (ViewMenuId::size (row));
            if (editor->getWidth() != size.width || editor->getHeight() != size.height)
                fail (name + ": the window is " + editor->getBounds().toString());
            snapshotEditor (name);
        }
        for (int i = 0; i < (int) interfaceScalePercents.size(); ++i)
        {
            // Each from Medium at 100 %.
            choose (ViewMenuId::size (0));
            choose (ViewMenuId::scale (2));
            choose (ViewMenuId::size (1));
            const int percent = interfaceScalePercents[(size_t) i];
            const auto name = prefix + "-scale-" + juce::String (percent);
            if (! offered (ViewMenuId::scale (i)))
            {
                chooseRefused (ViewMenuId::scale (i), name);
                continue;
            }
            choose (ViewMenuId::scale (i));
            if (juce::roundToInt (editor->getUiScale() * 100.0f) != percent)
                fail (name + ": the scale is " + juce::String (editor->getUiScale()));
            snapshotEditor (name);
        }
        menuAndOverlays (prefix);
        choose (ViewMenuId::scale (2));
        choose (ViewMenuId::size (1));
    }

    void renderRussianCompact (const juce::String& skin)
    {
        i18n::setLanguage ("ru", false);
        const auto prefix = "fit-" + skin + "-ru-compact";
        choose (ViewMenuId::scale (2));
        choose (ViewMenuId::size (0));
        snapshotEditor (prefix);
        menuAndOverlays (prefix);
        i18n::setLanguage ("en", false);
        choose (ViewMenuId::size (1));
    }

private:
    juce::File folder;
    std::unique_ptr<StandaloneWindow> window;
    VorantAudioProcessorEditor* editor = nullptr;
};
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_window_fit_gallery");
    if (! vorant::test::useGalleryDocuments (folder))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cout << "no display: skipped\n";
        return 77;
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "window-fit-gallery";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile settings (folder.getChildFile ("documents").getChildFile ("window-fit-gallery.settings"), options);
    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone (
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone);

    int failures = 0, written = 0;
    for (const auto& skin : vorant::theme::skinList())
    {
        vorant::theme::setSkin (skin.id, false);
        Gallery gallery (folder, settings);
        if (! gallery.ready())
        {
            std::cerr << "the window manager did not frame the window\n";
            return 1;
        }
        gallery.renderSkin (skin.id);
        gallery.renderRussianCompact (skin.id);
        failures += gallery.failures;
        written += gallery.written;
    }
    vorant::theme::setSkin ("classic", false);
    std::cout << written << " pictures in " << folder.getFullPathName() << ", " << failures << " failure(s)\n";
    return vorant::test::exitCodeAfterXErrors (failures == 0 ? 0 : 1);
}
