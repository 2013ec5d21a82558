/*
 * Drives the whole audio processor the way a host does: it negotiates buses, prepares, pushes
 * blocks, changes parameters from several threads, and saves and restores state. A parameter
 * change that alters the latency is reported to the host's listeners from the message loop, while
 * prepareToPlay sets the latency itself, so the tests pump messages after the first and read
 * straight after the second. State tests go through the same binary block a host stores, often
 * edited as XML in between. The audio tests compare output with input sample by sample or by
 * level.
 */
#include "engine/Latency.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/HostState.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

using namespace vorant;

namespace
{
    constexpr auto zeroLatency = ProcessingMode::zeroLatency;
    constexpr auto natural = ProcessingMode::naturalPhase;
    constexpr auto linear = ProcessingMode::linearPhase;
    constexpr auto low = LinearResolution::low, medium = LinearResolution::medium, high = LinearResolution::high;

    // Counts the latency notifications alone. JUCE's setLatencySamples calls listeners only when
    // the number differs from the last one, so a count of 1 means one real change. The counter is
    // a plain int because the reports in these tests arrive on the thread that reads it.
    struct LatencySpy : juce::AudioProcessorListener
    {
        int latencyChanges = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            if (d.latencyChanged)
                ++latencyChanges;
        }
    };

    struct Processor : ::testing::Test
    {
        // Has to stand above the processor: members are built in order, and the processor's
        // constructor must already find the temporary folder.
        test::TemporaryDocuments documents; // no user default preset: every instance starts from Init
        VorantAudioProcessor processor;

        // Takes the value in the parameter's own units, such as 987.654 for a frequency, not the 0
        // to 1 a host sends.
        void set (const juce::String& id, float v) { setParameterValue (processor.parameters, id, v); }
        float value (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

        // Sets the three flags that make a band count for the spectral latency. The type decides
        // the rest: a bell counts, a low cut with the same flags does not.
        void makeSpectralBand (int band, int type = bell)
        {
            set (bandParameterId (band, "type"), (float) type);
            set (bandParameterId (band, "dyn"), 1);
            set (bandParameterId (band, "spec"), 1);
            set (bandParameterId (band, "used"), 1);
        }

        juce::MemoryBlock saveState()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }
    };

    // Unwraps JUCE's binary form of an XML tree. The result is null when the block is not in that
    // form, so callers assert before they use it.
    std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock stateBlock (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }
} // namespace

TEST_F (Processor, PluginBasics)
{
    EXPECT_EQ (processor.getName(), "VORANT");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // The index plays no part: 7 is beyond the single program and gets the same name.
    EXPECT_EQ (processor.getProgramName (7), "Default");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.isStandalone);
    EXPECT_EQ (processor.players, nullptr);
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    // The rate before any prepareToPlay; latency and status texts can divide by it from the start.
    EXPECT_EQ (processor.sampleRate.load(), 48000.0);

    ASSERT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    // The sidechain bus exists but starts disabled, which is why the input channels below add up
    // to 2.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}

TEST_F (Processor, NewUiTreeHoldsTheNineDefaultsInOrder)
{
    const std::pair<const char*, juce::var> expected[] = {
        { "analyzerMode", 3 },         { "analyzerRes", 1 },      { "analyzerSpeed", 1 },
        { "analyzerHold", false },     { "analyzerTilt", true },  { "displayRange", 2 },
        { "analyzerRange", 1 },        { "analyzerFreeze", false }, { "analyzerSC", false },
    };
    // An assertion, not an expectation, since the loop below reads properties by index. The
    // properties keep the order in which they were added.
    ASSERT_EQ (processor.uiState.getNumProperties(), 9);
    EXPECT_EQ (processor.uiState.getType().toString(), "UI");

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (processor.uiState.getPropertyName (i).toString(), expected[i].first);
        EXPECT_EQ (processor.uiState[expected[i].first], expected[i].second) << expected[i].first;
    }
}

TEST_F (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out, sc; bool withSidechainBus, accepted; };
    // The main input and output must be the same, mono or stereo. The sidechain may be off, mono
    // or stereo whatever the main width is, so a mono one beside a stereo main pair is accepted.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), {}, false, true },
        { Set::mono(), Set::mono(), {}, false, true },
        { Set::mono(), Set::stereo(), {}, false, false },
        { Set::create5point1(), Set::create5point1(), {}, false, false },
        { Set::stereo(), Set::stereo(), Set::mono(), true, true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true, true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true, true },
        { Set::stereo(), Set::stereo(), Set::create5point1(), true, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // A disabled sidechain is still listed. JUCE refuses a layout whose number of buses
        // differs from the processor's before it looks at the channel sets, so without this entry
        // the accepted rows would fail.
        layout.inputBuses.add (c.withSidechainBus ? c.sc : Set::disabled());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.sc.getDescription();
    }
}

