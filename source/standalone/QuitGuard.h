#pragma once

#include <functional>

namespace vorant
{
/** What the standalone window asks before the application quits: its content (the editor),
    which knows whether quitting would lose the user's work. Message thread. */
class QuitGuard
{
public:
    virtual ~QuitGuard() = default;

    /** The user asked to quit: quit runs now, later (after a question), or never (the user
        chose to stay). */
    virtual void quitRequested (std::function<void()> quit) = 0;
};
} // namespace vorant
