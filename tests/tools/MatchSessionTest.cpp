/*
 * Checks how a MatchSession learns spectra from audio and turns their difference into bell bands
 * on a processor. For learning, a test starts a mode, plays noise into that mode's tap while a
 * simulated clock ticks, then stops and reads the status and spectrum. For matching, both a
 * current and a reference spectrum must be in place first; most of those tests set them directly
 * through setSpectra instead of learning them. A match then writes bells into free band slots and
 * lists them in getLastMatch. Session, bands, selection and undo history are shared through the
 * fixture, so tests that loop over cases or match twice depend on what the earlier step left
 * behind.
 */
#include "tools/MatchSession.h"

#include "bands/BandRig.h"
#include "MatchAudio.h"
#include "meters/SampleFifo.h"
#include "settings/Translations.h"
#include "tools/MatchEngine.h"

#include <cmath>
#include <memory>

using namespace vorant;

namespace
{
/** The match panel's state on the rig's processor, with a clock the test moves. */
struct MatchRig : test::BandRig
{
    // Built from the processor's taps, which belong to the base class and so already exist when
    // this initialiser runs.
    std::unique_ptr<MatchSession> session = fresh();
    // Simulated milliseconds. Only tick moves it, and startLearning gets the same value, so the
    // silence timing does not depend on how fast the test runs.
    juce::uint32 now = 1000;
    // The fixed seed gives the same noise on every run.
    juce::Random random { 17 };

    // A session with no spectra and no record of an earlier match, on the same taps. The taps,
    // bands and undo history live in the processor and keep their state when the session is
    // replaced.
    std::unique_ptr<MatchSession> fresh()
    {
        return std::make_unique<MatchSession> (processor.matchInputTap, processor.matchSidechainTap);
    }

    // The two input modes share one tap, so only referenceFromSidechain needs the other.
    SampleFifo& tapOf (LearnMode mode)
    {
        return mode == LearnMode::referenceFromSidechain ? processor.matchSidechainTap : processor.matchInputTap;
    }

    // Passes a 50 ms tick as the callback, so the session is updated while the noise plays rather
    // than once at the end. The clock therefore moves during play, and a silence test has to count
    // from the last tick made here.
    void play (SampleFifo& tap, double seconds)
    {
        test::playNoise (tap, processor.getSampleRate(), seconds, random, [this] { tick (50); });
    }

    // The clock moves before the update, so the session sees the new time: tick (1500) reports a
    // moment 1500 ms after the previous one.
    void tick (juce::uint32 ms)
    {
        now += ms;
        session->updateLearning (now);
    }

    // The same level at every grid point. Used as the current spectrum, it makes the difference to
    // a reference exactly the shape added to that reference.
    static std::vector<float> flat() { return std::vector<float> ((size_t) matchGridSize, -30.0f); }

    /** A reference with a bump every octave or so: more than enough for twelve bells. */
    static std::vector<float> wavy()
    {
        // The sine repeats every 2 pi * 5, about 31 grid points, and swings the curve between -39
        // and -21 dB.
        auto curve = flat();
        for (int i = 0; i < matchGridSize; ++i)
            curve[(size_t) i] += 9.0f * (float) std::sin (i / 5.0);
        return curve;
    }

    // The current spectrum is always flat, so the wanted correction comes from the reference
    // alone. The two texts are mere labels. A fresh session needs this call again before it can
    // match.
    void setSpectra (std::vector<float> reference)
    {
        session->setReference (std::move (reference), MatchStatus::text ("reference"));
        session->setCurrent (flat(), MatchStatus::text ("current"));
    }

    // Counts across all slots, whether a match or the test itself filled them.
    int usedCount()
    {
        int n = 0;
        for (const auto& b : allBands())
            n += b.used ? 1 : 0;
        return n;
    }

    // Fields not set here keep the defaults of MatchOptions.
    MatchSession::MatchOptions options (bool replace, int count = 8, double amount = 100.0)
    {
        MatchSession::MatchOptions o;
        o.replace = replace;
        o.bandCount = count;
        o.amountPercent = amount;
        return o;
    }
};
} // namespace

