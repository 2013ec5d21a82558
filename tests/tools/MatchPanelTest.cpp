/*
 * Tests the match panel through its buttons, its status texts and its session, and the background
 * reader of reference files on its own. The panel fixture replaces the clock and calls the timer
 * callback by hand, so learning advances only as far as a test plays sound into the tap. Clicks
 * and finished file reads arrive as messages, which is why a test must run the message loop before
 * it looks at their effect. Further tests cover the layout at several sizes, translated texts,
 * destruction during work, and the folder in which the file chooser opens.
 */
#include "tools/MatchPanel.h"

#include "bands/BandRig.h"
#include "MatchAudio.h"
#include "meters/SampleFifo.h"
#include "settings/Translations.h"
#include "standalone/AudioFixtures.h"
#include "support/DialogTyping.h"
#include "support/FindControl.h"
#include "support/PngFiles.h"
#include "support/WaitFor.h"
#include "theme/Drawing.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "tools/MatchEngine.h"
#include "tools/ReferenceAnalyser.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace vorant;

namespace
{
// One short turn of the message loop, used as the step between two looks at a condition.
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Runs the message loop until everything posted so far has run. */
void flushMessages()
{
    // Messages run in the order they were posted, so once this last one has set the flag, the
    // earlier ones are done. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    ASSERT_TRUE (test::pumpUntil ([&] { return reached; }, pumpMessages));
}

/** The panel on the rig's processor, with a clock of the test's own. */
struct PanelRig : test::BandRig
{
    PanelRig()
    {
        // The panel is made by its member initialiser, so it already exists here, and its clock
        // can be replaced before the first tick.
        panel->clock = [this] { return now; };
        panel->setSize (469, 172);
    }

    // A missing control fails the test and yields the panel itself, so that there is something to
    // refer to. The casts to a particular control type then throw std::bad_cast instead of using a
    // null pointer.
    juce::Component& control (const char* id)
    {
        auto* c = panel->findChildWithID (id);
        EXPECT_NE (c, nullptr) << id;
        return c != nullptr ? *c : *panel;
    }

    juce::TextButton& button (const char* id) { return dynamic_cast<juce::TextButton&> (control (id)); }

    /** Seconds of noise into the input tap, 50 ms and one timer tick at a time. */
    void play (double seconds)
    {
        test::playNoise (processor.matchInputTap, processor.getSampleRate(), seconds, random, [this]
        {
            // The clock moves before the tick, so the panel sees the time at the end of the block
            // just pushed: play (1.0) makes 20 ticks and advances it by 1000 ms.
            now += 50;
            panel->timerCallback();
        });
    }

    // Waits with the message loop running, because the result of a read is delivered as a message.
    // False means the wait ran out, so callers assert it.
    bool analysed() { return test::pumpUntil ([this] { return ! panel->isAnalysingReference(); }, pumpMessages); }

    // Declared before the panel and therefore destroyed after it, as the panel's clock reads this
    // value.
    juce::uint32 now = 5000;
    // The fixed seed gives the same noise in every run.
    juce::Random random { 3 };
    std::unique_ptr<MatchPanel> panel = std::make_unique<MatchPanel> (processor, actions);
    test::ScratchFolder scratch;
};

// Writes a mono 48 kHz file of two sines, about 535 Hz and 6.9 kHz, peaking below 0.3. A length of
// 2.2 seconds makes 105600 samples. The file stays in the scratch folder, so a test can read it
// again by name.
juce::File writeTone (const test::ScratchFolder& scratch, const char* name, double seconds)
{
    const auto file = scratch.file (name);
    const auto tone = [] (int, juce::int64 i) { return 0.2f * (float) std::sin (0.07 * (double) i) + 0.1f * (float) std::sin (0.9 * (double) i); };
    EXPECT_TRUE (test::writeWav (file, 48000.0, 1, (juce::int64) (seconds * 48000.0), tone));
    return file;
}
} // namespace

