// Closing the standalone application's window as a user does (its close button, Alt+F4 and the
// desktop's close all arrive as closeButtonPressed): with settings that differ from their preset
// it asks first, and each answer of the question, found by its component id, does what it says.

#include "browser/PresetActions.h"
#include "browser/PresetDialogIds.h"
#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "standalone/StandaloneWindow.h"
#include "support/BandMaker.h"
#include "support/FindControl.h"
#include "support/StandaloneSettings.h"
#include "support/StandaloneStart.h"
#include "editor/UpdateWiring.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
struct StandaloneQuit : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "this test needs a display (scripts/test.sh starts one)";
        window = std::make_unique<StandaloneWindow> ("VORANT", start.settings.get());
        window->quitApplication = [this] { ++quits; };
        editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
        ASSERT_NE (editor, nullptr);
        processor = dynamic_cast<VorantAudioProcessor*> (window->getHolder().processor.get());
        ASSERT_NE (processor, nullptr);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::deliverPostedMessages();
        window = nullptr;
    }

    PresetManager& model() { return processor->presetManager; }

    void changeTheSettings (float outputGainDb)
    {
        setParameterValue (processor->parameters, "outputGain", outputGainDb);
        ASSERT_TRUE (model().isModified());
    }

    /** The question, once it is the modal window on top; null when it never came. */
    juce::Component* question()
    {
        juce::Component* found = nullptr;
        test::runMessagesUntil ([&]
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            found = modal != nullptr && modal->getComponentID() == ids::presets::quitQuestion ? modal : nullptr;
            return found != nullptr;
        });
        return found;
    }

    /** Clicks the question's button with this id and waits until the question is gone. */
    void answer (const char* buttonId)
    {
        juce::Component::SafePointer<juce::Component> asked (question());
        ASSERT_NE (asked, nullptr) << "no question";
        auto* button = test::findControl<juce::Button> (asked.getComponent(), buttonId);
        ASSERT_NE (button, nullptr) << buttonId;
        button->triggerClick();
        ASSERT_TRUE (test::runMessagesUntil ([&] { return asked == nullptr; }));
    }

    /** The ids of the buttons the question on top shows, in order. */
    std::vector<juce::String> questionButtons()
    {
        std::vector<juce::String> found;
        if (auto* asked = question())
            for (const char* id : { ids::presets::quitSave, ids::presets::quitSwitchSlot, ids::presets::quitWithoutSaving,
                                    ids::presets::quitCancel })
                if (test::findControl<juce::Button> (asked, id) != nullptr)
                    found.push_back (id);
        return found;
    }

    int usedBands() const
    {
        int used = 0;
        for (int b = 0; b < numBands; ++b)
            used += readBand (processor->parameters, b).used ? 1 : 0;
        return used;
    }

    test::StandaloneStart start;
    test::EnglishAfterwards english;
    std::unique_ptr<StandaloneWindow> window;
    VorantAudioProcessorEditor* editor = nullptr;
    VorantAudioProcessor* processor = nullptr;
    int quits = 0;
};
} // namespace

TEST_F (StandaloneQuit, UnchangedSettingsQuitAtOnce)
{
    ASSERT_FALSE (model().isModified()) << "the standalone application starts afresh";
    window->closeButtonPressed();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (StandaloneQuit, ChangedSettingsAskAndCancelKeepsTheWindowAndTheSettings)
{
    changeTheSettings (3.0f);
    const auto values = model().currentValues();

    window->closeButtonPressed();
    EXPECT_EQ (quits, 0);
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitCancel));

    test::deliverPostedMessages();
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (window->getContentComponent(), editor);
    EXPECT_EQ (model().currentValues(), values);
    EXPECT_TRUE (model().isModified());
}

TEST_F (StandaloneQuit, SaveAsWritesThePresetAndThenQuits)
{
    changeTheSettings (-4.5f);
    window->closeButtonPressed();
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitSave));

    // The "Save preset" dialog; until it is confirmed nothing quits.
    auto& actions = editor->getPresetActions();
    ASSERT_TRUE (test::runMessagesUntil ([&] { return actions.getOpenDialog() != nullptr; }));
    auto* dialog = actions.getOpenDialog();
    EXPECT_EQ (dialog->getName(), "Save preset");
    EXPECT_EQ (quits, 0);
    dialog->getTextEditor ("name")->setText ("Before Quitting");
    dialog->exitModalState (1);

    ASSERT_TRUE (test::runMessagesUntil ([this] { return quits == 1; }));
    const auto file = model().userFolder.getChildFile ("Before Quitting.vrnpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (model().currentId, "user:Before Quitting.vrnpreset");
    EXPECT_FALSE (model().isModified());
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_NE (saved->getChildByName ("Global"), nullptr);
    EXPECT_NEAR (saved->getChildByName ("Global")->getDoubleAttribute ("outputGain"), -4.5, 1e-3);
}

