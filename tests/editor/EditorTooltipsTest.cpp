#include "OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;

namespace
{
/** A plug-in editor open in a window of its own on the test display, driven by the real
    mouse pointer. */
struct EditorTooltips : ::testing::Test
{
    EditorTooltips()
    {
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        editor->toFront (true);
    }

    ~EditorTooltips() override { editor->removeFromDesktop(); }

    /** Moves the pointer there, and hands the window the movement at once: the display's
        own motion event may wait in the connection's buffer until something else flushes
        it, and then changes nothing. */
    void moveMouseTo (juce::Point<int> screenPosition)
    {
        juce::Desktop::setMousePosition (screenPosition);
        if (auto* peer = editor->getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPosition.toFloat()),
                                    juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void moveMouseOver (juce::Component& c) { moveMouseTo (c.getScreenBounds().getCentre()); }

    juce::TooltipWindow* window() { return editor->getTooltips().getWindow(); }

    /** Waits for the window to have the focus (the tips are for the process in front). */
    bool focused()
    {
        return waitFor ([this]
        {
            if (editor->getPeer() != nullptr && editor->getPeer()->isFocused() && juce::Process::isForegroundProcess())
                return true;
            editor->toFront (true);
            juce::Thread::sleep (20);
            return false;
        });
    }

    /** Whether the tooltip window shows a tip of the size the look-and-feel gives text. */
    bool showsTip (const juce::String& text)
    {
        auto* w = window();
        if (w == nullptr || ! w->isVisible())
            return false;
        const auto expected = w->getLookAndFeel().getTooltipBounds (text, {}, { 0, 0, 4000, 4000 });
        return w->getWidth() == expected.getWidth() && w->getHeight() == expected.getHeight();
    }

    bool waitFor (const std::function<bool()>& done)
    {
        return test::runMessagesUntil (done, (double) test::eventDeadline.count() / 1000.0);
    }

    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
    std::unique_ptr<VorantAudioProcessorEditor> editor {
        std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, processor.players.get())
    };
};
} // namespace

TEST_F (EditorTooltips, ATipAppearsWhereTheMouseRestsAndTheWindowGoesOnceNothingIsLeftToShow)
{
    ASSERT_TRUE (focused()) << "the window never got the focus";

    auto& header = editor->getHeaderBar();
    moveMouseOver (header.helpButton);
    ASSERT_TRUE (waitFor ([&] { return showsTip (header.helpButton.getTooltip()); }));
    EXPECT_TRUE (editor->getLocalBounds().contains (window()->getBounds()));

    // Over the background between the panels there is no tip; once the mouse has rested
    // there, nothing keeps the window polling.
    moveMouseTo (editor->localPointToGlobal (juce::Point<int> (6, 6)));
    ASSERT_TRUE (waitFor ([&] { return window() == nullptr; }));

    // The next movement brings it back, with the next control's (much longer) tip.
    moveMouseOver (header.resetButton);
    ASSERT_TRUE (waitFor ([&] { return showsTip (header.resetButton.getTooltip()); }));
    EXPECT_FALSE (showsTip (header.helpButton.getTooltip()));

    // Leaving the editor takes the tip and the window away.
    moveMouseTo (editor->getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
    ASSERT_TRUE (waitFor ([&] { return window() == nullptr; }));
}

TEST_F (EditorTooltips, ATipThatIsDueAppearsHoweverLateTheTimersRun)
{
    ASSERT_TRUE (focused()) << "the window never got the focus";

    // As on a busy machine: once the mouse rests on the button, the message thread is held up
    // past the rest after which an idle window goes, before the tip window has polled once.
    auto& header = editor->getHeaderBar();
    moveMouseOver (header.helpButton);
    ASSERT_NE (window(), nullptr);
    juce::Thread::sleep (theme::HoverTooltips::restMs + 200);

    // The tip is due where the mouse rests: the window stays and shows it.
    ASSERT_TRUE (waitFor ([&] { return showsTip (header.helpButton.getTooltip()) || window() == nullptr; }));
    EXPECT_TRUE (showsTip (header.helpButton.getTooltip())) << "the window went before its tip appeared";
}
