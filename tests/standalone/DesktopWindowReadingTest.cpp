#include <gtest/gtest.h>

// JUCE's own X11 declarations, as the reading takes them: a test stands in for one function
// of the X library in JUCE's table of them. (This file is compiled without the tests'
// precompiled header, which has JUCE without them.)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "standalone/DesktopWindowReading.h"
#include "editor/OverlayTestSupport.h"
#include "support/ChildTrials.h"
#include "support/XErrors.h"

#include <X11/Xproto.h>

#include <iostream>

using namespace vorant;

namespace
{
/** While one lives, the X library's property request in JUCE's table of its functions, which
    the reading calls through, asks about a window that is not there: the reading's frame
    request fails with BadWindow, as when the window goes between the reading's requests.
    The identifier is another connection's, so the tests' X error handler lets it pass. */
class FailingFrameRequest
{
public:
    FailingFrameRequest() : other (XOpenDisplay (nullptr))
    {
        if (other == nullptr)
            return;
        missing = XAllocID (other);
        original = symbols().xGetWindowProperty;
        symbols().xGetWindowProperty = fail;
    }

    ~FailingFrameRequest()
    {
        if (other == nullptr)
            return;
        symbols().xGetWindowProperty = original;
        XCloseDisplay (other);
    }

    bool isInPlace() const { return other != nullptr; }

private:
    static juce::X11Symbols& symbols() { return *juce::X11Symbols::getInstance(); }

    static int fail (::Display* display, ::Window, Atom property, long offset, long length, Bool remove, Atom type, Atom* actualType,
                     int* format, unsigned long* items, unsigned long* after, unsigned char** data)
    {
        return original (display, missing, property, offset, length, remove, type, actualType, format, items, after, data);
    }

    ::Display* const other;
    static inline juce::X11Symbols::XGetWindowProperty original = nullptr;
    static inline ::Window missing = 0;
};
} // namespace

TEST (DesktopWindowReading, AFrameRequestThatFailsGivesNoReading)
{
    // Were the error ignored, the reading would say the window has no frame, and a window
    // saved with it would be saved a title bar off.
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    juce::Component component;
    component.setBounds (100, 100, 200, 150);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (test::runMessagesUntil ([&] { return readDesktopWindow (*peer).has_value(); }, 20.0));

    const int passedBefore = test::xErrorsPassed(), unexpectedBefore = test::unexpectedXErrors();
    std::optional<DesktopWindowReading> reading;
    {
        FailingFrameRequest failing;
        ASSERT_TRUE (failing.isInPlace());
        reading = readDesktopWindow (*peer);
    }
    EXPECT_FALSE (reading.has_value()) << "a reading with the frame top " << reading->frame.getTop() << ", left " << reading->frame.getLeft();
    EXPECT_EQ (test::xErrorsPassed() - passedBefore, 1);
    EXPECT_EQ (test::lastFailedXRequest(), X_GetProperty);
    EXPECT_EQ (test::unexpectedXErrors() - unexpectedBefore, 0);

    // The same window read with the request as it is.
    EXPECT_TRUE (readDesktopWindow (*peer).has_value());
}

