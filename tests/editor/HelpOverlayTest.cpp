/*
 * Checks the help overlay in stages: its geometry and its text as plain values first, then a live
 * overlay inside a host component. The string returned by helpText() serves both as the expected
 * English text and as the key under which the Russian and Spanish tables hold their versions, so a
 * change to one line of it reaches most of these tests. The last two tests show the overlay before
 * they switch language or skin, because what they examine is how text already on display follows
 * the change.
 */
#include "OverlayTestSupport.h"
#include "theme/Retranslation.h"
#include "settings/TranslationTables.h"

#include <gtest/gtest.h>

using namespace vorant;
using vorant::test::OverlayHost;

namespace
{
// The juce::String constructor that takes a plain char pointer expects ASCII, so expected texts
// with accented or Cyrillic letters have to be decoded here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Empty tokens are kept, so a blank line still takes up an index and line n of the text is element
// n - 1. A newline at the very end would add one more, empty, element.
juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, "\n", {});
}

/** How many groups of four blanks set the items of a line apart. */
int itemSeparators (const juce::String& line)
{
    // The search resumes four characters after each hit, so groups don't overlap: "a    b    c"
    // gives 2, a run of five blanks counts once and a run of eight counts twice.
    int n = 0;
    for (int i = line.indexOf ("    "); i >= 0; i = line.indexOf (i + 4, "    "))
        ++n;
    return n;
}
} // namespace

TEST (HelpOverlay, LayoutOfCardHeaderCloseButtonAndTextBox)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> card, header, closeButton, textBox;
    };
    // The card is the window less 30 px on each side, at most 860 x 720, and centred: 1920 wide
    // gives x = (1920 - 860) / 2 = 530. The header is inset by 24 px on both sides and 54 px high,
    // or as high as a lower card. The text box gets the card's height less 54 and 18, so 620
    // leaves 548, and a card of 60 px gives 0 instead of a negative height.
    const Case cases[] = {
        { 1100, 680, { 120, 30, 860, 620 }, { 144, 30, 812, 54 }, { 924, 42, 30, 30 }, { 144, 84, 812, 548 } },
        { 1920, 1200, { 530, 240, 860, 720 }, { 554, 240, 812, 54 }, { 1334, 252, 30, 30 }, { 554, 294, 812, 648 } },
        { 1440, 900, { 290, 90, 860, 720 }, { 314, 90, 812, 54 }, { 1094, 102, 30, 30 }, { 314, 144, 812, 648 } },
        { 3840, 2400, { 1490, 840, 860, 720 }, { 1514, 840, 812, 54 }, { 2294, 852, 30, 30 }, { 1514, 894, 812, 648 } },
        // A card of 90 px: the text box has 18 px left under the header row, and loses them.
        { 500, 150, { 30, 30, 440, 90 }, { 54, 30, 392, 54 }, { 414, 42, 30, 30 }, { 54, 84, 392, 18 } },
        { 500, 140, { 30, 30, 440, 80 }, { 54, 30, 392, 54 }, { 414, 42, 30, 30 }, { 54, 84, 392, 8 } },
        { 500, 120, { 30, 30, 440, 60 }, { 54, 30, 392, 54 }, { 414, 42, 30, 30 }, { 54, 84, 392, 0 } },
        { 500, 100, { 30, 30, 440, 40 }, { 54, 30, 392, 40 }, { 414, 35, 30, 30 }, { 54, 84, 392, 0 } },
    };

    for (const auto& c : cases)
    {
        // In the first row the title ends at 144 + 812 - 34 = 922, two pixels before the button at
        // 924.
        const auto l = helpOverlayLayout (c.width, c.height);
        // The title keeps clear of the close button.
        EXPECT_EQ (test::rectangles ({ l.card, l.header, l.closeButton, l.textBox, l.title }),
                   test::rectangles ({ c.card, c.header, c.closeButton, c.textBox, c.header.withTrimmedRight (34) }))
            << c.width << "x" << c.height;
    }

    // The host's initial size has to give the same boxes as the 1100 x 680 row above.
    OverlayHost host;
    host.showHelp();
    EXPECT_EQ (host.help.getTextBox().getBounds(), juce::Rectangle<int> (144, 84, 812, 548));
    EXPECT_EQ (host.help.getCloseButton().getBounds(), juce::Rectangle<int> (924, 42, 30, 30));
    // Nothing calls showHelp() again here: resizing the host alone must lay out the open overlay
    // anew.
    host.setSize (1920, 1200);
    EXPECT_EQ (host.help.getTextBox().getBounds(), juce::Rectangle<int> (554, 294, 812, 648));
}