TEST_F (StandaloneQuit, QuitWithoutSavingQuitsAndWritesNothing)
{
    changeTheSettings (2.0f);
    window->closeButtonPressed();
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitWithoutSaving));
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (model().userFolder.findChildFiles (juce::File::findFiles, true, "*.vrnpreset").isEmpty());
}

// The "Save as..." dialog the user opened is not lost to the close button: it stays open, holding
// what was typed, and the window does not quit, whatever the settings.
TEST_F (StandaloneQuit, AnOpenSaveDialogIsNotLostToTheCloseButton)
{
    auto& actions = editor->getPresetActions();
    for (const bool changed : { false, true })
    {
        if (changed)
            changeTheSettings (1.0f);
        actions.saveAs();
        juce::Component::SafePointer<juce::AlertWindow> dialog (actions.getOpenDialog());
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText ("Half typed");

        window->closeButtonPressed();
        test::deliverPostedMessages();
        EXPECT_EQ (quits, 0) << "changed " << changed;
        ASSERT_NE (dialog, nullptr) << "changed " << changed;
        EXPECT_EQ (actions.getOpenDialog(), dialog.getComponent());
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "Half typed");
        dialog->exitModalState (0);
        ASSERT_TRUE (test::runMessagesUntil ([&] { return dialog == nullptr; }));
    }
}

// Changes in the A/B slot not in view are work too: the user added two bands in A,
// clicked B, reset it (B is a clean Init) and closed, and A's bands were gone without a word.
// Each slot changed alone, both and neither: the question comes whenever a slot would lose
// its changes, offers to save the slot in view and to switch to the other, and switching
// brings the other slot's settings into view without quitting.
TEST_F (StandaloneQuit, EitherSlotThatHoldsChangesAsksAndTheOtherSlotCanBeBroughtIntoView)
{
    auto& states = processor->stateManager;
    auto& actions = editor->getPresetActions();
    const auto addTwoBands = [this]
    {
        writeBand (processor->parameters, 0, test::band (bell, 200.0f, 4.0f));
        writeBand (processor->parameters, 1, test::band (bell, 3000.0f, -3.0f));
    };

    struct Case
    {
        const char* what;
        bool changeA, changeB;
        std::vector<juce::String> buttons;
    };
    const Case cases[] = {
        { "neither", false, false, {} },
        { "A alone, B in view", true, false, { ids::presets::quitSwitchSlot, ids::presets::quitWithoutSaving, ids::presets::quitCancel } },
        { "B alone, in view", false, true, { ids::presets::quitSave, ids::presets::quitWithoutSaving, ids::presets::quitCancel } },
        { "both, B in view", true, true,
          { ids::presets::quitSave, ids::presets::quitSwitchSlot, ids::presets::quitWithoutSaving, ids::presets::quitCancel } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        states.clearAll();
        actions.resetToInit();
        if (c.changeA)
            addTwoBands();
        states.selectSlot (1);
        actions.resetToInit(); // B starts as a copy of A: now a clean Init
        if (c.changeB)
            setParameterValue (processor->parameters, "outputGain", -2.0f);
        ASSERT_EQ (model().isModified(), c.changeB);

        window->closeButtonPressed();
        if (c.buttons.empty())
        {
            EXPECT_EQ (quits, 1);
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            quits = 0;
            continue;
        }
        EXPECT_EQ (quits, 0);
        EXPECT_EQ (questionButtons(), c.buttons);
        ASSERT_NO_FATAL_FAILURE (answer (c.changeA ? ids::presets::quitSwitchSlot : ids::presets::quitCancel));
        test::deliverPostedMessages();
        EXPECT_EQ (quits, 0);
        if (c.changeA)
        {
            EXPECT_EQ (states.getCurrentSlot(), 0) << "A is in view, to be saved there";
            EXPECT_EQ (usedBands(), 2);
            EXPECT_TRUE (model().isModified());
        }
    }
}

// With both slots changed, saving the slot in view brings the question back for the other one;
// quitting without saving then quits, the preset saved.
TEST_F (StandaloneQuit, SavingTheSlotInViewAsksAgainForTheOtherSlot)
{
    auto& states = processor->stateManager;
    auto& actions = editor->getPresetActions();
    writeBand (processor->parameters, 0, test::band (bell, 200.0f, 4.0f));
    states.selectSlot (1);
    actions.resetToInit();
    setParameterValue (processor->parameters, "outputGain", -2.0f);

    window->closeButtonPressed();
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitSave));
    ASSERT_TRUE (test::runMessagesUntil ([&] { return actions.getOpenDialog() != nullptr; }));
    auto* dialog = actions.getOpenDialog();
    ASSERT_EQ (dialog->getName(), "Save preset");
    dialog->getTextEditor ("name")->setText ("Slot B");
    dialog->exitModalState (1);

    EXPECT_EQ (questionButtons(), (std::vector<juce::String> { ids::presets::quitSwitchSlot, ids::presets::quitWithoutSaving,
                                                               ids::presets::quitCancel }));
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (model().userFolder.getChildFile ("Slot B.vrnpreset").existsAsFile());
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitWithoutSaving));
    EXPECT_EQ (quits, 1);
}