//==============================================================================
TEST_F (PanelRig, MatchIsEnabledOnlyOnceBothSpectraAreThere)
{
    auto& matchButton = button ("match.apply");
    auto& learn = button ("match.learn");
    EXPECT_FALSE (matchButton.isEnabled());
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "not set");
    EXPECT_EQ (panel->getSession().getCurrentStatus().shown(), "not learned");

    // A reference alone is not enough; the current spectrum is still to be learned.
    panel->setGenreTarget (0);
    EXPECT_FALSE (matchButton.isEnabled());

    // triggerClick() only posts the click, so its effect can be checked only after the messages
    // have run.
    learn.triggerClick();
    flushMessages();
    EXPECT_TRUE (learn.getToggleState());
    EXPECT_EQ (learn.getButtonText(), "Stop");
    // The tap is on just while something learns from it, and the second click below must turn it
    // off again.
    EXPECT_TRUE (processor.matchInputTap.enabled.load());
    play (1.0);
    EXPECT_EQ (panel->getSession().getCurrentStatus().shown(), "learning... 1.0 s");

    learn.triggerClick();
    flushMessages();
    EXPECT_FALSE (learn.getToggleState());
    EXPECT_EQ (learn.getButtonText(), "Learn");
    EXPECT_FALSE (processor.matchInputTap.enabled.load());
    EXPECT_TRUE (matchButton.isEnabled());
    EXPECT_EQ (panel->matchCorrection().size(), (size_t) matchGridSize);

    matchButton.triggerClick();
    flushMessages();
    EXPECT_GT (panel->getSession().getLastMatch().size(), 0u);
    EXPECT_TRUE (processor.stateManager.canUndo());
}

// The current spectrum is learned first, then a reference from the same input. Pressing Learn
// during the second must store what was heard so far as the reference and go straight on to
// learning the current spectrum.
TEST_F (PanelRig, PressingLearnWhileInputLearnsStoresTheReferenceAndShowsItsCorrection)
{
    panel->startLearning (LearnMode::currentFromInput);
    play (1.0);
    panel->stopLearning();

    button ("match.input").triggerClick();
    flushMessages();
    play (1.2);
    // The current spectrum is there already, but a reference still being learned does not count
    // until it is stored.
    EXPECT_FALSE (button ("match.apply").isEnabled());

    button ("match.learn").triggerClick();
    flushMessages();
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "1.2 s learned from the input");
    EXPECT_EQ (panel->getSession().getLearnMode(), LearnMode::currentFromInput);
    EXPECT_EQ (button ("match.input").getButtonText(), "Input");
    EXPECT_TRUE (button ("match.apply").isEnabled());
    EXPECT_EQ (panel->matchCorrection().size(), (size_t) matchGridSize);
}

TEST_F (PanelRig, TheMatchTakesTheReplaceBandCountAndAmountControls)
{
    // Twenty bands from 40 Hz up, each 1.35 times the one before, the last near 12 kHz. They leave
    // four of the 24 bands free, which the match below runs into.
    for (int i = 0; i < 20; ++i)
        put (i, test::band (bell, 40.0f * std::pow (1.35f, (float) i), 0.3f, 3.0f));
    panel->setGenreTarget (8);
    panel->getSession().setCurrent (genreTarget (0), MatchStatus::text ("x"));

    auto& box = dynamic_cast<juce::ComboBox&> (control ("match.bands"));
    auto& replace = button ("match.replace");
    EXPECT_TRUE (replace.getToggleState());
    EXPECT_EQ (box.getSelectedId(), 8);
    ASSERT_EQ (box.getNumItems(), 4);
    // The item id is the band count itself, so the selected id can be used as the number without a
    // table.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (box.getItemText (i), juce::String (box.getItemId (i)) + " bands");

    replace.triggerClick();
    box.setSelectedId (12);
    flushMessages();
    EXPECT_FALSE (replace.getToggleState());
    // Twelve bands are asked for, but with Replace off the twenty existing ones stay and only 24 -
    // 20 = 4 can be added.
    EXPECT_EQ (panel->match(), 4);
    EXPECT_EQ (actions.countUsedBands(), 24);

    // Amount 0 % with Replace on: every band goes, none comes.
    dynamic_cast<juce::Slider&> (control ("match.amount")).setValue (0.0);
    replace.triggerClick();
    flushMessages();
    for (float v : panel->matchCorrection())
        EXPECT_EQ (v, 0.0f);
    // The result counts the bands added, so it is 0 here although the match has removed all 24.
    EXPECT_EQ (panel->match(), 0);
    EXPECT_EQ (actions.countUsedBands(), 0);
}

