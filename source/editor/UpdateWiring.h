#pragma once

#include "update/UpdateOverlay.h"

#include <functional>

namespace vorant
{
/** What an editor's update check takes from outside the program: the addresses and the list
    key of the build, how the copy was installed, today's date, how the list is fetched, how a
    checked setup program is started and how the application is asked to quit. Each editor
    copies updateEnvironment() when it is built; test programs change that first, so that no
    editor of theirs reaches the network or the clock. */
struct UpdateEnvironment
{
    /** The list, download folder and product page addresses and the list's public key. */
    update::Endpoints endpoints = update::builtInEndpoints();

    /** The install kind, asked once per editor with whether the processor runs in the
        standalone application. Empty: detectInstallKind there, plugin in the plug-ins. */
    std::function<update::InstallKind (bool standalone)> installKind;

    /** Today's local date, "%Y-%m-%d". Empty: the system clock's. */
    std::function<juce::String()> today;

    /** How the list and its signature are fetched (over HTTPS only); empty: no check is ever made. */
    UpdateOverlay::FetchList fetchList = [] (const juce::String& url, update::Cancellation& cancellation)
    {
        return update::fetchUpdateList (url, cancellation);
    };

    /** Starts a checked setup program with its command line; true when it started. */
    std::function<bool (const juce::File& setup, const juce::String& arguments)> startSetup = update::startSetupProgram;

    /** Asks the application to quit, as the standalone window's close button does: the
        settings saved at once, the editor's question where the presets hold changes; once
        quitting is agreed, onceAgreed runs (it starts the setup program) and the application
        quits unless it returned false. Empty: the standalone window around the editor (an
        editor in no such window hands nothing over). */
    std::function<void (std::function<bool()> onceAgreed)> requestQuit;

    /** Whether an editor checks by itself when it opens (the build's switch). */
    bool automaticCheck = true;
};

/** The environment the next editor is built with: the build's own until a test program
    changes it. Message thread. */
UpdateEnvironment& updateEnvironment();

/** A local date as the settings store it, "%Y-%m-%d" (2025-03-07). */
juce::String localDateText (const juce::Time& time);

/** Whether an editor that opens now checks by itself: the build allows it, the user has not
    switched it off, the copy is not packaged, and the last verified list was not read on
    today's date (any other date, even a later one, does not count as today). */
bool wantsAutomaticCheck (bool buildAllows, bool userAllows, update::InstallKind kind, const juce::String& lastCheck,
                          const juce::String& today);
} // namespace vorant
