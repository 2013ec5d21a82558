/*
 * Renders an audio file through the equaliser into a new WAV file on a background thread. The
 * settings are first gathered into a job; starting copies that job and launches the thread, which
 * renders it and posts the result to the message thread. Rendering writes to a part file beside
 * the target and renames it over the target only once the audio and header are flushed. A failed
 * write or a cancel therefore leaves an existing target as it was. Progress and cancelling are
 * handled once per block.
 */
#include "OfflineRenderer.h"

#include "audiofiles/AudioFileLength.h"
#include "audiofiles/AudioFormats.h"
#include "engine/EqEngine.h"
#include "engine/Latency.h"
#include "processor/EqProcessor.h"
#include "settings/Translations.h"

#include <cstdio>
#include <limits>

namespace vorant
{
namespace
{
constexpr int renderBlock = 4096;
constexpr int outputBufferBytes = 32768;
constexpr int exportBits = 24;

/** Puts source in place of target in one rename, so the target is never missing: either
    the old file or the complete new one stands there. */
bool replaceInOneStep (const juce::File& source, const juce::File& target)
{
    // The part file is a sibling of the target, so the rename stays within one directory and moves
    // no audio data.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

// An unknown id, NaN or infinity reads as 0: a gain of 0 dB, a switch that is off, or choice index
// 0.
float rawValue (EqProcessor& processor, const char* id)
{
    auto* value = processor.parameters.getRawParameterValue (id);
    const float v = value != nullptr ? value->load() : 0.0f;
    return std::isfinite (v) ? v : 0.0f;
}
} // namespace

OfflineRenderer::OfflineRenderer() : juce::Thread ("VORANT export") {}

OfflineRenderer::~OfflineRenderer()
{
    // The thread uses this object's job, formats and progress, so it has to end before they are
    // destroyed. The render loop polls the exit flag before each block.
    stopThread (10000);
}

bool OfflineRenderer::start (const Job& newJob, Completion completion)
{
    // The running thread reads the members assigned below without a lock, so they may change only
    // while it is stopped.
    if (isThreadRunning())
        return false;

    registerPlayableFormats (formats);
    job = newJob;
    onDone = std::move (completion);
    progress.exchange (0.0f);
    return startThread (juce::Thread::Priority::low);
}

void OfflineRenderer::run()
{
    i18n::Phrase message;
    const bool ok = render (job, formats, &progress, [this] { return threadShouldExit(); }, message);

    // Nothing is delivered once the message manager is gone.
    juce::MessageManager::callAsync ([done = onDone, ok, message]
    {
        // Works on captured copies only, because the renderer may be gone by the time the message
        // thread gets here.
        if (done)
            done (ok, message);
    });
}

juce::File OfflineRenderer::partFileFor (const juce::File& target)
{
    // For example, song.wav is written as song.part.wav first.
    const auto part = target.getSiblingFile (target.getFileNameWithoutExtension() + ".part.wav");
    // Never the user's own file that happens to carry that name.
    return part.exists() ? part.getNonexistentSibling (true) : part;
}

bool OfflineRenderer::render (const Job& job, juce::AudioFormatManager& formats, std::atomic<float>* progress,
                              const std::function<bool()>& cancel, i18n::Phrase& message)
{

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (job.input));
    // The negated comparison also rejects a NaN sample rate.
    if (reader == nullptr || ! (reader->sampleRate > 0.0))
    {
        message = i18n::Phrase ("Could not read {file}", { { "file", job.input.getFileName() } });
        return false;
    }

    const int ch = juce::jlimit (1, 2, (int) reader->numChannels);
    const double fs = reader->sampleRate;
    // A file that holds less than its header promises is exported for what it holds, and one
    // whose header is damaged for all it holds, which its reader gives only within its length.
    const auto frames = heldFramesUpTo (job.input, *reader, std::numeric_limits<juce::int64>::max(), cancel);
    reader->lengthInSamples = frames;
    // Checked before the part file is created, so a cancel during the count leaves nothing to
    // delete.
    if (cancel && cancel())
    {
        message = i18n::Phrase ("Export cancelled");
        return false;
    }

    const auto part = partFileFor (job.output);
    auto stream = std::make_unique<juce::FileOutputStream> (part, outputBufferBytes);

    if (! stream->openedOk())
    {
        message = i18n::Phrase ("Could not write to {file}", { { "file", job.output.getParentDirectory().getFullPathName() } });
        return false;
    }

    // Kept for asking the stream's status after the writer has taken ownership; it is valid only
    // until the writer is reset.
    auto* fileStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (fileStream, fs, (unsigned int) ch, exportBits, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        part.deleteFile();
        message = i18n::Phrase ("Could not create the WAV writer");
        return false;
    }
    stream.release(); // the writer owns and closes it