TEST_F (PanelRig, TheSidechainButtonNeedsASidechainUnlessItIsLearning)
{
    auto& sc = button ("match.sidechain");
    EXPECT_FALSE (sc.isEnabled());
    EXPECT_TRUE (sc.getTooltip().startsWith ("No sidechain is connected."));

    // The panel learns of a connected or lost sidechain in its timer callback, so each change of
    // this flag needs a tick before the button is checked.
    processor.sidechainActive = true;
    panel->timerCallback();
    EXPECT_TRUE (sc.isEnabled());
    EXPECT_TRUE (sc.getTooltip().startsWith ("Reference from the sidechain input"));

    sc.triggerClick();
    flushMessages();
    EXPECT_EQ (panel->getSession().getLearnMode(), LearnMode::referenceFromSidechain);
    // The sidechain goes away in the middle of learning. Disabling the button now would leave no
    // way to stop with it.
    processor.sidechainActive = false;
    panel->timerCallback();
    EXPECT_TRUE (sc.isEnabled()) << "it must stay clickable to stop";

    sc.triggerClick();
    flushMessages();
    // With learning over, the next tick applies the ordinary rule again and the button goes off.
    panel->timerCallback();
    EXPECT_FALSE (sc.isEnabled());
}

TEST_F (PanelRig, AReferenceFileIsReadInTheBackgroundAndAFailureKeepsTheOldReference)
{
    const auto file = writeTone (scratch, "song.wav", 2.2);
    panel->loadReferenceFile (file);
    EXPECT_TRUE (panel->isAnalysingReference());
    ASSERT_TRUE (analysed());
    // The status shows whole seconds, so 2.2 becomes 2.
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "song.wav (2 s)");
    const auto spectrum = panel->getSession().getReferenceSpectrum();
    ASSERT_EQ (spectrum.size(), (size_t) matchGridSize);

    // The text begins like a WAV file but has no valid header, so the read fails after the file
    // has been opened.
    const auto broken = scratch.file ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));
    panel->loadReferenceFile (broken);
    ASSERT_TRUE (analysed());
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "Could not read broken.wav");
    // Only the message changes on a failure; the spectrum of the last good file is still the
    // reference.
    EXPECT_EQ (panel->getSession().getReferenceSpectrum(), spectrum);

    // This file is readable but holds 0.1 s, under the 0.2 s minimum, and so gets a message of its
    // own.
    panel->loadReferenceFile (writeTone (scratch, "blip.wav", 0.1));
    ASSERT_TRUE (analysed());
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "blip.wav is too short (less than 0.2 s)");

    // The status is put into words when it is asked for, so a message set under English comes out
    // in Russian, with its decimal comma, without a new read.
    i18n::chooseLanguage ("ru", false);
    const auto russian = panel->getSession().getReferenceStatus().shown();
    i18n::chooseLanguage ("en", false);
    EXPECT_EQ (russian, juce::String::fromUTF8 ("blip.wav слишком короткий (меньше 0,2 с)"));
}

// While a reference file is read the status says so and Match waits for the new reference;
// the end of the read, a new reference or a failure's message, lets Match go again.
TEST_F (PanelRig, WhileAReferenceFileIsReadTheStatusSaysSoAndMatchWaits)
{
    // Puts English back on every way out, including the early return of a failed ASSERT.
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::chooseLanguage ("en", false); } } english;
    panel->setGenreTarget (3);
    panel->startLearning (LearnMode::currentFromInput);
    play (1.0);
    panel->stopLearning();
    auto& matchButton = button ("match.apply");
    ASSERT_TRUE (matchButton.isEnabled());
    // Kept to show later that the file's spectrum really took the place of the genre's.
    const auto genre = panel->getSession().getReferenceSpectrum();
    const auto status = [this] { return panel->getSession().getReferenceStatus().shown(); };

    // Eight seconds of sound give the checks below something to catch while the read is still
    // going on.
    panel->loadReferenceFile (writeTone (scratch, "long song.wav", 8.0));
    ASSERT_TRUE (panel->isAnalysingReference());
    EXPECT_EQ (status(), "reading long song.wav...");
    EXPECT_FALSE (matchButton.isEnabled());
    // Calling match() directly is refused as well, so the rule does not rest on the disabled
    // button alone.
    EXPECT_EQ (panel->match(), 0);
    EXPECT_TRUE (panel->getSession().getLastMatch().empty());
    i18n::chooseLanguage ("ru", false);
    EXPECT_EQ (status(), juce::String::fromUTF8 ("чтение long song.wav..."));
    i18n::chooseLanguage ("es", false);
    EXPECT_EQ (status(), "leyendo long song.wav...");
    i18n::chooseLanguage ("en", false);

    ASSERT_TRUE (analysed());
    EXPECT_EQ (status(), "long song.wav (8 s)");
    EXPECT_TRUE (matchButton.isEnabled());
    EXPECT_NE (panel->getSession().getReferenceSpectrum(), genre);
    const auto song = panel->getSession().getReferenceSpectrum();

    const auto broken = scratch.file ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));
    panel->loadReferenceFile (broken);
    EXPECT_EQ (status(), "reading broken.wav...");
    EXPECT_FALSE (matchButton.isEnabled());
    ASSERT_TRUE (analysed());
    EXPECT_EQ (status(), "Could not read broken.wav");
    EXPECT_TRUE (matchButton.isEnabled()) << "the reference it had stays";
    EXPECT_EQ (panel->getSession().getReferenceSpectrum(), song);

    // A read given up for learning a reference from the input: the status it replaced is back.
    panel->loadReferenceFile (scratch.file ("long song.wav"));
    // Learning a reference cancels the read at once. The "reading" text was temporary, so the
    // message from before it returns, here the one about the broken file.
    panel->startLearning (LearnMode::referenceFromInput);
    EXPECT_FALSE (panel->isAnalysingReference());
    EXPECT_EQ (status(), "Could not read broken.wav");
    panel->stopLearning();
}

