#include "editor/DesktopWindows.h"
#include "editor/EditorMenus.h"
#include "editor/MenuItems.h"
#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/StandaloneShell.h"
#include "standalone/StandaloneWindow.h"
#include "standalone/WindowPlacement.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"
#include "theme/SegmentedControl.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vorant;

namespace
{
/** Every component in root's tree (root included) that is a T and accepts pass. */
template <typename T>
std::vector<T*> findAll (juce::Component& root, const std::function<bool (T&)>& pass)
{
    std::vector<T*> found;
    if (auto* t = dynamic_cast<T*> (&root); t != nullptr && pass (*t))
        found.push_back (t);
    for (auto* child : root.getChildren())
        for (auto* t : findAll<T> (*child, pass))
            found.push_back (t);
    return found;
}

/** What xwininfo says of the window id with these options; none when it did not answer in full
    (under load a reading can fail, and must then count as no reading, never as a place). */
std::optional<juce::String> xwininfo (const juce::StringArray& options, const juce::String& id)
{
    juce::ChildProcess child;
    auto arguments = juce::StringArray ("xwininfo");
    arguments.addArray (options);
    arguments.addArray ({ "-id", id });
    if (! child.start (arguments, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    const auto out = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (20000) || child.getExitCode() != 0)
        return std::nullopt;
    return out;
}

/** Where the X server has a window; none when xwininfo did not tell it. */
std::optional<juce::Rectangle<int>> serverBounds (const juce::String& id)
{
    const auto out = xwininfo ({}, id);
    if (! out)
        return std::nullopt;
    int fields[4] {};
    const char* names[] { "Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:" };
    for (int i = 0; i < 4; ++i)
    {
        if (! out->contains (names[i]))
            return std::nullopt;
        fields[i] = out->fromFirstOccurrenceOf (names[i], false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
    }
    return juce::Rectangle<int> (fields[0], fields[1], fields[2], fields[3]);
}

/** The X window id of a window on the desktop, as xwininfo takes it. */
juce::String windowId (juce::ComponentPeer& peer)
{
    return "0x" + juce::String::toHexString ((juce::pointer_sized_uint) peer.getNativeHandle());
}

/** Where the X server has the window's client area now: the window manager may refuse or
    change what JUCE asked for, and JUCE's own bounds then tell the request, not the window. */
std::optional<juce::Rectangle<int>> serverBounds (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return std::nullopt;
    return serverBounds (windowId (*peer));
}

/** Where the X server has the window manager's frame around the window: the window's
    ancestor that is a child of the root window. */
std::optional<juce::Rectangle<int>> serverFrameBounds (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return std::nullopt;
    auto id = windowId (*peer);
    for (int depth = 0; depth < 8; ++depth)
    {
        const auto out = xwininfo ({ "-children" }, id);
        if (! out)
            return std::nullopt;
        const auto root = out->fromFirstOccurrenceOf ("Root window id: ", false, false).upToFirstOccurrenceOf (" ", false, false);
        const auto parent = out->fromFirstOccurrenceOf ("Parent window id: ", false, false).upToFirstOccurrenceOf (" ", false, false);
        if (root.isEmpty() || parent.isEmpty())
            return std::nullopt;
        if (parent == root)
            return serverBounds (id);
        id = parent;
    }
    return std::nullopt;
}

juce::String describe (const std::optional<juce::Rectangle<int>>& bounds)
{
    return bounds ? bounds->toString() : juce::String ("no reading");
}

juce::String describe (juce::BorderSize<int> frame)
{
    return "top " + juce::String (frame.getTop()) + ", left " + juce::String (frame.getLeft()) + ", bottom "
           + juce::String (frame.getBottom()) + ", right " + juce::String (frame.getRight());
}

struct StandaloneWindowFixture : ::testing::Test
{
    StandaloneWindowFixture()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "window-test";
        options.filenameSuffix = ".settings";
        options.folderName = documents.folder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (documents.folder.getChildFile ("window-test.settings"), options);
    }

    vorant::test::TemporaryDocuments documents;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (StandaloneWindowFixture, UsesTheDesktopsTitleBarAndHoldsTheEditorAtItsOwnSize)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    // JUCE's holder creates the processor as the standalone application does.
    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone (
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone);

    StandaloneWindow window ("VORANT", settings.get());

    EXPECT_TRUE (window.isUsingNativeTitleBar());
    auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 962);
    EXPECT_EQ (window.getContentComponentBorder(), juce::BorderSize<int>());

    // No button of JUCE's own standalone window (its "Options" menu with audio settings and
    // state files) is anywhere in the window.
    const auto options = findAll<juce::TextButton> (window, [] (juce::TextButton& b) { return b.getButtonText() == "Options"; });
    EXPECT_TRUE (options.empty());
}

TEST_F (StandaloneWindowFixture, AudioSettingsOfferNoMidiDevices)
{
    juce::AudioDeviceManager devices;
    auto content = makeAudioSettingsContent (devices, 2, 2);
    ASSERT_NE (content, nullptr);
    content->setSize (500, 450);

    const auto midi = findAll<juce::Label> (*content, [] (juce::Label& l) { return l.getText().containsIgnoreCase ("MIDI"); });
    EXPECT_TRUE (midi.empty());
    // The selector itself is there: a device type or device choice is offered.
    EXPECT_FALSE (findAll<juce::ComboBox> (*content, [] (juce::ComboBox&) { return true; }).empty());
}

namespace
{
/** A standalone window on the display, as the application opens it, once the window
    manager has framed it and the X server shows it where JUCE put it. */
struct ShownStandaloneWindow : StandaloneWindowFixture
{
    void TearDown() override { window = nullptr; }

