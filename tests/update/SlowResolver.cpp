// A name server that does not answer, for one name, preloaded (LD_PRELOAD) into a test program
// that must see what a transfer does while its server's name is being looked up: getaddrinfo
// of slow-lookup.test holds its caller until the test releases it, or VORANT_SLOW_LOOKUP_MS
// (30000 unless set) have passed, and then fails as a lookup that timed out does
// (EAI_AGAIN). Every other name goes to the system's resolver. The test finds the functions
// below with dlsym.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <netdb.h>

namespace
{
std::mutex lock;
std::condition_variable changed;
int begun = 0, ended = 0;
bool released = false;

std::chrono::milliseconds holdTime()
{
    const char* text = std::getenv ("VORANT_SLOW_LOOKUP_MS");
    return std::chrono::milliseconds (text != nullptr && *text != 0 ? std::strtol (text, nullptr, 10) : 30000);
}
} // namespace

extern "C"
{
/** Lookups of the slow name that have begun, and that have returned. */
__attribute__ ((visibility ("default"))) int vorantSlowLookupsBegun()
{
    const std::lock_guard<std::mutex> held (lock);
    return begun;
}

__attribute__ ((visibility ("default"))) int vorantSlowLookupsEnded()
{
    const std::lock_guard<std::mutex> held (lock);
    return ended;
}

/** Lets every lookup of the slow name, now and later, fail at once. */
__attribute__ ((visibility ("default"))) void vorantReleaseSlowLookups()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        released = true;
    }
    changed.notify_all();
}

__attribute__ ((visibility ("default"))) int getaddrinfo (const char* node, const char* service, const addrinfo* hints,
                                                          addrinfo** result)
{
    if (node != nullptr && std::strcmp (node, "slow-lookup.test") == 0)
    {
        std::unique_lock<std::mutex> held (lock);
        ++begun;
        changed.notify_all();
        changed.wait_for (held, holdTime(), [] { return released; });
        ++ended;
        return EAI_AGAIN;
    }

    using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    static const auto system = reinterpret_cast<Lookup> (::dlsym (RTLD_NEXT, "getaddrinfo"));
    return system != nullptr ? system (node, service, hints, result) : EAI_SYSTEM;
}
}