TEST_F (PanelRig, LearningAReferenceOrChoosingAGenreReplacesAFileStillBeingRead)
{
    // A long file, so that the read is still under way when the genre is chosen on the next line.
    panel->loadReferenceFile (writeTone (scratch, "long.wav", 20.0));
    panel->setGenreTarget (5);
    EXPECT_FALSE (panel->isAnalysingReference());
    // Gives a result that was already posted its chance to arrive; it must not overwrite the
    // genre.
    flushMessages();
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "Target: EDM");

    panel->loadReferenceFile (scratch.file ("long.wav"));
    panel->startLearning (LearnMode::referenceFromInput);
    EXPECT_FALSE (panel->isAnalysingReference());
    flushMessages();
    // No sound was played, so nothing has replaced the genre's spectrum: neither the cancelled
    // file nor the learning just begun.
    EXPECT_EQ (panel->getSession().getReferenceSpectrum(), genreTarget (5));
    panel->stopLearning();
}

TEST_F (PanelRig, TheStandaloneReferenceTrackBecomesTheReferenceOnceAndWaitsForLearning)
{
    juce::File track;
    // The panel asks this function from its timer callback. An empty file means that there is no
    // track, so the first tick starts nothing.
    panel->setReferenceTrackSource ([&track] { return track; });
    EXPECT_TRUE (button ("match.input").getTooltip().startsWith ("In the Standalone app"));

    panel->timerCallback();
    EXPECT_FALSE (panel->isAnalysingReference());

    track = writeTone (scratch, "reference track.wav", 3.0);
    panel->startLearning (LearnMode::currentFromInput);
    // The track is passed over during learning but not forgotten: the tick after stopLearning()
    // starts the read.
    panel->timerCallback();
    EXPECT_FALSE (panel->isAnalysingReference()) << "taken only once learning has ended";
    panel->stopLearning();

    panel->timerCallback();
    EXPECT_TRUE (panel->isAnalysingReference());
    ASSERT_TRUE (analysed());
    EXPECT_EQ (panel->getSession().getReferenceStatus().shown(), "REF track: reference track.wav (3 s)");

    // The source still returns the same file, so the panel has to remember which track it took, or
    // it would start a read on every tick.
    panel->timerCallback();
    EXPECT_FALSE (panel->isAnalysingReference()) << "the same track is not read again";
}