//==============================================================================
TEST_F (MatchRig, LearningStoresASecondOrMoreAndOtherwiseSaysItWasTooShort)
{
    // One second is the least that counts, in every mode. The cases cover both sides of that limit
    // for the current track and for a reference.
    struct Case { LearnMode mode; double seconds; const char* status; bool learned; };
    const Case cases[] = {
        { LearnMode::currentFromInput, 0.5, "too short: play at least 1 s", false },
        { LearnMode::currentFromInput, 2.0, "2.0 s learned from the input", true },
        { LearnMode::referenceFromInput, 1.5, "1.5 s learned from the input", true },
        { LearnMode::referenceFromSidechain, 2.0, "2.0 s learned from the sidechain", true },
        { LearnMode::referenceFromSidechain, 0.1, "too short: play at least 1 s", false },
    };

    for (const auto& c : cases)
    {
        // A new session for each case, or the spectrum learned in one case would still be there
        // when the next expects an empty one.
        session = fresh();
        const bool current = c.mode == LearnMode::currentFromInput;
        auto& tap = tapOf (c.mode);

        session->startLearning (c.mode, processor.getSampleRate(), now);
        EXPECT_TRUE (tap.enabled.load());
        play (tap, c.seconds);
        EXPECT_EQ (session->getLearnMode(), c.mode);
        session->stopLearning();

        // Both taps are checked, not just the one in use: after a stop neither may go on
        // collecting.
        EXPECT_FALSE (processor.matchInputTap.enabled.load());
        EXPECT_FALSE (processor.matchSidechainTap.enabled.load());
        EXPECT_EQ (session->getLearnMode(), LearnMode::idle);

        const auto& status = current ? session->getCurrentStatus() : session->getReferenceStatus();
        const auto& spectrum = current ? session->getCurrentSpectrum() : session->getReferenceSpectrum();
        // The spectrum this mode must not touch. A learn that stored its result on the wrong side
        // would show up here.
        const auto& other = current ? session->getReferenceSpectrum() : session->getCurrentSpectrum();
        EXPECT_EQ (status.shown(), c.status) << c.seconds;
        EXPECT_EQ (spectrum.size(), c.learned ? (size_t) matchGridSize : 0u) << c.status;
        EXPECT_TRUE (other.empty());
    }
}

// A failed learn changes the status line but not the stored spectrum, so a message of "too short"
// can stand beside a spectrum that is still valid.
TEST_F (MatchRig, ATooShortLearnKeepsTheSpectrumLearnedBefore)
{
    session->startLearning (LearnMode::currentFromInput, processor.getSampleRate(), now);
    play (processor.matchInputTap, 1.5);
    session->stopLearning();
    // A copy, not a reference, or the comparison after the second learn would set the spectrum
    // against itself.
    const auto learned = session->getCurrentSpectrum();
    ASSERT_EQ (learned.size(), (size_t) matchGridSize);

    session->startLearning (LearnMode::currentFromInput, processor.getSampleRate(), now);
    play (processor.matchInputTap, 0.3);
    session->stopLearning();
    EXPECT_EQ (session->getCurrentSpectrum(), learned);
    EXPECT_EQ (session->getCurrentStatus().shown(), "too short: play at least 1 s");
}

TEST_F (MatchRig, OnlyAudioPlayedAfterTheStartCounts)
{
    // Switched on by hand because no learn has started yet. The samples pushed next are left over
    // from before the start; at 48 kHz, 30000 of them would add about 0.6 s if they counted.
    processor.matchInputTap.enabled = true;
    std::vector<float> before (30000, 0.25f);
    const float* channels[] = { before.data() };
    processor.matchInputTap.push (channels, 1, (int) before.size());

    session->startLearning (LearnMode::currentFromInput, processor.getSampleRate(), now);
    // An update with nothing new played: the status must still read 0.0 s, which shows the old
    // samples were dropped.
    tick (50);
    EXPECT_EQ (session->getCurrentStatus().shown(), "learning... 0.0 s");
    play (processor.matchInputTap, 0.5);
    EXPECT_EQ (session->getCurrentStatus().shown(), "learning... 0.5 s");
}

