#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdlib>

// What JUCE does when it asks which window has the focus and the window manager has just
// destroyed that window (the frame of a dialog that closed): its own connection queries a
// window that another client took down.
TEST (XErrors, QueryingAWindowAnotherClientDestroyedEndsNoTest)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    Display* ours = XOpenDisplay (nullptr);
    Display* theirs = XOpenDisplay (nullptr);
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (theirs, nullptr);

    const Window gone = XCreateSimpleWindow (theirs, DefaultRootWindow (theirs), 0, 0, 10, 10, 0, 0, 0);
    XSync (theirs, False);
    XDestroyWindow (theirs, gone);
    XSync (theirs, False);

    const int before = vorant::test::xErrorsSeen();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ (XQueryTree (ours, gone, &root, &parent, &children, &count), 0);
    XSync (ours, False);
    if (children != nullptr)
        XFree (children);

    EXPECT_EQ (vorant::test::xErrorsSeen(), before + 1);
    EXPECT_EQ (vorant::test::lastFailedXRequest(), X_QueryTree);

    XCloseDisplay (theirs);
    XCloseDisplay (ours);
}
