#pragma once

#include "ClapAbi.h"

#include <atomic>

namespace vorant::clap
{

class Instance;

/** The state extension: the processor's state chunk written to and read from the host's
    streams. A load takes the whole chunk or nothing. Save and load on the main thread; the
    processor may report a change of its state on any thread. */
class State
{
public:
    explicit State (Instance& instance) noexcept : owner (instance) {}

    void init();

    bool save (const clap_ostream* stream);
    bool load (const clap_istream* stream);

    /** The processor's state beyond its parameters changed (not through a host load): the host
        marks the project dirty on the next main-thread callback, which the caller asks for.
        Any thread. */
    void markDirty() noexcept { dirty = true; }

    void onMainThread();

    static const clap_plugin_state extension;

private:
    Instance& owner;
    const clap_host_state* hostState = nullptr;
    std::atomic<bool> dirty { false };
};

} // namespace vorant::clap