TEST_F (MatchRig, SilenceForMoreThanOneAndAHalfSecondsAsksForAudio)
{
    // The message depends on the source: both input modes ask for Play, the sidechain mode names
    // the sidechain.
    struct Case { LearnMode mode; const char* silent; };
    const Case cases[] = {
        { LearnMode::currentFromInput, "no audio: press Play (0.2 s)" },
        { LearnMode::referenceFromInput, "no audio: press Play (0.2 s)" },
        { LearnMode::referenceFromSidechain, "no signal on the sidechain (0.2 s)" },
    };

    for (const auto& c : cases)
    {
        session = fresh();
        session->startLearning (c.mode, processor.getSampleRate(), now);
        play (tapOf (c.mode), 0.2);
        // Reads the session anew at each call, since the status changes between the checks below.
        const auto status = [&] { return (c.mode == LearnMode::currentFromInput ? session->getCurrentStatus() : session->getReferenceStatus()).shown(); };
        EXPECT_EQ (status(), "learning... 0.2 s");

        tick (1500); // exactly 1.5 s since the last samples
        EXPECT_EQ (status(), "learning... 0.2 s");
        // Now 1501 ms: the limit itself still counts as learning, and only more than 1.5 s brings
        // the message.
        tick (1);
        EXPECT_EQ (status(), c.silent);

        // Audio again: learning goes on where it was.
        play (tapOf (c.mode), 0.1);
        // 0.2 s before the gap and 0.1 s after it make 0.3 s. The silent 1.5 s is left out,
        // because the status counts audio received, not time passed.
        EXPECT_EQ (status(), "learning... 0.3 s");
        session->stopLearning();
    }
}

// Starting over works like a stop followed by a start, so the 1.2 s reference is kept, being
// longer than one second.
TEST_F (MatchRig, StartingAnotherLearnEndsTheFirstWithItsResult)
{
    session->startLearning (LearnMode::referenceFromInput, processor.getSampleRate(), now);
    play (processor.matchInputTap, 1.2);
    session->startLearning (LearnMode::currentFromInput, processor.getSampleRate(), now);

    EXPECT_EQ (session->getReferenceStatus().shown(), "1.2 s learned from the input");
    EXPECT_EQ (session->getReferenceSpectrum().size(), (size_t) matchGridSize);
    EXPECT_EQ (session->getLearnMode(), LearnMode::currentFromInput);
    // Both learns use the same tap, so the order matters: the first must switch it off before the
    // second switches it on, or the new learn would get no audio.
    EXPECT_TRUE (processor.matchInputTap.enabled.load());
}

// A genre target fills the reference, so it conflicts only with a learn that would fill the
// reference too. A learn of the current track writes elsewhere and goes on.
TEST_F (MatchRig, AGenreEndsLearningAReferenceButNotTheCurrentTrack)
{
    session->startLearning (LearnMode::referenceFromSidechain, processor.getSampleRate(), now);
    session->setGenreTarget (3);
    EXPECT_EQ (session->getLearnMode(), LearnMode::idle);
    EXPECT_FALSE (processor.matchSidechainTap.enabled.load());
    EXPECT_EQ (session->getReferenceSpectrum(), genreTarget (3));
    EXPECT_EQ (session->getReferenceStatus().shown(), "Target: Trap");

    session->startLearning (LearnMode::currentFromInput, processor.getSampleRate(), now);
    session->setGenreTarget (0);
    EXPECT_EQ (session->getLearnMode(), LearnMode::currentFromInput);
}

