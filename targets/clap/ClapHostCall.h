#pragma once

namespace vorant::clap
{

/** While one exists on a thread, that thread is inside a call the host is making into the
    plug-in (activate, a state load, a flush, a GUI call ...). What asks the host to act (a
    restart) waits for a turn of the plug-in's own loop that is inside none: a host may act on
    such a request there and then, inside the call it is making, and one that restarts inside
    its own state load walks settings it has just let go. A host that runs the plug-in's loop
    (its descriptors, timers or callback) from inside one of its calls finds the request put
    off to a later turn. Nests; any thread. */
class HostCall
{
public:
    HostCall() noexcept;
    ~HostCall();

    HostCall (const HostCall&) = delete;
    HostCall& operator= (const HostCall&) = delete;

    static bool isInside() noexcept;
};

} // namespace vorant::clap