TEST (Latency, TableForEveryModeAndRateClass)
{
    struct Case { double rate; int natural, low, medium, high, spectral; };
    // From one rate class to the next the latency does not simply double. Linear low goes 5120,
    // 9216, 17408: a fixed 1024 plus 4096, 8192, 16384. Natural has a fixed 256 in the same way,
    // while the spectral part does double. Rates of 0 and below fall into the lowest class.
    const Case cases[] = {
        { 44100, 1280, 5120, 9216, 17408, 2048 },  { 48000, 1280, 5120, 9216, 17408, 2048 },
        { 88200, 2304, 9216, 17408, 33792, 4096 }, { 96000, 2304, 9216, 17408, 33792, 4096 },
        { 176400, 4352, 17408, 33792, 66560, 8192 }, { 192000, 4352, 17408, 33792, 66560, 8192 },
        { 0, 1280, 5120, 9216, 17408, 2048 },      { -1, 1280, 5120, 9216, 17408, 2048 },
    };
    for (const auto& c : cases)
    {
        for (int s = 0; s < 2; ++s)
        {
            // The spectral part is added on top in each mode, Zero Latency included: Natural Phase
            // at 48 kHz with a spectral band is 1280 + 2048 = 3328 samples.
            const int extra = s ? c.spectral : 0;
            EXPECT_EQ (latencySamplesFor (zeroLatency, medium, s, c.rate), extra) << c.rate;
            EXPECT_EQ (latencySamplesFor (natural, medium, s, c.rate), c.natural + extra) << c.rate;
            EXPECT_EQ (latencySamplesFor (linear, low, s, c.rate), c.low + extra) << c.rate;
            EXPECT_EQ (latencySamplesFor (linear, medium, s, c.rate), c.medium + extra) << c.rate;
            EXPECT_EQ (latencySamplesFor (linear, high, s, c.rate), c.high + extra) << c.rate;
        }
    }
    // A resolution outside the enum is treated as high, which is 17408 at 48 kHz.
    EXPECT_EQ (latencySamplesFor (linear, static_cast<LinearResolution> (7), false, 48000), 17408);
}

TEST_F (Processor, SpectralLatencyFollowsUsedDynamicSpectralGainBands)
{
    processor.prepareToPlay (48000, 512);
    EXPECT_EQ (processor.computeLatency(), 0);

    // Low cuts are left out even with dyn and spec on, so band 3 adds nothing here or in the sums
    // below.
    makeSpectralBand (3, lowCut);
    EXPECT_FALSE (processor.hasSpectralDynamicBand());

    makeSpectralBand (4, bell);
    EXPECT_EQ (processor.computeLatency(), 2048);

    // Switching a band off keeps its latency; only clearing its used flag removes it. The delay
    // therefore stays put while a band is toggled during playback.
    set (bandParameterId (4, "on"), 0);
    EXPECT_EQ (processor.computeLatency(), 2048);

    set (bandParameterId (4, "used"), 0);
    EXPECT_EQ (processor.computeLatency(), 0);
}

