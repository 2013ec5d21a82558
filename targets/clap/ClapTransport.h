#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorant::clap
{

/** The processor's view of the host transport, rebuilt from the CLAP transport event of each
    block. Audio thread only. */
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    /** `transport` may be null (the host sends none): then only the sample time is known. */
    void update (const clap_event_transport* transport, int64_t sampleTime) noexcept;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    PositionInfo position;
};

} // namespace vorant::clap
