#include "XErrors.h"

#include <gtest/gtest.h>

namespace vorant::test
{
namespace
{
    // Fails the test in which an unexpected X error came. An error is read when Xlib reads
    // the reply or event that carries it: a round trip (all of JUCE's queries are) brings it
    // within the request that caused it.
    class UnexpectedXErrorsFail : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override { before = unexpectedXErrors(); }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            const int came = unexpectedXErrors() - before;
            EXPECT_EQ (came, 0) << came << " unexpected X error(s) came during this test (each is on stderr)";
        }

        int before = 0;
    };
} // namespace

void failTestsOnUnexpectedXErrors()
{
    watchXErrors();
    ::testing::UnitTest::GetInstance()->listeners().Append (new UnexpectedXErrorsFail());
}
} // namespace vorant::test
