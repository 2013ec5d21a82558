#pragma once

// A name server that does not answer, for the update tests: update/SlowResolver.cpp is a
// resolver preloaded into a fresh process of this program, which holds every lookup of a
// name for 30 s until the test releases it.

#include "support/ChildTrials.h"

#include <gtest/gtest.h>

#include <chrono>

#include <dlfcn.h>

namespace vorant::test
{
/** Whether the calling test runs in a fresh process of this program with the slow resolver
    preloaded (and no proxy). Outside such a process it runs the test in one, expects it to
    pass and returns false: the calling test then returns. */
inline bool inProcessWithSlowLookups (const char* childVariable)
{
    if (childTrial (childVariable) >= 0)
        return true;
    runTrialsInChildren (childVariable, 0, 1, 1, [] (unsigned, const ChildOutcome& outcome)
                         { EXPECT_TRUE (outcome.passed()) << outcome.describe() << ":\n" << outcome.output; },
                         std::chrono::seconds (300), {}, { "LD_PRELOAD=" VORANT_SLOW_RESOLVER, "no_proxy=*", "NO_PROXY=*" });
    return false;
}

/** The preloaded resolver's counts and its release, looked up in this process; all null
    where it is not preloaded. */
struct SlowLookups
{
    int (*begun)() = reinterpret_cast<int (*)()> (::dlsym (RTLD_DEFAULT, "vorantSlowLookupsBegun"));
    int (*ended)() = reinterpret_cast<int (*)()> (::dlsym (RTLD_DEFAULT, "vorantSlowLookupsEnded"));
    void (*release)() = reinterpret_cast<void (*)()> (::dlsym (RTLD_DEFAULT, "vorantReleaseSlowLookups"));

    bool preloaded() const { return begun != nullptr && ended != nullptr && release != nullptr; }
};
} // namespace vorant::test