TEST_F (Processor, LatencyIsReportedOnceForSeveralChangesInOneTurn)
{
    processor.prepareToPlay (48000, 512);
    LatencySpy spy;
    processor.addListener (&spy);

    // Four changes on the audio thread, as automation brings them, each taken by a block.
    std::thread audio ([this]
    {
        auto* mode = processor.parameters.getParameter ("mode");
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (float v : { 0.5f, 1.0f, 0.0f, 1.0f }) // the last is Linear Phase
        {
            // Takes the normalised value: with three modes 0.5 is Natural Phase and 1.0 is Linear
            // Phase. The resolution stays at its default, medium, which is where the 9216 below
            // comes from.
            mode->setValueNotifyingHost (v);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });
    // The thread has ended before the latency is read, so the 0 shows that neither the changes nor
    // the blocks reported anything by themselves.
    audio.join();
    EXPECT_EQ (processor.getLatencySamples(), 0) << "reported from the message thread only";

    // Until the message loop has run, none of them reached the host: then the last one does, once.
    EXPECT_TRUE (test::pumpUntil ([&] { return processor.getLatencySamples() == 9216; },
                                  [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }));
    EXPECT_EQ (processor.getLatencySamples(), 9216);
    EXPECT_EQ (spy.latencyChanges, 1);

    // Preparing again at the same rate does not notify again.
    processor.prepareToPlay (48000, 512);
    EXPECT_EQ (spy.latencyChanges, 1);
    // A new rate is reported from within prepareToPlay: the next line reads 17408, medium at 96
    // kHz, without a turn of the message loop.
    processor.prepareToPlay (96000, 512);
    EXPECT_EQ (processor.getLatencySamples(), 17408);
    EXPECT_EQ (spy.latencyChanges, 2);

    // The processor belongs to the fixture and outlives the local spy, so the spy has to be taken
    // off before it goes.
    processor.removeListener (&spy);
}

TEST_F (Processor, AChangeOnAnyThreadIsReportedOnTheNextTurnOfTheMessageLoopWithoutAudio)
{
    // No block is processed and no time passes: the report comes from the message loop's
    // next turn (it wakes the message thread and runs the update), not from a timer or the
    // audio. A change on the message thread and one on another thread, each once.
    LatencySpy spy;
    processor.addListener (&spy);
    const auto oneTurn = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); };

    struct Row { double rate; ProcessingMode mode; LinearResolution lpres; int latency; };
    // The resolution is set in the Natural and Zero Latency rows too, where it must not affect the
    // result.
    const Row rows[] = { { 44100, natural, medium, 1280 }, { 44100, linear, high, 17408 },  { 48000, linear, low, 5120 },
                         { 88200, linear, low, 9216 },     { 96000, natural, medium, 2304 }, { 96000, zeroLatency, medium, 0 },
                         { 176400, linear, high, 66560 },  { 192000, linear, medium, 33792 }, { 192000, natural, low, 4352 } };
    int notifications = 0;
    for (const bool onMessageThread : { true, false })
        for (const auto& row : rows)
        {
            // Back to a known start: mode 0 and then a prepare give latency 0 at the new rate. The
            // turn after it clears the report still pending from this write, so that the baseline
            // count is taken with nothing outstanding.
            set ("mode", 0);
            processor.prepareToPlay (row.rate, 512);
            ASSERT_EQ (processor.getLatencySamples(), 0);
            oneTurn();
            notifications = spy.latencyChanges;

            // Two writes that can each alter the latency. At 44.1 kHz the mode alone might give
            // one Linear Phase figure and the resolution another; only the final 17408 may reach
            // the host.
            const auto change = [&]
            {
                set ("mode", (float) row.mode);
                set ("lpres", (float) row.lpres);
            };
            if (onMessageThread)
                change();
            else
                std::thread (change).join();

            oneTurn();
            EXPECT_EQ (processor.getLatencySamples(), row.latency)
                << row.rate << " Hz, mode " << (int) row.mode << (onMessageThread ? ", message thread" : ", other thread");
            // The Zero Latency row ends where it began, at 0, so the host must hear nothing at
            // all.
            EXPECT_EQ (spy.latencyChanges - notifications, row.latency != 0 ? 1 : 0) << "one report for the two changes";
        }

    processor.removeListener (&spy);
}

