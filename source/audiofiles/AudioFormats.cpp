// The registration of the program's audio formats (AudioFormats.h).

#include "AudioFormats.h"

#include "OpusAudioFormat.h"

namespace vorant
{
void registerPlayableFormats (juce::AudioFormatManager& formats)
{
    // Without this test a second call would add another instance of each format to the manager's
    // list.
    if (formats.getNumKnownFormats() > 0)
        return;

    // The manager owns the objects it is given, so nothing here deletes them.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new OpusAudioFormat(), false);
    formats.registerFormat (new juce::MP3AudioFormat(), false);
}
} // namespace vorant
