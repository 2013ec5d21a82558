/*
 * Makes slow timers of equal interval fire in the same pass. The first PollRate to join an
 * interval's group starts the beat and is a member at once; a later one waits in joining until the
 * next beat restarts it. Groups hold plain pointers, so a PollRate must leave before it is
 * destroyed. An empty group stays in the list with its timer stopped, ready for reuse.
 */
#include "PollRate.h"

#include <algorithm>

namespace vorant::theme
{
namespace
{
    void erase (std::vector<PollRate*>& list, PollRate* member)
    {
        list.erase (std::remove (list.begin(), list.end(), member), list.end());
    }
} // namespace

SlowTicks::~SlowTicks()
{
    for (auto& group : groups)
        group->stopTimer();
}

void SlowTicks::join (PollRate& member)
{
    const int beat = member.slowIntervalMs();
    auto found = std::find_if (groups.begin(), groups.end(), [beat] (const auto& g) { return g->intervalMs == beat; });
    if (found == groups.end())
        found = groups.insert (groups.end(), std::make_unique<Group> (beat));
    auto& group = **found;

    if (group.isTimerRunning())
    {
        group.joining.push_back (&member);
        return;
    }

    // The member has just restarted its timer at this interval, in this same pass: the beat
    // starts with it.
    group.members.push_back (&member);
    group.startTimer (beat);
}

void SlowTicks::leave (PollRate& member)
{
    for (auto& group : groups)
    {
        // The member may still be waiting or may already tick; erase does nothing on a list
        // without it.
        erase (group->joining, &member);
        erase (group->members, &member);
        if (group->joining.empty() && group->members.empty())
            group->stopTimer();
    }
}

int SlowTicks::inStep (int intervalMs) const
{
    for (const auto& group : groups)
        if (group->intervalMs == intervalMs)
            return (int) group->members.size();
    return 0;
}

void SlowTicks::Group::timerCallback()
{
    for (auto* member : joining)
    {
        member->restartOnBeat();
        members.push_back (member);
    }
    joining.clear();
}
} // namespace vorant::theme
