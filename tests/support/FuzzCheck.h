#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorant::test
{
/** Ends a fuzz run with a finding: libFuzzer keeps the input that led here. */
[[noreturn]] inline void fuzzFailure (const char* target, const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "%s fuzz: %s: %s\n", target, what, detail.toRawUTF8());
    std::abort();
}

/** A finite value inside [low, high]. */
inline bool within (float value, float low, float high)
{
    return std::isfinite (value) && value >= low && value <= high;
}
} // namespace vorant::test
