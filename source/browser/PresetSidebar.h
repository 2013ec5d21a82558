#pragma once

#include "theme/StandInPanel.h"
#include "theme/IconButton.h"

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
class PresetActions;

/** The preset browser at the side of the editor. For now its title and its hide button;
    search, tabs, the list and the preset card come with the preset browser. The panel's
    body is painted by the editor. Message thread. */
class PresetSidebar : public StandInPanel
{
public:
    PresetSidebar (EqProcessor& processor, PresetActions& presetActions);

    /** The hide button: the editor hides the sidebar. */
    std::function<void()> onHide;

    /** Shows the preset list anew after the model changed. */
    void refresh();

    juce::Button& getHideButton() noexcept { return hideButton; }

    void resized() override;

private:
    theme::IconButton hideButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSidebar)
};
} // namespace vorant
