#pragma once

// A message-thread trigger that any thread, the audio thread included, may raise.

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorant
{
/**
    Triggers a juce::AsyncUpdater from any thread, the audio thread included.

    A pull takes no lock and allocates nothing, on whatever thread it comes: it raises this
    trigger's flag and, for the first pull of a burst, writes to one descriptor that the
    process's message loop waits on (an eventfd: a single system call that never blocks).
    The turn of the loop that wakes on it runs the update of every raised trigger, through
    its updater, on the message thread: handleAsyncUpdate is called on that same turn, not
    on a later one, and no JUCE message is posted. While the loop waits on the descriptor
    nothing polls, and an idle process is not woken. Pulls before the message thread answers
    collapse into one update; a pull while the update runs brings another one on a later
    turn. A pull does not ask which thread it is on: JUCE's own test for the
    message thread takes a mutex.

    Why not triggerAsyncUpdate itself: it posts a message, and JUCE's message queue takes a
    lock and may grow (allocate) while it does. A host may change a parameter on its audio
    thread, and the listeners of the parameter run there.

    No lock is held while an update runs: an update may call into the host (a latency report
    does), and a host may wait there for its main thread while that thread deletes another
    instance. Deleting a trigger waits for nothing but its own update.

    Construct and destroy it where the host creates and deletes its instances (the message
    thread, or the host's main thread in a plug-in whose JUCE messages run on a thread of
    their own); the updater must outlive it. The first trigger starts JUCE's message manager
    when nothing has yet (on the thread that makes it), so the loop that answers exists
    whatever the order of start-up. An owner whose update uses what its destructor takes
    apart first calls disconnect: from then on no update of this trigger runs, and one
    running on another thread has ended (one that the caller itself is inside of is left to
    end by itself, and this trigger is not touched after it). Where the message loop cannot
    wait on a descriptor of ours (none was left to make), a 20 ms timer on the message thread
    polls the raised triggers instead; a pull stays the same flag, and posts nothing.
*/
class AsyncTrigger
{
public:
    explicit AsyncTrigger (juce::AsyncUpdater& updaterToTrigger);
    ~AsyncTrigger();

    /** Any thread: lock-free, allocation-free, at most one non-blocking system call. */
    void pull() noexcept;

    /** No update of this trigger starts once this returns, and none runs on another thread
        any more; pulls do nothing from then on. The thread that creates and deletes it. */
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
    /** Tells this trigger from a later one made at the same address. */
    const std::uint64_t serial;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncTrigger)
};
} // namespace vorant
