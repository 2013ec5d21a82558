/*
 * Checks audio export end to end on real files in a scratch folder. A test writes an input, builds
 * a Job from it, renders it, then reads the result back with the same format manager and compares
 * length, channels and samples. Most cases call the renderer synchronously through the fixture and
 * judge the text left in the shared message, while the last one runs an export in the background
 * and has to pump the message loop to hear of its end. Beside the sound, the cases pin down which
 * files remain on disk after success, cancellation and failure.
 */
#include "AudioFixtures.h"

#include "audiofiles/AudioFormats.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "standalone/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;
using namespace vorant::test;

namespace
{

// GoogleTest builds a new fixture for each test, so progress starts at 0 and message empty. Within
// one test both carry over from one render to the next.
struct Export : ::testing::Test
{
    // Formats must be registered before open() or render() runs, because a format manager without
    // formats finds no reader for a file.
    Export() { registerPlayableFormats (formats); }

    // Bands and globals keep the defaults of Job, which the tests below rely on to pass audio
    // through unchanged. A test that wants processing edits the returned copy.
    OfflineRenderer::Job job (const juce::File& input, const juce::File& output) const
    {
        OfflineRenderer::Job j;
        j.input = input;
        j.output = output;
        return j;
    }

    /** Renders j; message is the outcome's message in the current language. */
    bool render (const OfflineRenderer::Job& j, std::function<bool()> cancel = {})
    {
        // The phrase is turned into text on success and failure alike, so message describes the
        // latest call and can be streamed into a failed assertion.
        i18n::Phrase said;
        const bool ok = OfflineRenderer::render (j, formats, &progress, cancel, said);
        message = said.text();
        return ok;
    }

    // The manager hands over a raw pointer that the caller owns, and it is null when no registered
    // format can read the file.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f) { return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f)); }

    // A band counts only once it is marked used; fields not set here keep their defaults.
    // Frequency is in Hz, gain in dB.
    static BandSettings bell (float freq, float gain)
    {
        BandSettings b;
        b.used = true;
        b.freq = freq;
        b.gain = gain;
        return b;
    }

    /** RMS of channel 0 over [from, to). */
    double rms (juce::AudioFormatReader& r, int from, int to)
    {
        // The buffer holds just the window, so file sample "from" lands at index 0 and the level
        // is measured from 0, not from "from".
        juce::AudioBuffer<float> b ((int) r.numChannels, to - from);
        r.read (&b, 0, to - from, from, true, true);
        return (double) b.getRMSLevel (0, 0, to - from);
    }

    ScratchFolder scratch;
    juce::AudioFormatManager formats;
    std::atomic<float> progress { 0.0f };
    juce::String message;
};
} // namespace

TEST_F (Export, LinearPhaseKeepsTransientsWhereTheyAre)
{
    const auto in = scratch.file ("impulse.wav"), out = scratch.file ("impulse (VORANT).wav");
    // One non-zero sample at 22050, which is 0.5 s into a 10 s file, makes a shift of even one
    // sample visible.
    ASSERT_TRUE (writeWav (in, 44100.0, 2, 441000, [] (int, juce::int64 i) { return i == 22050 ? 0.5f : 0.0f; }));

    auto j = job (in, out);
    j.bands[0] = bell (2000.0f, 6.0f);
    // A linear phase filter delays its output, but its symmetric response keeps the largest sample
    // in the middle. The peak therefore stays at 22050 only if the renderer takes the delay out
    // again.
    j.globals.mode = vorant::ProcessingMode::linearPhase;
    ASSERT_TRUE (render (j)) << message;
    // The expected texts are English, so these checks depend on English being the current
    // language.
    EXPECT_EQ (message, "Exported impulse (VORANT).wav");
    EXPECT_GE (progress.load(), 1.0f);

    auto r = open (out);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->lengthInSamples, 441000);
    EXPECT_EQ (r->numChannels, 2u);
    EXPECT_EQ (r->sampleRate, 44100.0);
    EXPECT_EQ (r->bitsPerSample, 24u);

    juce::AudioBuffer<float> b (2, 441000);
    r->read (&b, 0, 441000, 0, true, true);
    for (int c = 0; c < 2; ++c)
    {
        // A strict comparison keeps the earliest of equal peaks. A silent channel would leave peak
        // at 0 and fail the check.
        int peak = 0;
        for (int i = 0; i < 441000; ++i)
            if (std::abs (b.getSample (c, i)) > std::abs (b.getSample (c, peak)))
                peak = i;
        EXPECT_EQ (peak, 22050) << "channel " << c;
    }
    EXPECT_FALSE (OfflineRenderer::partFileFor (out).exists());
}

