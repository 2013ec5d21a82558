// Loads the built VORANT.vst3 through JUCE's own VST3 hosting, the way a DAW does.

#include "VorantIdentity.h"
#include "support/AllocationCounter.h"
#include "support/WaitFor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
    struct Vst3Host : ::testing::Test
    {
        static void SetUpTestSuite() { juceInit = new juce::ScopedJuceInitialiser_GUI(); }
        static void TearDownTestSuite() { delete std::exchange (juceInit, nullptr); }

        void SetUp() override
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, VORANT_VST3_PATH);
            ASSERT_EQ (found.size(), 1) << "no plug-in in " << VORANT_VST3_PATH;
            description = *found[0];

            juce::String error;
            plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error;
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
            plugin.reset();
        }

        // The parameter of that name, of the test's instance unless another is given; null if none.
        juce::AudioProcessorParameter* parameterNamed (const juce::String& name, juce::AudioProcessor* instance = nullptr)
        {
            for (auto* p : (instance != nullptr ? instance : plugin.get())->getParameters())
                if (p->getName (200) == name)
                    return p;
            return nullptr;
        }

        // The plug-in reports its latency from its own message thread, and the host hears of
        // it through a restart request on its own. Runs the host's message loop until the
        // hosted instance reports `expected`, and returns what it reports then.
        int latencyOnceReported (int expected)
        {
            vorant::test::pumpUntil ([&] { return plugin->getLatencySamples() == expected; },
                                     [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); });
            return plugin->getLatencySamples();
        }

        // A second instance that was handed the state the test's instance saves; null (with a
        // failure) when either step fails.
        std::unique_ptr<juce::AudioPluginInstance> instanceWithTheStateOfThePlugin()
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            EXPECT_GT (state.getSize(), 0u);

            juce::String error;
            auto second = format.createInstanceFromDescription (description, 48000.0, 512, error);
            EXPECT_NE (second, nullptr) << error;
            if (second != nullptr && state.getSize() > 0)
                second->setStateInformation (state.getData(), (int) state.getSize());
            return state.getSize() > 0 ? std::move (second) : nullptr;
        }

        static inline juce::ScopedJuceInitialiser_GUI* juceInit = nullptr;
        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
} // namespace

TEST_F (Vst3Host, IdentityAndParameters)
{
    EXPECT_EQ (description.name, vorant::identity::productName);
    EXPECT_EQ (description.manufacturerName, vorant::identity::companyName);
    EXPECT_EQ (description.version, vorant::identity::versionString);
    EXPECT_TRUE (description.category.contains ("EQ")) << description.category;
    EXPECT_FALSE (description.isInstrument);

    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 467);

    struct Case { int index; const char* name; float defaultValue; int steps; const char* text; };
    const Case cases[] = {
        { 0, "Bypass", 0.0f, 2, nullptr },
        { 1, "Input Gain", 0.5f, -1, "0.00" },
        { 5, "Gain Scale", 0.5f, -1, "100" },
        { 6, "Analog Matched Curves", 1.0f, 2, nullptr },
        { 8, "Processing Mode", 0.0f, 3, "Zero Latency" },
        { 9, "Linear Phase Resolution", 0.5f, 3, "Medium" },
        { 10, "Character", 0.0f, 3, "Clean" },
        { 11, "Band 1 Used", 0.0f, 2, nullptr },
        { 14, "Band 1 Frequency", 0.55524f, -1, "1.00k" },
        { 17, "Band 1 Slope", 3.0f / 12.0f, 13, "12 dB/oct" },
        { 466, "Band 24 Spectral", 0.0f, 2, nullptr },
    };
    for (const auto& c : cases)
    {
        auto* p = params[c.index];
        EXPECT_EQ (p->getName (200), c.name) << c.index;
        EXPECT_NEAR (p->getDefaultValue(), c.defaultValue, 1e-4f) << c.name;
        EXPECT_NEAR (p->getValue(), c.defaultValue, 1e-4f) << c.name;
        if (c.steps > 0)
            EXPECT_EQ (p->getNumSteps(), c.steps) << c.name;
        if (c.text != nullptr)
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), c.text) << c.name;
    }

    // Every band parameter is where the layout puts it.
    const char* ownNames[] = { "Used", "Enabled", "Type", "Frequency", "Gain", "Q", "Slope", "Placement", "Dynamic",
                               "Threshold", "Range", "Attack", "Release", "External Sidechain", "Auto Timing",
                               "Free Trigger", "Trigger Low", "Trigger High", "Spectral" };
    for (int band = 0; band < 24; ++band)
        for (int k = 0; k < 19; ++k)
            ASSERT_EQ (params[11 + 19 * band + k]->getName (200),
                       "Band " + juce::String (band + 1) + " " + ownNames[k]);

    EXPECT_NE (plugin->getBypassParameter(), nullptr);
}

