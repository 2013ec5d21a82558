#include "StandaloneSession.h"

#include "plugin/VorantAudioProcessor.h"
#include "support/PngFiles.h"

#include <jack/jack.h>

#include <cmath>
#include <iostream>

namespace vorant::test
{
namespace
{
/** The settings the application keeps in ~/.config/<product>.settings: the same storage
    options JUCE's standalone application gives its ApplicationProperties. */
juce::PropertiesFile::Options applicationSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options;
}

/** The device choice a user makes in the audio settings, as the application stores it:
    JACK, the server's own ports for input and output. */
std::unique_ptr<juce::XmlElement> jackDeviceSetup()
{
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", "JACK");
    xml->setAttribute ("audioOutputDeviceName", "system");
    xml->setAttribute ("audioInputDeviceName", "system");
    return xml;
}
} // namespace

StandaloneSession::StandaloneSession (const juce::File& pictureFolder)
    : pictures (pictureFolder)
{
    pictures.createDirectory();
    appProperties.setStorageParameters (applicationSettingsOptions());

    // The settings file is written first, as the audio settings dialog would have left it,
    // so the window's holder opens the JACK device the way it opens any saved device.
    auto* settings = appProperties.getUserSettings();
    settings->setValue ("audioSetup", jackDeviceSetup().get());
    settings->saveIfNeeded();

    mainWindow = std::make_unique<StandaloneWindow> (juce::CharPointer_UTF8 (JucePlugin_Name), settings);
    mainWindow->setVisible (true);
}

