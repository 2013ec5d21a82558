#include "settings/Translations.h"
#include "support/PaintedTexts.h"
#include "theme/LookAndFeel.h"
#include "theme/MessageWindow.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;

// A message box is as large as its texts and buttons need: the damaged-preset message takes
// two long lines in Russian and Spanish rather than a narrow column, and no empty room stands
// beside or below the texts.
TEST (MessageWindow, AMessageBoxIsSizedToItsText)
{
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } englishAfterwards;
    struct Case
    {
        const char* language;
        juce::String title, message;
        int lines;
    };
    const auto damaged = [] { return i18n::translate ("Could not read preset \"{name}\". The file is damaged or not a VORANT preset.",
                                                      { { "name", juce::String::fromUTF8 ("Тёплый вокал") } }); };
    const auto unsupported = [] { return i18n::translate ("\"{file}\" is not a supported audio file.\nSupported: {formats}",
                                                          { { "file", "notes.txt" }, { "formats", "*.wav  *.aiff  *.flac  *.ogg  *.opus  *.mp3" } }); };

    // Message boxes take the default look-and-feel, which the editor and the standalone
    // application make theirs.
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Component parent;
    parent.setSize (1360, 860);

    for (const char* language : { "en", "ru", "es" })
    {
        i18n::setLanguage (language, false);
        const Case cases[] = {
            { language, i18n::translate ("Cannot open file"), i18n::translate ("File not found: {file}", { { "file", "take 3.wav" } }), 1 },
            { language, "VORANT", damaged(), 2 },
            { language, i18n::translate ("Cannot open file"), unsupported(), 2 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (language) + ": " + c.message);
            std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow (c.title, c.message, i18n::translate ("OK"), {}, {},
                                                                                   juce::MessageBoxIconType::WarningIcon, 1, &parent));
            ASSERT_NE (box, nullptr);
            const auto area = box->getLocalBounds().toFloat();

            juce::Rectangle<float> text;
            std::vector<float> lineWidths; // the title's, then the message's lines
            juce::StringArray seen;
            for (const auto& painted : test::paintedTexts (*box))
            {
                seen.add (painted.describe());
                // The buttons' captions, and the transparent label that reads the texts out.
                if (painted.painter != box.get() || painted.text.trim().isEmpty())
                    continue;
                text = text.isEmpty() ? painted.bounds : text.getUnion (painted.bounds);
                lineWidths.push_back (painted.bounds.getWidth());
            }
            // As few lines as the message needs at the wrapping width, not a narrow column.
            ASSERT_EQ ((int) lineWidths.size(), 1 + c.lines) << "the title and the message's lines: " << seen.joinIntoString (" | ");
            juce::Component* ok = nullptr;
            for (auto* child : box->getChildren())
                if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                    ok = child;
            ASSERT_NE (ok, nullptr);
            const auto button = ok->getBounds().toFloat();

            // Everything inside, with margins, and no more room around the texts than the margins.
            EXPECT_TRUE (area.reduced (12.0f).contains (text)) << text.toString() << " in " << area.toString();
            EXPECT_TRUE (area.reduced (8.0f).contains (button)) << button.toString() << " in " << area.toString();
            EXPECT_LE (area.getWidth(), juce::jmax ((float) theme::minimumMessageBoxWidth, text.getWidth() + 56.0f, button.getWidth() + 56.0f));
            EXPECT_LE (text.getY(), 28.0f);
            EXPECT_GE (button.getY() - text.getBottom(), 8.0f);
            EXPECT_LE (button.getY() - text.getBottom(), 28.0f);
            EXPECT_LE (area.getBottom() - button.getBottom(), 24.0f);
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A box goes where JUCE centres it, on the middle of the component it belongs to, moved to lie
// 12 px inside its window's edges; along a side the window is too small for, it is centred on
// the window.
TEST (MessageWindow, ABoxIsCentredOnItsComponentAndMovedIntoItsWindow)
{
    const juce::Rectangle<float> window (100.0f, 50.0f, 1000.0f, 700.0f);
    struct Case
    {
        const char* what;
        juce::Point<int> size;
        juce::Point<float> target;
        juce::Rectangle<int> placed;
    } cases[] = {
        { "in the middle", { 400, 200 }, { 600.0f, 400.0f }, { 400, 300, 400, 200 } },
        { "on the bottom bar", { 400, 200 }, { 600.0f, 730.0f }, { 400, 538, 400, 200 } },
        { "at the top left", { 400, 200 }, { 110.0f, 60.0f }, { 112, 62, 400, 200 } },
        { "at the right edge", { 400, 200 }, { 1090.0f, 400.0f }, { 688, 300, 400, 200 } },
        { "taller than the window", { 400, 900 }, { 600.0f, 730.0f }, { 400, -50, 400, 900 } },
        { "just as wide as the window's inside", { 976, 200 }, { 200.0f, 400.0f }, { 112, 300, 976, 200 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (theme::messageBoxPlace (c.size, c.target, window), c.placed) << c.what;
}
