// The view the user chose (the preset sidebar shown or hidden, and the graph toolbar's range,
// analyser source and piano strip) comes back after a standalone restart and with the host
// state, chosen with the editor's own controls; the sound starts afresh in the standalone.
#include "OverlayTestSupport.h"
#include "editor/GraphPanel.h"
#include "editor/HeaderBarIds.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/StandaloneWindow.h"
#include "support/FindControl.h"
#include "support/PngFiles.h"
#include "support/StandaloneStart.h"
#include "support/TemporaryDocuments.h"
#include "theme/SegmentedControl.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
/** The view as the editor shows it. */
struct View
{
    bool sidebar = true;
    int range = 2;       // 3, 6, 12, 30 dB
    int analyzerId = 4;  // Off, Pre, Post, Pre + Post
    bool piano = false;

    bool operator== (const View& o) const
    {
        return sidebar == o.sidebar && range == o.range && analyzerId == o.analyzerId && piano == o.piano;
    }

    juce::String describe() const
    {
        return juce::String (sidebar ? "sidebar" : "no sidebar") + ", range " + juce::String (range) + ", analyser item "
               + juce::String (analyzerId) + (piano ? ", piano" : "");
    }
};

std::ostream& operator<< (std::ostream& out, const View& v) { return out << v.describe(); }

View shownBy (VorantAudioProcessorEditor& editor)
{
    auto& panel = editor.getGraphPanel();
    auto* range = test::findControl<theme::SegmentedControl> (panel, "graph.range");
    auto* analyzer = test::findControl<juce::ComboBox> (panel, "graph.analyzerMode");
    EXPECT_NE (range, nullptr);
    EXPECT_NE (analyzer, nullptr);
    if (range == nullptr || analyzer == nullptr)
        return {};
    return { editor.getPresetSidebar().isVisible(), range->selectedIndex, analyzer->getSelectedId(),
             panel.getGraph().isPianoVisible() };
}

/** Chooses the view with the editor's controls, as a user's clicks do. */
void choose (VorantAudioProcessorEditor& editor, const View& v)
{
    auto& panel = editor.getGraphPanel();
    if (editor.getPresetSidebar().isVisible() != v.sidebar)
        test::findControl<juce::Button> (editor.getHeaderBar(), ids::header::presets)->triggerClick();
    auto& range = *test::findControl<theme::SegmentedControl> (panel, "graph.range");
    test::pressMouse (range, range.segmentBounds (v.range).getCentre().roundToInt());
    test::findControl<juce::ComboBox> (panel, "graph.analyzerMode")->setSelectedId (v.analyzerId); // as the box's menu does
    if (panel.getGraph().isPianoVisible() != v.piano)
        test::findControl<juce::Button> (panel, "graph.piano")->triggerClick();
    test::deliverPostedMessages(); // the clicks
    ASSERT_EQ (shownBy (editor), v) << "chosen";
}

/** The choices of successive starts: each differs from the one before in every part. */
const View choices[] { { false, 3, 3, true }, { true, 0, 2, false }, { false, 1, 1, true }, { true, 2, 4, false } };
} // namespace

TEST (ViewAcrossStarts, TheChosenViewIsShownAfterAStandaloneRestart_TheSoundStartsAfresh)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    test::StandaloneStart start;

    // Each start shows what the one before chose (the first start the defaults); the user
    // then chooses the next view, edits the sound and closes the window.
    View shown;
    for (const auto& chosen : choices)
    {
        StandaloneWindow window ("VORANT", start.settings.get());
        auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (window.getContentComponent());
        ASSERT_NE (editor, nullptr);
        auto& processor = *window.getHolder().processor;
        EXPECT_EQ (shownBy (*editor), shown);
        EXPECT_EQ (processor.getParameters()[0]->getValue(), processor.getParameters()[0]->getDefaultValue())
            << "the sound starts afresh";

        choose (*editor, chosen);
        processor.getParameters()[0]->setValueNotifyingHost (1.0f - processor.getParameters()[0]->getDefaultValue());
        window.saveState(); // as the window's close button does
        shown = chosen;
    }
}

TEST (ViewAcrossStarts, TheChosenViewTravelsWithTheHostStateIntoTheNextEditor)
{
    test::TemporaryDocuments documents;
    VorantAudioProcessor processor;
    View shown;
    for (const auto& chosen : choices)
    {
        juce::MemoryBlock state;
        {
            VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
            EXPECT_EQ (shownBy (editor), shown) << "the editor opened again";
            choose (editor, chosen);
            processor.getStateInformation (state);
        }

        VorantAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        test::deliverPostedMessages(); // the "UI" tree follows on the message thread
        VorantAudioProcessorEditor reopened (restored, restored.presetManager, nullptr);
        EXPECT_EQ (shownBy (reopened), chosen) << "in the project opened again";
        shown = chosen;
    }
}

/** The view of the first choice (no sidebar, 30 dB, Post, the piano strip) as an editor opened
    on the saved state shows it, in every skin and language, into view-kept-pictures/ beside the
    test program: view-kept-<skin>-<language>.png. The graph panel takes the sidebar's place. */
TEST (ViewAcrossStarts, TheKeptViewInEverySkinAndLanguage)
{
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    test::ClassicAfterwards classic;
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("view-kept-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    juce::MemoryBlock state;
    {
        VorantAudioProcessor processor;
        VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
        choose (editor, choices[0]);
        processor.getStateInformation (state);
    }

    for (const auto& skin : theme::skinList())
        for (const auto& language : i18n::languageList())
        {
            SCOPED_TRACE (skin.id + " " + language.code);
            theme::setSkin (skin.id, false);
            i18n::setLanguage (language.code, false);
            VorantAudioProcessor restored;
            restored.setStateInformation (state.getData(), (int) state.getSize());
            test::deliverPostedMessages();
            VorantAudioProcessorEditor editor (restored, restored.presetManager, nullptr);
            editor.setSize (1440, 900);
            EXPECT_EQ (shownBy (editor), choices[0]);
            EXPECT_LT (editor.getGraphPanel().getX(), 40) << "the graph panel in the sidebar's place";

            const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            EXPECT_TRUE (test::writePng (image, folder.getChildFile ("view-kept-" + skin.id + "-" + language.code + ".png")));
        }
}
