/*
 * Installs a theme look-and-feel as JUCE's process-wide default for as long as a shared,
 * reference-counted object lives, and undoes only its own installation.
 */
#include "DefaultLookAndFeel.h"

#include "LookAndFeel.h"

namespace vorant::theme
{
struct SharedDefaultLookAndFeel::Installed
{
    Installed()
    {
        if (dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            setHere = true;
        }
    }

    ~Installed()
    {
        // The pointer comparison leaves alone a default that other code has set in the meantime.
        if (setHere && &juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    LookAndFeel lookAndFeel;
    bool setHere = false;
};

SharedDefaultLookAndFeel::SharedDefaultLookAndFeel() = default;
SharedDefaultLookAndFeel::~SharedDefaultLookAndFeel() = default;
} // namespace vorant::theme