TEST_F (Processor, AHostThreadPreparingWhileTheLatencyReportWaitsForItIsNotHeldUp)
{
    // A VST3 host's restartComponent, called from the report on the message thread, may wait
    // for the host's main thread, which meanwhile prepares the processor at a new rate. The
    // preparation must not wait for that report; the report then ends with the new rate's
    // latency.
    processor.prepareToPlay (48000, 512);
    struct WaitingHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            // The preparing thread also changes the latency and so can call this listener; the
            // thread check keeps it from waiting on itself. The exchange empties the function
            // before it runs, so a later or nested report does not start a second thread.
            if (d.latencyChanged && juce::MessageManager::existsAndIsCurrentThread())
                if (auto wait = std::exchange (onFirstReport, nullptr))
                    wait();
        }
        std::function<void()> onFirstReport;
    } host;

    // Atomic because it crosses threads. The flag on the next line is written and read on the
    // test's own thread and can be a plain bool.
    std::atomic<bool> prepared { false };
    bool preparedWhileWaiting = false;
    std::thread mainThread;
    host.onFirstReport = [&]
    {
        // Plays the host's main thread. The report that is running now is held in the wait below,
        // so if prepareToPlay needed a lock held by that report, the flag would not be set in
        // time.
        mainThread = std::thread ([&] { processor.prepareToPlay (96000, 512); prepared = true; });
        preparedWhileWaiting = test::waitUntil ([&] { return prepared.load(); });
    };
    processor.addListener (&host);

    set ("mode", (float) natural);
    // The first report carries 1280, Natural Phase at 48 kHz. The loop goes on until the thread
    // has been started and the figure has moved to 2304, the one for 96 kHz.
    EXPECT_TRUE (test::pumpUntil ([&] { return mainThread.joinable() && processor.getLatencySamples() == 2304; },
                                  [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
    // Joined before the listener and the locals it captures go away; destroying a thread that is
    // still joinable would end the whole program. The check covers the case where no report ever
    // came.
    if (mainThread.joinable())
        mainThread.join();
    processor.removeListener (&host);

    EXPECT_TRUE (preparedWhileWaiting) << "the preparation waited for the report on the message thread";
    EXPECT_EQ (processor.getLatencySamples(), latencySamplesFor (natural, medium, false, 96000));
}

TEST_F (Processor, EffectiveBandFoldsGlobalSettings)
{
    BandSettings bell12;
    bell12.used = true;
    bell12.gain = 12.0f;
    writeBand (processor.parameters, 0, bell12);

    // The same band as a low cut, to show that the gain settings pass it by.
    BandSettings cut = bell12;
    cut.type = lowCut;
    writeBand (processor.parameters, 1, cut);

    // Gain and Q are both high enough for the scaling to push them past their ranges.
    BandSettings loud = bell12;
    loud.gain = 30.0f;
    loud.q = 30.0f;
    writeBand (processor.parameters, 2, loud);

    EXPECT_TRUE (processor.getEffectiveBand (0).analog); // global default on
    set ("analog", 0);
    EXPECT_FALSE (processor.getEffectiveBand (0).analog);

    // A percentage: 12 dB at 50 becomes 6 dB. Without gainQ the Q stays at 1.
    set ("gainScale", 50);
    EXPECT_FLOAT_EQ (processor.getEffectiveBand (0).gain, 6.0f);
    EXPECT_FLOAT_EQ (processor.getEffectiveBand (0).q, 1.0f);

    // Q is multiplied by 2^(gain / 24), using the gain after scaling: 6 dB gives 2^0.25, about
    // 1.19. The low cut on the next lines keeps both its 12 dB and its Q of 1.
    set ("gainQ", 1);
    EXPECT_NEAR (processor.getEffectiveBand (0).q, std::pow (2.0f, 6.0f / 24.0f), 1e-6f);
    EXPECT_FLOAT_EQ (processor.getEffectiveBand (1).gain, 12.0f);
    EXPECT_FLOAT_EQ (processor.getEffectiveBand (1).q, 1.0f);

    // Unscaled, 30 dB would take the Q from 30 to about 71, so it stops at the limit of 40.
    set ("gainScale", 100);
    EXPECT_FLOAT_EQ (processor.getEffectiveBand (2).q, 40.0f);

    // 30 dB doubled. Code that reads an effective band has to cope with gains beyond what the
    // parameter itself can hold.
    set ("gainScale", 200);
    EXPECT_FLOAT_EQ (processor.getEffectiveBand (2).gain, 60.0f); // not limited to the gain range
}

TEST_F (Processor, ProcessBlockPassesAudioAndSeesTheSidechain)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000, 256);

    // Two main channels followed by two of the sidechain, the order in which JUCE lays the input
    // buses into one buffer.
    juce::AudioBuffer<float> buffer (4, 256);
    juce::Random random (7);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    // processBlock works in place, so the input has to be copied first.
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_TRUE (processor.sidechainActive.load());
    // Exact equality: with no band used and Zero Latency the samples come through bit for bit, and
    // the sidechain channels are left as they were.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));

    // The flag follows the bus with the next block, without another prepareToPlay.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);
    juce::AudioBuffer<float> two (2, 64);
    two.clear();
    processor.processBlock (two, midi);
    EXPECT_FALSE (processor.sidechainActive.load());

    // Hosts may send a block of no samples; it has to pass through without harm.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
}

TEST_F (Processor, TrackProperties)
{
    EXPECT_EQ (processor.getTrackColour(), 0u);

    juce::AudioProcessor::TrackProperties props;
    props.name = "Vocals";
    props.colour = juce::Colours::red;
    processor.updateTrackProperties (props);
    EXPECT_EQ (processor.getTrackName(), "Vocals");
    EXPECT_EQ (processor.getTrackColour(), juce::Colours::red.getARGB());

    // An update replaces the whole record: one that names no colour puts the colour back to 0
    // instead of keeping the red.
    juce::AudioProcessor::TrackProperties nameOnly;
    nameOnly.name = "Bass";
    processor.updateTrackProperties (nameOnly);
    EXPECT_EQ (processor.getTrackName(), "Bass");
    EXPECT_EQ (processor.getTrackColour(), 0u);
}

