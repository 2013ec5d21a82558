#include "editor/EditorMenus.h"
#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/StandaloneShell.h"
#include "standalone/StandaloneWindow.h"
#include "support/TemporaryDocuments.h"
#include "theme/SegmentedControl.h"

#include <gtest/gtest.h>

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

/** Where the X server has the window's client area now: the window manager may refuse or
    change what JUCE asked for, and JUCE's own bounds then tell the request, not the window. */
juce::Rectangle<int> serverBounds (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    juce::ChildProcess xwininfo;
    const auto id = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-id", id }))
        return {};
    const auto out = xwininfo.readAllProcessOutput();
    const auto field = [&out] (const char* name)
    {
        return out.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
    };
    return { field ("Absolute upper-left X:"), field ("Absolute upper-left Y:"), field ("Width:"), field ("Height:") };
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
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "this test needs a display (scripts/test.sh starts one)";
        window = std::make_unique<StandaloneWindow> ("VORANT", settings.get());
        window->setVisible (true);
        editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
        ASSERT_NE (editor, nullptr);
        // Placed before the window manager framed it, the window may sit a frame's width from
        // where JUCE thinks it is until JUCE next moves it; its size is right.
        ASSERT_TRUE (test::runMessagesUntil ([this]
        {
            auto* peer = window->getPeer();
            return peer != nullptr && peer->getFrameSizeIfPresent()
                   && serverBounds (*window).getWidth() == window->getWidth() && serverBounds (*window).getHeight() == window->getHeight();
        }, 20.0)) << "the window manager frames the window";
    }

    void TearDown() override { window = nullptr; }

    /** The frame the window manager put around the window. */
    juce::BorderSize<int> frame() const
    {
        auto* peer = window->getPeer();
        const auto size = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
        return size ? *size : juce::BorderSize<int>();
    }

    /** Until the X server has the window where JUCE asked for it, the editor filling it. */
    bool settled()
    {
        return test::runMessagesUntil ([this]
        {
            return serverBounds (*window) == window->getScreenBounds() && editor->getScreenBounds() == window->getScreenBounds();
        }, 20.0);
    }

    /** Until the X server gives the client area that size. */
    bool serverSizeBecomes (juce::Point<int> size)
    {
        return test::runMessagesUntil ([&] { return serverBounds (*window).getWidth() == size.x && serverBounds (*window).getHeight() == size.y; },
                                       20.0);
    }

    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone
    };
    std::unique_ptr<StandaloneWindow> window;
    VorantAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST_F (ShownStandaloneWindow, EverySizeAndScaleItemLeavesTheWindowInsideTheUserArea)
{
    // A display the test gives, smaller than the screen: the window opens inside it.
    const juce::Rectangle<int> userArea (100, 60, 1700, 1100);
    editor->findDisplayUserArea = [userArea] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> (userArea); };
    ASSERT_TRUE (userArea.contains (frame().addedTo (window->getScreenBounds()))) << window->getScreenBounds().toString();

    // Each size from the largest down, each scale up and down, then the sizes again at 75 %.
    std::vector<int> items;
    for (int row = 3; row >= 0; --row)
        items.push_back (ViewMenuId::size (row));
    for (int i = 0; i < (int) interfaceScalePercents.size(); ++i)
        items.push_back (ViewMenuId::scale (i));
    for (int i = (int) interfaceScalePercents.size(); --i >= 0;)
        items.push_back (ViewMenuId::scale (i));
    for (int row = 3; row >= 0; --row)
        items.push_back (ViewMenuId::size (row));

    for (const int id : items)
    {
        const auto choice = decodeViewMenuResult (id, 3, 4);
        const auto what = juce::String (choice.command == ViewMenuChoice::Command::uiScale ? "scale " : "size ") + juce::String (choice.value);
        editor->handleViewMenuResult (id);
        EXPECT_TRUE (settled()) << what << ": " << serverBounds (*window).toString() << " for " << window->getScreenBounds().toString();
        const auto shown = frame().addedTo (serverBounds (*window));
        EXPECT_TRUE (userArea.contains (shown)) << what << " gave " << shown.toString() << " at scale " << editor->getUiScale();
        EXPECT_EQ (editor->getBounds().getPosition(), juce::Point<int>()) << what;
    }
    EXPECT_FLOAT_EQ (editor->getUiScale(), 0.75f);
}

TEST_F (ShownStandaloneWindow, EveryWindowSizeAppliesAfterFullScreenAndFromIt)
{
    const auto medium = juce::Point<int> (1440, 962);
    const auto fullScreen = [this]
    {
        const auto before = serverBounds (*window);
        const bool wasFull = window->isFullScreen();
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
        EXPECT_NE (window->isFullScreen(), wasFull);
        EXPECT_TRUE (test::runMessagesUntil ([&] { return serverBounds (*window).getHeight() != before.getHeight(); }, 20.0))
            << "F11 from " << before.toString();
    };

    // Chosen while full screen: the window leaves full screen and takes the size.
    editor->handleViewMenuResult (ViewMenuId::size (3));
    ASSERT_TRUE (settled());
    fullScreen();
    editor->handleViewMenuResult (ViewMenuId::size (1));
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_TRUE (serverSizeBecomes (medium)) << serverBounds (*window).toString();

    // F11 twice, then Medium.
    editor->handleViewMenuResult (ViewMenuId::size (2));
    ASSERT_TRUE (settled());
    fullScreen();
    fullScreen();
    editor->handleViewMenuResult (ViewMenuId::size (1));
    EXPECT_TRUE (serverSizeBecomes (medium)) << serverBounds (*window).toString();
    EXPECT_TRUE (settled());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 962));

    // A scale chosen while full screen leaves it too.
    fullScreen();
    editor->handleViewMenuResult (ViewMenuId::scale (1)); // 90 %
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_TRUE (serverSizeBecomes ({ 1296, 866 })) << serverBounds (*window).toString();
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

    editor->handleViewMenuResult (ViewMenuId::size (3));
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1920, 1200));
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