TEST_F (MatchRig, StatusLinesFollowTheLanguageWhenShown)
{
    // The last argument marks the filled-in value as translatable, so "Pop" becomes "Поп" in
    // Russian. The number 2.0 below is passed without it and stays as it is.
    const auto status = MatchStatus::filled ("Target: {genre}", "genre", "Pop", true);
    i18n::chooseLanguage ("ru", false);
    const auto russian = status.shown();
    const auto learned = MatchStatus::filled ("{s} s learned from the input", "s", "2.0").shown();
    // English comes back before the checks, so the last one shows the same status object turning
    // with the language again.
    i18n::chooseLanguage ("en", false);

    EXPECT_EQ (russian, juce::String::fromUTF8 ("Цель: Поп"));
    EXPECT_EQ (learned, juce::String::fromUTF8 ("изучено 2.0 с со входа"));
    EXPECT_EQ (status.shown(), "Target: Pop");
}

//==============================================================================
TEST_F (MatchRig, MatchNeedsBothSpectra)
{
    // Neither spectrum, then only a reference: both must refuse. A refused match returns 0 and
    // leaves no undo step, unlike a match that has both spectra but nothing to write.
    EXPECT_FALSE (session->canMatch());
    session->setGenreTarget (0);
    EXPECT_FALSE (session->canMatch());
    EXPECT_EQ (session->match (actions, options (true)), 0);
    EXPECT_TRUE (session->correction (100.0).empty());
    EXPECT_FALSE (processor.stateManager.canUndo());

    session->startLearning (LearnMode::currentFromInput, processor.getSampleRate(), now);
    // One second is enough, as the limit is "at least 1 s".
    play (processor.matchInputTap, 1.0);
    session->stopLearning();
    EXPECT_TRUE (session->canMatch());
    EXPECT_GT (session->match (actions, options (true)), 0);
}

TEST_F (MatchRig, ReplaceOffAddsNoMoreBellsThanThereAreFreeSlots)
{
    // Fills slots 0 to 18 with bells from 30 Hz up to about 12.8 kHz (30 * 1.4^18), leaving 5 of
    // the 24 slots free for the 12 bells asked for.
    for (int i = 0; i < 19; ++i)
        put (i, test::band (bell, 30.0f * std::pow (1.4f, (float) i), 0.5f, 2.0f));
    const auto before = allBands();
    setSpectra (wavy());

    EXPECT_EQ (session->match (actions, options (false, 12)), 5);
    EXPECT_EQ (usedCount(), 24);
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE (test::sameBand (get (i), before[(size_t) i])) << i;

    ASSERT_EQ (session->getLastMatch().size(), 5u);
    std::vector<int> written;
    for (const auto& record : session->getLastMatch())
    {
        written.push_back (record.band);
        EXPECT_EQ (get (record.band), record.settings);
        EXPECT_EQ (record.settings.type, bell);
    }
    // Free slots are filled in rising order, and the new bells become the selection with the first
    // of them as primary.
    EXPECT_EQ (written, (std::vector<int> { 19, 20, 21, 22, 23 }));
    EXPECT_EQ (actions.selection.selected(), written);
    EXPECT_EQ (actions.selection.primary, 19);

    // Five free slots make it a fit of five bells, not the first five of a fit of twelve:
    // the same state with a band count of 5 writes the same bells.
    const auto ofTwelve = session->getLastMatch();
    EXPECT_EQ (undoAll(), 1);
    ASSERT_TRUE (test::sameBands (allBands(), before));
    // A new session has no earlier match to take away, so the second fit starts from the same
    // state as the first.
    session = fresh();
    setSpectra (wavy());
    ASSERT_EQ (session->match (actions, options (false, 5)), 5);
    const auto ofFive = session->getLastMatch();
    for (size_t i = 0; i < ofFive.size(); ++i)
    {
        EXPECT_EQ (ofTwelve[i].band, ofFive[i].band);
        EXPECT_FLOAT_EQ (ofTwelve[i].settings.freq, ofFive[i].settings.freq) << i;
        EXPECT_FLOAT_EQ (ofTwelve[i].settings.gain, ofFive[i].settings.gain) << i;
        EXPECT_FLOAT_EQ (ofTwelve[i].settings.q, ofFive[i].settings.q) << i;
    }
}

