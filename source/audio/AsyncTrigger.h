#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vorant
{
/**
    Triggers a juce::AsyncUpdater from any thread, the audio thread included.

    A pull takes no lock and allocates nothing, on whatever thread it comes: it raises this
    trigger's flag and, for the first pull of a burst, writes to one descriptor that the
    process's message loop waits on (an eventfd: a single system call that never blocks).
    The loop wakes on it and, on that same turn, runs the update of every raised trigger
    through its updater on the message thread, so handleAsyncUpdate follows on the next turn
    of the loop; nothing polls, and an idle process is not woken. Pulls before the message
    thread answers collapse into one update. A pull does not ask which thread it is on:
    JUCE's own test for the message thread takes a mutex.

    Why not triggerAsyncUpdate itself: it posts a message, and JUCE's message queue takes a
    lock and may grow (allocate) while it does. A host may change a parameter on its audio
    thread, and the listeners of the parameter run there.

    Construct and destroy it where the host creates and deletes its instances (the message
    thread, or the host's main thread in a plug-in whose JUCE messages run on a thread of
    their own); the updater must outlive it. An owner whose update uses what its destructor
    takes apart first calls disconnect: from then on no update of this trigger runs, and one
    running on the message thread has ended. A system whose message loop cannot wait on a
    descriptor of ours triggers the updater directly.
*/
class AsyncTrigger
{
public:
    explicit AsyncTrigger (juce::AsyncUpdater& updaterToTrigger);
    ~AsyncTrigger();

    /** Any thread: lock-free, allocation-free, at most one non-blocking system call. */
    void pull() noexcept;

    /** No update of this trigger runs once this returns; pulls do nothing from then on. */
    void disconnect();

    /** The process's descriptor and the triggers that wait on it. */
    class Bell;

private:
    friend class Bell;

    juce::AsyncUpdater& updater;
    std::atomic<bool> raised { false };
    std::atomic<bool> connected { true };
    std::shared_ptr<Bell> bell;
    int bellFd = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncTrigger)
};
} // namespace vorant
