// The standalone player and export. FilePlayerReadBlock: CPU of the audio thread's block
// read, in ns per sample per channel, for a file at the device rate and one that is
// resampled (the read-ahead is kept filled, so only the copy is timed). OfflineRender:
// ms of CPU per second of stereo 48 kHz audio rendered with 8 Bell bands, per mode.

#include "audiofiles/AudioFormats.h"
#include "dsp/BandSettings.h"
#include "standalone/FilePlayer.h"
#include "standalone/OfflineRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace vorant;

namespace
{
// Writes a stereo 24-bit WAV of a steady tone and returns it; the caller deletes the file. The
// sine advances 0.05 radians per frame whatever the rate, so the pitch is about 382 Hz at 48 kHz
// and 351 Hz at 44.1 kHz. The whole signal is built in memory first: 30 s at 48 kHz is 1,440,000
// frames per channel.
juce::File writeToneFile (double rate, double seconds)
{
    auto file = juce::File::createTempFile (".wav");
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    // The writer owns the stream from here on, so the unique_ptr lets go of it; otherwise both
    // would delete it.
    stream.release();
    const int frames = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.3f * (float) std::sin (0.05 * i + c));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    // The writer goes out of scope on return, which completes the WAV header and closes the stream
    // before the caller opens the file.
    return file;
}

void FilePlayerReadBlock (benchmark::State& state)
{
    const double fileRate = (double) state.range (0);
    constexpr int block = 256;
    const auto file = writeToneFile (fileRate, 30.0);

    FilePlayer player;
    player.prepareToPlay (block, 48000.0);
    player.open (file);
    player.play();
    juce::AudioBuffer<float> buffer (2, block);

    double totalNs = 0.0;
    for (auto _ : state)
    {
        // Untimed: a pass starts its clock only once a full block is read ahead. This thread plays
        // the audio thread's part, so while the player waits for that thread, the loop has to call
        // readNextBlock itself or the wait would not end.
        while (player.isWaitingForAudioThread() || player.getReadAheadFrames() < block)
        {
            if (player.isWaitingForAudioThread())
                player.readNextBlock (buffer, 2, block);
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        const auto start = std::chrono::steady_clock::now();
        player.readNextBlock (buffer, 2, block);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (ns * 1.0e-9);
        totalNs += ns;
    }
    // Averaged over all passes: a block is 256 frames in 2 channels, so 5120 ns per block would
    // give 10 ns.
    state.counters["ns_per_sample_channel"] = totalNs / ((double) state.iterations() * block * 2);
    file.deleteFile();
}
// The count is fixed because the waits are left out of the manual time; a count chosen from such
// short reads could make the run very long.
BENCHMARK (FilePlayerReadBlock)->Arg (48000)->Arg (44100)->UseManualTime()->Iterations (20000);

void OfflineRender (benchmark::State& state)
{
    constexpr double seconds = 10.0;
    const auto input = writeToneFile (48000.0, seconds);
    const auto output = juce::File::createTempFile (".wav");
    juce::AudioFormatManager formats;
    registerPlayableFormats (formats);

    OfflineRenderer::Job job;
    job.input = input;
    job.output = output;
    job.globals.mode = choiceAt<ProcessingMode> ((int) state.range (0));
    // Eight bands an octave apart, from 60 Hz to 7680 Hz, boosting by 4 dB and cutting by 3 dB in
    // turn.
    for (int b = 0; b < 8; ++b)
    {
        job.bands[b].used = true;
        job.bands[b].freq = (float) (60.0 * std::pow (2.0, b));
        job.bands[b].gain = b % 2 == 0 ? 4.0f : -3.0f;
    }

    for (auto _ : state)
    {
        i18n::Phrase message;
        const auto start = std::chrono::steady_clock::now();
        OfflineRenderer::render (job, formats, nullptr, {}, message);
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (ms / 1000.0);
        // Each pass overwrites this, so the counter shows the last render: 500 ms for the 10 s
        // file would read 50.
        state.counters["ms_per_audio_second"] = ms / seconds;
    }
    input.deleteFile();
    output.deleteFile();
}
BENCHMARK (OfflineRender)->Arg (0)->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
