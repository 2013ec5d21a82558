#include "support/ChildTrials.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdlib>
#include <iostream>

using namespace vorant::test;

namespace
{
// Two connections to the display, as JUCE's and another client's (the window manager's).
struct TwoClients
{
    TwoClients() : ours (XOpenDisplay (nullptr)), theirs (XOpenDisplay (nullptr)) {}

    ~TwoClients()
    {
        if (theirs != nullptr)
            XCloseDisplay (theirs);
        if (ours != nullptr)
            XCloseDisplay (ours);
    }

    // A window made and destroyed by `owner`, whose identifier is then nobody's.
    static Window destroyedWindowOf (Display* owner)
    {
        const Window gone = XCreateSimpleWindow (owner, DefaultRootWindow (owner), 0, 0, 10, 10, 0, 0, 0);
        XSync (owner, False);
        XDestroyWindow (owner, gone);
        XSync (owner, False);
        return gone;
    }

    // What JUCE does when it walks up the tree from the window that has the focus.
    void queryTreeOf (Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        EXPECT_EQ (XQueryTree (ours, window, &root, &parent, &children, &count), 0);
        XSync (ours, False);
        if (children != nullptr)
            XFree (children);
    }

    Display* ours;
    Display* theirs;
};
} // namespace

// What JUCE meets when it asks which window has the focus and the window manager has just
// destroyed that window (the frame of a dialog that closed): its own connection queries a
// window that another client took down. That error passes.
TEST (XErrors, QueryingAWindowAnotherClientDestroyedPasses)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    TwoClients clients;
    ASSERT_NE (clients.ours, nullptr);
    ASSERT_NE (clients.theirs, nullptr);

    const int passedBefore = xErrorsPassed(), unexpectedBefore = unexpectedXErrors();
    clients.queryTreeOf (TwoClients::destroyedWindowOf (clients.theirs));

    EXPECT_EQ (xErrorsPassed(), passedBefore + 1);
    EXPECT_EQ (unexpectedXErrors(), unexpectedBefore);
    EXPECT_EQ (lastFailedXRequest(), X_QueryTree);
}

// Any other error fails the test in which it came, run here in a child of this program:
// the program's own destroyed window queried, and a request with a bad value. The same
// query of another client's window, the control, passes there.
TEST (XErrors, AnyOtherErrorFailsTheTestInWhichItCame)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    constexpr const char* variable = "VORANT_X_ERRORS_TRIAL";
    if (const auto trial = childTrial (variable); trial >= 0)
    {
        TwoClients clients;
        ASSERT_NE (clients.ours, nullptr);
        ASSERT_NE (clients.theirs, nullptr);
        if (trial == 0)
            clients.queryTreeOf (TwoClients::destroyedWindowOf (clients.theirs));
        else if (trial == 1)
            clients.queryTreeOf (TwoClients::destroyedWindowOf (clients.ours));
        else
        {
            // A window of no width: BadValue, whatever the window.
            XCreateSimpleWindow (clients.ours, DefaultRootWindow (clients.ours), 0, 0, 0, 10, 0, 0, 0);
            XSync (clients.ours, False);
        }
        std::cout << "exit=" << exitCodeAfterXErrors (0) << std::endl;
        return;
    }

    const struct
    {
        const char* what;
        bool fails;
    } trials[] = {
        { "another client's destroyed window", false },
        { "the program's own destroyed window", true },
        { "a window of no width", true },
    };
    runTrialsInChildren (variable, 0, 3, 3, [&] (unsigned trial, const ChildOutcome& outcome)
    {
        const auto& t = trials[trial];
        ASSERT_TRUE (outcome.exited) << t.what << ": " << outcome.describe() << "\n" << outcome.output;
        EXPECT_EQ (outcome.passed(), ! t.fails) << t.what << ":\n" << outcome.output;
        EXPECT_EQ (outcome.output.find ("1 unexpected X error(s) came during this test") != std::string::npos, t.fails)
            << t.what << ":\n" << outcome.output;
        // A program that is not a GoogleTest one exits with a failure on it.
        EXPECT_EQ (outcome.number ("exit", -1.0), t.fails ? 1.0 : 0.0) << t.what;
    });
}

// Which errors pass: BadWindow and BadDrawable on an identifier outside the connection's
// own range, and nothing on None.
TEST (XErrors, OnlyMissingWindowsOfAnotherClientPass)
{
    constexpr unsigned long base = 0x00a00000, mask = 0x001fffff;
    const struct
    {
        int error;
        unsigned long resource;
        bool passes;
    } cases[] = {
        { BadWindow, 0x00c00012, true },    // the window manager's frame
        { BadDrawable, 0x00c00012, true },  // its geometry asked for
        { BadWindow, 0x00a00012, false },   // a window of our own
        { BadWindow, 0x00bfffff, false },   // the last identifier of our own range
        { BadWindow, 0x00c00000, true },    // the first one past it
        { BadDrawable, 0x00a00012, false },
        { BadWindow, 0, false },            // None
        { BadMatch, 0x00c00012, false },    // a wrong request on a window that is there
        { BadValue, 0x00c00012, false },
        { BadAtom, 0x00c00012, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isOnAnotherClientsWindow (c.error, c.resource, base, mask), c.passes) << c.error << " 0x" << std::hex
                                                                                        << c.resource;
}
