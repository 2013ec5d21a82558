// Every message box the standalone editor shows, at every window size that fits the display
// and at every interface scale: the box, a window of its own on the display, lies inside the
// editor's window (and on the display), wherever the part of the editor it belongs to is (the
// standalone bar at the window's bottom edge among them). The editor stands where its window
// would, on no window of its own: its place is all the boxes go by, and a window would only
// paint it again at every size.

#include "OverlayTestSupport.h"
#include "browser/PresetActions.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "support/FindControl.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vorant;

TEST (EditorMessageBoxes, EveryBoxLiesInsideTheWindowAtEverySizeAndScale)
{
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr) << "this test needs a display (scripts/test.sh starts one)";
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;

    VorantAudioProcessor processor;
    processor.isStandalone = true;
    processor.createFilePlayers();
    VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
    auto& actions = editor.getPresetActions();
    auto* bar = editor.getStandaloneBar();
    ASSERT_NE (bar, nullptr);
    auto* exportButton = test::findControl<juce::Button> (*bar, ids::bar::exportFile);
    ASSERT_NE (exportButton, nullptr);

    struct Box
    {
        const char* what;
        std::function<void()> open;
    } boxes[] = {
        { "export without a file", [&] { exportButton->onClick(); } },
        { "a file that cannot be opened", [&] { bar->openFile (documents.folder.getChildFile ("missing.wav")); } },
        { "a preset error", [&] { actions.showErrorBox ("Could not read preset \"Warm Vocal\". The file is damaged or not a VORANT preset.", {}); } },
        { "the quit question", [&] { actions.askBeforeQuit ([] {}); } },
        { "the save dialog", [&] { actions.saveAs(); } },
    };
    // The quit question asks only about settings that would be lost.
    setParameterValue (processor.parameters, "outputGain", 3.0f);

    int checked = 0;
    const auto user = display->userArea;
    for (const auto& size : windowSizeChoices (true))
    {
        if (size.width > user.getWidth() || size.height > user.getHeight())
            continue; // the window menu does not offer it
        for (const int percent : interfaceScalePercents)
        {
            editor.setUiScale ((float) percent / 100.0f);
            editor.setBounds (user.getX() + 20, user.getY() + 10, juce::jmin (size.width, user.getWidth() - 20),
                              juce::jmin (size.height, user.getHeight() - 10));
            const auto window = editor.getScreenBounds();
            for (const auto& box : boxes)
            {
                SCOPED_TRACE (juce::String (box.what) + " in " + size.name + " at " + juce::String (percent) + " %: window "
                              + window.toString());
                box.open();
                auto* shown = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                ASSERT_NE (shown, nullptr) << "no box opened";
                ++checked;
                const auto bounds = shown->getScreenBounds();
                EXPECT_TRUE (window.contains (bounds)) << "the box at " << bounds.toString();
                EXPECT_TRUE (user.contains (bounds)) << "the box at " << bounds.toString() << " leaves the display";
                shown->exitModalState (0);
                test::deliverPostedMessages();
                ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            }
        }
    }
    EXPECT_GT (checked, 0);
}
