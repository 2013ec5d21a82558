#pragma once

#include "meters/InstanceSource.h"

namespace vorant::test
{
/** An instance as the registry sees it, every answer set by the test. Fields are written
    before the source is registered (or on the registry's thread), except the tap, which
    any thread may feed as an audio thread would. */
struct FakeInstanceSource : InstanceSource
{
    FakeInstanceSource() { initDefaultBands (bands); }

    juce::String getTrackName() const override { return name; }
    std::uint32_t getTrackColour() const override { return colour; }
    SampleFifo& getSpectrumFifo() override { return tap; }
    double getSampleRate() const override { return rate; }
    void getBandSnapshots (BandSettings (&out)[numBands]) const override
    {
        for (int i = 0; i < numBands; ++i)
            out[i] = bands[i];
    }

    juce::String name;
    std::uint32_t colour = 0x00000000;
    SampleFifo tap;
    double rate = 48000.0;
    BandSettings bands[numBands];
};
} // namespace vorant::test
