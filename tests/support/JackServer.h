#pragma once

#include "support/SpawnStrings.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorant::test
{
/** A JACK server of the test's own: jackd with the dummy driver under a server name of its own,
    so that parallel runs never meet, started and ended by the test. Making one points this
    process's JACK clients at it (JACK_DEFAULT_SERVER), as they are made from then on. Its
    output goes to a log file beside it. Needs jackd and jack_wait (jackd2, scripts/deps.sh). */
class JackServer
{
public:
    explicit JackServer (const std::string& tag, int sampleRate = 48000, int period = 256)
        : name ("vorant-" + tag + "-" + std::to_string (::getpid())),
          logFile ((std::getenv ("TMPDIR") != nullptr ? std::string (std::getenv ("TMPDIR")) : std::string ("/tmp")) + "/" + name + ".log"),
          rate (sampleRate),
          frames (period)
    {
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    }

    ~JackServer()
    {
        end();
        ::unlink (logFile.c_str());
    }

    JackServer (const JackServer&) = delete;
    JackServer& operator= (const JackServer&) = delete;

    /** Starts the server and waits until it takes clients (20 s at most); false when it did
        not come up. */
    bool start()
    {
        if (pid > 0)
            return true;
        pid = spawn ({ "jackd", "--no-realtime", "-d", "dummy", "-r", std::to_string (rate), "-p", std::to_string (frames) }, true);
        if (pid <= 0)
            return false;
        const auto waiter = spawn ({ "jack_wait", "-w", "-t", "20" }, false);
        int status = 0;
        while (waiter > 0 && ::waitpid (waiter, &status, 0) < 0 && errno == EINTR)
        {
        }
        return waiter > 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    /** Ends the server with the signal and waits until it has gone (after 20 s it is killed). */
    void end (int signal = SIGTERM)
    {
        if (pid <= 0)
            return;
        ::kill (pid, signal);
        int status = 0;
        for (int waited = 0; ::waitpid (pid, &status, WNOHANG) == 0; ++waited)
        {
            if (waited == 2000)
                ::kill (pid, SIGKILL);
            ::usleep (10000);
        }
        pid = -1;
    }

    bool isRunning() const noexcept { return pid > 0; }
    const std::string& getName() const noexcept { return name; }

    /** What the server wrote, for a failure's message. */
    std::string log() const
    {
        std::ifstream in (logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t spawn (const std::vector<std::string>& arguments, bool toLog) const
    {
        auto environment = environmentWithout ({ "JACK_DEFAULT_SERVER=" });
        environment.push_back ("JACK_DEFAULT_SERVER=" + name);
        std::vector<std::string> args (arguments);
        auto argv = spawnStrings (args), envp = spawnStrings (environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const char* out = toLog ? logFile.c_str() : "/dev/null";
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t child = -1;
        if (::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            child = -1;
        posix_spawn_file_actions_destroy (&actions);
        return child;
    }

    const std::string name, logFile;
    const int rate, frames;
    pid_t pid = -1;
};
} // namespace vorant::test
