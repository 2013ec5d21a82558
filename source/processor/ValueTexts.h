#pragma once

// How values read and parse as text: frequencies, gains, Q, times, notes and the names of
// the band types, placements and slopes.

#include <juce_core/juce_core.h>
#include <optional>

namespace vorant
{

/** Display lists in value order; the parameter layout and the preset XML code depend on it. */
const juce::StringArray& bandTypeNames();
const juce::StringArray& placementNames();
const juce::StringArray& slopeNames();

/** Fixed notation with exactly `decimals` digits; 0 or fewer gives a rounded integer (halves to even). */
juce::String formatDecimals (double value, int decimals);

/** "+" for values above zero, the number, and " dB" when withUnit is set; a value that
    rounds to zero at that many decimals has no sign ("0.0 dB" for -0.04 and for 0.04). */
juce::String formatDecibels (double value, int decimals, bool withUnit);

/** "440", "99.5", "1.00k", "12.5k"; longUnit gives "440 Hz", "1.00 kHz". */
juce::String formatFrequency (double hz, bool longUnit);

/** Two decimals below 10, one from 10 on. */
juce::String formatQ (double q);

/** "0.1 ms", "10 ms", "250 ms"; from 1000 ms the seconds with two decimals, "1.50 s". */
juce::String formatMilliseconds (double ms);

/** Typed milliseconds: the digits and points of the text as a number, times 1000 when the
    text says "s" but not "ms" ("1.5 s" is 1500, "250ms" and "250" are 250). A minus sign is
    dropped and text without digits reads as 0; the parameter clamps the result. */
double parseMillisecondsText (const juce::String& text);

/** The frequency of a MIDI note number, 69 being A4 at 440 Hz and 60 C4; fractional notes lie
    between (n - 0.5 and n + 0.5 are the edges of note n's key). */
double noteFrequency (double midiNote);

/** The MIDI note nearest a frequency above 0 Hz. */
int nearestNote (double hz);

/** A note name such as "A4", "C#2+13", "Bb3" or "A-1" as a frequency (A4 = 440 Hz). */
std::optional<double> parseNoteName (const juce::String& text);

/** A frequency from a note name, a plain number or a number with "k"; not limited to any range. */
double parseFrequencyText (const juce::String& text);

} // namespace vorant
