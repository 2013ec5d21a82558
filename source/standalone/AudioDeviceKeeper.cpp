#include "AudioDeviceKeeper.h"

#include <algorithm>

namespace vorant
{
namespace
{
    // Checks further apart than this mean the message thread was held: the device is not
    // blamed for the blocks it could not be seen to deliver meanwhile.
    constexpr double heldMessageThreadMs = 3.0 * AudioDeviceKeeper::checkIntervalMs;
} // namespace

AudioDeviceKeeper::AudioDeviceKeeper (juce::AudioDeviceManager& devicesToKeep, std::function<uint32_t()> blockCount,
                                      std::function<double()> clockToUse)
    : devices (devicesToKeep),
      blocks (std::move (blockCount)),
      clock (clockToUse != nullptr ? std::move (clockToUse) : std::function<double()> ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
    const double now = clock();
    lastCheck = now;
    watch (devices.getCurrentAudioDevice(), now);
    devices.addChangeListener (this);
    startTimer (checkIntervalMs);
}

AudioDeviceKeeper::~AudioDeviceKeeper()
{
    stopTimer();
    devices.removeChangeListener (this);
}

juce::String AudioDeviceKeeper::usersChoice() const
{
    const auto state = devices.createStateXml();
    return state != nullptr ? state->toString() : juce::String();
}

void AudioDeviceKeeper::watch (juce::AudioIODevice* device, double now)
{
    watched = device;
    blocksSeen = blocks != nullptr ? blocks() : 0;
    blocksMoved = now;
}

void AudioDeviceKeeper::check()
{
    const double now = clock();
    const bool held = now - lastCheck > heldMessageThreadMs;
    lastCheck = now;
    auto* device = devices.getCurrentAudioDevice();

    if (lost)
    {
        // The user chose a device (this one or another) in the audio settings meanwhile.
        if (device != nullptr || usersChoice() != lostChoice)
        {
            lost = false;
            watch (device, now);
            return;
        }
        if (now - lastTry >= retryIntervalMs)
            retry();
        return;
    }

    if (device != watched || held)
        watch (device, now);
    if (device == nullptr)
        return;

    if (const auto count = blocks != nullptr ? blocks() : 0; count != blocksSeen)
    {
        blocksSeen = count;
        blocksMoved = now;
    }

    const double rate = device->getCurrentSampleRate();
    const double buffer = rate > 0.0 ? 1000.0 * device->getCurrentBufferSizeSamples() / rate : 0.0;
    const bool stalled = blocks != nullptr && now - blocksMoved > std::max (stallMs, 4.0 * buffer);

    if (! device->isOpen() || ! device->isPlaying() || stalled)
        lose (now);
}

void AudioDeviceKeeper::lose (double now)
{
    lostSetup = devices.getAudioDeviceSetup();
    lostChoice = usersChoice();
    lost = true;
    ++losses;
    lastTry = now;

    // Closed, a device whose thread hangs in its I/O is stopped, and every view that asks
    // the device manager sees that there is none.
    devices.closeAudioDevice();
    watched = nullptr;
    devices.sendChangeMessage();

    if (onLost)
        onLost();
}

void AudioDeviceKeeper::retry()
{
    ++retries;
    // The device's list anew: one read while the device was away (the audio settings read
    // it when they open) does not hold the device.
    if (auto* type = devices.getCurrentDeviceTypeObject())
        type->scanForDevices();
    // Not as the user's choice: the settings keep naming the device as the user chose it.
    const auto error = devices.setAudioDeviceSetup (lostSetup, false);
    lastTry = clock();

    auto* device = devices.getCurrentAudioDevice();
    if (error.isEmpty() && device != nullptr && device->isOpen() && device->isPlaying())
    {
        lost = false;
        watch (device, lastTry);
        return;
    }

    // A device that opened but does not run is as lost as before.
    if (device != nullptr)
        devices.closeAudioDevice();
}

void AudioDeviceKeeper::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The device was changed, reopened or started: its blocks are counted afresh.
    if (! lost)
        watch (devices.getCurrentAudioDevice(), clock());
}
} // namespace vorant