TEST_F (Processor, StateRoundTripKeepsParametersToSixDigitsAndTheUiTree)
{
    // The values are chosen for their digits: 1.23456789 has to be cut to six, while 987.654 and
    // 0.025 fit and must be saved unchanged.
    set ("b01_gain", 1.23456789f);
    set ("b01_freq", 987.654f);
    set ("b01_q", 0.025f);
    set ("b02_used", 1);
    set ("mode", 2);
    set ("b03_slope", 7);
    processor.setLevelMatch (true);
    processor.uiState.setProperty ("zoomLow", 30.0, nullptr);

    const auto block = saveState();
    auto xml = stateXml (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VORANTState"));
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    auto* params = xml->getChildByName ("PARAMETERS");
    ASSERT_NE (params, nullptr);
    // Marks the current slope numbering. Without it a load would take the slope 7 saved here for
    // an old number and turn it into 11.
    EXPECT_EQ (params->getStringAttribute ("slopeTable"), "2");

    const auto saved = [&] (const char* id)
    {
        // Gives a text that no value can equal when the id is absent, so a lost parameter shows up
        // in the failure message.
        for (auto* p : params->getChildIterator())
            if (p->getStringAttribute ("id") == id)
                return p->getStringAttribute ("value");
        return juce::String ("missing");
    };
    EXPECT_EQ (saved ("b01_gain"), "1.23457");
    EXPECT_EQ (saved ("b01_freq"), "987.654");
    EXPECT_EQ (saved ("b01_q"), "0.025");
    EXPECT_EQ (saved ("inputGain"), "0.0");

    VorantAudioProcessor other;
    other.setStateInformation (block.getData(), (int) block.getSize());
    const auto otherValue = [&] (const char* id) { return other.parameters.getRawParameterValue (id)->load(); };
    EXPECT_NEAR (otherValue ("b01_gain"), 1.23457f, 1e-5f);
    EXPECT_NEAR (otherValue ("b01_freq"), 987.654f, 1e-3f);
    EXPECT_EQ (otherValue ("b02_used"), 1.0f);
    EXPECT_EQ (otherValue ("mode"), 2.0f);
    EXPECT_EQ (otherValue ("b03_slope"), 7.0f);
    EXPECT_TRUE (other.levelMatchEnabled.load());
    // zoomLow is not one of the nine defaults, so properties added later are saved too;
    // analyzerMode below shows that the defaults survive beside it.
    EXPECT_EQ ((double) other.uiState["zoomLow"], 30.0);
    EXPECT_EQ ((int) other.uiState["analyzerMode"], 3);
}

TEST_F (Processor, OldSlopeNumberingAndMissingAnalogAreMigrated)
{
    struct Case { const char* slopeTable; const char* stored; float expected; };
    // Without the attribute, or with a number below 2, the stored slope is in the old numbering
    // and is translated: 2 becomes 5 and 7 becomes 11. 9.6 also ends at 11. From 2 on it is kept,
    // and "2x" is read as 2, so its 4 stays 4.
    const Case cases[] = { { nullptr, "2", 5 }, { nullptr, "7", 11 }, { nullptr, "9.6", 11 },
                           { nullptr, "0", 1 }, { "1", "3", 6 },     { "2", "2", 2 }, { "2x", "4", 4 } };
    for (const auto& c : cases)
    {
        juce::XmlElement params ("PARAMETERS");
        if (c.slopeTable != nullptr)
            params.setAttribute ("slopeTable", c.slopeTable);
        auto* p = params.createNewChildElement ("PARAM");
        p->setAttribute ("id", "b01_slope");
        p->setAttribute ("value", c.stored);

        // A new processor for each row, so that no value from the row before can pass for a
        // migrated one.
        VorantAudioProcessor fresh;
        const auto block = stateBlock (params); // a bare parameter tree is accepted too
        fresh.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (fresh.parameters.getRawParameterValue ("b01_slope")->load(), c.expected) << c.stored;
        // A new instance has analog on, but a state that does not mention it loads as off.
        EXPECT_EQ (fresh.parameters.getRawParameterValue ("analog")->load(), 0.0f);
        // The bare tree carries no UI part, and the nine defaults are still there afterwards.
        EXPECT_EQ (fresh.uiState.getNumProperties(), 9);
    }

    juce::XmlElement withAnalog ("PARAMETERS");
    withAnalog.setAttribute ("slopeTable", "2");
    auto* a = withAnalog.createNewChildElement ("PARAM");
    a->setAttribute ("id", "analog");
    a->setAttribute ("value", "1");
    migrateParameterState (withAnalog);
    // An analog entry that is already present must not get a second one beside it.
    EXPECT_EQ (withAnalog.getNumChildElements(), 1);
}

TEST_F (Processor, BadStateDataChangesNothing)
{
    set ("b01_gain", 4.0f);
    const char junk[] = "not a state block at all";
    processor.setStateInformation (junk, (int) sizeof (junk));
    processor.setStateInformation (nullptr, 0);

    // Wrapped correctly and valid as XML, so it passes the unwrapping and has to be turned away by
    // its root tag.
    juce::XmlElement other ("SomethingElse");
    other.setAttribute ("x", 1);
    const auto block = stateBlock (other);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (value ("b01_gain"), 4.0f);
    EXPECT_EQ (processor.uiState.getNumProperties(), 9);
}

TEST (HostState, AStateValueIsTheFloatWithSixSignificantDigitsAsPrintfWritesIt)
{
    // The oracle: what a host that keeps values as floats writes into its own text.
    const double cases[] = { 1000.0, 0.123456, 14.142136, -6.000003, 0.7071, 1.23456789, 0.0, 123456.7, 4450.1201,
                             -0.000123456, 981.0245, 19999.99, 1.0e-7, 30.0, -30.0 };
    for (const double in : cases)
    {
        char text[32];
        // The cast to float comes first, as in a host that stores floats; %g then keeps six
        // significant digits. Reading the text back gives the very double that stateValue must
        // return.
        std::snprintf (text, sizeof (text), "%g", (double) (float) in);
        EXPECT_EQ (stateValue (in), std::strtod (text, nullptr)) << in << " written " << text;
    }

    // Fixed numbers as well, so the check does not rest on the C library alone.
    EXPECT_EQ (stateValue (14.142136), 14.1421);
    EXPECT_EQ (stateValue (123456.7), 123457.0);
    EXPECT_TRUE (std::isnan (stateValue (std::nan (""))));
}

TEST_F (Processor, BlocksFeedMetersTapsAndLoudness)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000, 480);
    processor.registry->subscribe();   // the registry's tap runs only while a view watches

    // These taps start disabled, so blocks must leave them empty, as the count of 0 for
    // matchInputTap confirms further down.
    EXPECT_FALSE (processor.matchInputTap.enabled.load());
    EXPECT_FALSE (processor.matchSidechainTap.enabled.load());
    EXPECT_FALSE (processor.resonanceTap.enabled.load());

    juce::MidiBuffer midi;
    for (int block = 0; block < 100; ++block) // one second of a -20 dBFS 1 kHz sine, both channels
    {
        juce::AudioBuffer<float> buffer (3, 480);
        for (int i = 0; i < 480; ++i)
        {
            // The phase runs on across blocks through block * 480 + i; restarting it in each block
            // could put clicks into the signal and upset the loudness figure.
            const float x = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (block * 480 + i) / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
            // The sidechain is much louder than the main signal, so any of it leaking into the
            // meters would be seen at once.
            buffer.setSample (2, i, 0.5f);
        }
        processor.processBlock (buffer, midi);
    }

    // 100 blocks of 480 samples. Nothing reads the taps meanwhile, so each has to hold the full
    // second.
    EXPECT_EQ (processor.preTap.getNumReady(), 48000);
    EXPECT_EQ (processor.postTap.getNumReady(), 48000);
    EXPECT_EQ (processor.registryTap.getNumReady(), 48000);
    EXPECT_EQ (processor.sidechainTap.getNumReady(), 48000);
    EXPECT_EQ (processor.matchInputTap.getNumReady(), 0);

    const auto in = processor.inputMeter.collect (0);
    EXPECT_EQ (in.count, 48000);
    EXPECT_NEAR (in.peak, 0.1f, 1e-4f);
    // A sine of peak 0.1 has a mean square of 0.1 * 0.1 / 2 = 0.005.
    EXPECT_NEAR (processor.outputMeter.collect (1).meanSquare(), 0.005f, 1e-5f);
    // The two channels add up to 0.01, which is -20 dB. The loudness formula's offset of -0.691 dB
    // is almost cancelled by its weighting filter at 1 kHz.
    EXPECT_NEAR (processor.loudnessMeter.momentary.load(), -19.99f, 0.01f);
}

