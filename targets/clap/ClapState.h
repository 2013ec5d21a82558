#pragma once

#include "ClapAbi.h"

#include <atomic>

namespace vorant::clap
{

class Instance;

/** The state extension: the processor's state chunk written to and read from the host's
    streams, and the host's session marked modified by the user's edits. A load takes the
    whole chunk or nothing; one that changed values has the host rescan them on the next turn,
    outside the load. Save and load on the main thread; a change to mark may come on any. */
class State
{
public:
    explicit State (Instance& instance) noexcept : owner (instance) {}

    void init();

    bool save (const clap_ostream* stream);
    bool load (const clap_istream* stream);

    /** The user changed the settings (an edit in the editor) or the processor its state beyond
        the parameters, not through anything the host handed over: the host marks its session
        modified on the next turn. Any thread; marks before that turn are one. */
    void markDirty() noexcept;

    /** On a turn: whether the host is to mark its session modified now. */
    bool takeDirty() noexcept { return dirty.exchange (false); }

    /** The host's state extension, or null. */
    const clap_host_state* hostInterface() const noexcept { return hostState; }

    static const clap_plugin_state extension;

private:
    Instance& owner;
    const clap_host_state* hostState = nullptr;
    std::atomic<bool> dirty { false };
};

} // namespace vorant::clap
