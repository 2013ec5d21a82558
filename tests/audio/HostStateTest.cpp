/*
 * Runs isSafeXmlMarkup over strings built in code and compares its verdict with the expected one.
 * One group is text that JUCE's own writer produced, which has to pass. The other is a table of
 * short hand-made cases, with deep nesting generated by a helper.
 */
#include "audio/HostState.h"
#include "audio/VorantAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;

namespace
{
// The root element counts as a level too, so nested (n) is n + 1 deep. That puts maxStateNesting -
// 1 exactly at the limit and maxStateNesting one past it.
juce::String nested (int levels)
{
    juce::String open, close;
    for (int i = 0; i < levels; ++i)
    {
        open << "<a>";
        close << "</a>";
    }
    return "<VORANTState version=\"1\">" + open + close + "</VORANTState>";
}

bool safe (const juce::String& text)
{
    // The length is in UTF-8 bytes, not characters, and leaves out the terminating zero.
    return isSafeXmlMarkup (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxStateNesting);
}
} // namespace

TEST (HostState, MarkupCheckPassesWhatJuceWritesAndStopsWhatItsParserCannotTake)
{
    juce::XmlElement written ("VORANTState");
    auto* ui = written.createNewChildElement ("UI");
    // The writer escapes angle brackets, ampersands and double quotes in values, so none of these
    // reaches the check raw.
    ui->setAttribute ("presetName", "Rock'n'Roll <live> & \"loud\"");
    ui->setAttribute ("modules", "a>b");
    written.createNewChildElement ("PARAMETERS")->createNewChildElement ("PARAM")->setAttribute ("value", 1.5);
    EXPECT_TRUE (safe (written.toString()));
    EXPECT_TRUE (safe (written.toString (juce::XmlElement::TextFormat().singleLine())));

    struct Case { juce::String text; bool safe; };
    const Case cases[] {
        { nested (maxStateNesting - 1), true },
        { nested (maxStateNesting), false },
        { nested (30000), false },
        { "<a><!-- <b><b><b> --></a>", true },
        { "<a><b/><c x=\"1\" y=\"it's\"/></a>", true },
        { "<a>", false },                                  // cut short
        { "<a><b></a>", false },                           // an element left open
        { "<a></a></a>", false },
        { "<a x=\"</a>\"><a>", false },                    // a "<" inside a tag
        { "<a x=\"/>\"></a>", false },                     // a ">" inside quotes
        { "<a x='1'></a>", false },
        { "<a x=\"1></a>", false },
        { "<?xml version=\"1.0\"?><a/>", true },
        { "<a><?x?>t</a>", false },                        // JUCE's parser never returns from this
        { "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;</a>", false },
        { "<a><![CDATA[x]]></a>", false },
        { "", false },
        { "no markup", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (safe (c.text), c.safe) << c.text.substring (0, 80);

    // sizeof counts the bytes after the embedded zero as well. The unclosed <b> there would fail
    // the check, so a pass shows that it stops at the first zero.
    const char withNul[] = "<a></a>\0<b>";
    EXPECT_TRUE (isSafeXmlMarkup (withNul, sizeof (withNul), maxStateNesting));
}
