// Renders the help and about overlays over a stand-in editor window, in each skin and
// language at the smallest and a large window size, into the folder given on the command
// line: <overlay>-<skin>-<language>-<width>x<height>.png, and with a display the same with the
// keyboard focus on the close button: ...-focus.png.
#include "editor/OverlayHost.h"
#include "editor/OverlayIds.h"
#include "support/FindControl.h"
#include "support/PictureProbes.h"
#include "support/PngFiles.h"
#include "support/WaitFor.h"
#include "support/XErrors.h"
#include "theme/FocusFrames.h"
#include "theme/IconButton.h"
#include "theme/Drawing.h"
#include "theme/Skins.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace vorant;
using theme::Role;

/** The editor's panels as frames where the editor puts them, so the picture shows what
    the dimming does to them; no real controls. */
class StandInEditor : public test::OverlayHost
{
public:
    StandInEditor (int width, int height) : test::OverlayHost (width, height, builtInAboutLinks()) {}

    void paint (juce::Graphics& g) override
    {
        const auto& p = theme::currentPalette();
        theme::drawBackground (g, getLocalBounds().toFloat());

        // The content is laid out at 1360 x 860 and scaled to the window, as the editor does.
        const float s = juce::jmin (1.0f, (float) getWidth() / 1360.0f, (float) getHeight() / 860.0f);
        g.addTransform (juce::AffineTransform::scale (s));
        auto r = juce::Rectangle<float> ((float) getWidth() / s, (float) getHeight() / s).reduced (14.0f);

        const auto header = r.removeFromTop (64.0f);
        theme::drawPanel (g, header, 18.0f, 1.0f, p[Role::accent]);
        theme::drawWordmark (g, header.reduced (20.0f, 14.0f).withWidth (180.0f));
        r.removeFromTop (12.0f);

        const auto sidebar = r.removeFromLeft (240.0f);
        theme::drawPanel (g, sidebar, 14.0f, 1.0f, p[Role::accent]);
        theme::drawSectionLabel (g, "Presets", sidebar.reduced (18.0f, 12.0f).withHeight (20.0f), p[Role::textSecondary]);
        r.removeFromLeft (12.0f);

        const float h = r.getHeight();
        auto lower = r.removeFromBottom (juce::jlimit (150.0f, 172.0f, h / 5.0f));
        r.removeFromBottom (12.0f);
        auto upper = r.removeFromBottom (juce::jlimit (200.0f, 250.0f, 2.0f * h / 7.0f));
        r.removeFromBottom (12.0f);

        theme::drawPanel (g, r, 14.0f, 1.0f, p[Role::accent]);
        paintGraph (g, r.reduced (16.0f));
        paintCards (g, upper, { "Band", "Dynamic EQ" }, { 620.0f, 400.0f });
        paintCards (g, lower, { "Analyzer", "Bands", "Processing", "EQ Match", "Global" }, { 249.0f, 256.0f, 188.0f, 320.0f, 302.0f });
    }

private:
    static void paintGraph (juce::Graphics& g, juce::Rectangle<float> plot)
    {
        const auto& p = theme::currentPalette();
        g.setColour (p[Role::gridMajor]);
        for (int i = 1; i < 10; ++i)
            g.fillRect (plot.getX() + plot.getWidth() * (float) i / 10.0f, plot.getY(), 1.0f, plot.getHeight());
        for (int i = 1; i < 6; ++i)
            g.fillRect (plot.getX(), plot.getY() + plot.getHeight() * (float) i / 6.0f, plot.getWidth(), 1.0f);

        juce::Path curve;
        for (int i = 0; i <= 200; ++i)
        {
            const float t = (float) i / 200.0f;
            const float bump = 0.22f * std::exp (-std::pow ((t - 0.3f) / 0.06f, 2.0f)) - 0.15f * std::exp (-std::pow ((t - 0.72f) / 0.1f, 2.0f));
            const juce::Point<float> at (plot.getX() + t * plot.getWidth(), plot.getCentreY() - bump * plot.getHeight());
            i == 0 ? curve.startNewSubPath (at) : curve.lineTo (at);
        }
        theme::strokeWithGlow (g, curve, p[Role::curveTop], 2.0f, 8.0f);
    }