    /** Opens the window on the displays given (JUCE's without any), the editor told the
        same, and waits until the window manager has framed it where it opens. The window
        reads the desktop through reader where one is given. */
    void openWindow (std::optional<UserAreas> given = std::nullopt, StandaloneWindow::DesktopReader reader = {})
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "this test needs a display (scripts/test.sh starts one)";
        std::function<UserAreas()> areas;
        if (given)
            areas = [given] { return *given; };
        window = std::make_unique<StandaloneWindow> ("VORANT", settings.get(), areas, reader);
        editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
        ASSERT_NE (editor, nullptr);
        if (given)
            editor->findDisplayUserArea = [given] (juce::Rectangle<int> bounds) { return userAreaOverlapping (bounds, *given); };
        window->setVisible (true);
        ASSERT_TRUE (settled()) << "the window manager frames the window: " << describe (serverBounds (*window)) << " for "
                                << window->getScreenBounds().toString();
    }

    /** Opens the window and makes it Compact, so that it has room to move on any screen the
        tests run on. */
    void openCompactWindow()
    {
        ASSERT_NO_FATAL_FAILURE (openWindow());
        editor->handleViewMenuResult (ViewMenuId::size (0));
        ASSERT_TRUE (settled());
    }

    /** As the application closes: the state saved into the settings, the window gone. */
    void closeWindow()
    {
        window->saveState();
        window = nullptr;
        editor = nullptr;
    }

    /** The frame the window manager put around the window. */
    juce::BorderSize<int> frame() const { return window->getDesktopFrame(); }

    /** Until the window has its frame and its place, the X server has it at the size JUCE
        asked for and the editor fills it; and where JUCE asked for it, unless the window with
        its frame is larger than the real screen: a window manager keeps a window on its
        screen as far as it can, wherever the display a test gives would have it. */
    bool settled()
    {
        // The X server moves the window while the test reads it: once the window was seen
        // settled it counts as settled, however the server stands by the final reading.
        bool seen = false;
        test::runMessagesUntil ([this, &seen]
        {
            if (seen)
                return true;
            auto* peer = window->getPeer();
            if (peer == nullptr || ! peer->getFrameSizeIfPresent() || window->isPlacing()
                || editor->getScreenBounds() != window->getScreenBounds())
                return false;
            const auto reading = serverBounds (*window);
            if (! reading)
                return false;
            const auto server = *reading, asked = window->getScreenBounds();
            const auto screens = desktopUserAreas();
            const auto outer = frame().addedTo (asked);
            const bool screenHoldsIt = ! screens.empty() && outer.getWidth() <= screens.front().getWidth()
                                       && outer.getHeight() <= screens.front().getHeight();
            seen = server.getWidth() == asked.getWidth() && server.getHeight() == asked.getHeight()
                   && (server.getPosition() == asked.getPosition() || ! screenHoldsIt);
            return seen;
        }, 20.0);
        return seen;
    }

