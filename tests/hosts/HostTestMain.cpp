// The host test programs' main. Like a DAW, a host keeps an X error on a window another
// client destroyed (the window manager's races) from ending its process; any other X error
// fails the test in which it came (support/XErrors.h).

#include "support/XErrors.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    vorant::test::failTestsOnUnexpectedXErrors();
    return RUN_ALL_TESTS();
}