TEST (HelpOverlay, TheHelpTextIsTheReferenceLineByLine)
{
    const auto text = helpText();
    const auto lines = linesOf (text);
    // The samples and the blank lines below are addressed by number, so a line added or removed
    // shifts everything after it and these tables have to move along.
    ASSERT_EQ (lines.size(), 49);
    EXPECT_FALSE (text.endsWithChar ('\n'));
    // Only "\n" splits the text, so a carriage return would stay on the end of its line.
    EXPECT_FALSE (text.containsChar ('\r'));

    const struct
    {
        int line;
        const char* text;
    } samples[] = {
        { 1, "GRAPH" },
        { 3, "Drag a dot: frequency and gain    Shift: fine    Alt: one axis only (Alt may come after the button)" },
        { 5, "Double-click a dot: type the frequency (100, 2k, A4, C#2+13)" },
        // Desktops that move windows on Alt+press never let such a press through.
        { 6, "Alt-click a dot: bypass the band (where the desktop takes Alt-click: the power button in the Band panel)" },
        { 11, "Ctrl+Alt-drag a dot: hear the band soloed while moving it (the keys may come after the button)    wheel over SOLO: solo level" },
        { 13, "Resonances (above the graph): play the material; after 8 s narrow cuts are added where" },
        { 14, "single frequencies stick out (one undo step)" },
        { 17, "LOUDNESS (LUFS column next to IN / OUT)" },
        { 21, "MODULES" },
        { 23, "Double-click a title or press the minus: collapse to a strip    click a strip: open    F11: full screen" },
        // The scales the gear menu offers; the standalone window's menu itself says why one
        // its screen has no room for is disabled.
        { 25, "Gear menu: interface scale 75-200 %, Dynamic EQ panel, reset panel layout" },
        { 27, "SEVERAL BANDS AT ONCE" },
        { 32, "KEYBOARD (click the graph first)" },
        { 39, "PRESETS (left panel)" },
        { 46, "DYNAMIC EQ" },
        { 49, "EXT SC: trigger from the plugin's sidechain input (route it in your DAW)." },
    };
    for (const auto& s : samples)
        EXPECT_EQ (lines[s.line - 1], s.text) << "line " << s.line;

    // Each of these blank lines comes directly before a section heading, such as 16 before
    // LOUDNESS on 17. The trim check rejects blanks at either end of a line.
    for (int n = 1; n <= lines.size(); ++n)
    {
        const bool blank = n == 16 || n == 20 || n == 26 || n == 31 || n == 38 || n == 45;
        EXPECT_EQ (lines[n - 1].isEmpty(), blank) << "line " << n;
        EXPECT_EQ (lines[n - 1].trim(), lines[n - 1]) << "line " << n;
    }
}

