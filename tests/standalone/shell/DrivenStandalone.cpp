// The standalone application's own shell (vorant::StandaloneApplication, its window, its settings
// file under $HOME and its signal handling), driven through standard input by a test that runs it
// in a process of its own and ends it as the desktop, the window manager and a terminal do.
// Update checks stay off the network. One command a line; each answers with one line:
//     size <w> <h>   the editor at that size                     -> "sized <w> <h>"
//     modify         the settings differ from their preset       -> "modified"
//     system-quit    the desktop's quit (systemRequestedQuit)     -> "asked"
//     answer <id>    clicks the quit question's button of that id -> "answered" once the question
//                    has gone and what the answer does is done (unless it quits), or "no question"
//     state          "state width=<w> height=<h> x=<frame x> y=<frame y> modified=<0|1> question=<0|1>"
// Besides, it writes "ready <X window id>" once its window has taken its place, and "question"
// each time the quit question comes up.

#include "browser/PresetDialogIds.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "standalone/DesktopWindowReading.h"
#include "standalone/StandaloneApplication.h"
#include "support/FindControl.h"
#include "support/OfflineUpdates.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace
{
void say (const juce::String& line)
{
    std::fputs ((line + "\n").toRawUTF8(), stdout);
    std::fflush (stdout);
}

class DrivenStandalone final : public vorant::StandaloneApplication,
                               private juce::Timer
{
public:
    void initialise (const juce::String& commandLine) override
    {
        vorant::test::keepUpdateChecksOffline();
        vorant::StandaloneApplication::initialise (commandLine);
        juce::LinuxEventLoop::registerFdCallback (STDIN_FILENO, [this] (int fd) { readCommands (fd); });
        startTimer (20);
    }

    void shutdown() override
    {
        stopTimer();
        juce::LinuxEventLoop::unregisterFdCallback (STDIN_FILENO);
        vorant::StandaloneApplication::shutdown();
    }

private:
    juce::Component* question() const
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getComponentID() == vorant::ids::presets::quitQuestion ? modal : nullptr;
    }

    VorantAudioProcessor* processor() const
    {
        return getWindow() != nullptr ? dynamic_cast<VorantAudioProcessor*> (getWindow()->getHolder().processor.get()) : nullptr;
    }

    void timerCallback() override
    {
        auto* shown = getWindow();
        if (! ready && shown != nullptr && shown->isShowing() && ! shown->isPlacing() && shown->getPeer() != nullptr)
        {
            ready = true;
            say ("ready 0x" + juce::String::toHexString ((juce::pointer_sized_int) shown->getPeer()->getNativeHandle()));
        }
        const bool asking = question() != nullptr;
        if (asking && ! wasAsking)
            say ("question");
        wasAsking = asking;

        // JUCE hands a modal window's result to its callback on a later turn of the loop.
        auto* editor = shown != nullptr ? dynamic_cast<VorantAudioProcessorEditor*> (shown->getContentComponent()) : nullptr;
        if (answering && ! asking && editor != nullptr && ! editor->getPresetActions().isDialogPending())
        {
            answering = false;
            say ("answered");
        }
    }

    void readCommands (int fd)
    {
        char chunk[256];
        const auto n = ::read (fd, chunk, sizeof (chunk));
        if (n <= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            return;
        }
        pending.append (chunk, (size_t) n);
        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            const auto line = juce::String (pending.substr (0, end));
            pending.erase (0, end + 1);
            run (juce::StringArray::fromTokens (line, false));
        }
    }

    void run (const juce::StringArray& words)
    {
        auto* shown = getWindow();
        auto* editor = shown != nullptr ? shown->getContentComponent() : nullptr;
        if (editor == nullptr || processor() == nullptr)
            return say ("no window");

        const auto& command = words[0];
        if (command == "size" && words.size() == 3)
        {
            editor->setSize (words[1].getIntValue(), words[2].getIntValue());
            say ("sized " + juce::String (editor->getWidth()) + " " + juce::String (editor->getHeight()));
        }
        else if (command == "modify")
        {
            vorant::setParameterValue (processor()->parameters, "outputGain", -4.5f);
            say ("modified");
        }
        else if (command == "system-quit")
        {
            systemRequestedQuit();
            say ("asked");
        }
        else if (command == "answer" && words.size() == 2)
        {
            auto* button = vorant::test::findControl<juce::Button> (question(), words[1]);
            if (button == nullptr)
                return say ("no question");
            button->triggerClick();
            answering = true;
        }
        else if (command == "state")
        {
            juce::Point<int> place;
            if (auto* peer = shown->getPeer())
                if (const auto reading = vorant::readDesktopWindow (*peer))
                    place = reading->frame.addedTo (reading->client).getPosition();
            say ("state width=" + juce::String (editor->getWidth()) + " height=" + juce::String (editor->getHeight())
                 + " x=" + juce::String (place.x) + " y=" + juce::String (place.y)
                 + " modified=" + juce::String (processor()->presetManager.isModified() ? 1 : 0)
                 + " question=" + juce::String (question() != nullptr ? 1 : 0));
        }
        else
        {
            say ("unknown command: " + words.joinIntoString (" "));
        }
    }

    std::string pending;
    bool ready = false, wasAsking = false, answering = false;
};

juce::JUCEApplicationBase* createDrivenStandalone()
{
    return new DrivenStandalone();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createDrivenStandalone;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