StandaloneSession::~StandaloneSession()
{
    // The window saves the plug-in state and the device setup into the settings, as the
    // application does when it quits.
    mainWindow->saveState();
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

//==============================================================================
bool StandaloneSession::check (bool ok, const juce::String& what)
{
    std::cout << (ok ? "ok:     " : "FAILED: ") << what << std::endl;
    failures += ok ? 0 : 1;
    return ok;
}

bool StandaloneSession::runUntil (const std::function<bool()>& done, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool StandaloneSession::expectSoon (const std::function<bool()>& done, const juce::String& what, double seconds)
{
    return check (runUntil (done, seconds), what);
}

VorantAudioProcessor& StandaloneSession::processor()
{
    return *dynamic_cast<VorantAudioProcessor*> (holder().processor.get());
}

juce::AudioProcessorEditor* StandaloneSession::editor()
{
    return find<juce::AudioProcessorEditor> (mainWindow.get());
}

//==============================================================================
bool StandaloneSession::mouse (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons)
{
    auto* peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return false;

    // As the windowing layer does: the modifier state first, then the event.
    juce::ModifierKeys::currentModifiers = buttons;
    const auto inPeer = peer->getComponent().getLocalPoint (&target, position);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    return true;
}

bool StandaloneSession::pressAndRelease (juce::Component& target, std::optional<juce::Point<float>> position)
{
    const auto at = position.value_or (target.getLocalBounds().toFloat().getCentre());
    const auto none = juce::ModifierKeys();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // A safe pointer: the click may delete target (a chooser's button closes it).
    juce::Component::SafePointer<juce::Component> safe (&target);
    if (! mouse (target, at, none) || ! mouse (target, at, left))
        return false;
    if (safe != nullptr)
        mouse (*safe, at, none);
    return true;
}

bool StandaloneSession::click (juce::Component& target, std::optional<juce::Point<float>> position)
{
    if (! pressAndRelease (target, position))
        return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return true;
}

bool StandaloneSession::drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps)
{
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    if (! mouse (target, from, {}) || ! mouse (target, from, left))
        return false;

    for (int i = 1; i <= steps; ++i)
    {
        mouse (target, from + (to - from) * ((float) i / (float) steps), left);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    mouse (target, to, {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return true;
}

bool StandaloneSession::press (juce::Component& inWindow, const juce::KeyPress& key)
{
    auto* peer = inWindow.getPeer();
    if (peer == nullptr)
        return false;
    const bool used = peer->handleKeyPress (key);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return used;
}

bool StandaloneSession::clickToFocus (juce::Component& target, std::optional<juce::Point<float>> position)
{
    // A new window takes the windowing system's focus a moment after it shows, and JUCE
    // then gives the keyboard focus to the window itself; until the window manager has
    // mapped it, the windowing system refuses it the focus and a click is lost. Another
    // program's window can take the focus at any moment, also between a click and the check
    // after it, and a click given to the window's peer does not ask for it back. As a user
    // would, this brings the window to the front with the focus (as a click on its title
    // bar does) and clicks again, for at most 20 s. The focus is looked at as the click
    // leaves it, before any event of the desktop's is handled, as a user's next key comes;
    // a window that is still being given the focus has a moment more.
    const auto windowFocused = [&target] { return target.getPeer() != nullptr && target.getPeer()->isFocused(); };
    const auto focused = [&] { return target.hasKeyboardFocus (true) && windowFocused(); };
    return focused() || runUntil ([&]
    {
        if (auto* peer = target.getPeer(); peer != nullptr && ! peer->isFocused())
        {
            peer->toFront (true);
            runUntil (windowFocused, 1.0);
        }
        return pressAndRelease (target, position) && (focused() || runUntil (focused, 0.25));
    }, 20.0);
}

bool StandaloneSession::typeInto (juce::TextEditor& box, const juce::String& text)
{
    // Each key goes to the box only while it has the focus; what does not fit what was
    // typed so far (the text the box started with) is selected and deleted.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (box.getText() != text)
    {
        const bool hadFocus = box.hasKeyboardFocus (false);
        if (juce::Time::getMillisecondCounterHiRes() > end || ! clickToFocus (box))
        {
            std::cout << "typed \"" << box.getText() << "\" for \"" << text << "\"" << std::endl;
            return false;
        }
        if (! hadFocus)
            press (box, juce::KeyPress (juce::KeyPress::endKey));

        if (text.startsWith (box.getText()))
            press (box, juce::KeyPress (0, juce::ModifierKeys(), text[box.getText().length()]));
        else
        {
            press (box, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
            press (box, juce::KeyPress (juce::KeyPress::deleteKey));
        }
    }
    return true;
}

//==============================================================================
bool StandaloneSession::snapshot (const juce::String& name, juce::Component* component)
{
    auto& c = component != nullptr ? *component : static_cast<juce::Component&> (*mainWindow);
    const auto file = pictures.getChildFile (name + ".png");
    const bool written = writePng (c.createComponentSnapshot (c.getLocalBounds()), file);
    return check (written, "picture " + file.getFullPathName());
}

//==============================================================================
JackOutputProbe::JackOutputProbe()
{
    jack_status_t status {};
    client = jack_client_open ("vorant-session-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return;

    auto* c = static_cast<jack_client_t*> (client);
    ports[0] = jack_port_register (c, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ports[1] = jack_port_register (c, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (c, process, this);
    jack_activate (c);
}

JackOutputProbe::~JackOutputProbe()
{
    if (client != nullptr)
        jack_client_close (static_cast<jack_client_t*> (client));
}

int JackOutputProbe::process (unsigned int frames, void* self)
{
    auto& probe = *static_cast<JackOutputProbe*> (self);
    float blockPeak = 0.0f;
    for (auto* port : probe.ports)
    {
        if (port == nullptr)
            continue;
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (static_cast<jack_port_t*> (port), frames));
        for (unsigned int i = 0; i < frames; ++i)
            blockPeak = std::max (blockPeak, std::abs (samples[i]));
    }
    probe.lastBlock.store (blockPeak, std::memory_order_relaxed);

    // A reset from the message thread between the load and the store is kept: the
    // exchange then fails and takes the reset value.
    auto loudest = probe.loudest.load (std::memory_order_relaxed);
    while (blockPeak > loudest && ! probe.loudest.compare_exchange_weak (loudest, blockPeak, std::memory_order_relaxed))
    {
    }
    return 0;
}

bool JackOutputProbe::connectToApplication()
{
    if (client == nullptr)
        return false;

    // The application's outputs are the only audio outputs that are neither the server's
    // own (physical) ports nor this probe's.
    auto* c = static_cast<jack_client_t*> (client);
    const char** outputs = jack_get_ports (c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (outputs == nullptr)
        return false;

    int connected = 0;
    for (int i = 0; outputs[i] != nullptr && connected < 2; ++i)
    {
        auto* port = jack_port_by_name (c, outputs[i]);
        if (port == nullptr || (jack_port_flags (port) & JackPortIsPhysical) != 0 || jack_port_is_mine (c, port))
            continue;
        connected += jack_connect (c, outputs[i], jack_port_name (static_cast<jack_port_t*> (ports[connected]))) == 0 ? 1 : 0;
    }
    jack_free (outputs);
    return connected == 2;
}
} // namespace vorant::test
