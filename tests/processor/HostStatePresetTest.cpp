// The preset part of the host state: the identity a chunk carries, the starting preset, the
// standalone start-up rule, and host calls that arrive on a thread other than the message thread.

#include "plugin/VorantAudioProcessor.h"
#include "presets/PresetXml.h"
#include "processor/HostState.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorant;

namespace
{
    // Runs the save on whichever thread calls it and returns the raw chunk, still in JUCE's binary
    // framing, so a test can inspect it or hand it to a second instance.
    juce::MemoryBlock saveState (VorantAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void loadState (VorantAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Puts hand-written XML into the binary framing that JUCE hosts exchange, so a test can load
    // chunks that the processor would not write itself.
    juce::MemoryBlock stateBlock (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Gives the value in the parameter's own unit (dB, Hz, choice index), not the host's 0 to 1.
    // It reads an atomic, so the host-thread test may call it off the message thread. The id must
    // exist, because JUCE returns a null pointer for an unknown one.
    float raw (VorantAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // Dispatches messages in slices of 2 ms until the condition holds, so it has to run on the
    // message thread. A false result from pumpUntil is recorded as a failure, but the test goes
    // on.
    void runMessagesUntil (const std::function<bool()>& done)
    {
        EXPECT_TRUE (test::pumpUntil (done, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (2); }));
    }

    struct HostStatePreset : ::testing::Test
    {
        // As a fixture member this is built before the test body runs and destroyed after it, so
        // it outlives every processor that a test declares locally.
        test::TemporaryDocuments documents;

        juce::File defaultPreset() const { return documents.folder.getChildFile ("VORANT/Default.vrnpreset"); }

        void writeDefaultPreset (const juce::String& text)
        {
            // The VORANT folder may not exist yet, and writing the file would fail without it. The
            // ASSERT below leaves only this helper; the calling test continues after a failure.
            defaultPreset().getParentDirectory().createDirectory();
            ASSERT_TRUE (defaultPreset().replaceWithText (text));
        }
    };
} // namespace

// The starting preset is picked while a processor is constructed, so each variant of the file
// needs an instance built after the file was written. The first block relies on no default preset
// being there yet.
TEST_F (HostStatePreset, ANewInstanceStartsFromTheDefaultPresetOrInit)
{
    {
        VorantAudioProcessor fresh;
        EXPECT_EQ (fresh.presetManager.currentId, PresetManager::initId);
        EXPECT_EQ (fresh.presetManager.currentName, "Init");
        EXPECT_FALSE (fresh.presetManager.isModified());
    }

    writeDefaultPreset ("<VORANTPreset formatVersion=\"2\" name=\"My Start\"><Global outputGain=\"-3\"/>"
                        "<Band type=\"Bell\" freq=\"500\" gain=\"4\" q=\"1\"/></VORANTPreset>");
    {
        VorantAudioProcessor fresh;
        EXPECT_EQ (fresh.presetManager.currentName, "My Start");
        // A start from the file takes the name from the preset's own attribute and leaves the id
        // empty, whereas Init has an id of its own.
        EXPECT_EQ (fresh.presetManager.currentId, "");
        // The loaded values differ from the parameter defaults, yet the instance counts as clean:
        // the reference for isModified is the preset, not the defaults.
        EXPECT_FALSE (fresh.presetManager.isModified());
        EXPECT_FLOAT_EQ (raw (fresh, "outputGain"), -3.0f);
        EXPECT_EQ (raw (fresh, "b01_used"), 1.0f);
        EXPECT_FLOAT_EQ (raw (fresh, "b01_gain"), 4.0f);
    }

    // A default preset that exists but cannot be loaded: Init, as resetToDefault gives.
    for (const char* damaged : { "<VORANTPreset name=\"Cut", "<Other/>", "" })
    {
        // The three texts fail differently: the first is not well-formed, the second parses but
        // has another root, the third is empty. Each replaces the file before it, the valid "My
        // Start" preset included.
        writeDefaultPreset (damaged);
        VorantAudioProcessor fresh;
        EXPECT_EQ (fresh.presetManager.currentId, PresetManager::initId) << damaged;
        EXPECT_EQ (fresh.presetManager.currentName, "Init") << damaged;
        EXPECT_FALSE (fresh.presetManager.isModified()) << damaged;
        // A failed load must not leave a half-applied band behind.
        EXPECT_EQ (raw (fresh, "b01_used"), 0.0f) << damaged;
    }
}

TEST_F (HostStatePreset, TheChunkCarriesTheIdentityAndTheCleanValues)
{
    VorantAudioProcessor saved;
    ASSERT_TRUE (saved.presetManager.loadPreset (3, nullptr));
    const auto id = saved.presetManager.currentId;
    const auto name = saved.presetManager.currentName;
    // Read after the preset is loaded and before the edit, so it is the preset's own gain. The end
    // of the test needs it to undo the edit by value.
    const float before = raw (saved, "b20_gain");
    setParameterValue (saved.parameters, "b20_gain", 7.5f);
    // The test depends on 7.5 differing from the preset's gain. If the two were equal there would
    // be nothing modified to carry over, so it stops here.
    ASSERT_TRUE (saved.presetManager.isModified());
    const auto block = saveState (saved);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    auto* ui = xml->getChildByName ("UI");
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getStringAttribute ("presetId"), id);
    EXPECT_EQ (ui->getStringAttribute ("presetName"), name);
    // The clean text describes the preset as loaded, without the edit to b20_gain; the edited gain
    // travels with the parameters instead. Storing both lets the receiver tell that the preset was
    // changed.
    EXPECT_EQ (ui->getStringAttribute ("presetClean"), saved.presetManager.cleanStateText());

    VorantAudioProcessor restored;
    // Gives the receiving instance an undo step and a different slot, so that the checks after the
    // load prove these were dropped and not merely empty from the start.
    restored.stateManager.pushUndo();
    restored.stateManager.selectSlot (1);
    loadState (restored, block);
    EXPECT_EQ (restored.presetManager.currentId, id);
    EXPECT_EQ (restored.presetManager.currentName, name);
    // Nothing was edited since the load, so this can only come from comparing the loaded
    // parameters with the clean values in the chunk. A reference taken from the loaded parameters
    // would report a clean preset.
    EXPECT_TRUE (restored.presetManager.isModified());
    EXPECT_FALSE (restored.stateManager.canUndo());
    EXPECT_EQ (restored.stateManager.getCurrentSlot(), 0);
    EXPECT_FALSE (restored.stateManager.slotHasState (1));

    // The reference is the preset's values, not the chunk's: moving the edit back makes it clean.
    setParameterValue (restored.parameters, "b20_gain", before);
    EXPECT_FALSE (restored.presetManager.isModified());
}

TEST_F (HostStatePreset, ChunksWithoutAnIdentityOrWithABadOneFallBackSafely)
{
    // The attributes are spliced into the "UI" tag as they stand. Without an identity the name
    // falls back to Init but the id stays empty, unlike a fresh instance, which has initId. With
    // unusable clean values the id and name survive and only the reference is given up.
    struct Case { const char* what; juce::String presetAttributes; const char* id; const char* name; };
    const Case cases[] = {
        { "no identity", {}, "", "Init" },
        { "undecodable clean values", "presetId=\"user:A.vrnpreset\" presetName=\"A\" presetClean=\"@@@\"", "user:A.vrnpreset", "A" },
        { "clean values of another count", "presetId=\"x\" presetName=\"B\" presetClean=\"8.AAAAAAAAAAA\"", "x", "B" },
    };

    for (const auto& c : cases)
    {
        const auto text = "<VORANTState version=\"1\"><PARAMETERS slopeTable=\"2\"><PARAM id=\"b01_gain\" value=\"3\"/>"
                          "<PARAM id=\"b01_used\" value=\"1\"/></PARAMETERS><UI soloLevel=\"30\" "
                          + c.presetAttributes + "/></VORANTState>";
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << c.what;

        VorantAudioProcessor processor;
        loadState (processor, stateBlock (*xml));
        EXPECT_EQ (processor.presetManager.currentId, c.id) << c.what;
        EXPECT_EQ (processor.presetManager.currentName, c.name) << c.what;
        // With no usable clean values the loaded parameters themselves become the reference, so
        // the preset starts out clean even though b01_gain is 3 and not its default.
        EXPECT_FALSE (processor.presetManager.isModified()) << c.what;
        EXPECT_FLOAT_EQ (raw (processor, "b01_gain"), 3.0f) << c.what;

        // The solo level is limited for the engine only; the property keeps the stored text.
        EXPECT_EQ (processor.engine.getSoloLevelDb(), 24.0f) << c.what;
        EXPECT_EQ (processor.uiState["soloLevel"].toString(), "30") << c.what;
    }
}

TEST_F (HostStatePreset, ResetToDefaultLoadsTheStartingPresetAgainAndForgetsEverything)
{
    VorantAudioProcessor processor;
    // Each of the following lines disturbs a different store: parameters, level match, the solo
    // level in tree and engine, the undo history and the preset identity. A reset that forgot one
    // of them shows up in the matching check below.
    setParameterValue (processor.parameters, "b07_used", 1.0f);
    setParameterValue (processor.parameters, "mode", 2.0f);
    processor.setLevelMatch (true);
    processor.uiState.setProperty ("soloLevel", 6.0, nullptr);
    processor.engine.setSoloLevelDb (6.0f);
    processor.stateManager.pushUndo();
    processor.presetManager.setCurrent ("user:Elsewhere.vrnpreset", "Elsewhere");

    // Written after the processor was built, so only resetToDefault meets the unreadable file. It
    // has to end at Init rather than keep the old state.
    writeDefaultPreset ("not a preset");
    processor.resetToDefault();

    EXPECT_EQ (processor.presetManager.currentId, PresetManager::initId);
    EXPECT_EQ (processor.presetManager.currentName, "Init");
    EXPECT_FALSE (processor.presetManager.isModified());
    EXPECT_EQ (raw (processor, "b07_used"), 0.0f);
    EXPECT_EQ (raw (processor, "mode"), 0.0f);
    EXPECT_FALSE (processor.levelMatchEnabled.load());
    // Level match and solo level are each held twice, once in the "UI" tree and once in the flag
    // or the engine. Resetting only one side would leave the two disagreeing.
    EXPECT_FALSE ((bool) processor.uiState["levelMatch"]);
    EXPECT_EQ ((double) processor.uiState["soloLevel"], 0.0);
    EXPECT_EQ (processor.engine.getSoloLevelDb(), 0.0f);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (HostStatePreset, StandaloneStartUpKeepsOnlyTheWindowAndTheChosenView)
{
    // The values are text because they are compared as text after the load. Nine properties
    // describe the window and view and are kept; the last three must come back as something other
    // than the saved value, so their values may not equal the defaults.
    struct Property
    {
        const char* name;
        const char* value;
        bool kept;
    } properties[] = { { "editorWidth", "1400", true },   { "editorHeight", "900", true }, { "uiScale", "1.25", true },
                       { "modules", "graph,meters", true }, { "sidebar", "0", true },      { "presetTab", "1", true },
                       { "displayRange", "3", true },      { "analyzerMode", "2", true },  { "piano", "1", true },
                       { "zoomLow", "40", false },         { "analyzerRes", "3", false },  { "analyzerFreeze", "1", false } };

    VorantAudioProcessor saved;
    setParameterValue (saved.parameters, "b04_used", 1.0f);
    saved.setLevelMatch (true);
    saved.presetManager.setCurrent ("user:Kept.vrnpreset", "Kept");
    for (const auto& p : properties)
        saved.uiState.setProperty (p.name, p.value, nullptr);
    const auto block = saveState (saved);

    VorantAudioProcessor standalone;
    // Both flags must be set before the load, since they decide how that load is treated:
    // startupEnded being false marks it as the start-up restore.
    standalone.isStandalone = true;
    standalone.startupEnded = false;
    loadState (standalone, block);

    for (const auto& p : properties)
        EXPECT_EQ (standalone.uiState[p.name].toString() == p.value, p.kept) << p.name;
    // The chunk holds a used band, level match and the name "Kept", and the start-up load passes
    // over all three.
    EXPECT_EQ (raw (standalone, "b04_used"), 0.0f);
    EXPECT_FALSE (standalone.levelMatchEnabled.load());
    EXPECT_EQ (standalone.presetManager.currentName, "Init");

    // The next load, a state file the user opens, restores everything.
    loadState (standalone, block);
    // The bytes are the same as before; only the order differs. The first load ended the start-up
    // phase, so this one is treated as an ordinary restore.
    EXPECT_EQ (raw (standalone, "b04_used"), 1.0f);
    EXPECT_TRUE (standalone.levelMatchEnabled.load());
    EXPECT_EQ (standalone.presetManager.currentName, "Kept");
    EXPECT_EQ (standalone.uiState["zoomLow"].toString(), "40");
}

TEST_F (HostStatePreset, HostThreadsSaveAndLoadWhileTheMessageThreadOwnsThePresetModel)
{
    VorantAudioProcessor source;
    // The identity is set before the edits, so the source counts as modified when it is saved and
    // the target has to show the same later.
    source.presetManager.setCurrent ("user:Thread.vrnpreset", "Thread");
    setParameterValue (source.parameters, "b09_used", 1.0f);
    setParameterValue (source.parameters, "b09_gain", -5.0f);
    source.uiState.setProperty ("zoomLow", 25.0, nullptr);
    const auto block = saveState (source);

    VorantAudioProcessor target;
    target.stateManager.pushUndo();
    juce::MemoryBlock savedOnTheHostThread;

    // The main thread waits in join and dispatches no messages meanwhile. Whatever the host thread
    // sees is therefore the work of the load itself, and a load or save that waited for the
    // message thread would hang here.
    std::thread host ([&]
    {
        loadState (target, block);
        // Parameters are applied at once; a save straight after sees the restored identity
        // and "UI" tree although the message thread has not caught up yet.
        EXPECT_EQ (raw (target, "b09_used"), 1.0f);
        EXPECT_FLOAT_EQ (raw (target, "b09_gain"), -5.0f);
        target.getStateInformation (savedOnTheHostThread);
    });
    host.join();

    auto xml = juce::AudioProcessor::getXmlFromBinary (savedOnTheHostThread.getData(), (int) savedOnTheHostThread.getSize());
    ASSERT_NE (xml, nullptr);
    auto* ui = xml->getChildByName ("UI");
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getStringAttribute ("presetName"), "Thread");
    EXPECT_EQ (ui->getStringAttribute ("presetId"), "user:Thread.vrnpreset");
    EXPECT_EQ (ui->getDoubleAttribute ("zoomLow"), 25.0);

    // The preset model, the undo history and the "UI" tree follow on the message thread.
    runMessagesUntil ([&] { return target.presetManager.currentName == "Thread"; });
    // No more messages are pumped between these checks, so the id, the undo history and the tree
    // have to be up to date by the time the name has changed.
    EXPECT_EQ (target.presetManager.currentId, "user:Thread.vrnpreset");
    EXPECT_TRUE (target.presetManager.isModified()); // the band was edited after the preset was set
    EXPECT_FALSE (target.stateManager.canUndo());
    EXPECT_EQ ((double) target.uiState["zoomLow"], 25.0);

    // Work posted for an instance that is gone by the time the message thread runs it does nothing.
    {
        // Held by pointer so that it can be destroyed after the other thread has posted its work
        // but before any message is dispatched.
        auto doomed = std::make_unique<VorantAudioProcessor>();
        std::thread other ([&] { loadState (*doomed, block); doomed->resetToDefault(); });
        other.join();
        doomed.reset();
    }
    // This message is posted after the ones for the destroyed instance, so once it has run those
    // have had their turn as well.
    std::atomic<bool> reached { false };
    juce::MessageManager::callAsync ([&] { reached = true; });
    runMessagesUntil ([&] { return reached.load(); });
}

TEST_F (HostStatePreset, ValuesThatAreNoNumberKeepThePreviousValueAndHugeOnesAreLimited)
{
    const auto xml = juce::parseXML ("<VORANTState><PARAMETERS slopeTable=\"2\"><PARAM id=\"b03_gain\" value=\"nan\"/>"
                                     "<PARAM id=\"b03_freq\" value=\"-inf\"/><PARAM id=\"outputGain\" value=\"1e9\"/>"
                                     "<PARAM id=\"b03_q\" value=\"abc\"/></PARAMETERS></VORANTState>");
    ASSERT_NE (xml, nullptr);
    VorantAudioProcessor processor;
    // Both values differ from the defaults, so keeping the previous value can be told apart from
    // falling back to a default. They must be set before the load.
    setParameterValue (processor.parameters, "b03_gain", 5.0f);
    setParameterValue (processor.parameters, "b03_freq", 2500.0f);
    loadState (processor, stateBlock (*xml));

    EXPECT_NEAR (raw (processor, "b03_gain"), 5.0f, 1e-3f);
    // The frequency passes through the normalised 0 to 1 float on its way, which costs a little
    // precision, hence the wider tolerance at 2500.
    EXPECT_NEAR (raw (processor, "b03_freq"), 2500.0f, 0.5f);
    EXPECT_FLOAT_EQ (raw (processor, "outputGain"), processor.parameters.getParameter ("outputGain")->getNormalisableRange().end);
    // Sweeps the whole layout, which also takes in b03_q, whose stored text "abc" is no number at
    // all.
    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));
}

