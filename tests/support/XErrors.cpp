/*
 * Sorts the X errors that Xlib reports into those let pass and those that are unexpected, and
 * keeps running totals. Once watchXErrors has installed the handler, it judges each failed
 * request, prints it to stderr and raises one of two counters. The other functions read those
 * atomics, and the exit code depends only on the unexpected count.
 */
#include "XErrors.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include <atomic>
#include <cstdio>

namespace vorant::test
{
namespace
{
    std::atomic<int> passed { 0 }, unexpected { 0 }, lastRequest { 0 };

    // Called by Xlib on the thread whose request failed; it makes no request of its own.
    int reportAndCarryOn (Display* display, XErrorEvent* event)
    {
        const bool theirs = isOnAnotherClientsWindow (event->error_code, event->resourceid, display->resource_base,
                                                      display->resource_mask);
        char text[128] {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::fprintf (stderr, "X error %s: %s, request %d.%d, resource 0x%lx\n",
                      theirs ? "on a window of another client, carried on" : "UNEXPECTED", text, (int) event->request_code,
                      (int) event->minor_code, (unsigned long) event->resourceid);
        lastRequest = (int) event->request_code;
        ++(theirs ? passed : unexpected);
        return 0;
    }
} // namespace

bool isOnAnotherClientsWindow (int errorCode, unsigned long resource, unsigned long ourBase, unsigned long ourMask)
{
    // With base 0xa00000 and mask 0x1fffff, 0xbfffff reduces to 0xa00000 and is ours, while
    // 0xc00012 reduces to 0xc00000 and passes. Zero needs its own test: it would otherwise count
    // as foreign.
    return (errorCode == BadWindow || errorCode == BadDrawable) && resource != 0 && (resource & ~ourMask) != ourBase;
}

void watchXErrors()
{
    XSetErrorHandler (reportAndCarryOn);
}

int exitCodeAfterXErrors (int exitCode)
{
    const int count = unexpected;
    if (count == 0)
        return exitCode;
    std::fprintf (stderr, "%d unexpected X error(s): failed\n", count);
    return 1;
}

int xErrorsPassed()
{
    return passed;
}

int unexpectedXErrors()
{
    return unexpected;
}

int lastFailedXRequest()
{
    return lastRequest;
}
} // namespace vorant::test
