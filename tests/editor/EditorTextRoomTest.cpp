#include "panels/PanelTestSupport.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/StandaloneBar.h"
#include "support/BusyProcessor.h"
#include "support/ShownTexts.h"
#include "support/TemporaryDocuments.h"
#include "theme/Drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace vorant;

namespace
{
/** The texts of region: some shown by its controls and some painted, each of paintedTitles
    among those painted, and none of them cut short, squeezed or run into a neighbour. */
void expectRoomForEveryText (juce::Component& region, const juce::StringArray& paintedTitles)
{
    SCOPED_TRACE (typeid (region).name());
    const auto room = test::checkTextRoom (region);
    EXPECT_FALSE (room.shown.empty()) << "the region shows no text";
    EXPECT_FALSE (room.painted.empty()) << "the region paints no text";
    for (const auto& title : paintedTitles)
        EXPECT_TRUE (room.paints (title)) << title << " is not painted";
    EXPECT_TRUE (room.problems.isEmpty()) << room.problems.joinIntoString ("\n");
}

/** A module's title as its panel paints it, in the current language. */
juce::String paintedTitle (const juce::String& english)
{
    return theme::toUpper (i18n::translate (english));
}

/** The titles the open cards of a lower row paint (each lower panel paints its own). */
juce::StringArray openCardTitles (const ModuleRack& rack)
{
    juce::StringArray titles;
    for (auto* card : rack.getCards())
        if (! card->isCollapsed())
            titles.add (paintedTitle (card->title));
    return titles;
}
} // namespace

// Every size of the window menu, as a plug-in and as the standalone application, in every
// language: no text of the header, of a card or of the standalone bar is cut short or runs into
// its neighbours.
TEST (EditorTextRoom, EveryTextOfTheHeaderTheCardsAndTheBarHasRoomAtEveryWindowSizeAndLanguage)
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
            editor.getBandActions().selection.selectOnly (0); // the bell: the band editor and its dynamics show
            for (const bool matchOpen : { false, true })
            {
                editor.applyModuleLayout (matchOpen ? "band:1,dynamic:1|analyzer:1,bands:1,processing:1,match:1,global:1"
                                                    : editor.getDefaultModuleLayout());
                for (const auto& size : windowSizeChoices (standalone))
                {
                    editor.setSize (size.width, size.height);
                    SCOPED_TRACE (language.code + (standalone ? " standalone " : " plug-in ") + size.name
                                  + (matchOpen ? ", EQ Match open" : ""));
                    expectRoomForEveryText (editor.getHeaderBar(), {});
                    expectRoomForEveryText (editor.getUpperRack(), { paintedTitle ("Dynamic EQ") });
                    expectRoomForEveryText (editor.getLowerRack(), openCardTitles (editor.getLowerRack()));
                    if (standalone)
                    {
                        ASSERT_NE (editor.getStandaloneBar(), nullptr);
                        expectRoomForEveryText (*editor.getStandaloneBar(), {});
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
        expectRoomForEveryText (rack, openCardTitles (rack));
    }
}
