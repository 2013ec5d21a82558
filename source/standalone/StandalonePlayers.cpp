/*
 * Overwrites the caller's blocks with file audio: replaceInput while the file is the source,
 * replaceOutput while the reference is active. The switches are independent atomics read once per
 * call, so a change made on the message thread takes effect at a later block.
 */
#include "StandalonePlayers.h"

namespace vorant
{
StandalonePlayers::StandalonePlayers()
{
    // Allocated once here, so replaceOutput needs no new memory on the audio thread.
    referenceBuffer.setSize (2, 4096, false, false, true);
}

void StandalonePlayers::prepareToPlay (int maxBlockSize, double sampleRate)
{
    // At least 1, because replaceOutput advances by this value and a step of 0 would loop for
    // ever.
    maxBlock.store (juce::jmax (1, maxBlockSize));
    filePlayer.prepareToPlay (maxBlockSize, sampleRate);
    referencePlayer.prepareToPlay (juce::jmin (referenceBuffer.getNumSamples(), maxBlockSize), sampleRate);
}

void StandalonePlayers::releaseResources()
{
    filePlayer.releaseResources();
    referencePlayer.releaseResources();
}

void StandalonePlayers::replaceInput (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (inputSource.load (std::memory_order_relaxed) != InputSource::filePlayer)
        return;

    juce::AudioBuffer<float> main (channels, numChannels, numSamples);
    filePlayer.readNextBlock (main, numChannels, numSamples);
}

void StandalonePlayers::replaceOutput (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (! referencePlayer.hasFile())
        return;

    const bool active = referenceActive.load (std::memory_order_relaxed);
    const float gain = referenceGain.load (std::memory_order_relaxed);
    // Stays within both the prepared size and the scratch buffer: 1000 samples at a maximum of 512
    // are read as 512 and 488.
    const int chunk = juce::jmin (maxBlock.load (std::memory_order_relaxed), referenceBuffer.getNumSamples());

    for (int pos = 0; pos < numSamples; pos += chunk)
    {
        const int len = juce::jmin (numSamples - pos, chunk);
        // There are two scratch channels, so numChannels must be at most 2.
        float* refChannels[2] = { referenceBuffer.getWritePointer (0), referenceBuffer.getWritePointer (1) };
        juce::AudioBuffer<float> ref (refChannels, numChannels, len);
        referencePlayer.readNextBlock (ref, numChannels, len);

        if (active)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::copyWithMultiply (channels[c] + pos, refChannels[c], gain, len);
    }
}
} // namespace vorant