    /** Until the X server gives the client area that size. */
    bool serverSizeBecomes (juce::Point<int> size)
    {
        return test::runMessagesUntil ([&]
        {
            const auto server = serverBounds (*window);
            return server && server->getWidth() == size.x && server->getHeight() == size.y;
        }, 20.0);
    }

    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone
    };
    std::unique_ptr<StandaloneWindow> window;
    VorantAudioProcessorEditor* editor = nullptr;
};

juce::String menuPath (const std::vector<test::MenuItem>& items, int id)
{
    const auto* item = test::find (items, id);
    return item != nullptr ? item->path : juce::String ("no item ") + juce::String (id);
}
} // namespace

// The editor lives inside the application's window: the focus that comes back to the window
// goes to the search box, where it was, and the window itself never holds it. Preset files
// another program added meanwhile show then; moves of the focus inside read nothing.
TEST_F (ShownStandaloneWindow, APresetFileAddedMeanwhileShowsOnceTheFocusComesBackToTheSearchBox)
{
    ASSERT_NO_FATAL_FAILURE (openWindow());
    auto* processor = dynamic_cast<VorantAudioProcessor*> (window->getHolder().processor.get());
    ASSERT_NE (processor, nullptr);
    auto& model = processor->presetManager;
    auto& sidebar = editor->getPresetSidebar();
    ASSERT_TRUE (sidebar.isShowing());
    auto& searchBox = sidebar.getSearchBox();
    const auto file = model.userFolder.getChildFile ("From Elsewhere.vrnpreset");
    const auto listed = [&] { return model.indexOfId ("user:From Elsewhere.vrnpreset") >= 0; };
    const auto searchBoxFocused = [&]
    {
        return window->getPeer() != nullptr && window->getPeer()->isFocused() && searchBox.hasKeyboardFocus (false);
    };

    ASSERT_TRUE (test::focus (*window));
    searchBox.grabKeyboardFocus();
    ASSERT_TRUE (test::runMessagesUntil (searchBoxFocused));

    test::OtherWindow elsewhere;
    ASSERT_TRUE (elsewhere.takeFocus());
    ASSERT_TRUE (model.writePresetFile (file, "From Elsewhere", nullptr));
    test::deliverPostedMessages();
    ASSERT_FALSE (listed()) << "nothing read the folder while another window had the focus";

    // Back to the window as its title bar's click brings it: the focus goes where it was.
    for (int attempt = 0; attempt < 10 && ! searchBoxFocused(); ++attempt)
    {
        window->getPeer()->toFront (true);
        test::runMessagesUntil (searchBoxFocused, 1.0);
    }
    ASSERT_TRUE (searchBoxFocused());
    EXPECT_TRUE (test::runMessagesUntil (listed));

    ASSERT_TRUE (file.deleteFile());
    window->getContentComponent()->grabKeyboardFocus();
    searchBox.grabKeyboardFocus();
    test::deliverPostedMessages();
    EXPECT_TRUE (listed()) << "moves of the focus inside the window read nothing";
}

