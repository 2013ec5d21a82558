// The standalone application's window on a JACK server of the test's own (the dummy driver,
// a server name of its own), ended while a file plays and started again: the bar reports the
// device gone at once, the transport stands, the analyser empties, the audio settings show no
// device, and once the server is back the same device plays again where the file stood, with
// the bands as they were. The device is JACK's own, or an ALSA device that feeds the server (a
// `jack` plug of an ALSA configuration in a HOME of the test's own, libasound2-plugins), which
// goes on saying it runs but calls back for no block once the server has gone.

#include "AudioFixtures.h"

#include "editor/OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "standalone/StandaloneShell.h"
#include "standalone/StandaloneWindow.h"
#include "support/BandMaker.h"
#include "support/FindControl.h"
#include "support/JackServer.h"
#include "support/StandaloneStart.h"
#include "theme/IconButton.h"
#include "theme/Icons.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;

namespace
{
template <typename T>
T* findChild (juce::Component& root)
{
    if (auto* found = dynamic_cast<T*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findChild<T> (*child))
            return found;
    return nullptr;
}

/** The text of the box the audio settings label with caption; empty when none shows. */
juce::String settingShown (juce::Component& settings, const juce::String& caption)
{
    juce::String shown;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText() == caption && label->isVisible())
            if (auto* box = dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()); box != nullptr && box->isVisible())
                shown = box->getText();
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (settings);
    return shown;
}

/** A device of the server, as the audio settings store it. */
struct ServerDevice
{
    const char* type;
    const char* output;
    const char* input;
};

void PrintTo (const ServerDevice& device, std::ostream* out)
{
    *out << device.type << " " << device.output;
}

struct StandaloneDeviceLoss : ::testing::TestWithParam<ServerDevice>
{
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "this test needs a display (scripts/test.sh starts one)";
        ASSERT_TRUE (server.start()) << "the JACK server did not start (scripts/deps.sh installs jackd2):\n" << server.log();

        // ALSA reads ~/.asoundrc as its first device type opens.
        ASSERT_TRUE (alsaHome.getChildFile (".asoundrc").replaceWithText (R"(
pcm.vorant_jack {
    type jack
    playback_ports { 0 system:playback_1 1 system:playback_2 }
    hint { show on description "VORANT JACK" }
}
)"));
        home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ::setenv ("HOME", alsaHome.getFullPathName().toRawUTF8(), 1);

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", GetParam().type);
        setup.setAttribute ("audioOutputDeviceName", GetParam().output);
        setup.setAttribute ("audioInputDeviceName", GetParam().input);
        start.settings->setValue ("audioSetup", &setup);

        window = std::make_unique<StandaloneWindow> ("VORANT", start.settings.get());
        window->quitApplication = [] {};
        editor = dynamic_cast<VorantAudioProcessorEditor*> (window->getContentComponent());
        processor = dynamic_cast<VorantAudioProcessor*> (window->getHolder().processor.get());
        ASSERT_TRUE (editor != nullptr && processor != nullptr);
        bar = findChild<StandaloneBar> (*editor);
        ASSERT_NE (bar, nullptr);
        window->setVisible (true);
        ::setenv ("HOME", home.toRawUTF8(), 1);
    }

    void TearDown() override
    {
        window = nullptr;
        server.end();
        if (home.isNotEmpty())
            ::setenv ("HOME", home.toRawUTF8(), 1);
        alsaHome.deleteRecursively();
    }

    FilePlayer& player() { return processor->players->filePlayer; }

    /** Until the file plays on the device: its place moves on. */
    bool playsOn()
    {
        const double from = player().getPosition();
        return test::runMessagesUntil ([&] { return player().getPosition() > from + 0.2; }, 20.0);
    }

    int shownPlayIcon() { return test::findControl<theme::IconButton> (bar, ids::bar::play)->icon; }

    float analyserAt1kHz() { return editor->getGraphPanel().getGraph().getPostSpectrum().maxIn (900.0, 1100.0); }

