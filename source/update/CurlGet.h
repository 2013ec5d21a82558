#pragma once

#include "UpdateNetwork.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace vorant::update
{
/** What one GET of one address came to. */
struct CurlAnswer
{
    /** The HTTP status; 0 when no answer came (no library, no connection, a cancellation). */
    int status = 0;
    /** For a redirection: the address its Location names, resolved against the address asked
        by libcurl (RFC 3986: absolute, without a scheme, from the root or relative, whatever
        the position and letter case of the header). Empty otherwise. */
    juce::String redirection;
    /** The body was taken whole, or until the body callback asked to stop. */
    bool finished = false;
};

/** Takes the pieces of a body of status 200 in order, at most 64 KiB each; false stops the
    transfer. */
using CurlBody = std::function<bool (const char* data, size_t size)>;

/** One HTTP GET of address through libcurl, which follows no redirection itself: a caller
    that follows one checks the target first. libcurl is loaded when the first GET starts (a
    process that never asks for one never maps it), stays loaded until the process ends, and
    may use no scheme but those listed in schemes ("https"), on this address and on any it is
    sent to. The GET ends, with no answer, when it has not connected within limits.connectMs
    (the name lookup included), when it stalls for limits.stallMs (as FetchLimits says), or
    when it has run limits.totalMs in all. Cancelling cancellation ends it at once, whatever
    it is doing: with libcurl 7.87 or later a name lookup still running is left to end by
    itself on libcurl's own thread (an older libcurl waits for it). Worker thread. */
CurlAnswer curlGet (const juce::String& address, const char* schemes, const FetchLimits& limits, Cancellation& cancellation,
                    const CurlBody& body);
} // namespace vorant::update
