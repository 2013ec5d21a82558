#pragma once

namespace vorant::test
{
/**
    Keeps X protocol errors from ending the test program, as JUCE's own applications and
    every plug-in host do: Xlib's default handler prints the error and exits. Only JUCE's
    standalone applications install a handler of their own, so without this one a test
    program dies when JUCE asks about a window that another client has just destroyed (the
    window manager takes down the frame of a closed dialog while JUCE asks which window has
    the focus). Each error is reported on stderr and counted. Call once, before any window.
*/
void keepXErrorsFromEndingTheProcess();

/** The X errors the handler has seen so far. */
int xErrorsSeen();

/** The major opcode of the request that failed last, 0 before any error. */
int lastFailedXRequest();
} // namespace vorant::test
