#include "FilePlayer.h"

namespace vorant
{

FilePlayer::FilePlayer()
{
    formatManager.registerBasicFormats();
    readAheadThread.startThread();
}

FilePlayer::~FilePlayer()
{
    transport.setSource (nullptr);
    fileLoaded.store (false, std::memory_order_release);
    readerSource.reset();
    readAheadThread.stopThread (2000);
}

void FilePlayer::readNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    numChannels = juce::jmin (numChannels, buffer.getNumChannels());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (! buffer.hasBeenCleared())
        for (int c = 0; c < numChannels; ++c)
            buffer.clear (c, 0, numSamples);

    if (! prepared.load (std::memory_order_acquire))
        return;

    float* channels[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    juce::AudioBuffer<float> view (channels, juce::jmin (numChannels, 2), numSamples);
    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, numSamples));

    if (numChannels > 1 && fileChannels.load (std::memory_order_relaxed) == 1)
        juce::FloatVectorOperations::copy (channels[1], channels[0], numSamples);
}

void FilePlayer::prepareToPlay (int blockSize, double sampleRate)
{
    transport.prepareToPlay (juce::jmax (1, blockSize), sampleRate);
    prepared.store (true, std::memory_order_release);
}

void FilePlayer::releaseResources()
{
    prepared.store (false, std::memory_order_release);
    transport.releaseResources();
}

} // namespace vorant