TEST (HelpOverlay, RussianAndSpanishKeepTheLinesAndTheNamesThatStayEnglish)
{
    const auto& tables = i18n::translationTables().tables;
    const auto english = linesOf (helpText());
    // Captions and keys the interface shows in English in every language.
    const char* const fixedNames[] = { "FREQ", "GAIN", "THRESH / RANGE / ATTACK / RELEASE", "EXT SC", "EQ Match", "LUFS",
                                       "IN / OUT", "EBU R128", "C#2+13", "Ctrl+A", "Ctrl+Alt", "Ctrl+Z", "Ctrl+C / Ctrl+V / Ctrl+D",
                                       "F11", "Tab", "A/B", "Init", "Peak Grab", "L+R", "M+S", "DAW" };

    for (const auto index : { i18n::russianTable, i18n::spanishTable })
    {
        const auto& table = tables[index];
        // The whole English text is one key, so changing a single character of it without changing
        // the key in both tables ends the test here, before at() looks it up.
        ASSERT_EQ (table.count (helpText()), 1u);
        EXPECT_EQ (table.count ("VORANT - mouse and keyboard"), 1u);

        const auto translated = linesOf (table.at (helpText()));
        // The loop below pairs lines by index, which means nothing unless both texts have the same
        // number of them.
        ASSERT_EQ (translated.size(), english.size()) << "table " << (int) index;
        for (int i = 0; i < english.size(); ++i)
        {
            EXPECT_EQ (translated[i].isEmpty(), english[i].isEmpty()) << "line " << i + 1;
            // The items of a line stay set apart by four blanks.
            EXPECT_EQ (itemSeparators (translated[i]), itemSeparators (english[i])) << "line " << i + 1 << ": " << translated[i];
            // Blank lines are equal in both languages by nature, so they are exempt.
            EXPECT_TRUE (english[i].isEmpty() || translated[i] != english[i]) << "line " << i + 1 << " is not translated";
        }

        // Presence is compared both ways: a name dropped from the English text must also go from
        // the translations. The search covers the whole text, so a name may move to another line
        // unnoticed.
        const auto whole = table.at (helpText());
        for (const char* name : fixedNames)
            EXPECT_EQ (whole.contains (name), helpText().contains (name)) << name << " in table " << (int) index;
    }
}

TEST (HelpOverlay, ShowSetsTitleAndTextFromTheTopInAReadOnlyBox)
{
    OverlayHost host;
    auto& box = host.help.getTextBox();
    EXPECT_FALSE (host.help.isVisible());
    EXPECT_TRUE (host.help.getWantsKeyboardFocus());

    host.help.show ("Title", helpText());
    EXPECT_TRUE (host.help.isVisible());
    EXPECT_EQ (host.help.getTitle(), "Title");
    EXPECT_EQ (box.getText(), helpText());
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 14.0f);
    EXPECT_TRUE (box.isReadOnly());
    EXPECT_TRUE (box.isMultiLine());
    EXPECT_FALSE (box.isCaretVisible());
    EXPECT_TRUE (box.areScrollbarsShown());
    EXPECT_TRUE (box.isPopupMenuEnabled());
    EXPECT_TRUE (box.getProperties().contains (i18n::noTranslateProperty));
    // With alpha 0 for background and both outlines, the box paints only its text over whatever
    // lies behind it.
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId })
        EXPECT_EQ (box.findColour (id).getAlpha(), 0);
    EXPECT_EQ (box.findColour (juce::TextEditor::textColourId), theme::paletteColour (theme::Role::text));

    // The text is longer than the box: scrolled to its end by the wheel (the caret stays at
    // the start), it opens again at the top.
    auto* viewport = dynamic_cast<juce::Viewport*> (box.getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    // If the text fitted the box there would be nothing to scroll, and the checks for reopening at
    // the top would pass without proving anything.
    ASSERT_GT (viewport->getViewedComponent()->getHeight(), viewport->getHeight());
    // The viewport limits 10000 to its furthest scroll position, which is the end of the text.
    viewport->setViewPosition (0, 10000);
    // The index of the character near the box's top left corner tells how far it is scrolled:
    // above 500 is well down the text, below 10 is the first line.
    ASSERT_GT (box.getTextIndexAt (4, 4), 500);

    host.help.setVisible (false);
    host.help.show ("Title", helpText());
    EXPECT_LT (box.getTextIndexAt (4, 4), 10);
    EXPECT_EQ (box.getCaretPosition(), 0);

    // A click in the text moves the hidden caret; the next show still starts at the top.
    box.setCaretPosition (helpText().length() - 5);
    ASSERT_GT (box.getTextIndexAt (4, 4), 500);
    // Unlike the show before, this one comes while the overlay is still visible, so the return to
    // the top can't depend on it having been hidden.
    host.help.show ("Title", helpText());
    EXPECT_LT (box.getTextIndexAt (4, 4), 10);
    EXPECT_EQ (box.getCaretPosition(), 0);
}