TEST_F (Vst3Host, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out, Set sc)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (sc);
        l.outputBuses.add (out);
        return l;
    };

    ASSERT_EQ (plugin->getBusCount (true), 2);
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::disabled())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono(), Set::disabled())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo(), Set::disabled())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1(), Set::disabled())));
}

TEST_F (Vst3Host, AudioPassesUnchangedWhileNoBandIsUsed)
{
    plugin->prepareToPlay (48000.0, 512);

    juce::Random random (42);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels() > 2 ? plugin->getTotalNumInputChannels() : 2, 512);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);

        const juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "block " << block << " ch " << c;
    }
}

TEST_F (Vst3Host, ReportsLatencyForTheProcessingMode)
{
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (latencyOnceReported (0), 0);

    auto* mode = parameterNamed ("Processing Mode");
    auto* resolution = parameterNamed ("Linear Phase Resolution");
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (resolution, nullptr);

    struct Case { float mode, resolution; int latency; };
    const Case cases[] = { { 0.5f, 0.5f, 1280 }, { 1.0f, 0.0f, 5120 }, { 1.0f, 0.5f, 9216 },
                           { 1.0f, 1.0f, 17408 }, { 0.0f, 1.0f, 0 } };
    for (const auto& c : cases)
    {
        mode->setValueNotifyingHost (c.mode);
        resolution->setValueNotifyingHost (c.resolution);

        // The host hands parameter changes to the processor with the next block.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        EXPECT_EQ (latencyOnceReported (c.latency), c.latency) << c.mode << " " << c.resolution;
    }
}

namespace
{
    /** One cell of the latency table: a rate, a mode and resolution (as normalised values),
        with or without a spectral dynamic band, and the latency it gives. */
    struct LatencyRow
    {
        double rate;
        float mode, resolution;
        bool spectral;
        int latency;
    };

    /** Every cell of the table, 44.1 to 192 kHz, rate by rate; without a spectral band first. */
    std::vector<LatencyRow> latencyTable()
    {
        struct Column { float mode, resolution; int upTo48k, upTo96k, upTo192k; };
        const Column columns[] = { { 0.0f, 0.5f, 0, 0, 0 },
                                   { 0.5f, 0.5f, 1280, 2304, 4352 },
                                   { 1.0f, 0.0f, 5120, 9216, 17408 },
                                   { 1.0f, 0.5f, 9216, 17408, 33792 },
                                   { 1.0f, 1.0f, 17408, 33792, 66560 } };
        std::vector<LatencyRow> rows;
        for (bool spectral : { false, true })
            for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
                for (const auto& c : columns)
                {
                    const int phase = rate <= 48000.0 ? c.upTo48k : rate <= 96000.0 ? c.upTo96k : c.upTo192k;
                    const int spectralPart = ! spectral ? 0 : rate <= 48000.0 ? 2048 : rate <= 96000.0 ? 4096 : 8192;
                    rows.push_back ({ rate, c.mode, c.resolution, spectral, phase + spectralPart });
                }
        return rows;
    }

    juce::String describe (const LatencyRow& row)
    {
        return juce::String (row.rate) + " Hz, mode " + juce::String (row.mode) + ", resolution " + juce::String (row.resolution)
             + (row.spectral ? ", spectral" : "");
    }
} // namespace

TEST_F (Vst3Host, EveryRowOfTheLatencyTableIsReportedAfterPreparingAtItsRate)
{
    // As a host changes the processing mode: set the mode and the resolution, release and
    // prepare again, and read the latency once the plug-in has reported it (without an editor
    // the plug-in's messages run on a thread of JUCE's own, which tells the host).
    for (const auto& row : latencyTable())
    {
        // Band 1, a Bell, used, dynamic and spectral adds the spectral stage's latency.
        for (const char* name : { "Band 1 Used", "Band 1 Dynamic", "Band 1 Spectral" })
            parameterNamed (name)->setValueNotifyingHost (row.spectral ? 1.0f : 0.0f);
        parameterNamed ("Processing Mode")->setValueNotifyingHost (row.mode);
        parameterNamed ("Linear Phase Resolution")->setValueNotifyingHost (row.resolution);
        plugin->releaseResources();
        plugin->prepareToPlay (row.rate, 512);
        EXPECT_EQ (latencyOnceReported (row.latency), row.latency) << describe (row);
    }
}