// A changed user preset is saved into its own file from the question: "Save", not only "Save
// as..." under a new name.
TEST_F (StandaloneQuit, SaveWritesTheUserPresetItselfAndThenQuits)
{
    juce::String error;
    setParameterValue (processor->parameters, "outputGain", 1.5f);
    ASSERT_TRUE (model().saveAs ("Mix Bus", "User", "", &error)) << error;
    const auto file = model().userFolder.getChildFile ("Mix Bus.vrnpreset");
    ASSERT_TRUE (file.existsAsFile());
    changeTheSettings (-6.0f);

    window->closeButtonPressed();
    auto* asked = question();
    ASSERT_NE (asked, nullptr);
    auto* save = test::findControl<juce::Button> (asked, ids::presets::quitSave);
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->getButtonText(), "Save");
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitSave));

    ASSERT_TRUE (test::runMessagesUntil ([this] { return quits == 1; }));
    EXPECT_EQ (editor->getPresetActions().getOpenDialog(), nullptr) << "no dialog asks for a name";
    EXPECT_EQ (model().userFolder.findChildFiles (juce::File::findFiles, true, "*.vrnpreset").size(), 1);
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_NEAR (saved->getChildByName ("Global")->getDoubleAttribute ("outputGain"), -6.0, 1e-3);
    EXPECT_FALSE (model().isModified());
}

// The close button writes the settings that come back at the next start (the window's size and
// view, its place, the device) to their file before anything is asked, so that a session
// manager that ends the program while the question shows loses none of it, and again once the
// quit is agreed. Tests that call saveState themselves would not see it missing here.
TEST_F (StandaloneQuit, TheCloseButtonWritesTheSettingsFileBeforeItAsksAndBeforeItQuits)
{
    const auto file = start.settings->getFile();
    const auto sizeOnDisk = [&file]
    {
        const test::StandaloneSettings saved (file);
        return saved.uiValue ("editorWidth").value_or ("none") + "x" + saved.uiValue ("editorHeight").value_or ("none");
    };

    editor->setSize (1500, 1000);
    ASSERT_NE (sizeOnDisk(), "1500x1000");
    changeTheSettings (2.0f);
    window->closeButtonPressed();
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (sizeOnDisk(), "1500x1000") << "written before the question";
    EXPECT_TRUE (test::StandaloneSettings (file).windowPlace().has_value());
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitCancel));

    editor->setSize (1600, 1050);
    ASSERT_NO_FATAL_FAILURE (model().markClean());
    window->closeButtonPressed();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (sizeOnDisk(), "1600x1050");
}

// The update's hand-off is a way out like the close button: the settings file written first,
// the question asked while the presets hold changes, and the setup program started only once
// the user agreed to quit; Cancel starts nothing and quits nothing.
TEST_F (StandaloneQuit, TheUpdatesHandOffAsksFirstAndStartsTheInstallerOnlyOnceQuittingIsAgreed)
{
    const struct Restore
    {
        ~Restore() { updateEnvironment() = saved; }
        UpdateEnvironment saved = updateEnvironment();
    } restore;
    juce::StringArray started;
    updateEnvironment().startSetup = [&started] (const juce::File& setup, const juce::String&)
    {
        started.add (setup.getFileName());
        return true;
    };
    // The editor takes the environment when it is built.
    window = nullptr;
    window = std::make_unique<StandaloneWindow> ("VORANT", start.settings.get());
    window->quitApplication = [this] { ++quits; };
    editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
    processor = dynamic_cast<VorantAudioProcessor*> (window->getHolder().processor.get());
    ASSERT_TRUE (editor != nullptr && processor != nullptr);

    const auto setup = start.documents.folder.getChildFile ("Setup-1.3.exe");
    ASSERT_TRUE (setup.replaceWithText ("setup"));
    std::vector<bool> reported;
    const auto report = [&reported] (bool ok) { reported.push_back (ok); };
    auto& overlay = editor->getUpdateOverlay();
    changeTheSettings (-3.0f);
    editor->setSize (1480, 990);

    ASSERT_TRUE (overlay.startInstaller (setup, report));
    ASSERT_NE (question(), nullptr);
    EXPECT_TRUE (started.isEmpty()) << "started before the question was answered";
    EXPECT_EQ (test::StandaloneSettings (start.settings->getFile()).uiValue ("editorWidth"), juce::String ("1480"));
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitCancel));
    test::deliverPostedMessages();
    EXPECT_TRUE (started.isEmpty());
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (model().isModified());

    ASSERT_TRUE (overlay.startInstaller (setup, report));
    ASSERT_NO_FATAL_FAILURE (answer (ids::presets::quitWithoutSaving));
    EXPECT_EQ (started, juce::StringArray ("Setup-1.3.exe"));
    EXPECT_EQ (reported, std::vector<bool> { true });
    EXPECT_EQ (quits, 1);
}
