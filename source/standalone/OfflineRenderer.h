#pragma once

#include "dsp/BandSettings.h"
#include "settings/Translations.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
/**
    Renders an audio file through a private EqEngine into a 24-bit WAV file on the
    "VORANT export" thread (low priority, one render at a time), so that playback and
    editing go on undisturbed.

    The output has the input's rate, channel count (1 or 2; the first two of a wider
    file) and frame count, latency-compensated. It is written to a part file beside the
    target, under a name that did not exist before, and renamed over the target in one
    step only when complete, so a failed or cancelled render leaves any earlier target
    as it was.

    Threads: start, cancel (signalThreadShouldExit) and the destructor on the message
    thread; the completion is posted to the message thread. Only the progress and the
    thread's exit flag are shared with the render.
*/
class OfflineRenderer : public juce::Thread
{
public:
    /** The render request, copied when an export starts, so later edits do not reach it. */
    struct Job
    {
        juce::File input, output;
        BandSettings bands[numBands]; // as the engine gets them
        EngineGlobals globals;
    };

    /** The outcome, with the message that says it, in the language of whoever shows it. */
    using Completion = std::function<void (bool ok, const i18n::Phrase& message)>;

    OfflineRenderer();
    /** Stops the thread, waiting up to 10 s. */
    ~OfflineRenderer() override;

    /** Starts rendering job; false (and onDone dropped) while a render runs or when the
        thread cannot start. onDone is called on the message thread with the outcome. */
    bool start (const Job& job, Completion onDone);

    /** The processed fraction of the input (slightly above 1 while the latency tail is
        flushed). Any thread. */
    float getProgress() const noexcept { return progress.load (std::memory_order_relaxed); }

    /** The render itself, on the calling thread. cancel is polled once per 4096-sample
        block; progress (when given) receives the processed fraction. message is set in
        every outcome. */
    static bool render (const Job& job, juce::AudioFormatManager& formats, std::atomic<float>* progress,
                        const std::function<bool()>& cancel, i18n::Phrase& message);

    /** The part file a render of target writes first: "<name>.part.wav" beside it, or
        a numbered variant when a file of that name exists. */
    static juce::File partFileFor (const juce::File& target);

private:
    void run() override;

    Job job;
    Completion onDone;
    std::atomic<float> progress { 0.0f };
    juce::AudioFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineRenderer)
};

/** The file an export of chosen writes: chosen with its extension replaced by ".wav". */
juce::File exportTargetFor (const juce::File& chosen);

/** The export chooser's suggestion: "<input name> (VORANT).wav" beside the input. */
juce::File defaultExportFile (const juce::File& input);

/** A render request for input into target from the processor's current settings: the bands
    as the engine gets them, input and output gain, automatic gain, invert, mode, Linear
    Phase resolution and character; bypass and level match off, as an export always
    applies the equaliser and never the level match. Message thread. */
OfflineRenderer::Job makeExportJob (EqProcessor& processor, const juce::File& input, const juce::File& target);
} // namespace vorant
