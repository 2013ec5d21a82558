#pragma once

#include "ClapAbi.h"

namespace vorant::clap
{

class Instance;

/** The render extension. The plug-in has no hard real-time requirement; a host that renders
    offline says so, and the processor then runs non-real-time (as under JUCE's VST3 client in
    an offline process mode): it may wait on the audio thread for work that real-time
    processing does not wait for, so an offline render does not depend on how fast it runs.
    Main thread, at any time. */
class Render
{
public:
    explicit Render (Instance& instance) noexcept : owner (instance) {}

    bool set (int32_t mode);

    static const clap_plugin_render extension;

private:
    Instance& owner;
};

} // namespace vorant::clap