    juce::String outputShown()
    {
        auto settings = makeAudioSettingsContent (window->getHolder().deviceManager, 2, 2);
        return settingShown (*settings, "Output:") + " | " + settingShown (*settings, "Sample rate:");
    }

    test::JackServer server { "device-loss" };
    juce::File alsaHome = [] { auto folder = juce::File::createTempFile ("alsa-home"); folder.createDirectory(); return folder; }();
    juce::String home;
    test::StandaloneStart start;
    test::ScratchFolder scratch;
    std::unique_ptr<StandaloneWindow> window;
    VorantAudioProcessorEditor* editor = nullptr;
    VorantAudioProcessor* processor = nullptr;
    StandaloneBar* bar = nullptr;
};
} // namespace

TEST_P (StandaloneDeviceLoss, AJackServerThatEndsWhileAFilePlaysIsReportedAtOnceAndPlaysAgainOnceItIsBack)
{
    const auto line = describeAudioDevice(), settings = outputShown();
    ASSERT_TRUE (line.startsWith (GetParam().output)) << line;
    ASSERT_TRUE (settings.endsWith ("48000 Hz")) << settings;
    const auto file = scratch.file ("tone.wav");
    ASSERT_TRUE (test::writeWav (file, 48000.0, 2, 48000 * 30, [] (int, juce::int64 i)
    {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0);
    }));
    ASSERT_TRUE (bar->openFile (file));
    writeBand (processor->parameters, 0, test::band (bell, 250.0f, 5.0f, 2.0f));
    ASSERT_TRUE (playsOn()) << describeAudioDevice();
    ASSERT_TRUE (test::runMessagesUntil ([&] { return shownPlayIcon() == theme::Icon::pause && analyserAt1kHz() > -60.0f; }, 20.0))
        << "the analyser shows the tone: " << analyserAt1kHz();

    // Ended while the file plays: within a second the bar names no device, the transport
    // stands and says so, and the analyser holds no stale spectrum.
    server.end();
    const auto ended = juce::Time::getMillisecondCounterHiRes();
    const bool reported = test::runMessagesUntil ([&]
    {
        return describeAudioDevice() == "No audio device - open Audio Settings" && ! player().isPlaying()
               && shownPlayIcon() == theme::Icon::play;
    }, 1.0);
    EXPECT_TRUE (reported) << describeAudioDevice() << ", after " << juce::Time::getMillisecondCounterHiRes() - ended << " ms";
    EXPECT_LE (analyserAt1kHz(), -100.0f) << "the analyser stops";
    EXPECT_EQ (outputShown(), "<< none >> | ") << "the audio settings show no device";
    const double stoodAt = player().getPosition();
    EXPECT_GT (stoodAt, 0.2);

    // Back: the same device opens within a few seconds, the file standing where it stood.
    ASSERT_TRUE (server.start()) << server.log();
    EXPECT_TRUE (test::runMessagesUntil ([&] { return describeAudioDevice() == line; }, 10.0)) << describeAudioDevice();
    EXPECT_EQ (outputShown(), settings);
    EXPECT_FALSE (isAudioDeviceLost());
    EXPECT_FALSE (player().isPlaying());
    EXPECT_EQ (player().getFile(), file);
    // Where it stood, give or take the one block the device took as it went.
    const int block = window->getHolder().deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    EXPECT_NEAR (player().getPosition(), stoodAt, block / 48000.0 + 1.0e-6);
    const auto kept = readBand (processor->parameters, 0);
    EXPECT_TRUE (kept.used);
    EXPECT_FLOAT_EQ (kept.freq, 250.0f);
    EXPECT_FLOAT_EQ (kept.gain, 5.0f);

    bar->togglePlayback();
    EXPECT_TRUE (playsOn()) << "plays again on the device that came back";
    EXPECT_GT (player().getPosition(), stoodAt);
}

INSTANTIATE_TEST_SUITE_P (Devices, StandaloneDeviceLoss,
                          ::testing::Values (ServerDevice { "JACK", "system", "system" }, ServerDevice { "ALSA", "VORANT JACK", "" }),
                          [] (const auto& tested) { return std::string (tested.param.type); });
