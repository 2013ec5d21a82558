/*
 * Refuses unusable arguments, then builds an Instance and returns its plug-in struct; the instance
 * lives until the host calls destroy().
 */
#include "ClapClient.h"
#include "ClapInstance.h"

namespace vorant::clap
{

const clap_plugin* createClapPlugin (const clap_host* host, const clap_plugin_descriptor* descriptor, const ProcessorHooks& hooks)
{
    if (host == nullptr || descriptor == nullptr || hooks.create == nullptr || host->clap_version.major < 1)
        return nullptr;

    return (new Instance (*host, *descriptor, hooks))->handle();
}

} // namespace vorant::clap