TEST_F (Vst3Host, WithItsEditorOpenEveryRowOfTheLatencyTableIsReportedOnTheNextTurnWithoutAudio)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "this test needs a display (scripts/test.sh starts one)";

    // With its editor on the desktop, the plug-in's messages run on the host's loop. A change
    // of the mode or the resolution, with no block processed, reaches the host on the next
    // turn of the loop; preparing at a new rate reports before prepareToPlay returns.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (vorant::test::pumpUntil ([&] { return editor->isShowing(); },
                                          [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }));

    const auto oneTurn = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); };
    double preparedRate = 0.0;
    bool spectral = false;
    for (const auto& row : latencyTable())
    {
        // A new rate, or the spectral band, is set with the mode at Zero Latency first, so
        // that the row's own change is what the host hears of.
        if (row.rate != preparedRate || row.spectral != spectral)
        {
            parameterNamed ("Processing Mode")->setValueNotifyingHost (0.0f);
            for (const char* name : { "Band 1 Used", "Band 1 Dynamic", "Band 1 Spectral" })
                parameterNamed (name)->setValueNotifyingHost (row.spectral ? 1.0f : 0.0f);
            plugin->releaseResources();
            plugin->prepareToPlay (row.rate, 512);
            const int zeroLatency = ! row.spectral ? 0 : row.rate <= 48000.0 ? 2048 : row.rate <= 96000.0 ? 4096 : 8192;
            ASSERT_EQ (plugin->getLatencySamples(), zeroLatency) << describe (row);
            oneTurn(); // answers the changes made before preparing, which report nothing new
            ASSERT_EQ (plugin->getLatencySamples(), zeroLatency) << describe (row);
            preparedRate = row.rate;
            spectral = row.spectral;
        }

        parameterNamed ("Processing Mode")->setValueNotifyingHost (row.mode);
        parameterNamed ("Linear Phase Resolution")->setValueNotifyingHost (row.resolution);
        oneTurn();
        EXPECT_EQ (plugin->getLatencySamples(), row.latency) << describe (row);
    }
    editor.reset();
}

TEST_F (Vst3Host, EditorOpensAtItsDefaultSizeOnTheDesktop)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    // The host's window takes the size the plug-in's view asks for: a first editor's 1440 x 900.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 900);

    editor->addToDesktop (0);
    editor->setVisible (true);
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return editor->isShowing(); },
                                          [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }));
    EXPECT_EQ (editor->getWidth(), 1440);

    // Closed and opened again it keeps the size the last one had.
    editor->setSize (1500, 950);
    editor.reset();
    editor.reset (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 950);
}

TEST_F (Vst3Host, StateRoundTripsThroughTheHost)
{
    auto* gain = parameterNamed ("Band 3 Gain");
    auto* used = parameterNamed ("Band 3 Used");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (used, nullptr);
    gain->setValueNotifyingHost (0.75f);
    used->setValueNotifyingHost (1.0f);

    auto second = instanceWithTheStateOfThePlugin();
    ASSERT_NE (second, nullptr);

    auto* restoredGain = parameterNamed ("Band 3 Gain", second.get());
    auto* restoredUsed = parameterNamed ("Band 3 Used", second.get());
    ASSERT_NE (restoredGain, nullptr);
    ASSERT_NE (restoredUsed, nullptr);
    EXPECT_NEAR (restoredGain->getValue(), 0.75f, 1e-4f);
    EXPECT_EQ (restoredUsed->getValue(), 1.0f);
}

TEST_F (Vst3Host, EveryParameterSurvivesTheStateOfOneInstanceLoadedIntoAnother)
{
    // A spread of values over every parameter: bools and choices land on their steps,
    // continuous ones anywhere in their range.
    const auto& all = plugin->getParameters();
    ASSERT_GT (all.size(), 400);
    juce::Random random (20261215);
    const auto stepped = [] (juce::AudioProcessorParameter* p)
    {
        return p->getNumSteps() < juce::AudioProcessor::getDefaultNumParameterSteps() || p->isBoolean();
    };
    for (auto* p : all)
    {
        const auto steps = p->isBoolean() ? 2 : p->getNumSteps();
        p->setValueNotifyingHost (stepped (p) ? (float) random.nextInt (steps) / (float) (steps - 1) : random.nextFloat());
    }

    auto second = instanceWithTheStateOfThePlugin();
    ASSERT_NE (second, nullptr);

    const auto& restored = second->getParameters();
    ASSERT_EQ (restored.size(), all.size());
    for (int i = 0; i < all.size(); ++i)
    {
        const auto name = all[i]->getName (200);
        ASSERT_EQ (restored[i]->getName (200), name);
        // Steps come back exactly; the chunk keeps 6 significant digits of each plain value,
        // well within 1e-4 of a normalised range.
        if (stepped (all[i]))
            EXPECT_NEAR (restored[i]->getValue(), all[i]->getValue(), 1e-6f) << name;
        else
            EXPECT_NEAR (restored[i]->getValue(), all[i]->getValue(), 1e-4f) << name;
    }
}

