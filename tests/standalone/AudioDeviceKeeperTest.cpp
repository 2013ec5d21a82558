// The standalone application's audio device keeper against devices of a sound server the test
// ends, starts again or stalls, on a clock of the test's own: what counts as gone, what is
// closed and reported, when the device is tried again and what comes back.

#include "standalone/AudioDeviceKeeper.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;

namespace
{
/** A sound server as the devices see it: up or not, and every start a new one. */
struct Server
{
    bool up = true;
    int generation = 0;

    void end()
    {
        up = false;
        ++generation;
    }
};

/** A device of the server: it opens while the server is up, and is no longer open once the
    server it was opened on ended (as a JACK client whose server went away). */
class ServerDevice final : public juce::AudioIODevice
{
public:
    ServerDevice (const juce::String& deviceName, Server& s) : juce::AudioIODevice (deviceName, "Server"), server (s) {}
    ~ServerDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512, 8192 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double sampleRate, int bufferSize) override
    {
        if (! server.up)
            return "the server is not running";
        activeOutputs = outputs;
        rate = sampleRate;
        buffer = bufferSize;
        opened = true;
        generation = server.generation;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened && server.up && generation == server.generation; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        started = callback;
    }
    void stop() override
    {
        if (auto* callback = std::exchange (started, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return started != nullptr && isOpen(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    Server& server;
    juce::BigInteger activeOutputs;
    double rate = 48000.0;
    int buffer = 512, generation = -1;
    bool opened = false;
    juce::AudioIODeviceCallback* started = nullptr;
};

/** The server's devices, as a scan finds them: none while the server is down (as JACK's). */
class ServerDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit ServerDeviceType (Server& s) : juce::AudioIODeviceType ("Server"), server (s) {}

    void scanForDevices() override { names = server.up ? juce::StringArray { "Studio", "Other" } : juce::StringArray(); }
    juce::StringArray getDeviceNames (bool input) const override { return input ? juce::StringArray() : names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool input) const override
    {
        return device != nullptr && ! input ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        return names.contains (output) ? new ServerDevice (output, server) : nullptr;
    }

private:
    Server& server;
    juce::StringArray names;
};

struct AudioDeviceKeeperTest : ::testing::Test
{
    AudioDeviceKeeperTest()
    {
        devices.addAudioDeviceType (std::make_unique<ServerDeviceType> (server));
        devices.initialise (0, 2, nullptr, false);
        choose ("Studio", 256);
        keeper = std::make_unique<AudioDeviceKeeper> (devices, [this] { return blocks; }, [this] { return now; });
        keeper->onLost = [this] { ++toldLost; };
    }

    /** The user's choice in the audio settings. */
    void choose (const juce::String& output, int bufferSize = 512)
    {
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = output;
        setup.sampleRate = 44100.0;
        setup.bufferSize = bufferSize;
        devices.setAudioDeviceSetup (setup, true);
    }

    /** Time passes in checks 100 ms apart, the device calling back for blocks meanwhile
        while it runs and the server does not stall it. */
    void run (double ms)
    {
        for (double end = now + ms; now < end;)
        {
            now += AudioDeviceKeeper::checkIntervalMs;
            if (! stalled && devices.getCurrentAudioDevice() != nullptr && devices.getCurrentAudioDevice()->isPlaying())
                blocks += 17;
            keeper->check();
        }
    }

    juce::String deviceName() const
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String ("none");
    }

    Server server;
    juce::AudioDeviceManager devices;
    std::unique_ptr<AudioDeviceKeeper> keeper;
    double now = 1000.0;
    uint32_t blocks = 0;
    bool stalled = false;
    int toldLost = 0;
};
} // namespace

// A device whose server ended is closed at the next check and reported, not left standing as
// a device of no rate; it is tried again every two seconds, and once the server is back it
// opens as it was, while the user's choice never changed.
TEST_F (AudioDeviceKeeperTest, ADeviceWhoseServerEndedIsClosedAtOnceAndOpenedAgainOnceTheServerIsBack)
{
    const auto choice = devices.createStateXml()->toString();
    run (1000.0);
    ASSERT_EQ (deviceName(), "Studio");
    ASSERT_FALSE (keeper->isDeviceLost());

    server.end();
    run (AudioDeviceKeeper::checkIntervalMs);
    EXPECT_TRUE (keeper->isDeviceLost());
    EXPECT_EQ (deviceName(), "none");
    EXPECT_EQ (toldLost, 1);
    EXPECT_EQ (keeper->getLossCount(), 1);

    run (AudioDeviceKeeper::retryIntervalMs - AudioDeviceKeeper::checkIntervalMs);
    EXPECT_EQ (keeper->getRetryCount(), 0) << "not before two seconds";
    run (AudioDeviceKeeper::checkIntervalMs);
    EXPECT_EQ (keeper->getRetryCount(), 1);
    run (3 * AudioDeviceKeeper::retryIntervalMs);
    EXPECT_EQ (keeper->getRetryCount(), 4) << "every two seconds";
    EXPECT_TRUE (keeper->isDeviceLost());
    EXPECT_EQ (deviceName(), "none");

    // The audio settings opened meanwhile read the list of devices, which is empty then.
    devices.getCurrentDeviceTypeObject()->scanForDevices();
    server.up = true;
    run (AudioDeviceKeeper::retryIntervalMs);
    EXPECT_FALSE (keeper->isDeviceLost());
    ASSERT_EQ (deviceName(), "Studio");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (devices.createStateXml()->toString(), choice);
    EXPECT_EQ (toldLost, 1);

    // And it keeps running: the blocks come again.
    run (3000.0);
    EXPECT_FALSE (keeper->isDeviceLost());
    EXPECT_EQ (keeper->getLossCount(), 1);
}

// A device that says it runs but calls back for no block (its I/O hangs) is lost once no block
// came for half a second, or for four of its buffers where those are longer; a message thread
// held elsewhere meanwhile does not count against it.
TEST_F (AudioDeviceKeeperTest, ADeviceThatCallsBackForNoBlockIsLostAfterTheStallOnly)
{
    run (1000.0);
    stalled = true;
    run (AudioDeviceKeeper::stallMs);
    EXPECT_FALSE (keeper->isDeviceLost());
    run (AudioDeviceKeeper::checkIntervalMs);
    EXPECT_TRUE (keeper->isDeviceLost());
    EXPECT_EQ (deviceName(), "none");

    // Back, now with buffers of 8192 samples at 44.1 kHz: four of them last 743 ms.
    stalled = false;
    server.end();
    server.up = true;
    choose ("Studio", 8192);
    run (AudioDeviceKeeper::checkIntervalMs);
    ASSERT_FALSE (keeper->isDeviceLost());
    run (1000.0);
    stalled = true;
    run (700.0);
    EXPECT_FALSE (keeper->isDeviceLost());
    run (100.0);
    EXPECT_TRUE (keeper->isDeviceLost());

    // The message thread held for three seconds while the device stalls: a fresh look first.
    stalled = false;
    choose ("Studio", 256);
    run (AudioDeviceKeeper::checkIntervalMs);
    ASSERT_FALSE (keeper->isDeviceLost());
    stalled = true;
    now += 3000.0;
    keeper->check();
    EXPECT_FALSE (keeper->isDeviceLost());
    run (AudioDeviceKeeper::stallMs + AudioDeviceKeeper::checkIntervalMs);
    EXPECT_TRUE (keeper->isDeviceLost());
}

// While the device is away the user may choose another one, or none, in the audio settings:
// that choice holds, and the lost device is not tried again.
TEST_F (AudioDeviceKeeperTest, AChoiceTheUserMakesMeanwhileEndsTheKeeping)
{
    for (const juce::String chosen : { "Other", "" })
    {
        SCOPED_TRACE (chosen.isEmpty() ? "none" : chosen);
        server.up = true;
        choose ("Studio");
        run (1000.0);
        server.end();
        run (AudioDeviceKeeper::checkIntervalMs);
        ASSERT_TRUE (keeper->isDeviceLost());

        server.up = true;
        choose (chosen);
        const int retries = keeper->getRetryCount();
        run (2 * AudioDeviceKeeper::retryIntervalMs);
        EXPECT_FALSE (keeper->isDeviceLost());
        EXPECT_EQ (deviceName(), chosen.isEmpty() ? "none" : chosen);
        EXPECT_EQ (keeper->getRetryCount(), retries) << "the lost device is not tried again";
    }
}