    const auto discardPart = [&]
    {
        // The writer goes first because that closes the file, and an open file cannot be deleted
        // on every platform.
        writer.reset();
        part.deleteFile();
    };

    auto engine = std::make_unique<EqEngine>();
    for (int i = 0; i < numBands; ++i)
        engine->setBand (i, job.bands[i]);

    auto globals = job.globals;
    globals.bypass = false;
    engine->setGlobals (globals);
    engine->prepare (fs, ch);

    // Two channels even for a mono file, since both read pointers are taken below.
    juce::AudioBuffer<float> buffer (2, renderBlock);
    const int latency = latencySamplesFor (engine->getActiveMode(), engine->getActiveLpres(), engine->isSpectralActive(), fs);
    const auto total = frames + latency;
    // With 10000 frames and a latency of 1000, the blocks are 4096, 4096 and 2808. The first loses
    // 1000 frames, so 3096 + 4096 + 2808 = 10000 are written, aligned with the input.
    juce::int64 skip = latency;
    bool cancelled = false;

    for (juce::int64 pos = 0; pos < total; pos += renderBlock)
    {
        if (cancel && cancel())
        {
            cancelled = true;
            break;
        }

        const int k = (int) juce::jmin ((juce::int64) renderBlock, total - pos);
        // Processing is in place, so without this the part of a block past the input's end would
        // feed earlier output back in.
        buffer.clear();

        // Past the input's end the engine is fed silence, which flushes its latency.
        if (pos < frames)
            reader->read (&buffer, 0, (int) juce::jmin (frames - pos, (juce::int64) k), pos, true, ch == 2);

        engine->process (buffer.getArrayOfWritePointers(), ch, k, nullptr, 0);

        // A latency longer than a block is spread out: 5000 drops all 4096 frames of the first
        // block, then 904 of the second.
        const int s = (int) juce::jmin (skip, (juce::int64) k);
        skip -= s;

        if (k > s)
        {
            const float* out[2] = { buffer.getReadPointer (0, s), buffer.getReadPointer (1, s) };
            if (! writer->writeFromFloatArrays (out, ch, k - s) || fileStream->getStatus().failed())
            {
                discardPart();
                message = i18n::Phrase ("Writing failed (disk full?)");
                return false;
            }
        }

        if (progress != nullptr)
            progress->exchange ((float) ((double) (pos + k) / (double) juce::jmax (frames, (juce::int64) 1)));
    }

    if (cancelled)
    {
        discardPart();
        message = i18n::Phrase ("Export cancelled");
        return false;
    }

    // Completing the header is a write as well; a full disk must not pass as success.
    const bool headerWritten = writer->flush();
    // Pushes out what the stream still buffers, so that a late write error shows in the status
    // before the target is replaced.
    fileStream->flush();
    if (! headerWritten || fileStream->getStatus().failed())
    {
        discardPart();
        message = i18n::Phrase ("Writing failed (disk full?)");
        return false;
    }
    // Closes the part file before it is renamed.
    writer.reset();

    if (! replaceInOneStep (part, job.output))
    {
        message = i18n::Phrase ("Could not replace {file}", { { "file", job.output.getFullPathName() } });
        return false;
    }

    message = i18n::Phrase ("Exported {file}", { { "file", job.output.getFileName() } });
    return true;
}

//==============================================================================
juce::File exportTargetFor (const juce::File& chosen)
{
    return chosen.withFileExtension (".wav");
}

juce::File defaultExportFile (const juce::File& input)
{
    // The added suffix keeps the default target from being the input itself, even when that is a
    // WAV file.
    return input.getSiblingFile (input.getFileNameWithoutExtension() + " (VORANT).wav");
}

// Takes the settings as values, so parameter changes made during the export do not reach it.
OfflineRenderer::Job makeExportJob (EqProcessor& processor, const juce::File& input, const juce::File& target)
{
    OfflineRenderer::Job job;
    job.input = input;
    job.output = target;

    processor.getEffectiveBands (job.bands);

    auto& g = job.globals;
    g.inputGainDb = rawValue (processor, "inputGain");
    g.outputGainDb = rawValue (processor, "outputGain");
    g.autoGain = rawValue (processor, "autoGain") >= 0.5f;
    g.invert = rawValue (processor, "invert") >= 0.5f;
    // Choices are stored as floats, so the index is rounded rather than truncated: 1.9999 gives 2.
    g.mode = choiceAt<ProcessingMode> (juce::roundToInt (rawValue (processor, "mode")));
    g.lpres = choiceAt<LinearResolution> (juce::roundToInt (rawValue (processor, "lpres")));
    g.character = choiceAt<Character> (juce::roundToInt (rawValue (processor, "character")));
    g.bypass = false;
    g.levelMatch = false;
    return job;
}
} // namespace vorant
