#pragma once

namespace vorant::clap
{

/** What a thread can be inside of that the client must know about. */
enum class Inside
{
    /** A call the host makes into the plug-in: every one that reaches the processor or the
        host but the three through which it runs the plug-in's own loop (on_main_thread, the
        timer's and the descriptor's), inside which the plug-in does ask the host to act. */
    hostCall,

    /** process(), or flush(): they send the plug-in's own parameter changes themselves. */
    processCall,

    /** Values or a state the host hands over being applied: the processor's notifications of
        them are no edits of the plug-in's own. */
    hostChange
};

/** While one exists on a thread, that thread is inside `what`. Nests. Any thread, the audio
    thread included: the counts live in the static TLS every thread has (the initial-exec
    model), where a thread_local of a dlopen'ed library normally gets its storage from malloc
    on its first use in each thread, which would be the first process() on the host's audio
    thread. */
template <Inside what>
class ThreadMark
{
public:
    ThreadMark() noexcept { ++depth(); }
    ~ThreadMark() { --depth(); }

    ThreadMark (const ThreadMark&) = delete;
    ThreadMark& operator= (const ThreadMark&) = delete;

    static bool isInside() noexcept { return depth() > 0; }

private:
    static int& depth() noexcept;
};

using HostCall = ThreadMark<Inside::hostCall>;
using ProcessCall = ThreadMark<Inside::processCall>;
using HostChange = ThreadMark<Inside::hostChange>;

} // namespace vorant::clap
