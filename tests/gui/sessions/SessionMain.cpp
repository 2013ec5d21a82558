// Runs one scripted session in the standalone application's window:
//     vorant_gui_sessions <session> <picture folder>
// It exits 0 when every step of the session passed, 1 when one failed or an X error came that
// is not on a window another client destroyed (support/XErrors.h), and 2 on wrong arguments.
// Adding a session: its function in Sessions.h, a line in the table below and a
// vorant_add_gui_session line in this folder's CMakeLists.txt.

#include "Sessions.h"
#include "support/OfflineUpdates.h"
#include "support/XErrors.h"

#include <iostream>

namespace
{
struct SessionEntry
{
    const char* name;
    void (*run) (vorant::test::StandaloneSession&);
};

constexpr SessionEntry sessionTable[] = {
    { "play-and-export", vorant::test::playAndExport },
    { "edit-bands", vorant::test::editBands },
};
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const SessionEntry* chosen = nullptr;
    for (const auto& entry : sessionTable)
        if (argc == 3 && juce::String (argv[1]) == entry.name)
            chosen = &entry;

    if (chosen == nullptr)
    {
        std::cerr << "usage: " << argv[0] << " <session> <picture folder>; sessions:";
        for (const auto& entry : sessionTable)
            std::cerr << " " << entry.name;
        std::cerr << "\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    vorant::test::keepUpdateChecksOffline();
    int failures = 0;
    {
        vorant::test::StandaloneSession session (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        chosen->run (session);
        failures = session.failureCount();
    }
    std::cout << chosen->name << ": " << (failures == 0 ? "passed" : juce::String (failures) + " step(s) failed") << std::endl;
    return vorant::test::exitCodeAfterXErrors (failures == 0 ? 0 : 1);
}