TEST_F (ShownStandaloneWindow, OpensWhereItClosedEveryTime)
{
    ASSERT_NO_FATAL_FAILURE (openCompactWindow());
    const auto area = desktopUserAreas().front();
    const auto outer = frame().addedTo (window->getBounds());
    const juce::Point<int> room (area.getWidth() - outer.getWidth(), area.getHeight() - outer.getHeight());
    ASSERT_TRUE (room.x > 2 && room.y > 2) << "a screen with room around a Compact window";

    // Moved by the user away from where it opened, and from every edge.
    const juce::Point<int> place (area.getX() + room.x / 3, area.getY() + room.y / 3);
    window->setTopLeftPosition (place.x + frame().getLeft(), place.y + frame().getTop());
    ASSERT_TRUE (settled());
    const auto placed = serverFrameBounds (*window);
    ASSERT_TRUE (placed);
    ASSERT_EQ (placed->getPosition(), place) << placed->toString();

    for (int start = 1; start <= 5; ++start)
    {
        closeWindow();
        openWindow();
        const auto shown = serverFrameBounds (*window);
        EXPECT_EQ (shown, placed) << "start " << start << ": " << describe (shown) << ", closed at " << placed->toString();
    }
}

TEST_F (ShownStandaloneWindow, SavesWhereTheDesktopHasItsFrameBeforeJuceHasHeardTheMove)
{
    ASSERT_NO_FATAL_FAILURE (openCompactWindow());
    const auto before = serverFrameBounds (*window);
    ASSERT_TRUE (before);
    const auto recorded = window->getBounds();

    // Moved by the desktop, as a drag of its title bar moves it, and saved before a message
    // has run: JUCE's record is still where the window was.
    const auto id = windowId (*window->getPeer());
    const auto area = desktopUserAreas().front();
    const juce::Point<int> place (area.getX() + (before->getX() > area.getX() + 60 ? 20 : 80), before->getY());
    juce::ChildProcess wmctrl;
    ASSERT_TRUE (wmctrl.start (juce::StringArray { "wmctrl", "-i", "-r", id, "-e",
                                                   "0," + juce::String (place.x) + "," + juce::String (place.y) + ",-1,-1" }));
    ASSERT_TRUE (wmctrl.waitForProcessToFinish (20000));
    std::optional<juce::Rectangle<int>> moved;
    ASSERT_TRUE (test::waitUntil ([&]
    {
        moved = serverFrameBounds (*window);
        return moved && moved->getX() != before->getX();
    })) << before->toString();
    ASSERT_EQ (window->getBounds(), recorded);

    window->saveState();
    EXPECT_EQ (juce::Point<int> (settings->getIntValue ("windowX"), settings->getIntValue ("windowY")), moved->getPosition())
        << "saved at " << moved->toString() << ", from " << before->toString();
    EXPECT_EQ (serverFrameBounds (*window), moved) << "nothing moved the window between the reading and the saving";
}

TEST_F (ShownStandaloneWindow, ClosedWhileFullScreenItOpensWhereItWasBefore)
{
    ASSERT_NO_FATAL_FAILURE (openCompactWindow());
    const auto placed = serverFrameBounds (*window);
    ASSERT_TRUE (placed);

    ASSERT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    ASSERT_TRUE (window->isFullScreen());
    ASSERT_TRUE (test::runMessagesUntil ([&]
    {
        const auto now = serverFrameBounds (*window);
        return now && now->getHeight() > placed->getHeight();
    }, 20.0)) << "full screen from " << placed->toString();

    closeWindow();
    openWindow();
    const auto shown = serverFrameBounds (*window);
    ASSERT_TRUE (shown);
    EXPECT_EQ (shown->getPosition(), placed->getPosition()) << describe (shown) << ", before full screen " << placed->toString();
}

