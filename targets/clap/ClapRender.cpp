#include "ClapRender.h"
#include "ClapInstance.h"
#include "ClapThreadMark.h"

namespace vorant::clap
{

bool Render::set (int32_t mode)
{
    if (mode != clapRenderRealtime && mode != clapRenderOffline)
        return false;

    // JUCE keeps the flag in an atomic, which the audio thread reads at each block.
    owner.processor().setNonRealtime (mode == clapRenderOffline);
    return true;
}

//==============================================================================
const clap_plugin_render Render::extension {
    [] (const clap_plugin*) { const HostCall call; return false; },
    [] (const clap_plugin* p, int32_t mode) { const HostCall call; return Instance::of (p).render().set (mode); }
};

} // namespace vorant::clap
