#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorant::clap
{

/** One processor parameter as a CLAP host sees it: its id, its range and default in the
    parameter's own unit (Hz, dB, an index), its flags, and the texts of its values. The
    conversions between plain and normalised values run on any thread; the texts allocate
    and are for the main thread. */
struct HostParameter
{
    /** Range, default and flags of `parameter`; id and module are the caller's. */
    static HostParameter describe (juce::AudioProcessorParameter& parameter, bool isBypass);

    juce::AudioProcessorParameter* parameter = nullptr;
    juce::RangedAudioParameter* ranged = nullptr;
    clap_id id = clapInvalidId;
    juce::String module;
    double minValue = 0.0, maxValue = 1.0, defaultValue = 0.0;
    uint32_t flags = 0;

    /** The normalised value of a plain value, limited to the range. */
    float normalised (double plainValue) const noexcept;

    double plain (float normalisedValue) const noexcept;

    /** The plain value a host reads for `normalisedValue`: the one of fewest significant digits
        that the parameter takes back to that same normalised value. A host that writes it down
        (six digits, as printf's %g does) and sets it again, or compares it as a float with what
        it wrote, finds it unchanged; the plain value the range computes is a few float steps
        off the round figure that was set (10 reads 10.0000019). A stepped parameter's value is
        a whole number already. Any thread: it neither locks nor allocates. */
    double reading (float normalisedValue) const noexcept;

    /** The text with its unit: "1.00k" and "Hz" read "1.00 kHz", "+3.00" and "dB" "+3.00 dB". */
    juce::String text (float normalisedValue) const;

    /** The plain value a typed text names, with its unit or without; false for a text that names
        none. The value found reads as the text typed once the host has sent it back. */
    bool valueForText (const juce::String& typed, double& plainValue) const;

private:
    bool showsAs (float normalisedValue, const juce::String& typed) const;
    float faithfulNormalised (float normalisedValue, const juce::String& typed) const;
};

} // namespace vorant::clap
