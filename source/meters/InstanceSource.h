#pragma once

// What an instance shows the instance registry: its track, its post-EQ tap and its bands.

#include "dsp/BandSettings.h"
#include "SampleFifo.h"

#include <cstdint>

namespace vorant
{

/** What an instance offers to the InstanceRegistry: implemented by the audio processor.
    The registry calls these on the message thread (its timer and getInstances) while the
    instance's audio thread runs, between the instance's registration and its removal. */
class InstanceSource
{
public:
    virtual ~InstanceSource() = default;

    /** The host's track name, possibly empty. */
    virtual juce::String getTrackName() const = 0;

    /** The host's track colour as 32-bit ARGB; alpha 0 means the host gave none. */
    virtual std::uint32_t getTrackColour() const = 0;

    /** The post-EQ tap the registry drains as its single consumer and switches on and off. */
    virtual SampleFifo& getSpectrumFifo() = 0;

    /** The instance's current sample rate. */
    virtual double getSampleRate() const = 0;

    /** The 24 bands as the engine sees them. */
    virtual void getBandSnapshots (BandSettings (&bands)[numBands]) const = 0;
};

} // namespace vorant
