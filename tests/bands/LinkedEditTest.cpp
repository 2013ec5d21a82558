/*
 * Checks that moving one band's parameter carries the other selected bands along: frequency, Q and
 * attack by ratio, gain and threshold by offset. A test puts bands into the processor, selects
 * some, calls begin() with the leading band and the suffixes to link, then sends values through
 * apply() and reads the followers back. Followers are reckoned from the values at begin(), not
 * from the previous step, so a value held at a limit comes back unharmed. Links last until end(),
 * the next begin() or destruction. The table at the end covers the rule that decides which
 * parameters of a band take part.
 */
#include "BandRig.h"

#include "bands/LinkedEdit.h"

#include <gtest/gtest.h>


using namespace vorant;

using vorant::test::band;
using vorant::test::HostEar;

namespace
{
struct LinkedEditTest : vorant::test::BandRig
{
    // Shares the rig's actions with move(), so it sees the selection a test sets on them.
    LinkedEdit edit { actions };

    /** What a caller does for the primary band: write it, then let the others follow. */
    void move (int band, const char* suffix, float value)
    {
        // apply() leaves the leading band alone, so without this write only the followers would
        // change.
        actions.setParameter (band, suffix, value);
        edit.apply (suffix, value);
    }

    static BandSettings dynamicBell (float freq)
    {
        auto b = band (bell, freq);
        // Without this flag threshold and attack do not follow, as band 3 in the dynamics test
        // shows.
        b.dynamic = true;
        return b;
    }
};
} // namespace

TEST_F (LinkedEditTest, FrequencyFollowsByRatioAndRecoversFromTheRangeEnd)
{
    put (0, band (bell, 100.0f));
    put (1, band (bell, 400.0f));
    actions.selection.set ({ 0, 1 }, 0);

    edit.begin (0, { "freq" });
    // 100 to 200 is a factor of 2, so band 1 goes from 400 to 800.
    move (0, "freq", 200.0f);
    EXPECT_NEAR (get (1).freq, 800.0f, 0.1f);
    // 10000 is 100 times the starting 100, which takes band 1 to 400 * 100 = 40000.
    move (0, "freq", 10000.0f);
    EXPECT_FLOAT_EQ (get (1).freq, 40000.0f);
    move (0, "freq", 200.0f);
    EXPECT_NEAR (get (1).freq, 800.0f, 0.1f);
    edit.end();

    // Only band 0 changes here; a link left open would take band 1 back to 400.
    move (0, "freq", 100.0f);
    EXPECT_NEAR (get (1).freq, 800.0f, 0.1f) << "a closed edit moves nothing";
    EXPECT_FALSE (processor.stateManager.canUndo()) << "the caller records the undo step";
}

TEST_F (LinkedEditTest, GainsFollowByOffsetOnlyOnGainTypes)
{
    put (0, band (bell, 1000.0f, 3.0f));
    put (1, band (highShelf, 8000.0f, -2.0f));
    put (2, band (lowCut, 40.0f));
    actions.selection.set ({ 0, 1, 2 }, 0);

    edit.begin (0, { "freq", "gain" });
    ASSERT_EQ (edit.getLinks().size(), 3u) << "freq of bands 1 and 2, gain of band 1 only";

    // From 3 to 9 is +6, so band 1 goes from -2 to 4; the low cut has no gain to move.
    move (0, "gain", 9.0f);
    EXPECT_NEAR (get (1).gain, 4.0f, 1e-4f);
    EXPECT_EQ (get (2).gain, 0.0f);
    move (0, "gain", 30.0f);
    EXPECT_NEAR (get (1).gain, 25.0f, 1e-4f);
    // This is 33 below the start, which would put band 1 at -35; it stops at -30.
    move (0, "gain", -30.0f);
    EXPECT_NEAR (get (1).gain, -30.0f, 1e-4f);
    // Reckoned from the start again: 3 below 3 gives -2 - 3 = -5. Going on from the limited -30
    // would give 0.
    move (0, "gain", 0.0f);
    EXPECT_NEAR (get (1).gain, -5.0f, 1e-4f);
    EXPECT_NEAR (get (1).freq, 8000.0f, 0.1f) << "only the suffix applied moves";
}

