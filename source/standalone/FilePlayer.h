#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace vorant
{

/** Plays one audio file into the processor in the standalone application (the input
    file or the reference track). The transport reads ahead on the "VORANT file reader"
    thread; readNextBlock runs on the audio thread. */
class FilePlayer
{
public:
    FilePlayer();
    ~FilePlayer();

    /** Audio thread: clears the first numChannels channels and, while prepared, pulls the
        next numSamples of the transport into them; a mono file feeds both channels. */
    void readNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    void prepareToPlay (int blockSize, double sampleRate);
    void releaseResources();

    /** Whether a file is loaded (its reader source is present). */
    bool hasFile() const noexcept { return fileLoaded.load (std::memory_order_acquire); }

    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::AudioTransportSource& getTransport() noexcept { return transport; }

private:
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread { "VORANT file reader" };
    juce::AudioTransportSource transport;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;

    std::atomic<bool> prepared { false };
    std::atomic<bool> fileLoaded { false };
    std::atomic<int> fileChannels { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayer)
};

} // namespace vorant