namespace
{
    // RMS ratio in dB of a 1 kHz sine through the processor, measured after the glides settle.
    double sineGainDb (VorantAudioProcessor& processor, double rate, double hz, int blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
        juce::MidiBuffer midi;
        double in = 0.0, out = 0.0;
        const int total = (int) rate; // one second
        for (int pos = 0; pos < total; pos += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (pos + i) / rate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                // Only the second half is summed, here and for the output, so the settling at the
                // start is left out. The input is added up before processBlock overwrites the
                // buffer.
                if (pos + i > total / 2)
                    in += (double) x * x;
            }
            processor.processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                if (pos + i > total / 2)
                    out += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        // The sums are powers, hence 10 and not 20 in front of the logarithm. Both cover the same
        // samples, so their number cancels out.
        return 10.0 * std::log10 (out / in);
    }
} // namespace

TEST_F (Processor, BellBandIsHeardThroughTheProcessor)
{
    BandSettings bell;
    bell.used = true;
    bell.gain = 6.0f;
    writeBand (processor.parameters, 0, bell);

    // The bell keeps its default frequency, so 1 kHz meets its peak. The same processor is
    // prepared again for each rate, which must recompute the filter.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        EXPECT_NEAR (sineGainDb (processor, rate, 1000.0, 512), 6.0, 0.05) << rate;

    // More than four octaves below the peak, where a little of the bell's skirt may remain.
    EXPECT_NEAR (sineGainDb (processor, 48000.0, 60.0, 256), 0.0, 0.3);

    set ("bypass", 1);
    EXPECT_NEAR (sineGainDb (processor, 48000.0, 1000.0, 512), 0.0, 1e-4);
}

