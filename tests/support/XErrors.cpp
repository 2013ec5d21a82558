#include "XErrors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace vorant::test
{
namespace
{
    std::atomic<int> errorsSeen { 0 }, lastRequest { 0 };

    int reportAndCarryOn (Display* display, XErrorEvent* event)
    {
        char text[128] {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::fprintf (stderr, "X error carried on: %s, request %d, resource 0x%lx\n", text, (int) event->request_code,
                      (unsigned long) event->resourceid);
        lastRequest = (int) event->request_code;
        ++errorsSeen;
        return 0;
    }
} // namespace

void keepXErrorsFromEndingTheProcess()
{
    XSetErrorHandler (reportAndCarryOn);
}

int xErrorsSeen()
{
    return errorsSeen;
}

int lastFailedXRequest()
{
    return lastRequest;
}
} // namespace vorant::test
