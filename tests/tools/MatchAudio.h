#pragma once

#include "meters/SampleFifo.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vorant::test
{
/** Plays seconds of noise into a tap as the audio thread does (kept only while the tap is
    enabled), 50 ms at a time, calling afterBlock after each block as a 50 ms timer would. */
inline void playNoise (SampleFifo& tap, double sampleRate, double seconds, juce::Random& random,
                       const std::function<void()>& afterBlock)
{
    const int block = juce::roundToInt (sampleRate * 0.05);
    std::vector<float> samples ((size_t) block);
    for (int b = juce::roundToInt (seconds / 0.05); b > 0; --b)
    {
        for (auto& s : samples)
            s = random.nextFloat() - 0.5f;
        const float* channels[] = { samples.data() };
        tap.push (channels, 1, block);
        afterBlock();
    }
}
} // namespace vorant::test