TEST_F (MatchRig, ReplaceOnClearsEveryBandAndOneUndoBringsThemBack)
{
    // Three bands a fit would not write itself: a cut, a shelf and a dynamic bell. After the undo
    // their type and dynamic settings must be back too, not just frequency and gain.
    put (2, test::band (lowCut, 40.0f, 0.0f, 0.7071f, 24));
    put (5, test::band (highShelf, 8000.0f, 3.0f, 0.8f));
    auto dynamic = test::band (bell, 300.0f, -4.0f, 3.0f);
    dynamic.dynamic = true;
    dynamic.threshold = -20.0f;
    put (9, dynamic);
    const auto before = allBands();
    setSpectra (wavy());

    const int written = session->match (actions, options (true, 6));
    EXPECT_EQ (written, 6);
    EXPECT_EQ (usedCount(), 6);
    for (const auto& b : allBands())
        EXPECT_TRUE (! b.used || (b.type == bell && ! b.dynamic));

    EXPECT_EQ (undoAll(), 1);
    EXPECT_TRUE (test::sameBands (allBands(), before));
}

TEST_F (MatchRig, ASecondMatchTakesAwayTheFirstMatchsUntouchedBellsAndKeepsAMovedOne)
{
    setSpectra (wavy());
    ASSERT_EQ (session->match (actions, options (false, 6)), 6);
    // A copy, since the next match replaces the session's list.
    const auto first = session->getLastMatch();

    // The user moves one bell of the first match.
    const int moved = first[2].band;
    // Moving the frequency makes the band differ from what the first match recorded, and so it now
    // counts as the user's own.
    actions.setParameter (moved, "freq", first[2].settings.freq * 1.5f);
    const auto movedBand = get (moved);

    const int second = session->match (actions, options (false, 6));
    // The count is not pinned to 6: the moved bell stays in place and already provides part of the
    // correction, so the second fit has a different remainder to fill.
    EXPECT_GT (second, 0);
    EXPECT_TRUE (test::sameBand (get (moved), movedBand));

    // Used now: the moved bell and the second match's bells, nothing else.
    std::vector<int> expected { moved };
    for (const auto& record : session->getLastMatch())
    {
        EXPECT_NE (record.band, moved);
        expected.push_back (record.band);
    }
    // The moved slot can lie among the new ones, while the list built below runs in rising slot
    // order.
    std::sort (expected.begin(), expected.end());
    std::vector<int> used;
    for (int i = 0; i < numBands; ++i)
        if (get (i).used)
            used.push_back (i);
    EXPECT_EQ (used, expected);

    // Each Match is one undo step.
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (MatchRig, TheAmountScalesTheCorrectionAndNothingIsAddedAtZero)
{
    setSpectra (wavy());
    const auto full = session->correction (100.0);
    const auto half = session->correction (50.0);
    // At 0 % the correction is a full-length curve of zeros, not an empty one; empty means a
    // spectrum is absent.
    const auto none = session->correction (0.0);
    ASSERT_EQ (full.size(), (size_t) matchGridSize);
    float largest = 0.0f;
    for (size_t i = 0; i < full.size(); ++i)
    {
        EXPECT_FLOAT_EQ (half[i], 0.5f * full[i]);
        EXPECT_EQ (none[i], 0.0f);
        largest = std::max (largest, std::abs (full[i]));
    }
    // Keeps the scaling checks from passing on a curve of zeros, where half of nothing equals
    // nothing.
    EXPECT_GT (largest, 3.0f);

    EXPECT_EQ (session->match (actions, options (false, 12, 0.0)), 0);
    EXPECT_EQ (usedCount(), 0);
}

TEST_F (MatchRig, AMatchThatWritesNothingIsStillOneUndoStep)
{
    // The user's edit just before Match is a step of its own: the first Ctrl+Z after a Match
    // that changed nothing takes back the Match, the second the edit.
    struct Case
    {
        const char* name;
        int usedBands;
        bool replace;
        double amount;
    };
    for (const auto& k : { Case { "amount 0 % with nothing to reset", 0, false, 0.0 },
                           Case { "amount 0 %, Replace on, no bands", 0, true, 0.0 },
                           Case { "no free slot", numBands, false, 100.0 } })
    {
        SCOPED_TRACE (k.name);
        // Every slot is rewritten, used or not, because the processor and its bands carry over
        // from the case before.
        for (int i = 0; i < numBands; ++i)
            put (i, i < k.usedBands ? test::band (bell, 30.0f * std::pow (1.3f, (float) i), 0.5f, 2.0f) : BandSettings {});
        setParameterValue (processor.parameters, "outputGain", 0.0f);
        // Cleared after the set-up, so the undo counts below cover only the edit and the match.
        processor.stateManager.clearHistory();
        session = fresh();
        setSpectra (wavy());

        // Saves the state with outputGain at 0, making the change to 4 a step of its own.
        processor.stateManager.pushUndo();
        setParameterValue (processor.parameters, "outputGain", 4.0f);
        const auto bands = allBands();

        ASSERT_EQ (session->match (actions, options (k.replace, 8, k.amount)), 0);
        EXPECT_TRUE (test::sameBands (allBands(), bands));

        // This undo must use up the match's step. Had the match stored none, it would take back
        // the edit and the gain would drop to 0 here.
        processor.stateManager.undo();
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("outputGain")->load(), 4.0f) << "the edit stays";
        EXPECT_TRUE (test::sameBands (allBands(), bands));
        EXPECT_EQ (undoAll(), 1);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("outputGain")->load(), 0.0f);
    }
}