TEST_F (LinkedEditTest, QFollowsByRatio)
{
    put (0, band (bell, 1000.0f, 0.0f, 2.0f));
    put (1, band (notch, 3000.0f, 0.0f, 1.0f));
    put (2, band (lowCut, 30.0f, 0.0f, 0.7071f, 6)); // Q does nothing at 6 dB/oct
    actions.selection.set ({ 0, 1, 2 }, 0);

    edit.begin (0, { "q" });
    // The primary's Q doubles, so band 1 goes from 1 to 2; band 2 would reach 1.4142 if it
    // followed.
    move (0, "q", 4.0f);
    EXPECT_NEAR (get (1).q, 2.0f, 1e-4f);
    EXPECT_NEAR (get (2).q, 0.7071f, 1e-4f);
}

TEST_F (LinkedEditTest, DynamicsFollowOnlyWhereTheyTakeEffect)
{
    put (0, dynamicBell (1000.0f));
    auto automatic = dynamicBell (2000.0f);
    automatic.autoTiming = true;
    put (1, automatic);
    auto manual = dynamicBell (3000.0f);
    // Attack and threshold differ from the other bands' 10 and -30, so a ratio or an offset can be
    // told from a plain copy of the primary's value.
    manual.attack = 20.0f;
    manual.threshold = -50.0f;
    put (2, manual);
    put (3, band (bell, 4000.0f)); // not dynamic
    actions.selection.set ({ 0, 1, 2, 3 }, 0);

    edit.begin (0, { "att" });
    move (0, "att", 5.0f); // half the primary's 10 ms
    EXPECT_NEAR (get (1).attack, 10.0f, 1e-3f) << "auto timing keeps its attack";
    EXPECT_NEAR (get (2).attack, 10.0f, 1e-3f);
    EXPECT_NEAR (get (3).attack, 10.0f, 1e-3f);

    edit.begin (0, { "thr" });
    // -30 to -40 is an offset of -10, so -50 becomes -60. Band 1 follows this time, since auto
    // timing holds back the attack but not the threshold.
    move (0, "thr", -40.0f);
    EXPECT_NEAR (get (1).threshold, -40.0f, 1e-3f);
    EXPECT_NEAR (get (2).threshold, -60.0f, 1e-3f);
    EXPECT_NEAR (get (3).threshold, -30.0f, 1e-3f);
}

TEST_F (LinkedEditTest, OneHostGesturePerLinkedParameter)
{
    for (const int b : { 0, 1, 2 })
        put (b, band (bell, 200.0f * (float) (b + 1)));
    actions.selection.set ({ 0, 1, 2 }, 1);

    // Created before begin(), so that it also hears the gestures begin() opens.
    HostEar ear (processor);
    // "freq" is named twice on purpose: each follower must still get one gesture for it.
    edit.begin (1, { "freq", "gain", "freq" });
    for (const float f : { 500.0f, 700.0f, 900.0f })
        edit.apply ("freq", f); // the caller's own write of band 1 is left out here
    edit.apply ("gain", 2.0f);

    for (const int b : { 0, 2 })
        for (const char* suffix : { "freq", "gain" })
        {
            const auto id = bandParameterId (b, suffix);
            EXPECT_EQ (ear.begins[id], 1) << id;
            EXPECT_EQ (ear.ends[id], 0) << id << " stays open until the edit ends";
        }
    EXPECT_EQ (ear.changes[bandParameterId (0, "freq")], 3);

    // A new begin ends the open edit first; destruction ends the last one.
    edit.begin (1, { "q" });
    EXPECT_EQ (ear.ends[bandParameterId (0, "freq")], 1);
    EXPECT_EQ (ear.begins[bandParameterId (0, "q")], 1);

    {
        LinkedEdit other { actions };
        other.begin (1, { "rel" });
    }
    // The second call finds nothing open; the counts below would show a gesture ended twice.
    edit.end();
    edit.end();

    for (const int b : { 0, 2 })
        for (const char* suffix : { "freq", "gain", "q" })
        {
            const auto id = bandParameterId (b, suffix);
            EXPECT_EQ (ear.ends[id], ear.begins[id]) << id;
            EXPECT_EQ (ear.begins[id], 1) << id;
        }
    // count() looks without adding an entry, which operator[] on a map would do.
    EXPECT_EQ (ear.begins.count (bandParameterId (1, "freq")), 0u) << "the caller owns the primary's gesture";
    EXPECT_EQ (ear.changes.count (bandParameterId (1, "freq")), 0u) << "and writes the primary itself";
}

