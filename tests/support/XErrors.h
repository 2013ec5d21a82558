#pragma once

namespace vorant::test
{
/**
    The X error handler of every test program that opens windows: the unit tests, the host
    tests, the scripted sessions and the galleries.

    Xlib's default handler prints an error and ends the process, and only JUCE's standalone
    applications install one of their own. A program that shares the display with a window
    manager meets errors it did not cause: the window manager destroys the frame of a dialog
    that closed, or another client destroys its window, while JUCE asks which window has the
    focus and walks up the tree from it. Those errors, a BadWindow or BadDrawable on a window
    of another client, are reported on stderr and let pass. Any other error (on a window of
    the program's own connection, or a request that was wrong whatever the window) is reported
    and counted as unexpected: a GoogleTest program fails the test in which it came
    (failTestsOnUnexpectedXErrors), any other program exits with a failure
    (exitCodeAfterXErrors).

    Call watchXErrors once, before any window. The counts may be read on any thread.
*/
void watchXErrors();

/** watchXErrors, and a GoogleTest listener that fails each test in which an unexpected X
    error came, with the count. Call after InitGoogleTest, before RUN_ALL_TESTS. */
void failTestsOnUnexpectedXErrors();

/** exitCode when no unexpected X error has come; otherwise 1, with the count on stderr. The
    exit status of a program that is not a GoogleTest one. */
int exitCodeAfterXErrors (int exitCode);

/** Whether an X error is one a window manager's or another client's race causes, and passes:
    BadWindow or BadDrawable on a resource that lies outside the range of identifiers the
    server gave the connection that received the error (base and mask of that connection).
    The identifier 0 (None) is nobody's window. The standalone window's desktop reading asks
    about the program's windows on a connection of its own and hands its errors on as JUCE's
    connection's (standalone/DesktopWindowReading.h), so they are judged by JUCE's range. */
bool isOnAnotherClientsWindow (int errorCode, unsigned long resource, unsigned long ourBase, unsigned long ourMask);

/** The X errors let pass and the unexpected ones, since the handler was installed. */
int xErrorsPassed();
int unexpectedXErrors();

/** The major opcode of the request that failed last, 0 before any error. */
int lastFailedXRequest();
} // namespace vorant::test