TEST_F (MatchRig, HalfTheAmountFitsBellsOfAboutHalfTheGain)
{
    // One broad bump: one bell of the fit stands for it, at full and at half amount.
    auto bump = flat();
    // A bell shape 8 dB high centred on grid point 130; 12 points to either side it has fallen to
    // 8 / e, about 2.9 dB.
    for (int i = 0; i < matchGridSize; ++i)
        bump[(size_t) i] += 8.0f * (float) std::exp (-std::pow ((i - 130) / 12.0, 2.0));
    setSpectra (bump);

    ASSERT_GT (session->match (actions, options (false, 1, 100.0)), 0);
    const float fullGain = session->getLastMatch()[0].settings.gain;
    // With Replace off, this match first removes the untouched bell of the one before. If that
    // bell stayed, it would count as already provided and the half-amount fit would have nothing
    // left to boost.
    ASSERT_GT (session->match (actions, options (false, 1, 50.0)), 0);
    const float halfGain = session->getLastMatch()[0].settings.gain;
    EXPECT_GT (fullGain, 3.0f);
    // The margin is 5 % of the full gain: for a full gain of 6 dB, the half must lie between 2.7
    // and 3.3 dB.
    EXPECT_NEAR (halfGain, 0.5f * fullGain, 0.05f * fullGain);
}

TEST_F (MatchRig, ReplaceOffFitsOnlyWhatTheBandsDoNotYetProvide)
{
    // The difference is exactly a bell the instance already has: nothing much is left.
    put (0, test::band (bell, 1000.0f, 6.0f, 1.0f));
    const auto existing = get (0);
    // The band's own response on the match grid, at the processor's rate, so that adding it to a
    // flat reference makes the wanted difference equal to this one bell.
    const auto response = bandsResponse (&existing, 1, processor.getSampleRate());
    auto reference = flat();
    for (int i = 0; i < matchGridSize; ++i)
        reference[(size_t) i] += response[(size_t) i];
    setSpectra (reference);

    // What stays is the level offset the correction takes off (the bell lifts the mean
    // between 100 Hz and 10 kHz): small bells at most, the existing bell untouched.
    session->match (actions, options (false, 8));
    for (const auto& record : session->getLastMatch())
        EXPECT_LT (std::abs (record.settings.gain), 2.0f);
    EXPECT_TRUE (test::sameBand (get (0), existing));

    // Without the bell the same correction asks for a real boost.
    float largest = 0.0f;
    // Replace clears the existing bell as well, so the fit has to supply the whole 6 dB shape by
    // itself.
    session->match (actions, options (true, 8));
    for (const auto& record : session->getLastMatch())
        largest = std::max (largest, record.settings.gain);
    EXPECT_GT (largest, 3.0f);
}
