#include "panels/PanelTestSupport.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/BusyProcessor.h"
#include "support/ShownTexts.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;

namespace
{
/** Every text of region that is cut short or squeezed, or comes nearer than 2 px to a control
    other than its own. */
juce::StringArray crowdedTexts (juce::Component& region)
{
    juce::StringArray problems;
    const auto controls = test::shownControls (region);
    for (const auto& text : test::shownTexts (region))
    {
        if (! text.fits())
            problems.add (text.describe() + " is cut short");
        for (const auto& [control, bounds] : controls)
            if (! test::ownsText (*control, text) && text.bounds.expanded (2.0f, 0.0f).intersects (bounds))
                problems.add (text.describe() + " runs into " + control->getComponentID() + " at " + bounds.toString());
    }
    return problems;
}
} // namespace

// Every size of the window menu, as a plug-in and as the standalone application, in every
// language: no text of the header or of a lower card is cut short or runs into its neighbours.
TEST (EditorTextRoom, EveryTextOfTheHeaderAndTheLowerCardsHasRoomAtEveryWindowSizeAndLanguage)
{
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;

    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const bool standalone : { false, true })
        {
            auto processor = test::busyProcessor (standalone);
            VorantAudioProcessorEditor editor (*processor, processor->presetManager, processor->players.get());
            for (const bool matchOpen : { false, true })
            {
                editor.applyModuleLayout (matchOpen ? "band:1,dynamic:1|analyzer:1,bands:1,processing:1,match:1,global:1"
                                                    : editor.getDefaultModuleLayout());
                for (const auto& size : windowSizeChoices (standalone))
                {
                    editor.setSize (size.width, size.height);
                    SCOPED_TRACE (language.code + (standalone ? " standalone " : " plug-in ") + size.name
                                  + (matchOpen ? ", EQ Match open" : ""));
                    for (auto* region : { static_cast<juce::Component*> (&editor.getHeaderBar()),
                                          static_cast<juce::Component*> (&editor.getLowerRack()) })
                    {
                        const auto problems = crowdedTexts (*region);
                        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
                    }
                }
            }
        }
    }
}

// The narrowest the lower row makes its cards is their preferred widths (a row too narrow for
// them collapses one): a row just that wide, at its lowest, all five cards open, holds every
// text of each card in every language.
TEST (EditorTextRoom, EveryLowerCardHoldsItsTextsAtItsPreferredWidth)
{
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;

    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        auto processor = test::busyProcessor (false);
        VorantAudioProcessorEditor editor (*processor, processor->presetManager, nullptr);
        auto& rack = editor.getLowerRack();
        rack.setSize (4000, 150);
        rack.setLayout ("analyzer:1,bands:1,processing:1,match:1,global:1");
        rack.setSize (rack.requiredWidth(), 150);
        rack.layoutCards (false);
        for (auto* child : rack.getChildren())
            if (auto* card = dynamic_cast<ModuleCard*> (child))
            {
                ASSERT_FALSE (card->isCollapsed()) << card->id;
                EXPECT_EQ (card->getWidth(), card->preferredWidth) << card->id;
            }

        SCOPED_TRACE (language.code);
        const auto problems = crowdedTexts (rack);
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    }
}
