// The editor's keys after a value was typed into a knob, in real windows: a host's window that
// holds the plug-in editor, and the standalone application's own.
#include "DesktopWindows.h"
#include "standalone/AudioFixtures.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneWindow.h"
#include "support/BandMaker.h"
#include "support/DialogTyping.h"
#include "support/StandaloneStart.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
/** How a text entry ends: with a key, a click elsewhere, or Return and then a while in
    another program's window (the window loses the desktop's focus and gets it back). */
enum class Ending { returnKey, escapeKey, clickElsewhere, returnThenAway };

juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

float plain (VorantAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** In window (the editor's, on the desktop), for each way a text entry ends: band 1 at 1 kHz
    shown in the band editor and the output gain raised by 6 dB in one undo step; a click on
    the FREQ value opens its entry, "3k" is typed and the entry ends. Then the window's keys
    act at once, wherever the focus went: Ctrl+Z takes the typed 3 kHz back (after Escape,
    which typed nothing in, the gain step), and, in the standalone application, Space starts
    the paused player. */
void expectTheWindowsKeysAfterEachEntry (juce::Component& window, VorantAudioProcessorEditor& editor,
                                         VorantAudioProcessor& processor)
{
    auto* player = processor.players != nullptr ? &processor.players->filePlayer : nullptr;
    auto& slider = *editor.getBandEditor().getFrequencyKnob();
    const auto ctrlZ = juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0);

    for (const auto ending : { Ending::returnKey, Ending::escapeKey, Ending::clickElsewhere, Ending::returnThenAway })
    {
        SCOPED_TRACE (ending == Ending::returnKey        ? "Return"
                      : ending == Ending::escapeKey      ? "Escape"
                      : ending == Ending::clickElsewhere ? "a click on the graph"
                                                         : "Return, then away and back");
        writeBand (processor.parameters, 0, test::band (bell, 1000.0f, 3.0f));
        setParameterValue (processor.parameters, "outputGain", 0.0f);
        processor.stateManager.clearAll();
        processor.stateManager.pushUndo();
        setParameterValue (processor.parameters, "outputGain", 6.0f);
        editor.getBandActions().selection.selectOnly (0);
        test::deliverPostedMessages();
        if (player != nullptr)
            player->pause();

        ASSERT_TRUE (test::focus (window));
        auto* box = valueBoxOf (slider);
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (test::clickThroughWindow (*box));
        ASSERT_TRUE (test::runMessagesUntil ([box] { return box->getCurrentTextEditor() != nullptr; })) << "the entry opens";
        auto& field = *box->getCurrentTextEditor();
        ASSERT_TRUE (test::keyInto (field, juce::KeyPress ('3', {}, '3')));
        ASSERT_TRUE (test::keyInto (field, juce::KeyPress ('k', {}, 'k')));

        if (ending == Ending::escapeKey)
            ASSERT_TRUE (test::keyInto (field, juce::KeyPress (juce::KeyPress::escapeKey)));
        else if (ending == Ending::clickElsewhere)
            ASSERT_TRUE (test::clickThroughWindow (editor.getGraphPanel().getGraph()));
        else
            ASSERT_TRUE (test::keyInto (field, juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (test::runMessagesUntil ([box] { return ! box->isBeingEdited(); })) << "the entry ends";
        if (ending == Ending::returnThenAway)
        {
            // As JUCE's X11 layer hears of the desktop's focus going and coming back.
            window.getPeer()->handleFocusLoss();
            window.getPeer()->handleFocusGain();
        }

        const bool typedIn = ending != Ending::escapeKey;
        EXPECT_NEAR (plain (processor, "b01_freq"), typedIn ? 3000.0f : 1000.0f, 0.5f);

        EXPECT_TRUE (test::pressThroughWindow (window, ctrlZ)) << "Ctrl+Z reaches the editor";
        EXPECT_NEAR (plain (processor, "b01_freq"), 1000.0f, 0.5f);
        EXPECT_FLOAT_EQ (plain (processor, "outputGain"), typedIn ? 6.0f : 0.0f) << "one undo step per key";

        if (player != nullptr)
        {
            EXPECT_TRUE (test::pressThroughWindow (window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_TRUE (player->isPlaying()) << "Space starts the player";
        }
    }
}
} // namespace

TEST (KnobEntryKeys, InAHostsWindowThePlugInsKeysActAsSoonAsTheEntryEnds)
{
    test::TemporaryDocuments documents;
    VorantAudioProcessor processor;
    ASSERT_FALSE (processor.isStandalone);
    juce::DocumentWindow host ("host", juce::Colours::black, 0, true);
    auto* editor = new VorantAudioProcessorEditor (processor, processor.presetManager, nullptr);
    host.setContentOwned (editor, true);
    host.setVisible (true);

    expectTheWindowsKeysAfterEachEntry (host, *editor, processor);
    host.clearContentComponent();
}

TEST (KnobEntryKeys, InTheStandaloneWindowUndoAndSpaceActAsSoonAsTheEntryEnds)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    test::StandaloneStart start;

    StandaloneWindow window ("VORANT", start.settings.get());
    auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);
    auto* processor = dynamic_cast<VorantAudioProcessor*> (window.getHolder().processor.get());
    ASSERT_NE (processor, nullptr);
    ASSERT_NE (editor->getStandaloneBar(), nullptr);

    test::ScratchFolder scratch;
    const auto wav = scratch.file ("song.wav");
    ASSERT_TRUE (test::writeWav (wav, 8000.0, 1, 8000, [] (int, juce::int64) { return 0.1f; }, 16));
    ASSERT_TRUE (editor->getStandaloneBar()->openFile (wav));
    ASSERT_NE (processor->players, nullptr) << "the standalone's players, for Space";
    window.setVisible (true);

    expectTheWindowsKeysAfterEachEntry (window, *editor, *processor);
}

// A double-click on a knob's value opens its entry with all of the value selected, ready to be
// typed over, also where the pointer is on its unit: the word under the pointer alone ("kHz")
// would be typed over and leave "1.00 " in front of the new value.
TEST (KnobEntryKeys, ADoubleClickOnAKnobsValueSelectsAllOfIt)
{
    test::TemporaryDocuments documents;
    VorantAudioProcessor processor;
    juce::DocumentWindow host ("host", juce::Colours::black, 0, true);
    auto* editor = new VorantAudioProcessorEditor (processor, processor.presetManager, nullptr);
    host.setContentOwned (editor, true);
    host.setVisible (true);
    writeBand (processor.parameters, 0, test::band (bell, 1000.0f, 3.0f));
    editor->getBandActions().selection.selectOnly (0);
    test::deliverPostedMessages();
    ASSERT_TRUE (test::focus (host));

    auto* box = valueBoxOf (*editor->getBandEditor().getFrequencyKnob());
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (box->isShowing());
    const auto text = box->getText();
    ASSERT_EQ (text, "1.00 kHz");

    // Both clicks at the unit's last letter (the text is centred in the box), as a user's
    // double-click comes through the window: press, release, press, release.
    const float textWidth = box->getFont().getStringWidthFloat (text);
    const juce::Point<float> onUnit (box->getWidth() / 2.0f + textWidth / 2.0f - 3.0f, box->getHeight() / 2.0f);
    auto* peer = box->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (box, onUnit);
    auto time = juce::Time::currentTimeMillis();
    for (const int buttons : { 0, (int) juce::ModifierKeys::leftButtonModifier, 0, (int) juce::ModifierKeys::leftButtonModifier, 0 })
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (buttons);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        time += 30;
    }
    test::deliverPostedMessages();

    auto* field = box->getCurrentTextEditor();
    ASSERT_NE (field, nullptr) << "the entry opens";
    EXPECT_EQ (field->getHighlightedText(), text) << "selected: \"" << field->getHighlightedText() << "\"";

    ASSERT_TRUE (test::keyInto (*field, juce::KeyPress ('2', {}, '2')));
    ASSERT_TRUE (test::keyInto (*field, juce::KeyPress ('k', {}, 'k')));
    ASSERT_TRUE (test::keyInto (*field, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (test::runMessagesUntil ([box] { return ! box->isBeingEdited(); }));
    EXPECT_NEAR (plain (processor, "b01_freq"), 2000.0f, 0.5f) << "the typed value replaced all of the old one";
    host.clearContentComponent();
}
