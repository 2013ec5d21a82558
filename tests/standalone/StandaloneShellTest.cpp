// The standalone application's shell in a process of its own (shell/DrivenStandalone.cpp, the
// application's own class driven through its standard input), with a HOME of the test's own,
// ended as the world outside ends it: SIGTERM (a session manager, `kill`), SIGINT (Ctrl+C in its
// terminal), the window manager's close (the close button, Alt+F4) and the desktop's quit. The
// settings that come back at the next start are on disk before any question and after every way
// out; the next start of the same shell comes back to them.

#include "browser/PresetDialogIds.h"
#include "settings/SettingsFile.h"
#include "support/SpawnStrings.h"
#include "support/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto deadline = std::chrono::seconds (20);

/** One run of the driven shell: its standard input to write commands into, its output (standard
    output and error) read line by line. Killed at the end of the test should it still run. */
class Shell
{
public:
    explicit Shell (const juce::File& home)
    {
        int input[2], output[2];
        if (::pipe2 (input, O_CLOEXEC) != 0)
            return;
        if (::pipe2 (output, O_CLOEXEC) != 0)
        {
            ::close (input[0]);
            ::close (input[1]);
            return;
        }

        // The user's own settings, presets and sound server stay out of reach.
        const auto folder = home.getFullPathName().toStdString();
        auto environment = vorant::test::environmentWithout ({ "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "TMPDIR=",
                                                               "JACK_DEFAULT_SERVER=", vorant::documentsOverrideVariable });
        home.getChildFile ("tmp").createDirectory();
        environment.push_back ("HOME=" + folder);
        environment.push_back ("XDG_CONFIG_HOME=" + folder + "/.config");
        environment.push_back ("XDG_DATA_HOME=" + folder + "/.local/share");
        environment.push_back ("TMPDIR=" + folder + "/tmp");
        environment.push_back ("JACK_DEFAULT_SERVER=vorant-shell-none-" + std::to_string (::getpid()));

        std::vector<std::string> arguments { VORANT_DRIVEN_STANDALONE };
        auto argv = vorant::test::spawnStrings (arguments), envp = vorant::test::spawnStrings (environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, output[1], STDERR_FILENO);
        if (::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        ::close (input[0]);
        ::close (output[1]);
        toShell = input[1];
        fromShell = output[0];
    }

    ~Shell()
    {
        if (pid > 0 && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        ::close (toShell);
        ::close (fromShell);
    }

    bool running() const { return pid > 0 && ! ended; }

    void signal (int number) const { ::kill (pid, number); }

    /** Writes the command and returns the first line after it that starts with answer; none when
        none came before the deadline or the shell ended. */
    std::optional<std::string> ask (const std::string& command, const std::string& answer)
    {
        return send (command) ? lineStartingWith (answer) : std::nullopt;
    }

    /** Writes the command, for an answer that quits. A shell that has ended already makes it
        fail, without the SIGPIPE that would end the test program. */
    bool send (const std::string& command)
    {
        const auto line = command + "\n";
        sigset_t pipeSignal, before;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        ::pthread_sigmask (SIG_BLOCK, &pipeSignal, &before);
        const auto written = ::write (toShell, line.data(), line.size());
        if (written < 0 && errno == EPIPE)
        {
            const timespec none {};
            ::sigtimedwait (&pipeSignal, nullptr, &none);
        }
        ::pthread_sigmask (SIG_SETMASK, &before, nullptr);
        return written == (ssize_t) line.size();
    }

    /** The next line that starts with prefix, once it came (every line before it is skipped). */
    std::optional<std::string> lineStartingWith (const std::string& prefix)
    {
        const auto until = Clock::now() + deadline;
        for (;;)
        {
            for (auto end = unread.find ('\n'); end != std::string::npos; end = unread.find ('\n'))
            {
                auto line = unread.substr (0, end);
                unread.erase (0, end + 1);
                if (line.rfind (prefix, 0) == 0)
                    return line;
            }
            if (! readMore (until))
                return std::nullopt;
        }
    }

    /** Waits until the shell has ended; its exit code when it ended by itself, none when a
        signal ended it or it still ran at the deadline. */
    std::optional<int> exitCode()
    {
        const auto until = Clock::now() + deadline;
        while (readMore (until))
        {
        }
        int status = 0;
        if (pid <= 0 || ! closed || ::waitpid (pid, &status, 0) != pid)
            return std::nullopt;
        ended = true;
        return WIFEXITED (status) ? std::optional<int> (WEXITSTATUS (status)) : std::nullopt;
    }

    const std::string& output() const { return everything; }

private:
    // More output, until the deadline; false once the shell closed its end or the deadline passed.
    bool readMore (Clock::time_point until)
    {
        while (! closed)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd polled { fromShell, POLLIN, 0 };
            if (::poll (&polled, 1, (int) left) <= 0)
                continue;
            char bytes[4096];
            const auto n = ::read (fromShell, bytes, sizeof (bytes));
            if (n > 0)
            {
                unread.append (bytes, (size_t) n);
                everything.append (bytes, (size_t) n);
                return true;
            }
            if (n == 0 || errno != EINTR)
                closed = true;
        }
        return false;
    }

    pid_t pid = -1;
    int toShell = -1, fromShell = -1;
    bool closed = false, ended = false;
    std::string unread, everything;
};

/** The number after `key=` in a state line. */
int field (const std::string& state, const std::string& key)
{
    const auto at = state.find (" " + key + "=");
    return at == std::string::npos ? -99999 : std::atoi (state.c_str() + at + key.size() + 2);
}

bool runs (const char* program, const juce::StringArray& arguments)
{
    juce::ChildProcess child;
    auto all = arguments;
    all.insert (0, program);
    return child.start (all) && child.waitForProcessToFinish (20000) && child.getExitCode() == 0;
}

struct StandaloneShell : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_FAIL() << "this test needs a display (scripts/test.sh starts one)";
        home = juce::File::createTempFile ("shell-home");
        ASSERT_TRUE (home.createDirectory());
    }

    void TearDown() override { home.deleteRecursively(); }

    juce::File settingsFile() const { return home.getChildFile (".config/VORANT.settings"); }

    /** Starts the shell and waits until its window has taken its place. */
    void start (std::unique_ptr<Shell>& shell)
    {
        shell = std::make_unique<Shell> (home);
        ASSERT_TRUE (shell->running());
        const auto ready = shell->lineStartingWith ("ready ");
        ASSERT_TRUE (ready) << shell->output();
        windowId = ready->substr (6);
    }

    /** The editor at that size and the window's frame, moved by the window manager as a drag of
        its title bar moves it, at place. */
    void changeSizeAndPlace (Shell& shell, juce::Point<int> size, juce::Point<int> place)
    {
        const auto sized = "sized " + std::to_string (size.x) + " " + std::to_string (size.y);
        ASSERT_EQ (shell.ask ("size " + std::to_string (size.x) + " " + std::to_string (size.y), "sized"), sized);
        ASSERT_TRUE (runs ("wmctrl", { "-i", "-r", windowId, "-e", "0," + juce::String (place.x) + "," + juce::String (place.y) + ",-1,-1" }));
        std::optional<std::string> state;
        const auto until = Clock::now() + deadline;
        do
            state = shell.ask ("state", "state ");
        while (state && (field (*state, "x") != place.x || field (*state, "y") != place.y) && Clock::now() < until);
        ASSERT_TRUE (state) << shell.output();
        ASSERT_EQ (juce::Point<int> (field (*state, "x"), field (*state, "y")), place) << *state;
    }

    /** What the settings file holds: the editor's size and the frame's place. */
    std::string saved() const
    {
        const vorant::test::StandaloneSettings settings (settingsFile());
        const auto place = settings.windowPlace();
        return (settings.uiValue ("editorWidth").value_or ("-") + "x" + settings.uiValue ("editorHeight").value_or ("-")
                + " at " + (place ? place->toString() : juce::String ("-")))
            .toStdString();
    }

    static std::string described (juce::Point<int> size, juce::Point<int> place)
    {
        return std::to_string (size.x) + "x" + std::to_string (size.y) + " at " + place.toString().toStdString();
    }

    /** Starts the shell once more: it comes back at the size and place saved. */
    void expectTheNextStartAt (juce::Point<int> size, juce::Point<int> place)
    {
        std::unique_ptr<Shell> next;
        ASSERT_NO_FATAL_FAILURE (start (next));
        // The window asks the window manager for its place as it opens; a busy one may move
        // it there a moment after the window showed.
        const auto expected = described (size, place);
        const auto shownAs = [] (const std::string& state)
        { return described ({ field (state, "width"), field (state, "height") }, { field (state, "x"), field (state, "y") }); };
        std::optional<std::string> state;
        const auto until = Clock::now() + deadline;
        do
            state = next->ask ("state", "state ");
        while (state && shownAs (*state) != expected && Clock::now() < until);
        ASSERT_TRUE (state) << next->output();
        EXPECT_EQ (shownAs (*state), expected);
        next->signal (SIGTERM);
        EXPECT_EQ (next->exitCode(), 0) << next->output();
    }

    juce::File home;
    std::string windowId;
};

