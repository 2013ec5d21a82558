#pragma once

#include "presets/PresetManager.h"
#include "processor/EqProcessor.h"

namespace vorant
{
/**
    Whether the settings differ from the current preset, as PresetManager::isModified tells,
    but compared value by value only when it can have changed: when a parameter (the
    processor's settings count) or the preset identity and its clean values (the model's
    identity count) moved since the last look. A view that polls it on a timer costs two
    loads while nothing changes. Message thread.
*/
class ModifiedState
{
public:
    ModifiedState (const EqProcessor& processorToWatch, const PresetManager& modelToWatch) noexcept
        : processor (processorToWatch), model (modelToWatch)
    {
    }

    bool get()
    {
        const auto settings = processor.settingsChangeCount();
        const auto identity = model.identityChangeCount();

        if (! known || settings != settingsSeen || identity != identitySeen)
        {
            modified = model.isModified();
            settingsSeen = settings;
            identitySeen = identity;
            known = true;
        }

        return modified;
    }

private:
    const EqProcessor& processor;
    const PresetManager& model;
    juce::uint32 settingsSeen = 0, identitySeen = 0;
    bool known = false, modified = false;
};
} // namespace vorant
