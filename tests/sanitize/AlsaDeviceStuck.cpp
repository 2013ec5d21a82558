// JUCE's ALSA device (as the build corrects it, cmake/VorantJuceAlsa.cmake) closed while its
// thread is stuck in the device's I/O, under AddressSanitizer: ALSA devices of the test's own,
// from an ALSA configuration in a HOME of its own. One writes into a pipe nobody reads (a `file`
// plug over `null`), so that its thread blocks in write(2) whatever it was asked; one feeds a
// JACK server of the test's own (a `jack` plug, libasound2-plugins) that ends while it plays. No
// handle is closed under the thread, nothing crashes, a thread that comes out closes its device
// itself, and the device opens and plays again once its server is back.

#include "support/JackServer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto deadline = std::chrono::seconds (20);

template <typename Done>
bool waitUntil (Done&& done)
{
    for (const auto end = Clock::now() + deadline; ! done();)
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

std::string readText (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** The ids of this process's threads of that name. */
std::vector<pid_t> threadsNamed (const std::string& name)
{
    std::vector<pid_t> found;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (readText (task.getFullPathName().toStdString() + "/comm") == name + "\n")
            found.push_back ((pid_t) task.getFileName().getIntValue());
    return found;
}

/** Whether the thread sleeps inside that system call. */
bool blockedIn (pid_t thread, long call)
{
    const auto state = readText ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    return ! state.empty() && std::atol (state.c_str()) == call && state.rfind ("running", 0) != 0;
}

struct Blocks final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::fill (outputs[c], 0.25f, numSamples);
        count.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> count { 0 };
};

struct AlsaDeviceStuck : ::testing::Test
{
    void SetUp() override
    {
        home = juce::File::createTempFile ("alsa-home");
        ASSERT_TRUE (home.createDirectory());
        pipe = home.getChildFile ("nobody-reads").getFullPathName().toStdString();
        ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);
        ASSERT_TRUE (home.getChildFile (".asoundrc").replaceWithText (juce::String (R"(
pcm.vorant_full_pipe {
    type file
    slave.pcm "null"
    file ")") + pipe + R"("
    format "raw"
    hint { show on description "VORANT full pipe" }
}
pcm.vorant_jack {
    type jack
    playback_ports { 0 system:playback_1 1 system:playback_2 }
    hint { show on description "VORANT JACK" }
}
)"));
        // ALSA reads ~/.asoundrc when the first device type reads its configuration.
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        types.reset (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
        ASSERT_NE (types, nullptr);
    }

    void TearDown() override
    {
        device = nullptr;
        types = nullptr;
        home.deleteRecursively();
    }

    /** Opens the device of that name (stereo out, 48 kHz, 512 samples) and plays until it has
        called back for that many blocks; its I/O thread is ioThread. */
    void play (const juce::String& name, int blocksToWaitFor)
    {
        const auto threadsBefore = threadsNamed ("JUCE ALSA");
        types->scanForDevices();
        ASSERT_TRUE (types->getDeviceNames (false).contains (name)) << types->getDeviceNames (false).joinIntoString (", ");
        device.reset (types->createDevice (name, {}));
        ASSERT_NE (device, nullptr);
        const auto error = device->open ({}, 3, 48000.0, 512);
        ASSERT_TRUE (error.isEmpty()) << error;
        const int before = blocks.count.load();
        device->start (&blocks);
        ASSERT_TRUE (waitUntil ([&] { return blocks.count.load() >= before + blocksToWaitFor; }));

        // A thread an earlier test left to itself may still be there.
        ioThread = 0;
        for (const auto thread : threadsNamed ("JUCE ALSA"))
            if (std::find (threadsBefore.begin(), threadsBefore.end(), thread) == threadsBefore.end())
                ioThread = thread;
        ASSERT_NE (ioThread, 0);
    }

    /** Until the I/O thread of the device played last has ended. */
    bool ioThreadEnds() const
    {
        return waitUntil ([this]
        {
            const auto threads = threadsNamed ("JUCE ALSA");
            return std::find (threads.begin(), threads.end(), ioThread) == threads.end();
        });
    }

    juce::File home;
    std::string pipe;
    std::unique_ptr<juce::AudioIODeviceType> types;
    std::unique_ptr<juce::AudioIODevice> device;
    Blocks blocks;
    pid_t ioThread = 0;
};
} // namespace

// The thread blocks in write(2) into a full pipe. Closing the device leaves that thread its
// device: JUCE closed the handle under it after 400 ms and the thread, once the pipe took data
// again, went on in what had been freed. The pipe is read once the close is over (or once the
// closing thread itself blocks in write(2), which the uncorrected close does as it closes the
// device into the same full pipe); the thread then comes out and closes its device itself: the
// reader sees the end of the file.
TEST_F (AlsaDeviceStuck, ADeviceWhoseThreadIsStuckInItsWriteIsClosedWithoutClosingItUnderTheThread)
{
    const int reader = ::open (pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE (reader, 0);
    // The pipe holds a few blocks only.
    ASSERT_NO_FATAL_FAILURE (play ("VORANT full pipe", 0));
    ASSERT_TRUE (waitUntil ([&] { return blockedIn (ioThread, SYS_write); })) << "the pipe filled up";

    const auto closing = (pid_t) ::syscall (SYS_gettid);
    std::atomic<bool> closed { false };
    std::atomic<bool> reachedTheEnd { false };
    std::thread drain ([&]
    {
        if (! waitUntil ([&] { return closed.load() || blockedIn (closing, SYS_write); }))
            return;
        char bytes[65536];
        for (const auto end = Clock::now() + deadline; Clock::now() < end;)
        {
            pollfd polled { reader, POLLIN, 0 };
            ::poll (&polled, 1, 100);
            const auto n = ::read (reader, bytes, sizeof (bytes));
            if (n == 0)
            {
                reachedTheEnd = true;
                return;
            }
        }
    });

    device->close();
    closed = true;
    drain.join();
    ::close (reader);
    EXPECT_TRUE (reachedTheEnd) << "the stuck thread came out and closed its device";

    // The device goes on: it opens and plays again.
    const int again = ::open (pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE (again, 0);
    std::atomic<bool> reading { true };
    std::thread keepReading ([&]
    {
        char bytes[65536];
        while (reading)
        {
            pollfd polled { again, POLLIN, 0 };
            if (::poll (&polled, 1, 20) > 0)
                [[maybe_unused]] const auto n = ::read (again, bytes, sizeof (bytes));
        }
    });
    const auto error = device->open ({}, 3, 48000.0, 512);
    EXPECT_TRUE (error.isEmpty()) << error;
    const int before = blocks.count.load();
    device->start (&blocks);
    EXPECT_TRUE (waitUntil ([&] { return blocks.count.load() > before + 20; }));
    device->close();
    reading = false;
    keepReading.join();
    ::close (again);
}

// The reported sequence: a device that feeds a JACK server, the server ended while it plays and
// started again, then the sample rate changed (the device closed and opened again): nothing
// crashes, the closed device's thread has gone, and the device plays on the new server.
TEST_F (AlsaDeviceStuck, ADeviceOnAJackServerThatEndedAndCameBackOpensAgainAtAnotherRate)
{
    // libjack keeps what it allocates reachable from its own data; once ALSA unloads the jack
    // plug-in, and libjack with it, LeakSanitizer would take that for leaks. It stays loaded.
    ASSERT_NE (::dlopen ("libjack.so.0", RTLD_NOW | RTLD_NODELETE), nullptr) << ::dlerror();
    vorant::test::JackServer server ("alsa-stuck");
    ASSERT_TRUE (server.start()) << server.log();
    ASSERT_NO_FATAL_FAILURE (play ("VORANT JACK", 20));

    server.end();
    const int afterEnd = blocks.count.load();
    ASSERT_TRUE (server.start()) << server.log();

    device->close();
    EXPECT_TRUE (ioThreadEnds()) << "the closed device's thread has gone";
    EXPECT_LE (blocks.count.load(), afterEnd + 8) << "no more blocks for the server that ended";

    // At another rate, as the audio settings ask: the new server runs at 48 kHz, which the plug
    // takes instead.
    const auto error = device->open ({}, 3, 44100.0, 512);
    ASSERT_TRUE (error.isEmpty()) << error;
    const int before = blocks.count.load();
    device->start (&blocks);
    EXPECT_TRUE (waitUntil ([&] { return blocks.count.load() > before + 20; })) << "plays on the server that came back";
    device->close();
}
