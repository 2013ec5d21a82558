/*
 * Checks the conversions between numbers and the texts shown for them: decimals, decibels, Q and
 * frequencies going out, note names and typed frequencies coming in. The conversion tests walk
 * tables of inputs with expected results, and the tests share no state, so they can run in any
 * order. The tables also pin odd inputs, so a change in rounding or in leniency towards typed text
 * shows up here.
 */
#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

using namespace vorant;

TEST (ValueTexts, NumberFormatting)
{
    struct Case { juce::String got, expected; };
    // Ties go to the even digit: 2.5 gives 2, yet 3.5 gives 4. The sign follows the rounded value,
    // so at one decimal -0.04 loses its minus while -0.06 becomes -0.1. Q picks its decimals
    // before rounding: 9.999 keeps two and reads 10.00, 10.0 gets one.
    const Case cases[] = {
        { formatDecimals (1.5, 2), "1.50" },
        { formatDecimals (99.6, 0), "100" },
        { formatDecimals (2.5, 0), "2" },
        { formatDecimals (3.5, 0), "4" },
        { formatDecibels (3.0, 2, false), "+3.00" },
        { formatDecibels (0.0, 2, false), "0.00" },
        { formatDecibels (-6.0, 2, false), "-6.00" },
        { formatDecibels (4.56, 1, true), "+4.6 dB" },
        { formatDecibels (0.0, 2, true), "0.00 dB" },
        // What rounds to zero reads as zero, without a sign.
        { formatDecibels (0.001, 2, false), "0.00" },
        { formatDecibels (-0.001, 2, false), "0.00" },
        { formatDecibels (-0.04, 1, true), "0.0 dB" },
        { formatDecibels (0.049, 1, true), "0.0 dB" },
        { formatDecibels (-0.0, 1, true), "0.0 dB" },
        { formatDecibels (-0.4, 0, false), "0" },
        { formatDecibels (-0.06, 1, true), "-0.1 dB" },
        { formatDecibels (0.06, 1, true), "+0.1 dB" },
        { formatDecibels (-10.04, 1, true), "-10.0 dB" },
        { formatDecibels (-0.6, 0, false), "-1" },
        { formatQ (0.7071), "0.71" },
        { formatQ (9.999), "10.00" },
        { formatQ (10.0), "10.0" },
        { formatQ (40.0), "40.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
}

TEST (ValueTexts, FrequencyFormattingAtEveryBandEdge)
{
    struct Case { double hz; bool longUnit; const char* expected; };
    // The unrounded frequency chooses the band, so values just under an edge keep the lower band's
    // format: 999.9 reads 1000 rather than 1.00k, and 9999.99 reads 10.00k where 10000 reads
    // 10.0k.
    const Case cases[] = {
        { 12500.0, false, "12.5k" }, { 1000.0, false, "1.00k" }, { 440.0, false, "440" },
        { 99.5, false, "99.5" },     { 20.0, false, "20.0" },    { 1000.0, true, "1.00 kHz" },
        { 440.0, true, "440 Hz" },   { 9999.99, false, "10.00k" }, { 10000.0, false, "10.0k" },
        { 999.9, false, "1000" },    { 99.99, false, "100.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.hz, c.longUnit), juce::String (c.expected)) << c.hz;
}

TEST (ValueTexts, NoteNames)
{
    struct Case { const char* text; double hz; };
    // A signed number after the octave is in cents: A4-50 is 440 * 2^(-50/1200) = 427.474.
    // Straight after the letter, the minus belongs to the octave, and a minus without digits
    // counts as octave 0, so A- is 27.5.
    const Case notes[] = {
        { "A4", 440.0 },        { "a4", 440.0 },       { "C4", 261.6256 },   { "C#2+13", 69.818 },
        { "A4-50", 427.474 },   { "A-1", 13.75 },      { "Bb3", 233.082 },   { "E3", 164.814 },
        { "A 4 + 13", 443.316 }, { "G9", 12543.854 },   { "A-", 27.5 },
    };
    for (const auto& c : notes)
    {
        const auto hz = parseNoteName (c.text);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE (hz.has_value()) << c.text;
        EXPECT_NEAR (*hz, c.hz, 0.002) << c.text;
    }

    // An octave is required, nothing may follow the note, and a flat is a small b only, so BB3
    // fails where Bb3 passes.
    for (const char* text : { "H4", "", "A", "A4c", "Bb", "BB3", "4A" })
        EXPECT_FALSE (parseNoteName (text).has_value()) << text;
}

TEST (ValueTexts, NoteNumbersAndFrequencies)
{
    struct Case { double note; double hz; };
    // Note 135 lies above MIDI's top note of 127: neither direction clamps there.
    const Case cases[] = { { 69.0, 440.0 }, { 60.0, 261.6256 }, { 0.0, 8.1758 }, { 135.0, 19912.127 }, { 21.0, 27.5 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (noteFrequency (c.note), c.hz, 0.002) << c.note;
        EXPECT_EQ (nearestNote (c.hz), (int) c.note) << c.hz;
    }

    // A key spans half a semitone either side of its note.
    EXPECT_NEAR (noteFrequency (68.5), 427.474, 0.002);
    EXPECT_EQ (nearestNote (noteFrequency (68.49)), 68);
    EXPECT_EQ (nearestNote (noteFrequency (68.51)), 69);
}

TEST (ValueTexts, FrequencyParsing)
{
    struct Case { const char* text; double hz; };
    // A text that is no note name falls back to its digits: the comma in 1,5k and the e in 1e3
    // drop out, giving 15 * 1000 and 13. A k anywhere multiplies by 1000, so 2k5 is 25000.
    const Case cases[] = {
        { "2k", 2000.0 },  { "2 kHz", 2000.0 }, { "2K", 2000.0 },  { "1.5k", 1500.0 }, { "100 Hz", 100.0 },
        { "440", 440.0 },  { "1,5k", 15000.0 }, { "2k5", 25000.0 }, { "Bell", 0.0 },   { "A4c", 4.0 },
        { "e3", 164.814 }, { "1e3", 13.0 },     { "-5", -5.0 },     { "", 0.0 },       { "A4", 440.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (parseFrequencyText (c.text), c.hz, 0.002) << c.text;
}

TEST (ValueTexts, DisplayLists)
{
    EXPECT_EQ (bandTypeNames().size(), 10);
    EXPECT_EQ (placementNames().size(), 5);
    // The length must hold before entries 3 and 12 are read.
    ASSERT_EQ (slopeNames().size(), 13);
    EXPECT_EQ (slopeNames()[3], "12 dB/oct");
    EXPECT_EQ (slopeNames()[12], "Brickwall");
    EXPECT_EQ (bandTypeNames()[9], "Flat Tilt");
    EXPECT_EQ (placementNames()[4], "Side");
}
