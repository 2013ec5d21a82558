#pragma once

#include "dsp/EngineChoices.h"
#include "FilePlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vorant
{
/** The standalone application's two file players and the switches around them: the input
    file that may replace the live input, and the level-matched reference track that may
    replace the output. The processor shell owns one in the standalone application only and
    calls replaceInput and replaceOutput from its audio thread; the standalone bar and its
    model drive the players on the message thread. */
class StandalonePlayers
{
public:
    StandalonePlayers();

    /** Prepares both players for blocks of up to maxBlockSize samples at sampleRate. */
    void prepareToPlay (int maxBlockSize, double sampleRate);
    void releaseResources();

    /** The input file's samples in place of the live input while the source is the file.
        Audio thread. */
    void replaceInput (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Reads the reference track on (it keeps its place whether heard or not) and, while the
        reference is active, puts it at the reference gain in place of the output. Audio thread. */
    void replaceOutput (float* const* channels, int numChannels, int numSamples) noexcept;

    FilePlayer filePlayer, referencePlayer;
    std::atomic<bool> referenceActive { false };
    std::atomic<float> referenceGain { 1.0f };
    std::atomic<InputSource> inputSource { InputSource::filePlayer };

private:
    juce::AudioBuffer<float> referenceBuffer;
    std::atomic<int> maxBlock { 512 };

    JUCE_DECLARE_NON_COPYABLE (StandalonePlayers)
};
} // namespace vorant