TEST (HelpOverlay, SwitchingLanguageWhileOpenShowsTitleAndTextInTheNewLanguage)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    test::EnglishAfterwards english;
    const auto& tables = i18n::translationTables().tables;

    OverlayHost host;
    i18n::translateTree (host);
    host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    host.showHelp();
    EXPECT_EQ (host.help.getTitle(), "VORANT - mouse and keyboard");

    // The overlay isn't shown again after either switch, so the open one has to take up the new
    // title, text and tooltip by itself.
    i18n::setLanguage ("es", false);
    EXPECT_EQ (host.help.getTitle(), utf8 ("VORANT: ratón y teclado"));
    // helpText() must go on returning the English text while another language is set, or this
    // lookup would find no entry.
    EXPECT_EQ (host.help.getTextBox().getText(), tables[i18n::spanishTable].at (helpText()));
    EXPECT_EQ (host.help.getCloseButton().getTooltip(), "Cerrar");
    EXPECT_TRUE (host.help.isVisible());

    // This goes from Spanish straight to Russian. The tables are keyed by English, so the overlay
    // can't get there by looking up the Spanish text it displays.
    i18n::setLanguage ("ru", false);
    EXPECT_EQ (host.help.getTitle(), utf8 ("VORANT — мышь и клавиатура"));
    EXPECT_EQ (host.help.getTextBox().getText(), tables[i18n::russianTable].at (helpText()));
    EXPECT_TRUE (host.help.getTextBox().getText().startsWith (utf8 ("ГРАФИК\n")));
    EXPECT_EQ (host.help.getCloseButton().getTooltip(), utf8 ("Закрыть"));

    // Hidden, it stays hidden; the next show is in the language of the moment.
    host.help.setVisible (false);
    i18n::setLanguage ("en", false);
    EXPECT_FALSE (host.help.isVisible());
    host.showHelp();
    EXPECT_EQ (host.help.getTextBox().getText(), helpText());

    host.removeFromDesktop();
}

TEST (HelpOverlay, ASkinChangeRecoloursTheTextAlreadyInTheBox)
{
    test::ClassicAfterwards classic;
    OverlayHost host;
    // The text has to be in the box before the skin changes: a juce::TextEditor keeps a colour
    // with text already inserted, and a new text colour alone applies only to what is inserted
    // later.
    host.showHelp();

    host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    theme::setSkin ("light", false);

    auto& box = host.help.getTextBox();
    // The box has a transparent background, so the opaque pixels of its snapshot are the glyphs,
    // apart from the scroll bar.
    const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    const auto ink = theme::paletteColour (theme::Role::text);
    int inInk = 0, opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth() - 20; ++x) // the scroll bar is not text
        {
            const auto pixel = image.getPixelAt (x, y);
            // Faint pixels at the smoothed edges of letters are left out, since their colour is
            // less exact.
            if (pixel.getAlpha() > 128)
            {
                ++opaque;
                inInk += test::coloursNear (pixel, ink, 12) ? 1 : 0;
            }
        }
    // A minimum amount of text keeps the share below from resting on a few stray pixels. Of 1000
    // opaque pixels, at least 901 must be near the new skin's text colour.
    EXPECT_GT (opaque, 300);
    EXPECT_GT (inInk, opaque * 9 / 10);
    host.removeFromDesktop();
}
