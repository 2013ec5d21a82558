#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace vorant::test
{
/** An audio device that opens at any of its rates and buffer sizes and never calls back: a
    device manager's device for the audio settings' tests, where the machine may have none. */
class SilentAudioDevice final : public juce::AudioIODevice
{
public:
    SilentAudioDevice() : juce::AudioIODevice ("Silent", "Silent") {}

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512, 1024 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double sampleRate, int bufferSize) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        buffer = bufferSize > 0 ? bufferSize : 512;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        started = callback;
    }
    void stop() override
    {
        if (auto* callback = started)
        {
            started = nullptr;
            callback->audioDeviceStopped();
        }
    }
    bool isPlaying() override { return started != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeInputs, activeOutputs;
    double rate = 48000.0;
    int buffer = 512;
    bool opened = false;
    juce::AudioIODeviceCallback* started = nullptr;
};

/** The one device type of a device manager that is given it before it scans: one silent device. */
class SilentAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    SilentAudioDeviceType() : juce::AudioIODeviceType ("Silent") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Silent" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new SilentAudioDevice(); }
};

/** A device manager whose only device is the silent one, opened with two inputs and two
    outputs at 48 kHz and 512 samples. */
inline std::unique_ptr<juce::AudioDeviceManager> silentDeviceManager()
{
    auto devices = std::make_unique<juce::AudioDeviceManager>();
    devices->addAudioDeviceType (std::make_unique<SilentAudioDeviceType>());
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.sampleRate = 48000.0;
    setup.bufferSize = 512;
    devices->initialise (2, 2, nullptr, false, {}, &setup);
    return devices;
}
} // namespace vorant::test
