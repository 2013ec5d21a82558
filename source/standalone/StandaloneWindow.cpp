#include "StandaloneWindow.h"

#include "QuitGuard.h"
#include "StandaloneShell.h"
#include "processor/EqProcessor.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
    constexpr const char* windowXKey = "windowX";
    constexpr const char* windowYKey = "windowY";
    // From the moment the window shows until the desktop tells the frame it put around it;
    // without a window manager it never does, and the window stays where it opened.
    constexpr int framePollMs = 50;
    constexpr double frameWaitMs = 30000.0;
} // namespace

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet* settingsToUse,
                                    std::function<UserAreas()> userAreasToUse, DesktopReader readDesktopToUse)
    : juce::DocumentWindow (title, theme::paletteColour (theme::Role::bgBottom),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      settings (settingsToUse),
      userAreas (userAreasToUse != nullptr ? std::move (userAreasToUse) : std::function<UserAreas()> (desktopUserAreas)),
      readDesktop (readDesktopToUse != nullptr ? std::move (readDesktopToUse) : DesktopReader (readDesktopWindow))
{
    // Not on the desktop before it has the desktop's title bar: one native window, made once.
    setUsingNativeTitleBar (true);

    // VORANT takes no MIDI: the holder opens no MIDI device of its own accord.
    holder = std::make_unique<juce::StandalonePluginHolder> (settings, false, juce::String(), nullptr,
                                                            juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
    setStandaloneHolder (holder.get());

    // Before the editor, whose standalone bar follows the keeper from its first poll.
    std::function<uint32_t()> blockCount;
    if (const auto* eq = dynamic_cast<EqProcessor*> (holder->processor.get()))
        blockCount = [eq] { return eq->audioBlockCount(); };
    deviceKeeper = std::make_unique<AudioDeviceKeeper> (holder->deviceManager, std::move (blockCount));
    setAudioDeviceKeeper (deviceKeeper.get());

    if (auto* processor = holder->processor.get())
    {
        if (auto* editor = processor->createEditorIfNeeded())
        {
            setContentOwned (editor, true);
            setResizable (editor->isResizable(), false);
            if (auto* editorConstrainer = editor->getConstrainer())
                setConstrainer (editorConstrainer);
        }
    }

    placeOnOpening();
    addToDesktop();
}

StandaloneWindow::~StandaloneWindow()
{
    stopTimer();
    setAudioDeviceKeeper (nullptr);
    deviceKeeper = nullptr;
    holder->stopPlaying();
    // The editor goes before the processor it shows.
    clearContentComponent();
    setStandaloneHolder (nullptr);
    holder = nullptr;
}

void StandaloneWindow::saveState()
{
    holder->savePluginState();
    holder->saveAudioDeviceState();

    if (settings != nullptr)
    {
        // The frame's place, as the window opens again: JUCE's position is the editor's,
        // a title bar below it, and may not yet have heard the desktop's last move, so the
        // desktop is asked where it has the window. Full screen, it is where the window was
        // before, with the frame it had there.
        auto client = getPosition();
        auto frame = windowedFrame;
        if (auto* peer = getPeer())
        {
            if (isFullScreen())
            {
                if (! peer->getNonFullScreenBounds().isEmpty())
                    client = peer->getNonFullScreenBounds().getPosition();
            }
            else if (const auto reading = readDesktop (*peer))
            {
                client = reading->client.getPosition();
                frame = reading->frame;
            }
            else if (const auto known = peer->getFrameSizeIfPresent())
            {
                frame = *known;
            }
        }
        const auto position = placing ? openingBounds.getPosition() : client - juce::Point<int> (frame.getLeft(), frame.getTop());
        settings->setValue (windowXKey, position.x);
        settings->setValue (windowYKey, position.y);
    }

    // On disk now, not on the properties file's own timer: the program may be ended before it.
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings))
        file->saveIfNeeded();
}

void StandaloneWindow::closeButtonPressed()
{
    requestQuit();
}

