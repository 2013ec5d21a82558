#include "editor/VorantAudioProcessorEditor.h"
#include "standalone/StandaloneShell.h"
#include "standalone/StandaloneWindow.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
/** Every component in root's tree (root included) that is a T and accepts pass. */
template <typename T>
std::vector<T*> findAll (juce::Component& root, const std::function<bool (T&)>& pass)
{
    std::vector<T*> found;
    if (auto* t = dynamic_cast<T*> (&root); t != nullptr && pass (*t))
        found.push_back (t);
    for (auto* child : root.getChildren())
        for (auto* t : findAll<T> (*child, pass))
            found.push_back (t);
    return found;
}

struct StandaloneWindowFixture : ::testing::Test
{
    StandaloneWindowFixture()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "window-test";
        options.filenameSuffix = ".settings";
        options.folderName = documents.folder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (documents.folder.getChildFile ("window-test.settings"), options);
    }

    vorant::test::TemporaryDocuments documents;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (StandaloneWindowFixture, UsesTheDesktopsTitleBarAndHoldsTheEditorAtItsOwnSize)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    // JUCE's holder creates the processor as the standalone application does.
    const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> standalone (
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_Standalone);

    StandaloneWindow window ("VORANT", settings.get());

    EXPECT_TRUE (window.isUsingNativeTitleBar());
    auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 962);
    EXPECT_EQ (window.getContentComponentBorder(), juce::BorderSize<int>());

    // No button of JUCE's own standalone window (its "Options" menu with audio settings and
    // state files) is anywhere in the window.
    const auto options = findAll<juce::TextButton> (window, [] (juce::TextButton& b) { return b.getButtonText() == "Options"; });
    EXPECT_TRUE (options.empty());
}

TEST_F (StandaloneWindowFixture, AudioSettingsOfferNoMidiDevices)
{
    juce::AudioDeviceManager devices;
    auto content = makeAudioSettingsContent (devices, 2, 2);
    ASSERT_NE (content, nullptr);
    content->setSize (500, 450);

    const auto midi = findAll<juce::Label> (*content, [] (juce::Label& l) { return l.getText().containsIgnoreCase ("MIDI"); });
    EXPECT_TRUE (midi.empty());
    // The selector itself is there: a device type or device choice is offered.
    EXPECT_FALSE (findAll<juce::ComboBox> (*content, [] (juce::ComboBox&) { return true; }).empty());
}
