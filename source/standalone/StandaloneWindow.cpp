#include "StandaloneWindow.h"

#include "StandaloneShell.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
    constexpr const char* windowXKey = "windowX";
    constexpr const char* windowYKey = "windowY";
} // namespace

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet* settingsToUse)
    : juce::DocumentWindow (title, theme::paletteColour (theme::Role::bgBottom),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      settings (settingsToUse)
{
    // Not on the desktop before it has the desktop's title bar: one native window, made once.
    setUsingNativeTitleBar (true);

    // VORANT takes no MIDI: the holder opens no MIDI device of its own accord.
    holder = std::make_unique<juce::StandalonePluginHolder> (settings, false, juce::String(), nullptr,
                                                            juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
    setStandaloneHolder (holder.get());

    if (auto* processor = holder->processor.get())
    {
        if (auto* editor = processor->createEditorIfNeeded())
        {
            setContentOwned (editor, true);
            setResizable (editor->isResizable(), false);
            if (auto* editorConstrainer = editor->getConstrainer())
                setConstrainer (editorConstrainer);
        }
    }

    restorePosition();
    addToDesktop();
}

StandaloneWindow::~StandaloneWindow()
{
    holder->stopPlaying();
    // The editor goes before the processor it shows.
    clearContentComponent();
    setStandaloneHolder (nullptr);
    holder = nullptr;
}

void StandaloneWindow::saveState()
{
    holder->savePluginState();

    if (settings != nullptr)
    {
        settings->setValue (windowXKey, getX());
        settings->setValue (windowYKey, getY());
    }
}

void StandaloneWindow::closeButtonPressed()
{
    saveState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::restorePosition()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* primary = displays.getPrimaryDisplay();
    const auto area = primary != nullptr ? primary->userArea : juce::Rectangle<int> (0, 0, getWidth(), getHeight());

    auto bounds = getBounds().withCentre (area.getCentre());
    if (settings != nullptr && settings->containsKey (windowXKey) && settings->containsKey (windowYKey))
    {
        const auto stored = bounds.withPosition (settings->getIntValue (windowXKey), settings->getIntValue (windowYKey));
        // A window saved on a display that is gone opens centred instead.
        if (displays.getDisplayForRect (stored) != nullptr && displays.getTotalBounds (true).intersects (stored))
            bounds = stored;
    }
    setBounds (bounds);
}
} // namespace vorant
