#pragma once

// Ogg Opus reading, which JUCE 7 lacks.

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorant
{
/**
    Reads Ogg Opus files (".opus") through libopusfile, which JUCE 7 lacks. Opus always
    decodes at 48 kHz; the reader reports the stream's channel count and its length from
    the decoder's total, and seeks sample-exactly. Reading only: createWriterFor gives none.
*/
class OpusAudioFormat : public juce::AudioFormat
{
public:
    OpusAudioFormat();
    ~OpusAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};
} // namespace vorant