TEST_F (PanelRig, LayoutKeepsEveryControlInsideAndApart)
{
    // Each case names where the preview should be: nowhere, right of the controls, or below them.
    struct Case { int w, h; enum { none, right, below } preview; };
    const Case cases[] = {
        { 322, 151, Case::none },  // the card in the smallest editor
        { 469, 172, Case::below },  // full screen on 1920 x 1200: a strip under the controls
        { 760, 172, Case::right },
        { 420, 260, Case::below },
    };

    for (const auto& c : cases)
    {
        panel->setSize (c.w, c.h);
        std::vector<juce::Rectangle<int>> areas;
        for (auto* child : panel->getChildren())
        {
            // Controls keep 18 pixels from the sides and 12 from top and bottom, so at 469 x 172
            // they must lie within x 18 to 451 and y 12 to 160.
            EXPECT_TRUE (panel->getLocalBounds().reduced (18, 12).contains (child->getBounds()))
                << c.w << "x" << c.h << " " << child->getComponentID() << " " << child->getBounds().toString();
            EXPECT_FALSE (child->getBounds().isEmpty()) << child->getComponentID();
            areas.push_back (child->getBounds());
        }
        // The statuses and the preview are areas of the panel and not child components, so they
        // have to join the list by hand to be checked for overlap.
        areas.push_back (panel->getReferenceStatusArea());
        areas.push_back (panel->getCurrentStatusArea());
        if (! panel->getPreviewArea().isEmpty())
            areas.push_back (panel->getPreviewArea());
        // Starting j after i compares each pair once and never an area with itself.
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size(); ++j)
                EXPECT_FALSE (areas[i].intersects (areas[j])) << c.w << "x" << c.h << ": " << areas[i].toString() << " and " << areas[j].toString();

        EXPECT_GE (panel->getReferenceStatusArea().getWidth(), 140) << c.w;
        EXPECT_GE (panel->getCurrentStatusArea().getWidth(), 140) << c.w;

        const auto preview = panel->getPreviewArea();
        const auto controlsBottom = panel->findChildWithID ("match.amount")->getBottom();
        switch (c.preview)
        {
            case Case::none:  EXPECT_TRUE (preview.isEmpty()) << c.w; break;
            case Case::right: EXPECT_EQ (preview.getX(), 390); EXPECT_GT (preview.getWidth(), 300); break;
            case Case::below:
                EXPECT_GT (preview.getY(), controlsBottom);
                EXPECT_GE (preview.getHeight(), 24);
                // The strip reaches down to the bottom margin, so at a height of 172 it ends at
                // 160.
                EXPECT_EQ (preview.getBottom(), c.h - 12);
                break;
        }
    }
}

TEST_F (PanelRig, TheBandCountFollowsTheLanguage)
{
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } english;
    i18n::setLanguage ("ru", false);
    i18n::translateTree (*panel);
    auto& box = dynamic_cast<juce::ComboBox&> (control ("match.bands"));
    // Russian takes different plural forms after 4 and after 12, so the item text cannot be a
    // number with one fixed word.
    EXPECT_EQ (box.getItemText (0), juce::String::fromUTF8 ("4 полосы"));
    EXPECT_EQ (box.getItemText (3), juce::String::fromUTF8 ("12 полос"));
    // Rewriting the item texts must not lose the selection, which the match uses as its band
    // count.
    EXPECT_EQ (box.getSelectedId(), 8);
    EXPECT_EQ (button ("match.learn").getButtonText(), juce::String::fromUTF8 ("Изучить"));
    EXPECT_EQ (button ("match.sidechain").getButtonText(), "SC");
}

//==============================================================================
TEST (ReferenceAnalyser, OnlyTheNewestAnalysisOfALivingAnalyserIsDelivered)
{
    test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto first = writeTone (scratch, "first.wav", 6.0);
    const auto second = writeTone (scratch, "second.wav", 1.0);

    juce::StringArray delivered;
    // Notes the name of each delivered file, so both an unwanted result and a repeated one would
    // show in the list.
    const auto record = [&delivered] (const ReferenceAnalysis& r) { delivered.add (r.fileName); };

    ReferenceAnalyser analyser;
    // The second start replaces the first at once, and the longer first file must never be
    // reported, even if its worker gets to the end.
    analyser.start (first, formats, 600.0, record);
    analyser.start (second, formats, 600.0, record);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! analyser.isBusy(); }, pumpMessages));
    // isBusy() turning false does not prove that the queue is empty, so late messages are run
    // before the list is compared.
    flushMessages();
    EXPECT_EQ (delivered, juce::StringArray ({ "second.wav" }));

    // Cancelled, or its owner gone: whatever the worker had posted is dropped.
    analyser.start (first, formats, 600.0, record);
    analyser.cancel();
    EXPECT_FALSE (analyser.isBusy());
    auto doomed = std::make_unique<ReferenceAnalyser>();
    doomed->start (second, formats, 600.0, record);
    // Destroys the analyser with its read possibly unfinished or its result already posted. The
    // callback must not run after that, so the list stays as it was.
    doomed.reset();
    flushMessages();
    EXPECT_EQ (delivered, juce::StringArray ({ "second.wav" }));
}