TEST_F (ShownStandaloneWindow, FullScreenCoversTheWholeDisplayWithoutAFrameAndF11TakesItBack)
{
    ASSERT_NO_FATAL_FAILURE (openCompactWindow());
    const auto placed = serverFrameBounds (*window);
    const auto client = serverBounds (*window);
    ASSERT_TRUE (placed && client);
    ASSERT_NE (*placed, *client) << "the desktop's frame around the window";
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (*client);
    ASSERT_NE (display, nullptr);
    const auto whole = display->totalArea;

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
        EXPECT_TRUE (window->isFullScreen());
        // The window itself covers the display: no title bar and no edges of the desktop's
        // around it, and the editor fills it.
        EXPECT_TRUE (test::runMessagesUntil ([&]
        {
            return serverBounds (*window) == whole && serverFrameBounds (*window) == whole && editor->getScreenBounds() == whole;
        }, 20.0)) << "full screen: " << describe (serverBounds (*window)) << " in the frame " << describe (serverFrameBounds (*window))
                  << ", the display " << whole.toString();
        EXPECT_TRUE (window->getDesktopFrame() == juce::BorderSize<int>()) << describe (window->getDesktopFrame());

        // F11 again: the frame back where it was, the editor at its size.
        ASSERT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
        EXPECT_FALSE (window->isFullScreen());
        EXPECT_TRUE (test::runMessagesUntil ([&]
        {
            return serverFrameBounds (*window) == placed && serverBounds (*window) == client;
        }, 20.0)) << "back: " << describe (serverFrameBounds (*window)) << ", before " << placed->toString();
        EXPECT_TRUE (settled());
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1100, 742));
    }
}

TEST_F (ShownStandaloneWindow, ItsPlaceIsSetAtOnceWhereTheDesktopStatesAnotherFrameThanJuceKept)
{
    // JUCE keeps the first frame the desktop states. A desktop that states another one as it
    // maps the window is stood in for by a reading that states a frame of its own, whatever
    // the window manager's; the window goes where that frame puts it.
    const juce::BorderSize<int> stated (33, 4, 7, 5);
    const auto reader = [stated] (juce::ComponentPeer& peer)
    {
        auto reading = readDesktopWindow (peer);
        if (reading)
            reading->frame = stated;
        return reading;
    };
    const auto area = desktopUserAreas().front();
    const juce::Point<int> stored (area.getX() + 200, area.getY() + 120);
    settings->setValue ("windowX", stored.x);
    settings->setValue ("windowY", stored.y);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NO_FATAL_FAILURE (openWindow (std::nullopt, reader));
    const auto known = window->getPeer()->getFrameSizeIfPresent();
    ASSERT_TRUE (known && *known != stated) << "JUCE keeps the window manager's frame: " << describe (known ? *known : juce::BorderSize<int>());
    EXPECT_FALSE (window->isPlacing()) << "placed after " << juce::Time::getMillisecondCounterHiRes() - started << " ms";

    // The stated frame's top left where the window was stored, the window inside it.
    const juce::Point<int> inside (stored.x + stated.getLeft(), stored.y + stated.getTop());
    // JUCE may hear of the desktop's frame first at its opening place, before the desktop
    // has moved the window: both come to stand where the stated frame puts the window.
    EXPECT_TRUE (test::runMessagesUntil ([&]
    {
        const auto server = serverBounds (*window);
        return window->getScreenPosition() == inside && server && server->getPosition() == inside;
    }, 20.0)) << "JUCE has the window at " << window->getScreenPosition().toString() << ", the X server at "
              << describe (serverBounds (*window));
    EXPECT_TRUE (window->getDesktopFrame() == stated) << describe (window->getDesktopFrame());

    window->saveState();
    EXPECT_EQ (juce::Point<int> (settings->getIntValue ("windowX"), settings->getIntValue ("windowY")), stored);
}

