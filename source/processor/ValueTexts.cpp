// The value texts and their parsing (ValueTexts.h).

#include "ValueTexts.h"

#include <cmath>

namespace vorant
{

// Turns values into display text and typed text back into values. The formatters choose unit and
// decimals by magnitude and share formatDecimals for fixed notation. Frequency entry tries a note
// name first and falls back to a number with an optional "k"; notes become hertz through
// noteFrequency, the inverse of the scale nearestNote rounds on. The parsers do not limit their
// results to a parameter's range.
const juce::StringArray& bandTypeNames()
{
    static const juce::StringArray names { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut",
                                           "Notch", "Band Pass", "Tilt Shelf", "All Pass", "Flat Tilt" };
    return names;
}

const juce::StringArray& placementNames()
{
    static const juce::StringArray names { "Stereo", "Left", "Right", "Mid", "Side" };
    return names;
}

const juce::StringArray& slopeNames()
{
    static const juce::StringArray names { "3 dB/oct", "6 dB/oct", "9 dB/oct", "12 dB/oct", "15 dB/oct",
                                           "18 dB/oct", "24 dB/oct", "30 dB/oct", "36 dB/oct", "48 dB/oct",
                                           "72 dB/oct", "96 dB/oct", "Brickwall" };
    return names;
}

juce::String formatDecimals (double value, int decimals)
{
    // juce::String takes a count of 0 as no fixed notation, so whole numbers go through roundToInt
    // instead.
    if (decimals >= 1)
        return juce::String (value, decimals);

    return juce::String (juce::roundToInt (value));
}

juce::String formatDecibels (double value, int decimals, bool withUnit)
{
    auto number = formatDecimals (value, decimals);
    // The test works on the rounded text, not the value: -0.04 at one decimal consists only of
    // "-", "0" and ".", while 0.3 keeps its 3 and becomes "+0.3". Negative numbers bring their own
    // sign.
    juce::String text;
    // A value that rounds to zero reads as zero, with no sign either way ("0.0", not "-0.0").
    if (number.removeCharacters ("-0.").isEmpty())
        text = number.removeCharacters ("-");
    else
        text << (value > 0.0 ? "+" : "") << number;

    if (withUnit)
        text << " dB";

    return text;
}

juce::String formatFrequency (double hz, bool longUnit)
{
    // Decimals shrink as the value grows, keeping about three significant digits: 12500 gives
    // "12.5k", 1250 gives "1.25k".
    if (hz >= 10000.0)
        return formatDecimals (hz / 1000.0, 1) + (longUnit ? " kHz" : "k");

    if (hz >= 1000.0)
        return formatDecimals (hz / 1000.0, 2) + (longUnit ? " kHz" : "k");

    if (hz >= 100.0)
        return juce::String (juce::roundToInt (hz)) + (longUnit ? " Hz" : "");

    return formatDecimals (hz, 1) + (longUnit ? " Hz" : "");
}

juce::String formatQ (double q)
{
    return formatDecimals (q, q < 10.0 ? 2 : 1);
}

juce::String formatMilliseconds (double ms)
{
    if (ms >= 1000.0)
        return formatDecimals (ms / 1000.0, 2) + " s";

    return formatDecimals (ms, ms < 10.0 ? 1 : 0) + " ms";
}

double parseMillisecondsText (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    const auto value = lower.retainCharacters ("0123456789.").getDoubleValue();
    // "ms" contains an "s" too, so it has to be ruled out before the text counts as seconds.
    return ! lower.contains ("ms") && lower.contains ("s") ? value * 1000.0 : value;
}

double noteFrequency (double midiNote)
{
    // Twelve semitones double the frequency: note 81 gives 880 Hz, note 57 gives 220 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

int nearestNote (double hz)
{
    // Rounds in semitones, not hertz: 450 Hz lies about 0.39 above note 69 and gives 69.
    return juce::roundToInt (12.0 * std::log2 (hz / 440.0) + 69.0);
}

std::optional<double> parseNoteName (const juce::String& text)
{
    const auto s = text.trim().removeCharacters (" ");

    if (s.isEmpty())
        return std::nullopt;

    int semitone = 0;

    switch (juce::CharacterFunctions::toUpperCase (s[0]))
    {
        case 'C': semitone = 0; break;
        case 'D': semitone = 2; break;
        case 'E': semitone = 4; break;
        case 'F': semitone = 5; break;
        case 'G': semitone = 7; break;
        case 'A': semitone = 9; break;
        case 'B': semitone = 11; break;
        default:  return std::nullopt;
    }

    int prefix = 1;

    if (s[1] == '#')
    {
        semitone += 1;
        prefix = 2;
    }
    else if (s[1] == 'b' && s.length() >= 3)
    {
        // The length check above keeps a bare "Bb" from being read as a flat without an octave.
        // "Cb4" goes to -1 here and ends as note 59, the same key as B3.
        semitone -= 1;
        prefix = 2;
    }

    const auto rest = s.substring (prefix);

    // The first sign after the rest's first character starts the cents; a leading "-"
    // belongs to the octave, so negative octaves read as such.
    int split = -1;
    for (int i = 1; i < rest.length(); ++i)
    {
        if (rest[i] == '+' || rest[i] == '-')
        {
            split = i;
            break;
        }
    }

    const auto octavePart = split < 0 ? rest : rest.substring (0, split);
    const auto centsPart = split < 0 ? juce::String() : rest.substring (split);

    // Turns away words that merely start with a note letter, so the caller can try them as
    // numbers.
    if (octavePart.isEmpty() || ! octavePart.containsOnly ("-0123456789"))
        return std::nullopt;

    const int octave = octavePart.getIntValue();
    const double cents = centsPart.isEmpty() ? 0.0 : centsPart.getDoubleValue();

    // Octave -1 starts at note 0, hence the + 1. "C#2+13" gives 1 + 36 + 0.13 = 37.13, and "A-1"
    // gives note 9, 13.75 Hz.
    return noteFrequency (semitone + 12.0 * (octave + 1) + cents / 100.0);
}

double parseFrequencyText (const juce::String& text)
{
    // Safe to try first, since a note must begin with a letter from A to G and a plain number
    // never does.
    if (const auto note = parseNoteName (text))
        return *note;

    const auto s = text.trim().toLowerCase().removeCharacters (" ");
    const bool kilo = s.containsChar ('k');
    const double number = s.retainCharacters ("0123456789.-").getDoubleValue();

    // "1.2 kHz" gives 1200; text without digits gives 0.
    return kilo ? number * 1000.0 : number;
}

} // namespace vorant
