/*
 * Exercises the steps that stand between a host's bytes and the parameters. The markup check is
 * tried on bare text, then the chunk reader and the question whether a chunk applies are tried on
 * framed blocks, and last the value clean-up on a parsed PARAMETERS element. The helpers build
 * input that JUCE's writer would not produce, such as very deep nesting. The chunk and value tests
 * also use a real processor, for a genuine chunk and for the parameters' ranges and current
 * values.
 */
#include "plugin/VorantAudioProcessor.h"
#include "processor/HostState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;

namespace
{
juce::MemoryBlock blockOfText (const juce::String& text)
{
    // The layout copyXmlToBinary writes: magic number, text length, text, NUL.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length is in bytes, not characters, and leaves out the final NUL, so a block is 9 bytes
    // longer than its text.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The root counts as a level too: nested (2) is VORANTState around two "a" elements, three deep.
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
    return isSafeXmlMarkup (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxStateNesting);
}
} // namespace

TEST (HostState, MarkupCheckPassesWhatJuceWritesAndStopsWhatItsParserCannotTake)
{
    juce::XmlElement written ("VORANTState");
    auto* ui = written.createNewChildElement ("UI");
    // Double quotes, angle brackets and an ampersand have to be escaped in an attribute, so this
    // shows that the check accepts JUCE's own escaping, in both the indented and the single-line
    // layout.
    ui->setAttribute ("presetName", "Rock'n'Roll <live> & \"loud\"");
    ui->setAttribute ("modules", "a>b");
    written.createNewChildElement ("PARAMETERS")->createNewChildElement ("PARAM")->setAttribute ("value", 1.5);
    EXPECT_TRUE (safe (written.toString()));
    EXPECT_TRUE (safe (written.toString (juce::XmlElement::TextFormat().singleLine())));

    struct Case { juce::String text; bool safe; };
    // The first two rows sit on either side of the limit: with the root, maxStateNesting - 1 inner
    // levels make exactly maxStateNesting, and one more is refused. Tags inside a comment do not
    // count as open. The check is narrower than XML itself: single-quoted attributes and CDATA are
    // valid XML but are turned away.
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

    // Being an array, sizeof covers all 12 bytes: 7 of markup, the NUL, "<b>" and the closing NUL.
    // The check must stop at the first NUL, or the open "<b>" would fail it.
    const char withNul[] = "<a></a>\0<b>";
    EXPECT_TRUE (isSafeXmlMarkup (withNul, sizeof (withNul), maxStateNesting));
}

// The cuts grow with the size to keep the loop short: every length up to 16 is tried, then steps
// of 2 from there and of 11 around 160.
TEST (HostState, ChunksThatAreCutShortDamagedOrForeignAreNotRead)
{
    VorantAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ASSERT_NE (readStateChunk (state.getData(), (int) state.getSize()), nullptr);
    EXPECT_TRUE (stateChunkApplies (state.getData(), (int) state.getSize()));

    // Every cut but the final NUL's.
    for (int size = 0; size < (int) state.getSize() - 1; size += 1 + size / 16)
        EXPECT_FALSE (stateChunkApplies (state.getData(), size)) << size;
    EXPECT_TRUE (stateChunkApplies (state.getData(), (int) state.getSize() - 1));

    // The framing and the tags are correct here, so only the depth can be the reason for refusal.
    // A parser that recurses once per level could run out of stack on it.
    const auto deep = blockOfText (nested (30000));
    EXPECT_EQ (readStateChunk (deep.getData(), (int) deep.getSize()), nullptr);

    struct Case { juce::String text; bool applies; };
    // A state with no children has nothing to restore. "UI" alone is enough, and so is a bare
    // PARAMETERS root, but PARAMETERS below a foreign root is not.
    const Case cases[] { { "<VORANTState version=\"1\"/>", false },
                         { "<VORANTState><UI a=\"1\"/></VORANTState>", true },
                         { "<PARAMETERS/>", true },
                         { "<Other><PARAMETERS/></Other>", false } };
    for (const auto& c : cases)
    {
        const auto block = blockOfText (c.text);
        EXPECT_EQ (stateChunkApplies (block.getData(), (int) block.getSize()), c.applies) << c.text;
    }
}

TEST (HostState, ParameterValuesComeOutFiniteAndInRange)
{
    VorantAudioProcessor processor;
    setParameterValue (processor.parameters, "b01_gain", 4.0f);
    setParameterValue (processor.parameters, "b01_freq", 500.0f);
    setParameterValue (processor.parameters, "mode", 1.0f);

    struct Case { const char* id; const char* value; double expected; };
    // A null value leaves the attribute out. Missing and non-finite values take the parameter's
    // current value, so "inf" gives 500 and not the top of the range; finite ones are limited, so
    // 1e30 becomes 30 and -5 becomes 10.
    const Case cases[] { { "b01_gain", "nan", 4.0 },    { "b01_freq", "inf", 500.0 }, { "mode", nullptr, 1.0 },
                         { "b02_gain", "1e30", 30.0 },  { "b02_freq", "-5", 10.0 },  { "b02_q", "1e-9", 0.025 },
                         { "b03_gain", "-6.5", -6.5 },  { "character", "7", 2.0 },   { "b04_used", "-inf", 0.0 } };

    juce::XmlElement x ("PARAMETERS");
    for (const auto& c : cases)
    {
        auto* p = x.createNewChildElement ("PARAM");
        p->setAttribute ("id", c.id);
        if (c.value != nullptr)
            p->setAttribute ("value", c.value);
    }
    x.createNewChildElement ("PARAM")->setAttribute ("id", "unknown");

    sanitiseParameterValues (x, processor.parameters);

    int i = 0;
    for (auto* p : x.getChildWithTagNameIterator ("PARAM"))
    {
        if (i < (int) std::size (cases))
        {
            // The NaN default makes a missing attribute fail, because no comparison with NaN
            // holds. The tolerance is relative plus a fixed 1e-6, so an expected 0 still has some
            // room.
            EXPECT_NEAR (p->getDoubleAttribute ("value", std::nan ("")), cases[i].expected, 1e-6 * std::abs (cases[i].expected) + 1e-6)
                << cases[i].id;
            ++i;
        }
    }
    // Elements are matched by position, so this also shows that none of the known ones was
    // removed.
    EXPECT_EQ (i, (int) std::size (cases));
}