TEST (StateChunkReader, ReadsWhatTheProcessorWritesAndNothingDamaged)
{
    juce::XmlElement root ("VORANTState");
    // The name holds a two-byte UTF-8 character, so the round trip would show a reader that
    // handles ASCII only. fromUTF8 is needed because JUCE expects plain ASCII from an ordinary
    // char pointer.
    root.createNewChildElement ("UI")->setAttribute ("presetName", juce::String::fromUTF8 ("Gr\xc3\xbcn"));
    const auto good = stateBlock (root);
    const auto read = readStateChunk (good.getData(), (int) good.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getChildByName ("UI")->getStringAttribute ("presetName"), juce::String::fromUTF8 ("Gr\xc3\xbcn"));

    // Damaged copies of the same block: cut short, a broken UTF-8 sequence (which JUCE's own
    // reader runs past), a wrong magic number, a length of zero.
    const auto damaged = [&] (const std::function<void (juce::MemoryBlock&)>& damage)
    {
        auto copy = good;
        damage (copy);
        return readStateChunk (copy.getData(), (int) copy.getSize());
    };
    // Six bytes are the final NUL and five bytes of the text, so the length in the header now
    // promises more than the block holds.
    EXPECT_EQ (damaged ([] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 6); }), nullptr);
    EXPECT_EQ (damaged ([] (juce::MemoryBlock& b)
    {
        // The search skips the 8 header bytes, four for the magic number and four for the length.
        // indexOf counts characters, which equals bytes here because the text before presetName is
        // ASCII. The byte 0xff never occurs in valid UTF-8.
        const auto at = juce::String::fromUTF8 ((const char*) b.getData() + 8, (int) b.getSize() - 8).indexOf ("presetName");
        ASSERT_GT (at, 0);
        b[8 + at] = (char) 0xff;
    }), nullptr);
    EXPECT_EQ (damaged ([] (juce::MemoryBlock& b) { b[0] = 'x'; }), nullptr);
    // Bytes 4 to 7 are the text length. The text itself is still there, but a header that claims
    // none must not be read.
    EXPECT_EQ (damaged ([] (juce::MemoryBlock& b) { b[4] = b[5] = b[6] = b[7] = 0; }), nullptr);
    EXPECT_EQ (readStateChunk (nullptr, 0), nullptr);
}
