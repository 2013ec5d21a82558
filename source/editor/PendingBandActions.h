#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class VorantAudioProcessor;

namespace vorant
{
/** The part of the band selection the editor drives, until the band-editing object with
    its selection takes its place: a set of up to 24 bands and the primary band, and one
    change callback that the frequency graph installs. */
struct PendingBandSelection
{
    std::function<void()> onChange;
    juce::uint32 bits = 0;
    int primary = -1;

    /** Exactly that band, as primary; an index outside 0..23 empties the selection. Calls
        onChange when the set or the primary band changed. */
    void selectOnly (int band)
    {
        const auto before = bits;
        const int beforePrimary = primary;
        const bool valid = band >= 0 && band < 24;
        bits = valid ? (juce::uint32 (1) << band) : 0u;
        primary = valid ? band : -1;
        if ((bits != before || primary != beforePrimary) && onChange)
            onChange();
    }
};

/** The editor's band-editing object as far as the editor itself needs it now. */
struct PendingBandActions
{
    explicit PendingBandActions (VorantAudioProcessor& p) : processor (p) {}

    VorantAudioProcessor& processor;
    PendingBandSelection selection;
};

/** The type the editor holds its band-editing object as and hands to its panels. */
using EditorBandActions = PendingBandActions;
} // namespace vorant
