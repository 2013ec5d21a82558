#pragma once

// What the editor's cost is measured with while audio plays (the benchmarks and the programs
// scripts/editor-cpu.sh runs): the case a program shows, a moving tone with noise, and a
// thread that stands in for an audio device.

#include "support/GraphScenes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace vorant::bench
{
/** What a playing program's window shows: the editor (or an empty window of its size) with its
    bands, at a size in the editor's pixels and an interface scale, which makes the window that
    much larger. */
struct PlayingCase
{
    bool editor = true;
    test::GraphBands bands = test::GraphBands::none;
    int width = 1440, height = 900;
    float scale = 1.0f;
};

/** c with what the arguments from first on name: bands=none|static|dynamic, size=WxH and
    scale=S (0.75 to 2); what they do not name keeps c's. Null for an argument that means
    nothing. */
inline std::optional<PlayingCase> playingCase (PlayingCase c, int first, int argc, char** argv)
{
    for (int i = first; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto value = arg.fromFirstOccurrenceOf ("=", false, false);
        if (arg.startsWith ("bands=") && (value == "none" || value == "static" || value == "dynamic"))
            c.bands = value == "none" ? test::GraphBands::none
                    : value == "static" ? test::GraphBands::staticBells : test::GraphBands::dynamicBells;
        else if (arg.startsWith ("size=") && value.containsChar ('x'))
        {
            c.width = value.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            c.height = value.fromFirstOccurrenceOf ("x", false, false).getIntValue();
            if (c.width < 100 || c.height < 100)
                return std::nullopt;
        }
        else if (arg.startsWith ("scale=") && value.getFloatValue() >= 0.75f && value.getFloatValue() <= 2.0f)
            c.scale = value.getFloatValue();
        else
            return std::nullopt;
    }
    return c;
}

/** A tone gliding between 20 and 420 Hz with noise at -26 dB, the same in every channel. */
class MovingTone
{
public:
    explicit MovingTone (double sampleRate) : rate (sampleRate) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            phase += 1.0 / rate;
            const float tone = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 200.0 * std::sin (phase)) * phase);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, tone + noise (random));
        }
    }

private:
    double rate, phase = 0.0;
    std::mt19937 random { 7 };
    std::uniform_real_distribution<float> noise { -0.05f, 0.05f };
};

/** A thread that stands in for an audio device: it hands process stereo blocks of the moving
    tone in real time until the object goes. */
class PlayingDevice
{
public:
    PlayingDevice (double rate, int blockSize, std::function<void (juce::AudioBuffer<float>&)> process)
        : thread ([this, rate, blockSize, process = std::move (process)]
                  {
                      juce::AudioBuffer<float> buffer (2, blockSize);
                      MovingTone tone (rate);
                      const auto period = std::chrono::duration<double> (blockSize / rate);
                      auto next = std::chrono::steady_clock::now();
                      while (running.load())
                      {
                          tone.fill (buffer);
                          process (buffer);
                          next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                          std::this_thread::sleep_until (next);
                      }
                  })
    {
    }

    ~PlayingDevice()
    {
        running.store (false);
        thread.join();
    }

private:
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace vorant::bench