// The reading asks the X server about a window of the program's own on a connection of its
// own beside JUCE's. An error it meets there is the program's as much as one of JUCE's: here
// the window the reading asks about has gone behind JUCE's back (its window destroyed by
// another connection), and the error fails the test in which it came, as on JUCE's own
// connection. The same reading of a window that is there, the control, gives the window's
// place and no error. Each runs in a child of this program, as a failing test must.
TEST (DesktopWindowReading, AnErrorOnAWindowOfTheProgramFailsTheTestWhicheverConnectionMetIt)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";

    constexpr const char* variable = "VORANT_DESKTOP_READING_TRIAL";
    if (const auto trial = test::childTrial (variable); trial >= 0)
    {
        // Not deleted: JUCE would destroy a window that is gone once more, an error of its own.
        auto* component = new juce::Component();
        component->setBounds (100, 100, 200, 150);
        component->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component->setVisible (true);
        auto* peer = component->getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (test::runMessagesUntil ([&] { return readDesktopWindow (*peer).has_value(); }, 20.0));

        if (trial == 1)
        {
            Display* other = XOpenDisplay (nullptr);
            ASSERT_NE (other, nullptr);
            XDestroyWindow (other, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
            XSync (other, False);
            XCloseDisplay (other);
        }
        const int passedBefore = test::xErrorsPassed(), unexpectedBefore = test::unexpectedXErrors();
        const auto reading = readDesktopWindow (*peer);
        std::cout << "read=" << (reading ? 1 : 0) << " passed=" << test::xErrorsPassed() - passedBefore
                  << " unexpected=" << test::unexpectedXErrors() - unexpectedBefore << std::endl;
        return;
    }

    const struct
    {
        const char* what;
        bool gone;
    } trials[] = { { "a window that is there", false }, { "a window that has gone", true } };
    test::runTrialsInChildren (variable, 0, 2, 2, [&] (unsigned trial, const test::ChildOutcome& outcome)
    {
        const auto& t = trials[trial];
        ASSERT_TRUE (outcome.exited) << t.what << ": " << outcome.describe() << "\n" << outcome.output;
        EXPECT_EQ (outcome.number ("read", -1.0), t.gone ? 0.0 : 1.0) << t.what << ":\n" << outcome.output;
        EXPECT_EQ (outcome.number ("unexpected", -1.0), t.gone ? 1.0 : 0.0) << t.what << ":\n" << outcome.output;
        EXPECT_EQ (outcome.number ("passed", -1.0), 0.0) << t.what << ":\n" << outcome.output;
        EXPECT_EQ (outcome.passed(), ! t.gone) << t.what << ":\n" << outcome.output;
        EXPECT_EQ (outcome.output.find ("1 unexpected X error(s) came during this test") != std::string::npos, t.gone)
            << t.what << ":\n" << outcome.output;
    });
}

namespace
{
struct CountedPaints : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkblue);
    }

    int paints = 0;
};
} // namespace

// The server exposes a window, and an X call of JUCE's reads the event off the connection
// into the X library's queue before JUCE's loop sees it (as JUCE's own wait for a finished
// paint does): nothing new comes on the connection, and without a keeper the window would stay
// unpainted until the mouse moved.
TEST (HeldDesktopEvents, AnExposureTheXLibraryHoldsIsPaintedWithoutAnotherEvent)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    CountedPaints component;
    component.setOpaque (true);
    component.setBounds (120, 120, 240, 160);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system->getDisplay();
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    // Settled: shown, painted, the server done with the last picture (its word that it is
    // would come as a new event and wake JUCE's loop by itself) and nothing held, with a
    // keeper of its own meanwhile: events held before (those of the tests before) come out.
    {
        HeldDesktopEvents settling;
        ASSERT_TRUE (test::runMessagesUntil ([&]
        {
            const auto reading = readDesktopWindow (*peer);
            return reading && reading->shown && component.paints > 0 && system->getNumPaintsPendingForWindow (window) == 0
                && ! HeldDesktopEvents::held();
        }, 20.0));
    }

    const int before = component.paints;
    XClearArea (display, window, 0, 0, 0, 0, True);
    XSync (display, False);
    ASSERT_TRUE (HeldDesktopEvents::held()) << "the exposure should wait in the X library's queue";

    HeldDesktopEvents keeper;
    EXPECT_TRUE (keeper.check()) << "the keeper should hand the events on";
    EXPECT_TRUE (test::runMessagesUntil ([&] { return component.paints > before; }, 10.0));
    EXPECT_TRUE (test::runMessagesUntil ([] { return ! HeldDesktopEvents::held(); }, 10.0));
}
