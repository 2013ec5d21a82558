// A language chosen while the editor is open: everything is laid out as in an editor opened in
// that language, paints the same texts, and cuts no text short that such an editor shows whole.
#include "OverlayTestSupport.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/BusyProcessor.h"
#include "support/ShownTexts.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace vorant;

namespace
{
/** Every component of root's tree, parent before children, named by its path of component
    ids (or class names) and child indices, with its bounds and whether it is visible. */
juce::StringArray layoutOf (juce::Component& root)
{
    juce::StringArray placed;
    std::function<void (juce::Component&, const juce::String&)> walk = [&] (juce::Component& c, const juce::String& path)
    {
        placed.add (path + " " + c.getBounds().toString() + (c.isVisible() ? "" : " hidden"));
        for (int i = 0; i < c.getNumChildComponents(); ++i)
        {
            auto& child = *c.getChildComponent (i);
            const auto name = child.getComponentID().isNotEmpty() ? child.getComponentID() : juce::String (typeid (child).name());
            walk (child, path + "/" + juce::String (i) + ":" + name);
        }
    };
    walk (root, "editor");
    return placed;
}

/** Each painted line as what paints it and its text. */
juce::StringArray paintedLines (const std::vector<test::PaintedText>& painted)
{
    juce::StringArray lines;
    for (const auto& p : painted)
        lines.add (juce::String (typeid (*p.painter).name()) + " \"" + p.text + "\"");
    return lines;
}

/** The lines of a that b lacks. */
juce::StringArray notIn (const juce::StringArray& a, const juce::StringArray& b)
{
    juce::StringArray missing;
    for (const auto& line : a)
        if (! b.contains (line))
            missing.add (line);
    return missing;
}
} // namespace

// For every window size, as a plug-in and as the standalone application with its bar: an
// editor on the desktop in English is switched through Russian and Spanish back to English with
// the view menu's language items; after each switch every component has the bounds it has in
// an editor opened in that language, it paints the lines that editor paints (none is left in the
// old language until a timer comes), and every text it shows cut short is cut short there too.
TEST (EditorLanguageSwitch, EveryComponentIsLaidOutAsInAnEditorOpenedInTheNewLanguage)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;

    for (const bool standalone : { false, true })
    {
        auto processor = test::busyProcessor (standalone);
        for (const auto& size : windowSizeChoices (standalone))
        {
            i18n::setLanguage ("en", false);
            auto live = std::make_unique<VorantAudioProcessorEditor> (*processor, processor->presetManager, processor->players.get());
            live->setSize (size.width, size.height);
            live->getBandActions().selection.selectOnly (0); // the bell: the band editor and its dynamics show
            live->addToDesktop (juce::ComponentPeer::windowIsTemporary);

            for (const int language : { 1, 2, 0 })
            {
                const auto code = i18n::languageList()[(size_t) language].code;
                SCOPED_TRACE ((standalone ? "standalone " : "plug-in ") + juce::String (size.name) + ", switched to " + code);
                live->handleViewMenuResult (ViewMenuId::language (language));
                ASSERT_EQ (i18n::currentLanguage().code, code);
                const auto liveLayout = layoutOf (*live);
                const auto liveTexts = test::checkTextRoom (*live);

                VorantAudioProcessorEditor opened (*processor, processor->presetManager, processor->players.get());
                opened.getBandActions().selection.selectOnly (0);
                ASSERT_EQ (opened.getBounds(), juce::Rectangle<int> (0, 0, size.width, size.height));
                const auto openedLayout = layoutOf (opened);
                const auto openedTexts = test::checkTextRoom (opened);

                ASSERT_EQ (liveLayout.size(), openedLayout.size()) << "the two editors hold the same components";
                EXPECT_TRUE (notIn (liveLayout, openedLayout).isEmpty())
                    << "after the switch:\n" << notIn (liveLayout, openedLayout).joinIntoString ("\n")
                    << "\nopened in the language:\n" << notIn (openedLayout, liveLayout).joinIntoString ("\n");

                EXPECT_FALSE (liveTexts.painted.empty());
                const auto oldTexts = notIn (paintedLines (liveTexts.painted), paintedLines (openedTexts.painted));
                EXPECT_TRUE (oldTexts.isEmpty()) << "painted after the switch only:\n" << oldTexts.joinIntoString ("\n")
                    << "\nonly in the editor opened in the language:\n"
                    << notIn (paintedLines (openedTexts.painted), paintedLines (liveTexts.painted)).joinIntoString ("\n");
                const auto cutAfterSwitch = notIn (liveTexts.problems, openedTexts.problems);
                EXPECT_TRUE (cutAfterSwitch.isEmpty()) << cutAfterSwitch.joinIntoString ("\n");
            }
        }
    }
}