struct EndedFromOutside
{
    int signal;
    bool questionOpen;
};

void PrintTo (const EndedFromOutside& ended, std::ostream* out)
{
    *out << strsignal (ended.signal) << (ended.questionOpen ? " while the quit question shows" : "");
}

struct StandaloneShellEndedFromOutside : StandaloneShell,
                                         ::testing::WithParamInterface<EndedFromOutside>
{
};
} // namespace

// Ended by a signal, with the quit question open or not, the shell quits without asking and the
// next start has the settings as they were at the signal: those changed while the question showed
// too.
TEST_P (StandaloneShellEndedFromOutside, TheNextStartHasTheSettingsOfTheMomentItWasEnded)
{
    const auto [signal, questionOpen] = GetParam();
    std::unique_ptr<Shell> shell;
    ASSERT_NO_FATAL_FAILURE (start (shell));
    const juce::Point<int> place (70, 50), size (1380, 880), sizeAsked (1420, 910);
    ASSERT_NO_FATAL_FAILURE (changeSizeAndPlace (*shell, size, place));

    auto last = size;
    if (questionOpen)
    {
        ASSERT_EQ (shell->ask ("modify", "modified"), "modified");
        ASSERT_TRUE (runs ("wmctrl", { "-i", "-c", windowId }));
        ASSERT_TRUE (shell->lineStartingWith ("question")) << shell->output();
        ASSERT_EQ (shell->ask ("size 1420 910", "sized"), "sized 1420 910");
        last = sizeAsked;
    }

    shell->signal (signal);
    EXPECT_EQ (shell->exitCode(), 0) << "ended as an application quits\n" << shell->output();
    EXPECT_EQ (saved(), described (last, place));
    ASSERT_NO_FATAL_FAILURE (expectTheNextStartAt (last, place));
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneShellEndedFromOutside,
                          ::testing::Values (EndedFromOutside { SIGTERM, false }, EndedFromOutside { SIGTERM, true },
                                             EndedFromOutside { SIGINT, false }, EndedFromOutside { SIGINT, true }),
                          [] (const auto& tested)
                          {
                              return std::string (tested.param.signal == SIGTERM ? "Sigterm" : "Sigint")
                                     + (tested.param.questionOpen ? "WhileTheQuitQuestionShows" : "");
                          });