    static void paintCards (juce::Graphics& g, juce::Rectangle<float> row, std::initializer_list<const char*> titles,
                            std::initializer_list<float> widths)
    {
        const auto& p = theme::currentPalette();
        auto width = widths.begin();
        for (const char* title : titles)
        {
            const auto card = row.removeFromLeft (juce::jmin (*width++, row.getWidth()));
            row.removeFromLeft (12.0f);
            if (card.getWidth() < 40.0f)
                break;
            theme::drawPanel (g, card, 14.0f, 1.0f, p[Role::accent]);
            theme::drawSectionLabel (g, title, card.reduced (18.0f, 12.0f).withHeight (20.0f), p[Role::textSecondary]);
        }
    }
};

/** What a picture of an overlay shows where its controls are: the close icon in its colour,
    and the help text in the text colour or the about card's links in their link colour. */
juce::StringArray probeOverlayPicture (const juce::Image& picture, StandInEditor& editor, bool help)
{
    test::PictureProbes probes { picture, editor };
    const auto* close = test::findControl<theme::IconButton> (editor, help ? ids::help::close : ids::about::close);
    probes.expectInkOn (close, close != nullptr ? close->colour.colour() : juce::Colour(), 5, "the close button's icon");

    if (help)
    {
        probes.expectInkOn (test::findControl (editor, ids::help::text), theme::paletteColour (theme::Role::text), 200,
                            "the help text", 40);
    }
    else
    {
        for (const char* id : { ids::about::website, ids::about::support })
        {
            const auto* link = test::findControl<juce::HyperlinkButton> (editor, id);
            probes.expectInkOn (link, link != nullptr ? link->findColour (juce::HyperlinkButton::textColourId) : juce::Colour(),
                                20, juce::String (id) + "'s text", 40);
        }
    }
    return probes.failures;
}

int renderAll (const juce::File& folder)
{
    const juce::Point<int> sizes[] = { { 1100, 680 }, { 1920, 1200 } };
    int written = 0;

    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const auto& skin : theme::skinList())
        {
            theme::setSkin (skin.id, false);
            for (const auto size : sizes)
            {
                for (const char* overlay : { "help", "about" })
                {
                    StandInEditor editor (size.x, size.y);
                    if (juce::String (overlay) == "help")
                        editor.showHelp();
                    else
                        editor.about.show();

                    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                    const auto file = folder.getChildFile (juce::String (overlay) + "-" + skin.id + "-" + language.code + "-"
                                                           + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
                    if (! test::writePng (image, file))
                    {
                        std::cerr << "could not write " << file.getFullPathName() << "\n";
                        return 1;
                    }
                    // The probes read the file as written.
                    const auto failures = probeOverlayPicture (juce::ImageFileFormat::loadFrom (file), editor,
                                                               juce::String (overlay) == "help");
                    for (const auto& failure : failures)
                        std::cerr << file.getFileName() << ": " << failure << "\n";
                    if (! failures.isEmpty())
                        return 1;
                    ++written;

                    // With a display, the overlay as the keyboard leaves it after one Tab: its
                    // close button framed.
                    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                        continue;
                    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
                    editor.setVisible (true);
                    auto& shown = juce::String (overlay) == "help" ? (CardOverlay&) editor.help : (CardOverlay&) editor.about;
                    auto* close = test::findControl (editor, juce::String (overlay) == "help" ? ids::help::close : ids::about::close);
                    // The window takes the focus only once the display has mapped it, which
                    // comes late under load, and a window another program opens meanwhile may
                    // take it: the overlay asks again until one Tab from it reaches its close
                    // button.
                    const auto tabbedToClose = [&] {
                        editor.toFront (true);
                        shown.grabKeyboardFocus();
                        if (shown.hasKeyboardFocus (true))
                            editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
                        return close != nullptr && close->hasKeyboardFocus (false);
                    };
                    if (! test::pumpUntil (tabbedToClose, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }))
                    {
                        std::cerr << overlay << ": Tab did not reach the close button\n";
                        return 1;
                    }
                    const auto focusFile = file.getSiblingFile (file.getFileNameWithoutExtension() + "-focus.png");
                    const bool saved = test::writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), focusFile);
                    focusFramesVisible = false;
                    editor.removeFromDesktop();
                    if (! saved)
                        return 1;
                    ++written;
                }
            }
        }
    }

    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);
    std::cout << written << " overlay pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_overlay_gallery");
    if (folder == juce::File())
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    return vorant::test::exitCodeAfterXErrors (renderAll (folder));
}