TEST_F (LinkedEditTest, OpensOnlyForABandOfSeveralSelected)
{
    put (0, band (bell, 100.0f));
    put (1, band (bell, 400.0f));

    actions.selection.selectOnly (0);
    edit.begin (0, { "freq" });
    EXPECT_FALSE (edit.isOpen());
    move (0, "freq", 200.0f);
    EXPECT_NEAR (get (1).freq, 400.0f, 0.1f);

    actions.selection.set ({ 1, 2 }, 1);
    edit.begin (0, { "freq" });
    EXPECT_FALSE (edit.isOpen()) << "band 0 is not selected";

    actions.selection.set ({ 0, 1 }, 1);
    // The selection's primary is band 1, but getPrimary() reports the band that begin() named.
    edit.begin (0, { "freq" });
    EXPECT_TRUE (edit.isOpen()) << "any selected band may lead, not only the primary";
    EXPECT_EQ (edit.getPrimary(), 0);
    edit.apply ("gain", 5.0f);
    EXPECT_EQ (get (1).gain, 0.0f) << "a suffix the edit did not begin moves nothing";
}

TEST (LinkedEditRules, WhichParametersMoveWithABand)
{
    const auto make = [] (int type, bool dynamic = false, bool autoTiming = false, bool freeTrigger = false, int slope = 12)
    {
        BandSettings b;
        b.used = true;
        b.type = type;
        b.dynamic = dynamic;
        b.autoTiming = autoTiming;
        b.freeTrigger = freeTrigger;
        b.slope = slope;
        return b;
    };

    struct Case
    {
        const char* name;
        BandSettings band;
        const char* moving;
    };
    const Case cases[] = {
        { "plain bell", make (bell), "freq gain q" },
        { "free band", BandSettings {}, "" },
        { "low cut at 24", make (lowCut, false, false, false, 24), "freq q" },
        { "low cut at 6", make (lowCut, false, false, false, 6), "freq" },
        { "flat tilt", make (flatTilt), "freq gain" },
        { "low shelf at 6", make (lowShelf, false, false, false, 6), "freq gain" },
        { "dynamic bell", make (bell, true), "freq gain q thr range att rel" },
        { "dynamic bell, auto timing", make (bell, true, true), "freq gain q thr range" },
        { "dynamic bell, free trigger", make (bell, true, false, true), "freq gain q thr range att rel tlo thi" },
        { "dynamic notch", make (notch, true, false, true), "freq q" },
    };
    // The last three stand in no row of the table, so they are expected to stay put for each band
    // there.
    const char* suffixes[] = { "freq", "gain", "q", "thr", "range", "att", "rel", "tlo", "thi", "on", "type", "slope" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The names are compared as whole words: a plain text search would find "q" inside "freq"
        // and pass the low cut at 6 wrongly. An empty list gives no tokens, so the free band must
        // move nothing.
        const auto moving = juce::StringArray::fromTokens (c.moving, false);
        for (const char* s : suffixes)
            EXPECT_EQ (parameterAppliesToBand (c.band, s), moving.contains (s)) << s;
    }
}
