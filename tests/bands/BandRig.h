#pragma once

#include "plugin/VorantAudioProcessor.h"
#include "bands/BandActions.h"
#include "support/BandMaker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <vector>

namespace vorant
{
/** Readable failure messages for bands (gtest finds it by argument lookup). */
inline void PrintTo (const BandSettings& b, std::ostream* os)
{
    *os << "{used " << b.used << ", on " << b.on << ", type " << b.type << ", " << b.freq << " Hz, "
        << b.gain << " dB, Q " << b.q << ", slope " << b.slope << ", place " << b.placement
        << ", dyn " << b.dynamic << ", thr " << b.threshold << ", range " << b.range << ", att "
        << b.attack << ", rel " << b.release << ", sc " << b.sidechain << ", auto " << b.autoTiming
        << ", tfree " << b.freeTrigger << ", " << b.triggerLow << ".." << b.triggerHigh
        << " Hz, spec " << b.spectral << "}";
}
} // namespace vorant

namespace vorant::test
{
/** Equal up to what a trip through a parameter's normalised value changes (log ranges round). */
inline bool sameBand (const BandSettings& a, const BandSettings& b)
{
    const auto near = [] (float x, float y) { return std::abs (x - y) <= 1.0e-5f * std::max (1.0f, std::abs (y)); };
    return a.used == b.used && a.on == b.on && a.type == b.type && near (a.freq, b.freq)
        && near (a.gain, b.gain) && near (a.q, b.q) && a.slope == b.slope && a.placement == b.placement
        && a.dynamic == b.dynamic && near (a.threshold, b.threshold) && near (a.range, b.range)
        && near (a.attack, b.attack) && near (a.release, b.release) && a.sidechain == b.sidechain
        && a.autoTiming == b.autoTiming && a.freeTrigger == b.freeTrigger
        && near (a.triggerLow, b.triggerLow) && near (a.triggerHigh, b.triggerHigh) && a.spectral == b.spectral;
}

inline bool sameBands (const std::array<BandSettings, numBands>& a, const std::array<BandSettings, numBands>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! sameBand (a[i], b[i]))
            return false;
    return true;
}

/** What the host hears: gesture begins and ends and value changes, per parameter. */
struct HostEar final : juce::AudioProcessorListener
{
    std::map<juce::String, int> begins, ends, changes;
    std::vector<juce::String> changeOrder;
    juce::AudioProcessor& processor;

    explicit HostEar (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes[idOf (index)];
        changeOrder.push_back (idOf (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[idOf (index)]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[idOf (index)]; }
};

/** A processor with the editor's BandActions on it and a clipboard of its own, so band edits
    run without a display. Bands are set up with writeBand, which records no undo step. */
struct BandRig : ::testing::Test
{
    VorantAudioProcessor processor;
    BandActions actions { processor };
    juce::String clipboard;
    int selectionChanges = 0;

    BandRig()
    {
        actions.readClipboard = [this] { return clipboard; };
        actions.writeClipboard = [this] (const juce::String& text) { clipboard = text; };
        actions.selection.onChange = [this] { ++selectionChanges; };
    }

    void SetUp() override { ASSERT_FALSE (processor.stateManager.canUndo()); }

    void put (int index, const BandSettings& settings) { writeBand (processor.parameters, index, settings); }
    BandSettings get (int index) { return readBand (processor.parameters, index); }

    float raw (int index, const char* suffix)
    {
        return processor.parameters.getRawParameterValue (bandParameterId (index, suffix))->load();
    }

    std::array<BandSettings, numBands> allBands()
    {
        std::array<BandSettings, numBands> bands;
        for (int i = 0; i < numBands; ++i)
            bands[(size_t) i] = get (i);
        return bands;
    }

    /** Undoes every recorded step and says how many there were. */
    int undoAll()
    {
        int steps = 0;
        while (processor.stateManager.canUndo())
        {
            processor.stateManager.undo();
            ++steps;
        }
        return steps;
    }
};
} // namespace vorant::test
