#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>

namespace vorant
{
/** Watches the standalone application's audio device and brings it back when it goes away.

    A device has gone when it says it is no longer open or running (a JACK server that ended
    or threw the application out) or when it stops calling back for blocks while it says it
    runs (a device whose I/O hangs, an ALSA device that feeds a sound server that went away):
    no block for stallMs, or four of its buffers when those are longer. The keeper then closes
    it, so that the device line, the audio settings and everything else that asks the device
    manager see no device instead of one that shows 0 Hz and no buffer size, counts the loss
    and tells onLost. From then on it opens the same device with the same setup again every
    retryIntervalMs, each try on the message thread and as long as the device takes to refuse
    (a server that is not there refuses at once), until it opens and runs; the setup the user
    chose is kept meanwhile (the settings file and the next start name the same device). A
    device the user chooses in the audio settings meanwhile ends the keeping.

    Time that the message thread spent elsewhere (a window being moved, a long dialog) never
    counts against the device: after a pause of the checks the device gets a fresh look.
    Message thread. */
class AudioDeviceKeeper : private juce::Timer,
                          private juce::ChangeListener
{
public:
    /** blockCount: a count that moves with every block the device calls back for (the
        processor's); clock: milliseconds, juce::Time::getMillisecondCounterHiRes unless a test
        gives its own. Starts checking at once. */
    AudioDeviceKeeper (juce::AudioDeviceManager& devices, std::function<uint32_t()> blockCount,
                       std::function<double()> clock = {});
    ~AudioDeviceKeeper() override;

    /** The device went away and is tried again. */
    bool isDeviceLost() const noexcept { return lost; }
    /** The devices lost since the start; a view that polls sees every loss by it. */
    int getLossCount() const noexcept { return losses; }
    /** The tries to open the lost device again, since the start. */
    int getRetryCount() const noexcept { return retries; }

    /** Told each time a device is lost, once it is closed. */
    std::function<void()> onLost;

    /** One check, as the timer makes it every checkIntervalMs. */
    void check();

    static constexpr int checkIntervalMs = 100;
    static constexpr double stallMs = 500.0;
    static constexpr double retryIntervalMs = 2000.0;

private:
    void timerCallback() override { check(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** A fresh look at the device: its blocks are counted from now. */
    void watch (juce::AudioIODevice* device, double now);
    void lose (double now);
    void retry();
    /** The choice the user made last in the audio settings (the device manager's state). */
    juce::String usersChoice() const;

    juce::AudioDeviceManager& devices;
    const std::function<uint32_t()> blocks;
    const std::function<double()> clock;

    juce::AudioIODevice* watched = nullptr;
    uint32_t blocksSeen = 0;
    double lastCheck = 0.0, blocksMoved = 0.0, lastTry = 0.0;

    bool lost = false;
    int losses = 0, retries = 0;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
    juce::String lostChoice;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceKeeper)
};
} // namespace vorant
