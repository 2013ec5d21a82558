#pragma once

// The host-automatable parameters: their layout and identifiers, and the bridge between
// the parameter tree and the band records.

#include "dsp/BandSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace vorant
{

constexpr int numGlobalParameters = 11;
constexpr int numBandParameters = 19;
constexpr int numParameters = numGlobalParameters + numBands * numBandParameters; // 467

/** The band parameter suffixes in layout order. */
constexpr std::array<const char*, numBandParameters> bandParameterSuffixes {
    "used", "on", "type", "freq", "gain", "q", "slope", "place", "dyn", "thr",
    "range", "att", "rel", "sc", "auto", "tfree", "tlo", "thi", "spec"
};

/** The complete parameter set: eleven globals, then 24 groups of 19 band parameters. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** "b01_freq" for (0, "freq"). */
juce::String bandParameterId (int band, const char* suffix);

/** The denormalised raw values of one band's parameters, in suffix order. */
struct BandParameterPointers
{
    std::atomic<float>* used = nullptr;
    std::atomic<float>* on = nullptr;
    std::atomic<float>* type = nullptr;
    std::atomic<float>* freq = nullptr;
    std::atomic<float>* gain = nullptr;
    std::atomic<float>* q = nullptr;
    std::atomic<float>* slope = nullptr;
    std::atomic<float>* place = nullptr;
    std::atomic<float>* dyn = nullptr;
    std::atomic<float>* thr = nullptr;
    std::atomic<float>* range = nullptr;
    std::atomic<float>* att = nullptr;
    std::atomic<float>* rel = nullptr;
    std::atomic<float>* sc = nullptr;
    std::atomic<float>* autoTiming = nullptr;
    std::atomic<float>* tfree = nullptr;
    std::atomic<float>* tlo = nullptr;
    std::atomic<float>* thi = nullptr;
    std::atomic<float>* spec = nullptr;
};

/** Binds the 19 raw values of a band; an identifier the tree lacks leaves a null pointer. */
void bindBandParameters (BandParameterPointers& out, juce::AudioProcessorValueTreeState& tree, int band);

/** The band as a record, every field limited to its range. Audio thread safe: reads atomics only. */
BandSettings readBand (const BandParameterPointers& values) noexcept;
BandSettings readBand (juce::AudioProcessorValueTreeState& tree, int band);

/** Writes a record into a band's parameters; "on" and then "used" go last. Message thread. */
void writeBand (juce::AudioProcessorValueTreeState& tree, int band, const BandSettings& settings);

/** Sets one parameter (value in its own unit) as a complete host gesture, or does nothing
    when the normalised value would change by less than 1e-7. Message thread. */
void setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier, float value);

/** The slope-list index for a slope in dB/oct: the first entry not below it, else the last. */
int slopeIndexFor (int slopeDbPerOct) noexcept;

} // namespace vorant