void StandaloneWindow::requestQuit (std::function<bool()> onceAgreed)
{
    saveState();

    auto agreed = [safe = juce::Component::SafePointer<StandaloneWindow> (this), onceAgreed = std::move (onceAgreed)]
    {
        if (safe == nullptr || (onceAgreed && ! onceAgreed()))
            return;
        safe->saveState();
        if (safe->quitApplication)
            safe->quitApplication();
    };

    if (auto* guard = dynamic_cast<QuitGuard*> (getContentComponent()))
        guard->quitRequested (std::move (agreed));
    else
        agreed();
}

juce::BorderSize<int> StandaloneWindow::getDesktopFrame() const
{
    // JUCE keeps the first frame the desktop stated; the desktop may state another later,
    // and none full screen.
    if (auto* peer = getPeer())
    {
        if (const auto reading = readDesktop (*peer))
            return reading->frame;
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    }
    return {};
}

void StandaloneWindow::placeOnOpening()
{
    std::optional<juce::Point<int>> stored;
    if (settings != nullptr && settings->containsKey (windowXKey) && settings->containsKey (windowYKey))
        stored = juce::Point<int> (settings->getIntValue (windowXKey), settings->getIntValue (windowYKey));

    // Not yet on the desktop, the window has no frame: the desktop puts the frame's top left
    // where a new window asks to be.
    openingBounds = openingWindowBounds (stored, { getWidth(), getHeight() }, userAreas());
    setBounds (openingBounds);
    placing = true;
}

void StandaloneWindow::finishPlacement()
{
    auto* peer = getPeer();
    if (! placing || peer == nullptr)
        return;

    // Until the desktop has framed and shown the window, and JUCE has handled what it did
    // (JUCE's record of the place is an older one till then), the window waits for those
    // events, and makes sure they are handled even where the X library already holds them;
    // a move of its own before would be undone by the desktop's. JUCE takes a frame only
    // once, the first one the desktop stated, and a desktop may state another as it maps the
    // window: the frame is the one the desktop states now.
    const auto known = peer->getFrameSizeIfPresent();
    auto frame = known ? *known : juce::BorderSize<int>();
    const bool juceHasAFrame = frame.getTopAndBottom() != 0 || frame.getLeftAndRight() != 0;
    if (const auto reading = readDesktop (*peer))
    {
        if (! reading->shown || reading->client != peer->getBounds() || ! juceHasAFrame)
        {
            wakeDesktopEvents (*peer);
            return;
        }
        frame = reading->frame;
    }

    // A desktop that is still making the frame states it as empty for a moment; a window with
    // no frame at all opened inside the user area already, and stops waiting at the deadline.
    if (frame.getTopAndBottom() == 0 && frame.getLeftAndRight() == 0)
        return;

    placing = false;
    stopTimer();
    if (isFullScreen() || isMinimised())
        return;

    // Where it was asked to open, now with its frame; a desktop that put the editor rather
    // than the frame there, or a frame that reaches out of the user area, moves it.
    windowedFrame = frame;
    const auto outer = openingBounds.withSize (getWidth() + frame.getLeftAndRight(), getHeight() + frame.getTopAndBottom());
    const auto area = userAreaOverlapping (outer, userAreas());
    const auto target = area ? keptInside (outer, *area) : outer;
    if (frame.addedTo (getBounds()) != target)
        setBounds (frame.subtractedFrom (target));
}

void StandaloneWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    if (placing && isVisible() && ! isTimerRunning())
    {
        placingSince = juce::Time::getMillisecondCounterHiRes();
        startTimer (framePollMs);
    }
}

void StandaloneWindow::moved()
{
    juce::DocumentWindow::moved();
    finishPlacement();
}

void StandaloneWindow::timerCallback()
{
    finishPlacement();
    if (placing && juce::Time::getMillisecondCounterHiRes() - placingSince > frameWaitMs)
        placing = false;
    if (! placing)
        stopTimer();
}
} // namespace vorant
