#pragma once

#include "editor/AboutOverlay.h"
#include "editor/HelpOverlay.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::test
{
/** Stands for the editor window: the look-and-feel, an opaque white body and the two
    overlays as children over the whole window, help before about, as the editor holds
    them. Like the editor, it shows the help again in the new language while it is open. */
struct OverlayHost : juce::Component, i18n::Translatable
{
    explicit OverlayHost (int width = 1100, int height = 680,
                          const AboutLinks& links = { "https://www.example.org/", "help@example.org" })
        : about (links)
    {
        setLookAndFeel (&lookAndFeel);
        addChildComponent (help);
        addChildComponent (about);
        setSize (width, height);
    }

    ~OverlayHost() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        help.setBounds (getLocalBounds());
        about.setBounds (getLocalBounds());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

    void showHelp()
    {
        const auto content = translatedHelp();
        help.show (content.title, content.text);
    }

    void languageChanged() override
    {
        if (help.isVisible())
            showHelp();
    }

    theme::LookAndFeel lookAndFeel;
    HelpOverlay help;
    AboutOverlay about;
};
} // namespace vorant::test