TEST_F (Processor, FlatEqualiserIsADelayByTheReportedLatencyInEveryMode)
{
    struct Case { ProcessingMode mode; LinearResolution lpres; };
    const Case cases[] = { { zeroLatency, medium }, { natural, medium }, { linear, low }, { linear, medium } };
    for (const auto& c : cases)
    {
        VorantAudioProcessor p;
        setParameterValue (p.parameters, "mode", (float) choiceIndex (c.mode));
        setParameterValue (p.parameters, "lpres", (float) choiceIndex (c.lpres));
        p.prepareToPlay (48000, 512);
        // Valid right after prepareToPlay, with no message loop run.
        const int latency = p.getLatencySamples();
        EXPECT_EQ (latency, latencySamplesFor (c.mode, c.lpres, false, 48000));

        juce::Random random (3);
        std::vector<float> input, output;
        juce::MidiBuffer midi;
        // 60 blocks make 30720 samples and the comparison starts at 15360. That has to exceed the
        // largest latency tested, 9216, or the delayed index below would go under zero. A row with
        // high resolution, 17408, would need more blocks.
        for (int block = 0; block < 60; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
            {
                const float x = random.nextFloat() - 0.5f;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                input.push_back (x);
            }
            p.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                output.push_back (buffer.getSample (0, i));
        }

        // Once the stage has installed its first kernel the output is the delayed input.
        double worst = 0.0;
        for (size_t i = output.size() / 2; i < output.size(); ++i)
            worst = std::max (worst, (double) std::abs (output[i] - input[i - (size_t) latency]));
        EXPECT_LT (worst, 1e-5) << "mode " << choiceIndex (c.mode) << " lpres " << choiceIndex (c.lpres);
    }
}

TEST_F (Processor, DeeplyNestedStateIsRefusedOnAHostThreadsStack)
{
    // 30000 nested elements (about 200 kB): JUCE's recursive parser would need megabytes of
    // stack. A host may restore state on a worker thread with a small stack, as here.
    set ("b01_gain", 4.0f);
    juce::String open, close;
    for (int i = 0; i < 30000; ++i)
    {
        open << "<a>";
        close << "</a>";
    }
    // The text goes in as it is, not through JUCE's writer (which recurses too).
    const auto text = "<VORANTState version=\"1\"><UI zoomLow=\"7\">" + open + close + "</UI></VORANTState>";
    // Builds by hand what copyXmlToBinary would write: a marker, the length in bytes, the UTF-8
    // text and a closing zero.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    const auto block = out.getMemoryBlock();

    // Restores the state on a thread with only 256 kB of stack, where deep recursion would crash
    // the test program. It keeps references, so the block and the processor must outlive it; done
    // is set last, after the call has returned.
    struct Loader : juce::Thread
    {
        Loader (VorantAudioProcessor& p, const juce::MemoryBlock& b) : juce::Thread ("state loader", 256 * 1024), processor (p), data (b) {}
        void run() override
        {
            processor.setStateInformation (data.getData(), (int) data.getSize());
            done = true;
        }
        VorantAudioProcessor& processor;
        const juce::MemoryBlock& data;
        std::atomic<bool> done { false };
    } loader (processor, block);

    loader.startThread();
    ASSERT_TRUE (test::waitUntil ([&] { return loader.done.load(); }));
    loader.stopThread (1000);
    EXPECT_FLOAT_EQ (value ("b01_gain"), 4.0f);
    // The refusal covers the whole state: zoomLow stands on the element around the nesting and
    // must not be taken over either.
    EXPECT_FALSE (processor.uiState.hasProperty ("zoomLow"));
}

