#include "DesktopOpener.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <string>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace vorant
{
#if JUCE_LINUX || JUCE_BSD
bool openWithDesktop (const juce::String& target)
{
    if (target.isEmpty())
        return false;

    // Everything the child needs is prepared before the fork: after it only exec and exit.
    const std::string argument = target.toStdString();
    char program[] = "xdg-open";
    char* const argv[] = { program, const_cast<char*> (argument.c_str()), nullptr };

    // The intermediate child leaves at once, so the opener belongs to init and never
    // lingers as a zombie of the host.
    const pid_t child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        if (fork() == 0)
        {
            setsid();
            execvp (program, argv);
        }
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}
#else
bool openWithDesktop (const juce::String& target)
{
    return target.isNotEmpty() && juce::Process::openDocument (target, {});
}
#endif

bool openFolderWithDesktop (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (! juce::File::isAbsolutePath (path) || ! folder.isDirectory())
        return false;
    return openWithDesktop (path);
}
} // namespace vorant
