#pragma once

#include "editor/OverlayTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "presets/PresetManager.h"
#include "processor/ParameterLayout.h"
#include "support/TemporaryDocuments.h"
#include "support/TemporaryTrash.h"

#include <gtest/gtest.h>

namespace vorant::test
{
/** A fresh processor whose Documents and trash are folders of the test's own, with helpers
    for user preset files. English during the test and afterwards. */
struct PresetRig
{
    TemporaryDocuments documents;
    TemporaryTrash trash;
    EnglishAfterwards english;
    VorantAudioProcessor processor;
    PresetManager& model = processor.presetManager;

    /** Writes a user preset file below the user folder and reads the list again; its index
        (-1 when told not to read the list again, as another program's write is not). */
    int addUserPreset (const juce::String& relativePath, const juce::String& name, const juce::String& category = "User",
                       const juce::String& description = {}, bool readListAgain = true)
    {
        auto file = model.userFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        juce::XmlElement root ("VORANTPreset");
        root.setAttribute ("formatVersion", "2");
        root.setAttribute ("name", name);
        root.setAttribute ("category", category);
        if (description.isNotEmpty())
            root.setAttribute ("description", description);
        root.createNewChildElement ("Global");
        auto* band = root.createNewChildElement ("Band");
        band->setAttribute ("type", "bell");
        band->setAttribute ("freq", 1000.0);
        band->setAttribute ("gain", 6.0);
        EXPECT_TRUE (root.writeTo (file));
        if (! readListAgain)
            return -1;
        model.refresh();
        return model.indexOfId (model.userIdForFile (file));
    }

    /** A file in the user folder that is not a preset. */
    int addDamagedPreset (const juce::String& relativePath)
    {
        auto file = model.userFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("not a preset"));
        model.refresh();
        return model.indexOfId (model.userIdForFile (file));
    }

    int indexOfName (const juce::String& name) const
    {
        for (int i = 0; i < model.presets.size(); ++i)
            if (model.presets.getReference (i).name == name)
                return i;
        ADD_FAILURE() << "no preset " << name;
        return -1;
    }

    /** The first factory preset of a category. */
    int firstOfCategory (const juce::String& category) const
    {
        for (int i = 0; i < model.presets.size(); ++i)
            if (model.presets.getReference (i).isFactory && model.presets.getReference (i).category == category)
                return i;
        ADD_FAILURE() << "no preset in " << category;
        return -1;
    }

    /** Every preset file below the user folder. */
    juce::Array<juce::File> userFiles() const
    {
        return model.userFolder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + PresetManager::presetExtension);
    }

    /** Moves the output gain by 1 dB (down from the top of its range), so the settings differ. */
    void changeSomething()
    {
        const float gain = processor.parameters.getRawParameterValue ("outputGain")->load();
        setParameterValue (processor.parameters, "outputGain", gain < 20.0f ? gain + 1.0f : gain - 1.0f);
    }
};
} // namespace vorant::test
