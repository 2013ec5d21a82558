// The standalone application's audio settings dialog in the language of the interface: JUCE
// writes its buffer sizes ("512 samples (10.7 ms)") in English outside its translations.

#include "SilentAudioDevice.h"

#include "editor/OverlayTestSupport.h"
#include "settings/Translations.h"
#include "standalone/StandaloneShell.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
/** The texts of the first combo box below root whose item ids are the device's buffer sizes. */
juce::StringArray bufferSizeItems (juce::Component& root, const juce::Array<int>& sizes, juce::String* shown = nullptr)
{
    std::function<juce::ComboBox* (juce::Component&)> find = [&] (juce::Component& c) -> juce::ComboBox*
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c); box != nullptr && box->getNumItems() == sizes.size())
        {
            bool same = true;
            for (int i = 0; i < sizes.size(); ++i)
                same = same && box->getItemId (i) == sizes[i];
            if (same)
                return box;
        }
        for (auto* child : c.getChildren())
            if (auto* box = find (*child))
                return box;
        return nullptr;
    };

    juce::StringArray texts;
    if (auto* box = find (root))
    {
        for (int i = 0; i < box->getNumItems(); ++i)
            texts.add (box->getItemText (i));
        if (shown != nullptr)
            *shown = box->getText();
    }
    return texts;
}
} // namespace

TEST (AudioSettingsTexts, ABufferSizeReadsInTheLanguageOfTheInterface)
{
    test::EnglishAfterwards english;
    struct Case
    {
        const char* language;
        int samples;
        double rate;
        const char* text;
    } cases[] = {
        { "en", 512, 48000.0, "512 samples (10.7 ms)" },
        { "es", 512, 48000.0, "512 muestras (10.7 ms)" },
        { "ru", 256, 44100.0, "256 сэмплов (5.8 мс)" },
        { "es", 1024, 0.0, "1024 muestras (21.3 ms)" }, // no rate: JUCE's 48 kHz
    };
    for (const auto& c : cases)
    {
        i18n::setLanguage (c.language, false);
        EXPECT_EQ (bufferSizeText (c.samples, c.rate), juce::String::fromUTF8 (c.text)) << c.language;
    }
}

// The dialog's buffer sizes in Spanish when it opens, again after a new sample rate has JUCE
// fill the box anew in English, and in Russian after a switch of language while it is open.
TEST (AudioSettingsTexts, TheDialogsBufferSizesFollowTheDeviceAndTheLanguage)
{
    test::EnglishAfterwards english;
    auto devices = test::silentDeviceManager();
    auto* device = devices->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getCurrentSampleRate(), 48000.0);
    const auto sizes = device->getAvailableBufferSizes();

    i18n::setLanguage ("es", false);
    auto content = makeAudioSettingsContent (*devices, 2, 2);
    juce::String shown;
    EXPECT_EQ (bufferSizeItems (*content, sizes, &shown),
               juce::StringArray ({ "256 muestras (5.3 ms)", "512 muestras (10.7 ms)", "1024 muestras (21.3 ms)" }));
    EXPECT_EQ (shown, "512 muestras (10.7 ms)");

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    devices->getAudioDeviceSetup (setup);
    setup.sampleRate = 44100.0;
    ASSERT_EQ (devices->setAudioDeviceSetup (setup, true), "");
    EXPECT_TRUE (test::runMessagesUntil ([&]
    {
        return bufferSizeItems (*content, sizes, &shown)
               == juce::StringArray ({ "256 muestras (5.8 ms)", "512 muestras (11.6 ms)", "1024 muestras (23.2 ms)" });
    })) << bufferSizeItems (*content, sizes).joinIntoString (" | ");
    EXPECT_EQ (shown, "512 muestras (11.6 ms)");

    const int previous = i18n::chooseLanguage ("ru", false);
    i18n::retranslate (*content, previous);
    EXPECT_EQ (bufferSizeItems (*content, sizes, &shown)[1], juce::String::fromUTF8 ("512 сэмплов (11.6 мс)"));
    EXPECT_EQ (shown, juce::String::fromUTF8 ("512 сэмплов (11.6 мс)"));
}