TEST_F (Processor, StateValuesThatAreNotNumbersOrOutOfRangeNeverReachTheParameters)
{
    set ("b01_gain", 4.0f);
    set ("b01_freq", 500.0f);
    set ("outputGain", -3.0f);
    // Read back instead of reusing the literals, because a parameter may round what it is given;
    // the comparisons after the load can then be exact.
    const float gain = value ("b01_gain"), freq = value ("b01_freq"), output = value ("outputGain");

    auto xml = stateXml (saveState());
    ASSERT_NE (xml, nullptr);
    // Two kinds of bad value. Those that give no finite number, nan, inf and a missing attribute,
    // leave the parameter as it was. Finite ones go to the nearer end of the range: 1e30 to 40000,
    // -3 to 0.025. -1e300 is finite as a double but not as a float, and still has to end at -30.
    const std::pair<const char*, const char*> edits[] { { "b01_gain", "nan" }, { "b01_freq", "inf" }, { "outputGain", nullptr },
                                                        { "b02_freq", "1e30" }, { "b02_q", "-3" }, { "b03_gain", "-1e300" } };
    for (auto* p : xml->getChildByName ("PARAMETERS")->getChildIterator())
        for (auto [id, v] : edits)
            if (p->getStringAttribute ("id") == id)
            {
                if (v == nullptr)
                    p->removeAttribute ("value");
                else
                    p->setAttribute ("value", v);
            }

    const auto edited = stateBlock (*xml);
    processor.setStateInformation (edited.getData(), (int) edited.getSize());

    EXPECT_EQ (value ("b01_gain"), gain);
    EXPECT_EQ (value ("b01_freq"), freq);
    EXPECT_EQ (value ("outputGain"), output);
    EXPECT_FLOAT_EQ (value ("b02_freq"), 40000.0f);
    EXPECT_FLOAT_EQ (value ("b02_q"), 0.025f);
    EXPECT_FLOAT_EQ (value ("b03_gain"), -30.0f);

    // What the host reads and what a new save holds: finite, in range, every value present.
    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (64);

    auto resaved = stateXml (saveState());
    ASSERT_NE (resaved, nullptr);
    int count = 0;
    for (auto* p : resaved->getChildByName ("PARAMETERS")->getChildIterator())
    {
        // Looked up by the saved id, so an entry that belongs to no parameter fails here.
        auto* parameter = processor.parameters.getParameter (p->getStringAttribute ("id"));
        ASSERT_NE (parameter, nullptr);
        ASSERT_TRUE (p->hasAttribute ("value")) << p->getStringAttribute ("id");
        const auto v = (float) p->getDoubleAttribute ("value");
        const auto& range = parameter->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (v) && v >= range.start && v <= range.end) << p->getStringAttribute ("id") << " " << v;
        ++count;
    }
    // Together with the checks in the loop this shows that the save has as many entries as there
    // are parameters, none of them without a value.
    EXPECT_EQ (count, processor.getParameters().size());
}

TEST_F (Processor, OfflineRenderWaitsForTheKernelSoEveryRenderIsTheSame)
{
    // Linear Phase, a Bell change in the middle, processed as fast as the machine goes. The
    // reference is a real-time render whose builder was prompt: it waits for the kernel
    // outside the audio call, right after the change was handed over.
    const int n = 4 * 48000, change = 24000 + 448, block = 512;
    std::vector<float> input ((size_t) n);
    juce::Random random (5);
    for (auto& v : input)
        v = random.nextFloat() - 0.5f;

    const auto render = [&] (bool offline)
    {
        VorantAudioProcessor p;
        setParameterValue (p.parameters, "mode", 2.0f);
        setParameterValue (p.parameters, "lpres", 0.0f);
        setParameterValue (p.parameters, "b01_used", 1.0f);
        setParameterValue (p.parameters, "b01_gain", 9.0f);
        // Set before prepareToPlay, so the processor knows from the first block on whether it may
        // wait for a kernel.
        p.setNonRealtime (offline);
        p.prepareToPlay (48000.0, block);

        std::vector<float> out ((size_t) n);
        juce::MidiBuffer midi;
        const auto run = [&] (int from, int count)
        {
            juce::AudioBuffer<float> buffer (2, count);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data() + from, count);
            p.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), count, out.data() + from);
        };

        int pos = 0;
        // Whole blocks up to the change. 47 of them reach 24064, and the run after the loop adds
        // the remaining 384, so the change falls at sample 24448, off the usual block grid.
        for (; pos + block <= change; pos += block)
            run (pos, block);
        run (pos, change - pos);
        setParameterValue (p.parameters, "b01_freq", 3000.0f);
        // A single sample is enough for the processor to pick up the new frequency, and it leaves
        // the wait below as close to the change as possible.
        run (change, 1); // hands the new bands over
        if (! offline)
        {
            // In real time processBlock does not wait for the kernel. Waiting here until one is
            // pending makes the reference independent of how fast the builder thread is; offline
            // the processor has to do this itself.
            EXPECT_TRUE (test::waitUntil ([&] { return p.engine.getPhaseStage().hasPendingKernel(); }));
        }
        // Starts one sample after the change, and the last block is cut to what is left of the
        // input.
        for (pos = change + 1; pos < n; pos += block)
            run (pos, std::min (block, n - pos));
        return out;
    };

    const auto reference = render (false);
    // Two offline renders, since a race with the builder might happen to give the right result
    // once. The samples must match exactly, as a kernel taken up one block late would change them.
    for (int trial = 0; trial < 2; ++trial)
    {
        const auto offline = render (true);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (offline[(size_t) i], reference[(size_t) i]) << "render " << trial << ", sample " << i;
    }
}