TEST_F (ShownStandaloneWindow, ItTakesItsPlaceOnlyOnceTheDesktopShowsIt)
{
    // A desktop that states the frame before it maps the window is stood in for by a reading
    // that says "not shown" until the test lets it, whatever the window manager did. Moved
    // before it is shown, the window would be moved again by the desktop as it maps it.
    struct Desktop
    {
        bool shows = false;
        int readyReadings = 0; // while not shown, readings that would let the window take its place
    };
    const auto desktop = std::make_shared<Desktop>();
    const auto reader = [desktop] (juce::ComponentPeer& peer)
    {
        auto reading = readDesktopWindow (peer);
        if (reading && ! desktop->shows)
        {
            const auto known = peer.getFrameSizeIfPresent();
            const auto framed = [] (juce::BorderSize<int> f) { return f.getTopAndBottom() != 0 || f.getLeftAndRight() != 0; };
            if (reading->shown && reading->client == peer.getBounds() && known && framed (*known) && framed (reading->frame))
                ++desktop->readyReadings;
            reading->shown = false;
        }
        return reading;
    };
    const auto area = desktopUserAreas().front();
    const juce::Point<int> stored (area.getX() + 160, area.getY() + 100);
    settings->setValue ("windowX", stored.x);
    settings->setValue ("windowY", stored.y);

    window = std::make_unique<StandaloneWindow> ("VORANT", settings.get(), nullptr, reader);
    editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    window->setVisible (true);
    ASSERT_TRUE (test::runMessagesUntil ([&] { return desktop->readyReadings >= 10 || ! window->isPlacing(); }, 20.0))
        << "the window manager frames and shows the window";
    EXPECT_TRUE (window->isPlacing()) << "placed after " << desktop->readyReadings << " readings that said it was not shown";

    desktop->shows = true;
    ASSERT_TRUE (settled()) << describe (serverBounds (*window));
    const auto shown = serverFrameBounds (*window);
    ASSERT_TRUE (shown);
    EXPECT_EQ (shown->getPosition(), stored) << shown->toString();
}

TEST_F (ShownStandaloneWindow, AStoredPlaceWithTheBottomOffTheScreenOpensWhollyInside)
{
    ASSERT_NO_FATAL_FAILURE (openCompactWindow());
    closeWindow();

    const auto area = desktopUserAreas().front();
    settings->setValue ("windowX", area.getX() + 100);
    settings->setValue ("windowY", area.getBottom() - 300);
    openWindow();

    const auto shown = serverFrameBounds (*window);
    ASSERT_TRUE (shown);
    EXPECT_TRUE (area.contains (*shown)) << shown->toString() << " in " << area.toString();
    // Moved no further than it must: up, and not aside.
    EXPECT_EQ (shown->getX(), area.getX() + 100) << shown->toString();
    EXPECT_EQ (shown->getBottom(), area.getBottom()) << shown->toString();
}

