#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant
{
class EqProcessor;
class PresetManager;

/** The one door of the editor to the preset model: every preset menu, dialog and file
    chooser. For now only its two reports to the editor; the commands come with the preset
    browser. Message thread. */
class PresetActions
{
public:
    /** dialogParent: the editor, the parent of the dialogs. */
    PresetActions (EqProcessor& processor, PresetManager& presets, juce::Component& dialogParent);

    /** After the parameters were replaced by a preset or by pasted settings. */
    std::function<void()> onPresetLoaded;
    /** After the preset list or the favourites may have changed. */
    std::function<void()> onListChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetActions)
};
} // namespace vorant
