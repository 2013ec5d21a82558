#pragma once

#include "support/SpawnStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorant::test
{

/** What became of one trial that ran in a child process. */
struct ChildOutcome
{
    bool started = false;
    bool exited = false; // ended by itself, not by a signal
    int exitCode = -1;
    int signal = 0;      // the signal that ended it, 0 if none
    bool hung = false;   // still running at the deadline, and killed
    bool ran = false;    // the test it was started for ran to its end and passed
    std::string output;  // its standard output and error, interleaved

    bool passed() const { return exited && exitCode == 0 && ran; }

    std::string describe() const
    {
        if (! started)
            return "could not be started";
        if (hung)
            return "did not end before the deadline and was killed";
        if (signal != 0)
            return "crashed: " + std::string (strsignal (signal));
        if (exitCode != 0)
            return "failed (exit code " + std::to_string (exitCode) + ")";
        if (! ran)
            return "ended without running the trial";
        return "passed";
    }

    /** The number written as `key=<number>` in the output; `fallback` when there is none. */
    double number (const std::string& key, double fallback = 0.0) const
    {
        const auto at = output.rfind (key + "=");
        return at == std::string::npos ? fallback : std::strtod (output.c_str() + at + key.size() + 1, nullptr);
    }
};

/** The trial this process was started for by runTrialsInChildren (the value of `variable` in its
    environment), or -1 when it is not such a child. */
inline long childTrial (const char* variable)
{
    const char* text = std::getenv (variable);
    return text != nullptr && *text != 0 ? std::strtol (text, nullptr, 10) : -1;
}

namespace detail
{
    struct RunningChild
    {
        unsigned trial = 0;
        pid_t pid = -1;
        int readEnd = -1;
        ChildOutcome outcome;
    };

    inline std::string thisProgram()
    {
        std::vector<char> path (4096);
        const auto n = ::readlink ("/proc/self/exe", path.data(), path.size() - 1);
        return n > 0 ? std::string (path.data(), (size_t) n) : std::string();
    }

    // Starts this test program again, running only `testName`, with `variable=trial` and the
    // `NAME=value` entries of `extra` (in place of any of the same names) added to its
    // environment and `program` as the path it was started from; its output goes into a pipe.
    inline RunningChild start (const std::string& program, const std::string& testName, const char* variable, unsigned trial,
                               const std::vector<std::string>& extra)
    {
        RunningChild child;
        child.trial = trial;
        int fds[2];

        if (program.empty() || ::pipe2 (fds, O_CLOEXEC) != 0)
            return child;

        // Without the test framework's own variables: sharding would leave the child nothing to
        // run, and an output file would be overwritten by each child.
        const std::string prefix = std::string (variable) + "=";
        const auto replaced = [&] (const char* entry)
        {
            return std::any_of (extra.begin(), extra.end(), [entry] (const std::string& e)
                                { return std::strncmp (entry, e.c_str(), e.find ('=') + 1) == 0; });
        };
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, prefix.c_str(), prefix.size()) != 0 && std::strncmp (*e, "GTEST_", 6) != 0 && ! replaced (*e))
                environment.emplace_back (*e);
        environment.push_back (prefix + std::to_string (trial));
        environment.insert (environment.end(), extra.begin(), extra.end());

        std::vector<std::string> arguments { program, "--gtest_filter=" + testName, "--gtest_color=no" };
        auto argv = spawnStrings (arguments), envp = spawnStrings (environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);
        // The running program's own image, even when its file has been rebuilt since it started.
        const int failed = ::posix_spawn (&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        if (failed != 0)
        {
            ::close (fds[0]);
            child.pid = -1;
            return child;
        }

        child.readEnd = fds[0];
        child.outcome.started = true;
        return child;
    }

    inline void finish (RunningChild& child, const std::string& testName)
    {
        ::close (child.readEnd);
        child.readEnd = -1;
        int status = 0;

        while (::waitpid (child.pid, &status, 0) < 0 && errno == EINTR)
        {
        }

        if (WIFEXITED (status))
        {
            child.outcome.exited = true;
            child.outcome.exitCode = WEXITSTATUS (status);
        }
        else if (WIFSIGNALED (status) && ! child.outcome.hung)
        {
            child.outcome.signal = WTERMSIG (status);
        }

        child.outcome.ran = child.outcome.output.find ("[       OK ] " + testName) != std::string::npos;
    }
} // namespace detail

/** Runs the current test once per trial `first`, `first + 1`, ... in child processes of this
    same test program, at most `jobs` at a time, each with `variable=<trial>` in its
    environment (the test asks childTrial (variable) whether it is such a child, and then runs
    that one trial in place). A crash or a hang ends only its own child; `report` hears every
    trial's outcome in the order of the trials. A child still running after `deadline` (far
    longer than a trial takes, so only a hang reaches it) is killed. A child sees itself
    started from `startedAs` (its first argument, which is where JUCE finds the running
    executable) when one is given, from this program's file otherwise, and has the `NAME=value`
    entries of `environment` in its environment, each in place of the parent's of that name. */
inline void runTrialsInChildren (const char* variable, unsigned first, unsigned count, unsigned jobs,
                                 const std::function<void (unsigned trial, const ChildOutcome&)>& report,
                                 std::chrono::seconds deadline = std::chrono::seconds (900),
                                 const std::string& startedAs = {}, const std::vector<std::string>& environment = {})
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName = std::string (info->test_suite_name()) + "." + info->name();
    const auto program = startedAs.empty() ? detail::thisProgram() : startedAs;
    jobs = std::max (1u, jobs);

    std::vector<detail::RunningChild> running;
    std::vector<ChildOutcome> outcomes (count);
    std::vector<std::chrono::steady_clock::time_point> started (count);
    unsigned next = 0, reported = 0;

    while (reported < count)
    {
        while (next < count && running.size() < jobs)
        {
            started[next] = std::chrono::steady_clock::now();
            auto child = detail::start (program, testName, variable, first + next, environment);

            if (child.readEnd < 0)
                outcomes[next] = child.outcome;
            else
                running.push_back (std::move (child));

            ++next;
        }

        std::vector<pollfd> polled;
        for (auto& c : running)
            polled.push_back ({ c.readEnd, POLLIN, 0 });

        if (! polled.empty())
            ::poll (polled.data(), (nfds_t) polled.size(), 1000);

        for (size_t i = 0; i < running.size();)
        {
            auto& c = running[i];
            bool ended = false;

            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                char bytes[4096];
                const auto n = ::read (c.readEnd, bytes, sizeof (bytes));

                if (n > 0)
                    c.outcome.output.append (bytes, (size_t) n);
                else if (n == 0 || errno != EINTR)
                    ended = true;
            }

            if (! ended && std::chrono::steady_clock::now() - started[c.trial - first] > deadline)
            {
                c.outcome.hung = true;
                ::kill (c.pid, SIGKILL);
                ended = true;
            }

            if (ended)
            {
                detail::finish (c, testName);
                outcomes[c.trial - first] = std::move (c.outcome);
                polled.erase (polled.begin() + (long) i);
                running.erase (running.begin() + (long) i);
            }
            else
            {
                ++i;
            }
        }

        // Reported in order, as soon as every earlier trial has been.
        while (reported < next && reported < count)
        {
            const bool done = std::none_of (running.begin(), running.end(),
                                            [&] (const detail::RunningChild& c) { return c.trial == first + reported; });
            if (! done)
                break;
            report (first + reported, outcomes[reported]);
            ++reported;
        }
    }
}

} // namespace vorant::test