TEST_F (Export, TheOutputHasTheInputsChannelsUpToTwo)
{
    // Six channels give jmin (6, 2) = 2 in the output. Channel c holds the constant 0.1 * (c + 1),
    // so the expected 0.1 and 0.2 show that the first two channels are kept in order and not mixed
    // with the others.
    for (const int channels : { 1, 2, 6 })
    {
        const auto in = scratch.file ("in" + juce::String (channels) + ".flac"), out = scratch.file ("out.wav");
        // FLAC through the same decoders as the player.
        {
            // The writer lives in its own scope because its destructor completes the FLAC file,
            // which must happen before the render reads it.
            auto stream = std::make_unique<juce::FileOutputStream> (in);
            std::unique_ptr<juce::AudioFormatWriter> w (juce::FlacAudioFormat().createWriterFor (stream.get(), 48000.0, (unsigned int) channels, 24, {}, 0));
            ASSERT_NE (w, nullptr);
            // A writer that was created owns the stream. Releasing it after the null check avoids
            // a double delete, and on failure the unique_ptr still frees it.
            stream.release();
            juce::AudioBuffer<float> b (channels, 4800);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.1f * (float) (c + 1), 4800);
            ASSERT_TRUE (w->writeFromAudioSampleBuffer (b, 0, 4800));
        }

        ASSERT_TRUE (render (job (in, out))) << message;
        auto r = open (out);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ ((int) r->numChannels, juce::jmin (channels, 2));
        EXPECT_EQ (r->lengthInSamples, 4800);
        juce::AudioBuffer<float> b ((int) r->numChannels, 4800);
        r->read (&b, 0, 4800, 0, true, true);
        for (int c = 0; c < (int) r->numChannels; ++c)
            EXPECT_NEAR (b.getSample (c, 2400), 0.1f * (float) (c + 1), 1.0e-5f) << channels << " channels, channel " << c;
    }
}

TEST_F (Export, CancellingLeavesNoPartFileAndTheOldTarget)
{
    const auto in = scratch.file ("long.wav"), out = scratch.file ("long.wav.out.wav");
    ASSERT_TRUE (writeWav (in, 48000.0, 2, 48000 * 5, [] (int, juce::int64) { return 0.1f; }));
    ASSERT_TRUE (out.replaceWithText ("the old export"));

    int blocks = 0;
    // The callback returns false three times and true on the fourth call, so the render is stopped
    // after it has begun.
    EXPECT_FALSE (render (job (in, out), [&] { return ++blocks > 3; }));
    EXPECT_EQ (message, "Export cancelled");
    EXPECT_EQ (out.loadFileAsString(), "the old export");
    // The two files are the input and the old target; a part file left behind would be a third.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (Export, APartFileOfTheUsersOwnIsLeftAlone)
{
    const auto in = scratch.file ("song.wav"), out = scratch.file ("song (VORANT).wav");
    ASSERT_TRUE (writeWav (in, 48000.0, 1, 4800, [] (int, juce::int64) { return 0.2f; }));
    // This is the name a part file would otherwise get, as "taken.part.wav" for "taken.wav" shows
    // further down. With the name in use, partFileFor has to choose another.
    const auto usersFile = scratch.file ("song (VORANT).part.wav");
    ASSERT_TRUE (usersFile.replaceWithText ("mine"));

    EXPECT_NE (OfflineRenderer::partFileFor (out), usersFile);
    ASSERT_TRUE (render (job (in, out))) << message;
    EXPECT_EQ (usersFile.loadFileAsString(), "mine");
    EXPECT_EQ (open (out)->lengthInSamples, 4800);
    // Input, export and the user's file make three, so the renderer's own part file is gone.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (Export, FailuresSayWhatWentWrong)
{
    const auto in = scratch.file ("in.wav");
    ASSERT_TRUE (writeWav (in, 48000.0, 1, 4800, [] (int, juce::int64) { return 0.2f; }));
    const auto junk = scratch.file ("junk.mp3");
    ASSERT_TRUE (junk.replaceWithText ("no audio here"));
    // This folder is deliberately not created, so no output can be opened inside it.
    const auto missingFolder = scratch.file ("missing");
    const auto folderTarget = scratch.file ("taken.wav");
    // Creating a file inside turns "taken.wav" into a folder that is not empty, which a finished
    // render cannot replace.
    ASSERT_TRUE (folderTarget.getChildFile ("inside").create().wasOk());

    EXPECT_FALSE (render (job (junk, scratch.file ("a.wav"))));
    EXPECT_EQ (message, "Could not read junk.mp3");

    EXPECT_FALSE (render (job (in, missingFolder.getChildFile ("a.wav"))));
    EXPECT_EQ (message, "Could not write to " + missingFolder.getFullPathName());

    // A target that cannot be replaced keeps the finished render beside it.
    EXPECT_FALSE (render (job (in, folderTarget)));
    EXPECT_EQ (message, "Could not replace " + folderTarget.getFullPathName());
    EXPECT_TRUE (scratch.file ("taken.part.wav").existsAsFile());
}

TEST_F (Export, AnEmptyInputGivesAnEmptyWav)
{
    const auto in = scratch.file ("empty.wav"), out = scratch.file ("empty out.wav");
    ASSERT_TRUE (writeWav (in, 48000.0, 2, 0, [] (int, juce::int64) { return 0.0f; }));

    // No frames is not an error: the result must still be a readable WAV with the input's channel
    // count.
    ASSERT_TRUE (render (job (in, out))) << message;
    EXPECT_EQ (message, "Exported empty out.wav");
    auto r = open (out);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->lengthInSamples, 0);
    EXPECT_EQ (r->numChannels, 2u);
}

// A file whose header promises 16 s and that holds 2 s exports as the 2 s it holds.
TEST_F (Export, AFileThatHoldsLessThanItsHeaderExportsWhatItHolds)
{
    const auto in = scratch.file ("cut.flac"), out = scratch.file ("cut out.wav");
    ASSERT_TRUE (writeCutFile (juce::FlacAudioFormat(), in, 48000.0, 1, 16.0, 2.0 / 16.0));
    // The length held is measured with the reader, not computed as 2 s, since a cut compressed
    // file need not end on an exact sample. The next check makes sure the file really falls short
    // of 16 s * 48000 = 768000 frames.
    const auto held = framesBeforeSilence (*open (in));
    ASSERT_LT (held, 48000 * 16);

    ASSERT_TRUE (render (job (in, out))) << message;
    auto r = open (out);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->lengthInSamples, held);
}

