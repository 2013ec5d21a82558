#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace vorant { class EqProcessor; }

namespace vorant
{
class StandalonePlayers;
/** The reference track: a finished song that plays in step with the input file and, while
    REF is selected, replaces the output at a level matched to the input. Message thread. */

/** The K-weighted mean-square level in dB of the first 30 s of a file (both channels of a
    stereo file, the first two of a wider one; of a file that holds less than its header
    promises, what it holds): no value when no reader opens it, its rate
    is not above 0, or it holds nothing but digital silence. Reads the file itself, so the
    players are not disturbed; blocks while it reads, decoding those 30 s once. */
std::optional<float> measureWeightedLevel (const juce::File& file, juce::AudioFormatManager& formats);

/** The gain in dB that brings the reference to the input's level: their difference, or 0
    when either level is missing. */
float referenceMatchDb (std::optional<float> inputLevel, std::optional<float> referenceLevel) noexcept;

/** Stores 10^(dB/20), dB limited to +-24, as the reference gain (0 for a value that is not
    a number). */
void setReferenceGainDb (StandalonePlayers& players, float db) noexcept;

/** Measures both players' files and sets the reference gain; 0 dB unless both are loaded
    and measurable. */
void updateReferenceLevel (StandalonePlayers& players);

/** The reference position that keeps it in step with the input: the input position modulo
    the reference length, 0 for a reference without length. */
double referencePositionFor (double inputPosition, double referenceLength) noexcept;

/** Moves the reference to the input's place and plays it while the input plays (or, with
    no input file, while REF is selected); otherwise pauses it. */
void syncReference (StandalonePlayers& players);

/** The MIX/REF switch chose index: REF (1) is active only while a reference is loaded.
    Stores the flag, syncs the reference and returns the index the switch must show. */
int selectMixOrReference (StandalonePlayers& players, int index);

/** The REF button's tooltip for a loaded reference at the given linear gain. */
juce::String referenceTooltip (const juce::String& referenceName, float linearGain);
} // namespace vorant