TEST_F (Vst3Host, BellBandMeasuresItsGainOnASineAndBypassIsClean)
{
    const std::pair<const char*, float> settings[] = { { "Band 1 Gain", 36.0f / 60.0f }, { "Band 1 Used", 1.0f } };
    for (auto [name, normalised] : settings)
    {
        auto* p = parameterNamed (name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (normalised);
    }
    auto* bandGain = parameterNamed ("Band 1 Gain");
    auto* bypass = parameterNamed ("Bypass");
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bandGain->getText (bandGain->getValue(), 100), "+6.00");

    const auto measureDb = [this]
    {
        plugin->prepareToPlay (48000.0, 512);
        juce::MidiBuffer midi;
        double in = 0.0, out = 0.0;
        for (int pos = 0; pos < 48000; pos += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
            {
                const float x = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (pos + i) / 48000.0);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                if (pos > 24000)
                    in += (double) x * x;
            }
            plugin->processBlock (buffer, midi);
            if (pos > 24000)
                for (int i = 0; i < 512; ++i)
                    out += (double) buffer.getSample (1, i) * buffer.getSample (1, i);
        }
        plugin->releaseResources();
        return 10.0 * std::log10 (out / in);
    };

    EXPECT_NEAR (measureDb(), 6.0, 0.05);

    bypass->setValueNotifyingHost (1.0f);
    EXPECT_NEAR (measureDb(), 0.0, 1e-4);
}

#if defined (VORANT_CLAP_PATH)
 #include "ClapAbi.h"
 #include <dlfcn.h>

namespace
{
    // The state chunk the CLAP build saves with default settings.
    juce::MemoryBlock defaultClapState()
    {
        juce::MemoryBlock chunk;
        void* library = dlopen (VORANT_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return chunk;

        auto* entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
        if (entry != nullptr && entry->init (VORANT_CLAP_PATH))
        {
            clap_host host {};
            host.clap_version = { clapVersionMajor, clapVersionMinor, clapVersionRevision };
            host.name = "VST3 host test";
            host.vendor = host.url = "";
            host.version = "1";
            host.get_extension = [] (const clap_host*, const char*) -> const void* { return nullptr; };
            host.request_restart = host.request_process = host.request_callback = [] (const clap_host*) {};

            auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (clapPluginFactoryId));
            const auto* plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);
            if (plugin != nullptr && plugin->init (plugin))
            {
                auto* state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, clapExtState));
                clap_ostream out { &chunk, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                                   {
                                       static_cast<juce::MemoryBlock*> (s->ctx)->append (data, (size_t) size);
                                       return (int64_t) size;
                                   } };
                if (state == nullptr || ! state->save (plugin, &out))
                    chunk.reset();
            }
            if (plugin != nullptr)
                plugin->destroy (plugin);
            entry->deinit();
        }
        dlclose (library);
        return chunk;
    }
} // namespace

TEST_F (Vst3Host, LoadsTheStateChunkOfTheClapBuild)
{
    const auto chunk = defaultClapState();
    ASSERT_GT (chunk.getSize(), 0u);
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VORANTState"));

    auto* gain = parameterNamed ("Band 3 Gain");
    auto* mode = parameterNamed ("Processing Mode");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (mode, nullptr);
    gain->setValueNotifyingHost (0.9f);
    mode->setValueNotifyingHost (1.0f);

    // JUCE's VST3 hosting keeps the component's own chunk in its "IComponent" element.
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
    plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    EXPECT_NEAR (gain->getValue(), 0.5f, 1e-4f);
    EXPECT_EQ (mode->getValue(), 0.0f);
}
#endif

TEST_F (Vst3Host, ProcessAllocatesNothingOnTheAudioThread)
{
    // Through the host's and the plug-in's VST3 wrappers: Zero Latency, Natural Phase and
    // Linear Phase with a used band, host blocks of 512 and of one sample.
    for (float mode : { 0.0f, 0.5f, 1.0f })
        for (int blockSize : { 512, 1 })
        {
            SCOPED_TRACE (juce::String (mode) + ", blocks of " + juce::String (blockSize));
            parameterNamed ("Processing Mode")->setValueNotifyingHost (mode);
            parameterNamed ("Band 1 Used")->setValueNotifyingHost (1.0f);
            parameterNamed ("Band 1 Gain")->setValueNotifyingHost (0.6f);
            plugin->prepareToPlay (48000.0, blockSize);

            juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            juce::Random random (3);
            const auto run = [&] (int blocks)
            {
                long heapCalls = 0;
                for (int block = 0; block < blocks; ++block)
                {
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (c, i, random.nextFloat() - 0.5f);

                    const vorant::test::AllocationCounter counter;
                    plugin->processBlock (buffer, midi);
                    heapCalls += counter.count();
                }
                return heapCalls;
            };

            // The first blocks carry the parameter changes and the mode's kernel arrives.
            run (48000 / blockSize / 4);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            EXPECT_EQ (run (48000 / blockSize / 4), 0);
            plugin->releaseResources();
        }
}