// An untagged MP3 file of variable bit rate exports as the frames it holds, not as the length
// JUCE estimates from its size, too long or too short.
TEST_F (Export, AnUntaggedVariableBitRateMp3ExportsTheFramesItHolds)
{
    constexpr int frames = 200;
    // The first frame has another bit rate than the rest. A length estimated from the file size at
    // the first rate is about 48 / 32 = 1.5 times the true one in the first case and 128 / 320 =
    // 0.4 times in the second.
    for (const auto& [first, rest] : { std::pair<int, int> { 32, 48 }, std::pair<int, int> { 320, 128 } })
    {
        SCOPED_TRACE (first);
        const auto in = scratch.file ("vbr.mp3"), out = scratch.file ("vbr out.wav");
        const auto data = untaggedVbrMp3 (frames, first, rest);
        ASSERT_TRUE (in.replaceWithData (data.getData(), data.getSize()));
        // The true length is 200 * 1152 = 230400 samples. Unless the reader's estimate is off by
        // more than 30 %, here 69120 samples, the case would prove nothing.
        ASSERT_GT (std::abs ((double) open (in)->lengthInSamples - frames * 1152.0), 0.3 * frames * 1152.0);

        ASSERT_TRUE (render (job (in, out))) << message;
        auto r = open (out);
        ASSERT_NE (r, nullptr);
        EXPECT_NEAR ((double) r->lengthInSamples, frames * 1152.0, 1152.0);
    }
}

// A WAV whose header states a size past the file's end, however large or wrong, exports as
// the frames that lie in the file.
TEST_F (Export, AWavHeaderStatingAnySizePastTheFileExportsTheFramesInTheFile)
{
    for (const auto& c : statedSizeCases())
    {
        SCOPED_TRACE (c.what);
        const auto in = scratch.file ("stated.wav"), out = scratch.file ("stated out.wav");
        const auto data = c.data();
        ASSERT_TRUE (in.replaceWithData (data.getData(), data.getSize()));

        ASSERT_TRUE (render (job (in, out))) << message;
        auto r = open (out);
        ASSERT_NE (r, nullptr);
        ASSERT_EQ (r->lengthInSamples, c.frames);
        // A case may hold no frames, so the buffer gets at least one sample while the read and the
        // loop below still cover zero.
        juce::AudioBuffer<float> b (1, (int) juce::jmax ((juce::int64) 1, c.frames));
        r->read (&b, 0, (int) c.frames, 0, true, false);
        float worst = 0.0f;
        for (int i = 0; i < (int) c.frames; ++i)
            worst = juce::jmax (worst, std::abs (b.getSample (0, i) - neverSilent (0, i)));
        EXPECT_LT (worst, 1.0e-3f) << "the flat EQ passes the file through";
    }
}

