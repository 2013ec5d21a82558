#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vorant::test
{
/** Points XDG_DATA_HOME at a fresh temporary folder for the life of the object, so a test
    trashes into its own folder ("Trash" inside it, not created yet) and never into the
    user's. The previous value comes back afterwards. */
struct TemporaryTrash
{
    TemporaryTrash()
    {
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = juce::String::fromUTF8 (old);

        dataHome = juce::File::createTempFile ("data-home");
        dataHome.createDirectory();
        folder = dataHome.getChildFile ("Trash");
        ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryTrash()
    {
        if (previous.isNotEmpty())
            ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");

        dataHome.deleteRecursively();
    }

    juce::File dataHome, folder;
    juce::String previous;
};
} // namespace vorant::test