// The desktop's quit (logging out, the hand-off) asks as the close button does while the presets
// hold changes; the settings are on disk before the question, and Cancel keeps the program, its
// changes and its window.
TEST_F (StandaloneShell, TheDesktopsQuitAsksAndCancelKeepsTheProgramAndItsSettings)
{
    std::unique_ptr<Shell> shell;
    ASSERT_NO_FATAL_FAILURE (start (shell));
    const juce::Point<int> place (90, 60), size (1400, 900);
    ASSERT_NO_FATAL_FAILURE (changeSizeAndPlace (*shell, size, place));
    ASSERT_EQ (shell->ask ("modify", "modified"), "modified");

    ASSERT_EQ (shell->ask ("system-quit", "asked"), "asked");
    ASSERT_TRUE (shell->lineStartingWith ("question")) << "the desktop's quit asks\n" << shell->output();
    EXPECT_EQ (saved(), described (size, place)) << "on disk before the question";
    ASSERT_EQ (shell->ask (std::string ("answer ") + vorant::ids::presets::quitCancel, "answered"), "answered");

    const auto state = shell->ask ("state", "state ");
    ASSERT_TRUE (state) << "the program stays\n" << shell->output();
    EXPECT_EQ (field (*state, "modified"), 1);
    EXPECT_EQ (field (*state, "question"), 0);
    EXPECT_EQ (described ({ field (*state, "width"), field (*state, "height") }, { field (*state, "x"), field (*state, "y") }),
               described (size, place));

    ASSERT_EQ (shell->ask ("system-quit", "asked"), "asked");
    ASSERT_TRUE (shell->lineStartingWith ("question")) << shell->output();
    ASSERT_TRUE (shell->send (std::string ("answer ") + vorant::ids::presets::quitWithoutSaving));
    EXPECT_EQ (shell->exitCode(), 0) << shell->output();
    EXPECT_EQ (saved(), described (size, place));
}

// Closed through the window manager (its close button, Alt+F4), at once where nothing is to be
// asked and after "Quit without saving" where the presets hold changes: the settings file holds
// the window's size and place as they were, and the next start comes back to them.
TEST_F (StandaloneShell, ClosedByTheWindowManagerTheNextStartComesBackToTheWindowsSizeAndPlace)
{
    struct Case
    {
        bool modified;
        juce::Point<int> size, place;
    };
    for (const auto& c : { Case { false, { 1360, 870 }, { 110, 40 } }, Case { true, { 1440, 930 }, { 60, 80 } } })
    {
        SCOPED_TRACE (c.modified ? "presets changed" : "nothing changed");
        std::unique_ptr<Shell> shell;
        ASSERT_NO_FATAL_FAILURE (start (shell));
        ASSERT_NO_FATAL_FAILURE (changeSizeAndPlace (*shell, c.size, c.place));
        if (c.modified)
        {
            ASSERT_EQ (shell->ask ("modify", "modified"), "modified");
        }

        ASSERT_TRUE (runs ("wmctrl", { "-i", "-c", windowId }));
        if (c.modified)
        {
            ASSERT_TRUE (shell->lineStartingWith ("question")) << shell->output();
            ASSERT_TRUE (shell->send (std::string ("answer ") + vorant::ids::presets::quitWithoutSaving));
        }
        EXPECT_EQ (shell->exitCode(), 0) << shell->output();
        EXPECT_EQ (saved(), described (c.size, c.place));
        ASSERT_NO_FATAL_FAILURE (expectTheNextStartAt (c.size, c.place));
    }
}