TEST_F (Export, TheJobComesFromTheSettingsAndAlwaysAppliesTheEq)
{
    EXPECT_EQ (exportTargetFor (scratch.file ("song.flac")), scratch.file ("song.wav"));
    EXPECT_EQ (exportTargetFor (scratch.file ("song")), scratch.file ("song.wav"));
    EXPECT_EQ (defaultExportFile (scratch.file ("take 3.mp3")), scratch.file ("take 3 (VORANT).wav"));

    VorantAudioProcessor processor;
    auto& tree = processor.parameters;
    // Bypass and level match are switched on in the processor so that the checks below can show
    // the job leaves both out.
    setParameterValue (tree, "bypass", 1.0f);
    setParameterValue (tree, "mode", 1.0f);
    setParameterValue (tree, "outputGain", -3.0f);
    setParameterValue (tree, "gainScale", 50.0f);
    // The band's frequency is not set, so the boost expected at 1 kHz rests on its default.
    setParameterValue (tree, bandParameterId (4, "used"), 1.0f);
    setParameterValue (tree, bandParameterId (4, "gain"), 12.0f);
    processor.setLevelMatch (true);

    const auto in = scratch.file ("tone.wav");
    ASSERT_TRUE (writeWav (in, 48000.0, 1, 48000, [] (int, juce::int64 i) { return (float) (0.1 * std::sin (2.0 * pi * 1000.0 * (double) i / 48000.0)); }));

    auto j = makeExportJob (processor, in, scratch.file ("tone out.wav"));
    EXPECT_FALSE (j.globals.bypass);
    EXPECT_FALSE (j.globals.levelMatch);
    EXPECT_EQ (j.globals.mode, vorant::ProcessingMode::naturalPhase);
    EXPECT_FLOAT_EQ (j.globals.outputGainDb, -3.0f);
    EXPECT_TRUE (j.bands[4].used);
    EXPECT_FLOAT_EQ (j.bands[4].gain, 6.0f); // gain scale applied, as the engine gets it

    // Even a job that asks for bypass renders with the EQ: +6 dB at 1 kHz, -3 dB output.
    j.globals.bypass = true;
    ASSERT_TRUE (render (j)) << message;
    auto r = open (j.output);
    ASSERT_NE (r, nullptr);
    // The input sine has an RMS of 0.1 / sqrt (2), about 0.0707, and +6 dB - 3 dB = +3 dB brings
    // it to about 0.1. The window from 24000 to 44000 stays clear of the start and end of the
    // file.
    EXPECT_NEAR (20.0 * std::log10 (rms (*r, 24000, 44000) / (0.1 / std::sqrt (2.0))), 3.0, 0.1);
}

TEST_F (Export, TheExportThreadReportsOnTheMessageThread)
{
    const auto in = scratch.file ("in.wav"), out = scratch.file ("out.wav");
    // Twenty seconds in high resolution linear phase keep the first export busy, so the second
    // start below meets one still running.
    ASSERT_TRUE (writeWav (in, 48000.0, 2, 48000 * 20, [] (int, juce::int64) { return 0.1f; }));

    OfflineRenderer renderer;
    bool done = false, ok = false;
    juce::String result;
    auto j = job (in, out);
    j.globals.mode = vorant::ProcessingMode::linearPhase;
    j.globals.lpres = vorant::LinearResolution::high;
    // The lambda writes plain locals without locking, which is sound because it runs on the
    // message thread, the one this test waits on.
    ASSERT_TRUE (renderer.start (j, [&] (bool success, const i18n::Phrase& text)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        done = true;
        ok = success;
        result = text.text();
    }));
    // A refused start returns false and must not call its callback either.
    EXPECT_FALSE (renderer.start (j, [] (bool, const i18n::Phrase&) { ADD_FAILURE() << "a second export ran"; }));

    ASSERT_TRUE (waitFor ([&]
    {
        // The test occupies the message thread itself, so it has to run the dispatch loop in short
        // slices. Without that the completion callback would not be delivered and done would stay
        // false until the wait runs out.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done;
    }, 60.0));
    EXPECT_TRUE (ok);
    EXPECT_EQ (result, "Exported out.wav");
    EXPECT_EQ (open (out)->lengthInSamples, 48000 * 20);
}