TEST_F (PanelRig, APanelDestroyedWhileLearningAndReadingAFileLeavesTheTapsOffAndDropsTheResult)
{
    // Both kinds of work are in progress at once: a file read in the background and learning from
    // the input tap.
    panel->loadReferenceFile (writeTone (scratch, "ten seconds.wav", 10.0));
    panel->startLearning (LearnMode::currentFromInput);
    ASSERT_TRUE (processor.matchInputTap.enabled.load());
    panel.reset();
    // The taps belong to the processor, which outlives the panel, so the panel must switch them
    // off itself when it goes.
    EXPECT_FALSE (processor.matchInputTap.enabled.load());
    EXPECT_FALSE (processor.matchSidechainTap.enabled.load());
    flushMessages(); // a result posted for the destroyed panel must not reach it (ASan would tell)
}

namespace
{
/** HOME pointed at a folder for the life of the object (where the user's Music folder is looked for). */
struct HomeAt
{
    explicit HomeAt (const juce::File& folder)
    {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after setenv.
        if (const char* home = std::getenv ("HOME"))
            saved = home;
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~HomeAt()
    {
        // An unset HOME is a state of its own and is restored by removing the variable, not by
        // setting it to an empty text.
        if (saved.has_value())
            ::setenv ("HOME", saved->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }
    std::optional<std::string> saved;
};
} // namespace

// The File... chooser opens where the other audio file choosers open: in the folder of the
// reference file read last, else of the standalone application's input file, else in the
// Music folder, else at home; never in a missing Music folder, which JUCE's chooser shows as
// home with "Music" typed into its file box.
TEST_F (PanelRig, TheReferenceChooserOpensWhereTheOtherChoosersDo)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    // Only home is created here. Music stays a mere path until the second case creates it, so the
    // first can test the fallback to home.
    const auto home = scratch.file ("home"), music = home.getChildFile ("Music");
    ASSERT_TRUE (home.createDirectory());
    HomeAt homeAt (home);
    const auto songs = scratch.file ("songs"), references = scratch.file ("references");
    for (const auto& folder : { songs, references })
        ASSERT_TRUE (folder.createDirectory());
    const auto song = writeTone (scratch, "songs/mix.wav", 1.0), reference = writeTone (scratch, "references/tone.wav", 1.0);

    // Starts empty, meaning no input file; the cases change it and the panel sees the change
    // through the function below.
    juce::File input;
    panel->inputFile = [&input] { return input; };
    // The cases build on each other and must run in this order: the Music folder, the input file
    // and the reference read stay in effect for the later ones. In the fourth both files are in
    // use, and the reference's folder must win.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        juce::File opensIn;
    } cases[] = {
        { "nothing in use, no Music folder", [] {}, home },
        { "nothing in use", [&] { ASSERT_TRUE (music.createDirectory()); }, music },
        { "the standalone input file", [&] { input = song; }, songs },
        { "a reference file read", [&] { panel->loadReferenceFile (reference); ASSERT_TRUE (analysed()); }, references },
        { "the input file gone away, the reference read stays", [&] { input = juce::File(); }, references },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.set();
        // The chosen folder is checked first by itself and then in the real dialog, which could
        // still turn a missing folder into another one.
        EXPECT_EQ (panel->referenceChooserFolder().getFullPathName(), c.opensIn.getFullPathName());

        button ("match.file").triggerClick();
        // The safe pointer becomes null if the dialog is deleted, so it never dangles.
        juce::Component::SafePointer<juce::FileChooserDialogBox> chooser (test::waitForModal<juce::FileChooserDialogBox>());
        ASSERT_NE (chooser, nullptr);
        auto* browser = test::findFirst<juce::FileBrowserComponent> (*chooser);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot().getFullPathName(), c.opensIn.getFullPathName());
        // With an empty file box the browser gives its root as the selected file; a typed "Music"
        // would give a path below it.
        EXPECT_EQ (browser->getSelectedFile (0).getFullPathName(), browser->getRoot().getFullPathName()) << "nothing typed into the file box";
        // Each dialog is dismissed with result 0, nothing chosen, and its messages are run, so
        // that the next case finds its own chooser and not this one.
        chooser->exitModalState (0);
        test::deliverPostedMessages();
    }
}