TEST_F (ShownStandaloneWindow, EverySizeAndScaleItemLeavesTheWindowInsideTheUserArea)
{
    // Displays the test gives, whatever the screen the tests run on: the window opens on
    // them, and every item is judged by them (where the screen is smaller than the window,
    // its window manager keeps the window on the screen, and only the size is checked there).
    // How many of the 24 items chosen below fit: at 1920 x 1200 neither Extra large
    // (1920 x 1262) nor 175 and 200 % (Compact at 175 % is 1925 x 1299).
    const std::pair<juce::Rectangle<int>, int> displays[] = { { { 0, 0, 1920, 1200 }, 18 }, { { 0, 0, 3840, 2160 }, 24 } };
    for (const auto& [userArea, fitting] : displays)
    {
        SCOPED_TRACE (userArea.toString().toStdString());
        openWindow (UserAreas { userArea });
        ASSERT_TRUE (userArea.contains (frame().addedTo (window->getScreenBounds()))) << window->getScreenBounds().toString();

        // Each size from the largest down, each scale up and down, then the sizes again at 75 %.
        std::vector<int> ids;
        for (int row = 3; row >= 0; --row)
            ids.push_back (ViewMenuId::size (row));
        for (int i = 0; i < (int) interfaceScalePercents.size(); ++i)
            ids.push_back (ViewMenuId::scale (i));
        for (int i = (int) interfaceScalePercents.size(); --i >= 0;)
            ids.push_back (ViewMenuId::scale (i));
        for (int row = 3; row >= 0; --row)
            ids.push_back (ViewMenuId::size (row));

        int chosen = 0;
        for (const int id : ids)
        {
            const auto choice = decodeViewMenuResult (id, 3, 4);
            const bool isScale = choice.command == ViewMenuChoice::Command::uiScale;
            const auto items = test::itemsOf (buildViewMenu (editor->getViewMenuState()));
            const auto what = menuPath (items, id);

            // What fits, worked out from the window's frame: a size as it is, a scale as the
            // smallest window (1100 x 742) grows by it.
            const auto f = frame();
            const auto row = isScale ? WindowSizeChoice {} : windowSizeChoices (true)[(size_t) choice.value];
            const auto need = isScale ? juce::Point<int> (juce::jmax (1100, juce::roundToInt (1100 * choice.value / 100.0)),
                                                          juce::jmax (742, juce::roundToInt (742 * choice.value / 100.0)))
                                      : juce::Point<int> (row.width, row.height);
            const bool fits = need.x + f.getLeftAndRight() <= userArea.getWidth() && need.y + f.getTopAndBottom() <= userArea.getHeight();
            ASSERT_NE (test::find (items, id), nullptr) << what;
            EXPECT_EQ (test::find (items, id)->enabled, fits) << what << " with the frame " << f.getTop() << ", " << f.getLeft();

            const auto before = window->getScreenBounds();
            const float scaleBefore = editor->getUiScale();
            editor->handleViewMenuResult (id);
            EXPECT_TRUE (settled()) << what << ": " << describe (serverBounds (*window)) << " for " << window->getScreenBounds().toString();

            const auto shown = frame().addedTo (window->getScreenBounds());
            EXPECT_TRUE (userArea.contains (shown)) << what << " gave " << shown.toString() << " at scale " << editor->getUiScale();
            EXPECT_EQ (editor->getBounds().getPosition(), juce::Point<int>()) << what;
            if (! fits)
            {
                EXPECT_EQ (window->getScreenBounds(), before) << what << " does not fit, yet the window changed";
                EXPECT_FLOAT_EQ (editor->getUiScale(), scaleBefore) << what;
                continue;
            }

            ++chosen;
            if (isScale)
                EXPECT_FLOAT_EQ (editor->getUiScale(), (float) choice.value / 100.0f) << what;
            else
                EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), need) << what;

            // The ticks mark the window as it is now, the chosen item among them.
            const auto ticks = test::ticked (test::itemsOf (buildViewMenu (editor->getViewMenuState())));
            EXPECT_TRUE (ticks.contains (what)) << what << " not ticked: " << ticks.joinIntoString (", ");
            for (const auto& sizeRow : windowSizeChoices (true))
            {
                const bool isWindowSize = editor->getWidth() == sizeRow.width && editor->getHeight() == sizeRow.height;
                const auto text = juce::String ("Window size/") + sizeRow.name + "  (" + juce::String (sizeRow.width) + " x "
                                  + juce::String (sizeRow.height) + ")";
                EXPECT_EQ (ticks.contains (text), isWindowSize) << text << " after " << what;
            }
        }
        EXPECT_EQ (chosen, fitting);
        EXPECT_FLOAT_EQ (editor->getUiScale(), 0.75f);
        closeWindow();
    }
}

TEST_F (ShownStandaloneWindow, EveryWindowSizeAppliesAfterFullScreenAndFromIt)
{
    openWindow();
    const auto medium = juce::Point<int> (1440, 962);
    const auto fullScreen = [this]
    {
        const auto before = serverBounds (*window);
        ASSERT_TRUE (before);
        const bool wasFull = window->isFullScreen();
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
        EXPECT_NE (window->isFullScreen(), wasFull);
        EXPECT_TRUE (test::runMessagesUntil ([&]
        {
            const auto now = serverBounds (*window);
            return now && now->getHeight() != before->getHeight();
        }, 20.0)) << "F11 from " << before->toString();
    };

    // Chosen while full screen: the window leaves full screen and takes the size.
    editor->handleViewMenuResult (ViewMenuId::size (2));
    ASSERT_TRUE (settled());
    fullScreen();
    editor->handleViewMenuResult (ViewMenuId::size (1));
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_TRUE (serverSizeBecomes (medium)) << describe (serverBounds (*window));

    // F11 twice, then Medium.
    editor->handleViewMenuResult (ViewMenuId::size (2));
    ASSERT_TRUE (settled());
    fullScreen();
    fullScreen();
    editor->handleViewMenuResult (ViewMenuId::size (1));
    EXPECT_TRUE (serverSizeBecomes (medium)) << describe (serverBounds (*window));
    EXPECT_TRUE (settled());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 962));

    // A scale chosen while full screen leaves it too.
    fullScreen();
    editor->handleViewMenuResult (ViewMenuId::scale (1)); // 90 %
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_TRUE (serverSizeBecomes ({ 1296, 866 })) << describe (serverBounds (*window));
    EXPECT_FLOAT_EQ (editor->getUiScale(), 0.9f);
}

