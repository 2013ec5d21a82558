// What opening an audio file in the standalone bar holds the message thread for, in ms per
// opening, for files of 10 minutes: FileOpening times the bar's whole open of an input file
// (the input player's open, then the reference level of both files, with a 10 s WAV reference
// loaded); ReferenceLevel times the level of the 10-minute file alone, which reads its first
// 30 s. WAV and FLAC are 44.1 kHz stereo 16-bit music-like tones; no MP3 encoder is at hand, so
// the MP3 files are silent 128 kbit/s frames as the tests make them (they decode faster than
// music), one after a Xing tag that promises a frame count and one without.

#include "standalone/AudioFixtures.h"

#include "audiofiles/AudioFormats.h"
#include "standalone/FilePlayer.h"
#include "standalone/ReferenceTrack.h"
#include "standalone/StandaloneBarModel.h"
#include "standalone/StandalonePlayers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace vorant;

namespace
{
enum class Kind { wav, flac, mp3Tagged, mp3Untagged };

constexpr double fileSeconds = 600.0;

juce::File writeLongFile (Kind kind)
{
    const auto file = juce::File::createTempFile (kind == Kind::wav ? ".wav" : kind == Kind::flac ? ".flac" : ".mp3");
    if (kind == Kind::mp3Tagged || kind == Kind::mp3Untagged)
    {
        const int frames = (int) std::ceil (fileSeconds * 44100.0 / 1152.0);
        const auto data = test::silentMp3 (frames, kind == Kind::mp3Tagged ? frames : -1);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    // A chord whose partials drift, so that FLAC has something to predict but not everything.
    const auto tone = [] (int channel, juce::int64 i)
    {
        const double t = (double) i / 44100.0;
        return (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + channel) * t)
                        + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t * (1.0 + 0.001 * std::sin (t)))
                        + 0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 1763.0 * t));
    };
    const auto frames = (juce::int64) (fileSeconds * 44100.0);
    if (kind == Kind::wav)
        test::writeAudio (juce::WavAudioFormat(), file, 44100.0, 2, frames, tone, 16);
    else
        test::writeAudio (juce::FlacAudioFormat(), file, 44100.0, 2, frames, tone, 16);
    return file;
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void FileOpening (benchmark::State& state, Kind kind)
{
    const auto file = writeLongFile (kind);
    const auto reference = juce::File::createTempFile (".wav"), other = juce::File::createTempFile (".wav");
    test::writeWav (reference, 44100.0, 2, 441000, test::neverSilent, 16);
    test::writeWav (other, 44100.0, 2, 4410, test::neverSilent, 16);

    StandalonePlayers players;
    players.prepareToPlay (512, 48000.0);
    juce::String error;
    openReferenceFile (players, reference, error);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool opened = openInputFile (players, file, error);
        state.SetIterationTime (msSince (start) / 1000.0);
        if (! opened)
            state.SkipWithError (error.toRawUTF8());

        // A short file in its place ends the reader thread's count of the long one, which
        // would otherwise compete with the next opening.
        players.filePlayer.open (other);
    }

    for (const auto& f : { file, reference, other })
        f.deleteFile();
}
BENCHMARK_CAPTURE (FileOpening, wav, Kind::wav)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (FileOpening, flac, Kind::flac)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (FileOpening, mp3_tagged, Kind::mp3Tagged)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (FileOpening, mp3_untagged, Kind::mp3Untagged)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

void ReferenceLevel (benchmark::State& state, Kind kind)
{
    const auto file = writeLongFile (kind);
    juce::AudioFormatManager formats;
    registerPlayableFormats (formats);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (measureWeightedLevel (file, formats));
        state.SetIterationTime (msSince (start) / 1000.0);
    }
    file.deleteFile();
}
BENCHMARK_CAPTURE (ReferenceLevel, wav, Kind::wav)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (ReferenceLevel, flac, Kind::flac)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (ReferenceLevel, mp3_tagged, Kind::mp3Tagged)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (ReferenceLevel, mp3_untagged, Kind::mp3Untagged)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace
