// Makes the window manager's races happen often: opens top-level windows, gives each the
// focus and destroys it a moment later, over and over, so that the window manager keeps
// framing, focusing and unframing windows while a program under test asks the display
// which window has the focus and walks up the tree from it.
//     vorant_x_churn [seconds]      (until killed when no time is given)
// Its own errors (a focus given to a window the window manager has not mapped yet) are
// expected and ignored.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main (int argc, char** argv)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "vorant_x_churn: no display\n");
        return 1;
    }
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    const double seconds = argc > 1 ? std::atof (argv[1]) : 0.0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    const Window root = DefaultRootWindow (display);
    unsigned long made = 0;
    Window previous = 0;

    while (seconds <= 0.0 || std::chrono::steady_clock::now() < end)
    {
        const Window window = XCreateSimpleWindow (display, root, (int) (made % 7) * 90, (int) (made % 5) * 70, 120, 80, 0, 0, 0xffffff);
        XStoreName (display, window, "churn");
        XWMHints hints {};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints (display, window, &hints);
        if (previous != 0 && made % 3 == 0)
            XSetTransientForHint (display, window, previous); // a dialog over the last one
        XMapRaised (display, window);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (1 + made % 4));

        // Two windows alive at a time: one destroyed as the next is mapped.
        if (previous != 0)
            XDestroyWindow (display, previous);
        XSync (display, False);
        previous = window;
        ++made;
    }

    if (previous != 0)
        XDestroyWindow (display, previous);
    XCloseDisplay (display);
    std::printf ("vorant_x_churn: %lu windows\n", made);
    return 0;
}