TEST (PluginEditorWindow, TakesEverySizeAndScaleTheItemsName_TheHostOwnsItsWindow)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    vorant::test::TemporaryDocuments documents;
    VorantAudioProcessor processor;
    ASSERT_FALSE (processor.isStandalone);
    juce::DocumentWindow host ("host", juce::Colours::black, 0, true);
    auto* editor = new VorantAudioProcessorEditor (processor, processor.presetManager, nullptr);
    editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 1280, 720 }); };
    host.setContentOwned (editor, true);
    host.setVisible (true);

    // Nothing is disabled, whatever display the host's window is on.
    for (const auto& item : test::itemsOf (buildViewMenu (editor->getViewMenuState())))
        EXPECT_TRUE (item.enabled || item.path == "Reset panel layout") << item.path;

    // Every item gives what it names, larger than that display too, and is the one ticked.
    const auto tickedSizeAndScale = [editor]
    {
        juce::StringArray marks;
        for (const auto& path : test::ticked (test::itemsOf (buildViewMenu (editor->getViewMenuState()))))
            if (path.startsWith ("Window size/") || path.startsWith ("Interface scale/"))
                marks.add (path);
        return marks.joinIntoString (", ");
    };
    for (int row = 0; row < (int) numWindowSizes; ++row)
    {
        const auto size = windowSizeChoices (false)[(size_t) row];
        editor->handleViewMenuResult (ViewMenuId::size (row));
        EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, size.width, size.height)) << size.name;
        EXPECT_EQ (tickedSizeAndScale(), juce::String ("Window size/") + size.name + "  (" + juce::String (size.width) + " x "
                                             + juce::String (size.height) + "), Interface scale/100 %");
    }
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1920, 1200));
    for (int i = 0; i < (int) interfaceScalePercents.size(); ++i)
    {
        const int percent = interfaceScalePercents[(size_t) i];
        editor->handleViewMenuResult (ViewMenuId::scale (i));
        EXPECT_FLOAT_EQ (editor->getUiScale(), (float) percent / 100.0f);
        EXPECT_TRUE (tickedSizeAndScale().endsWith ("Interface scale/" + juce::String (percent) + " %")) << tickedSizeAndScale();
    }

    editor->handleViewMenuResult (ViewMenuId::scale (2));
    editor->handleViewMenuResult (ViewMenuId::size (0));
    editor->handleViewMenuResult (ViewMenuId::scale (7));
    EXPECT_FLOAT_EQ (editor->getUiScale(), 2.0f);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 2200, 1360));
    host.clearContentComponent();
}

TEST_F (StandaloneWindowFixture, ThePresetTabChosenLastIsShownAfterARestart)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone (
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone);

    // Each start shows the tab the one before chose (the first start All), then the user
    // clicks the next tab and closes the window.
    auto shown = ui::PresetTab::all;
    for (const auto chosen : { ui::PresetTab::favorites, ui::PresetTab::user, ui::PresetTab::all })
    {
        StandaloneWindow window ("VORANT", settings.get());
        auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (window.getContentComponent());
        ASSERT_NE (editor, nullptr);
        auto& sidebar = editor->getPresetSidebar();
        EXPECT_EQ (sidebar.getTabs().selectedIndex, (int) shown);
        EXPECT_EQ (sidebar.getList().tab, shown);

        auto& tabs = sidebar.getTabs();
        test::pressMouse (tabs, tabs.segmentBounds ((int) chosen).getCentre().roundToInt());
        ASSERT_EQ (sidebar.getList().tab, chosen);
        window.saveState(); // as the window's close button does
        shown = chosen;
    }
}
