#pragma once

#include "theme/CardOverlay.h"
#include "theme/IconButton.h"

namespace vorant
{
/** The maker's website (an http or https address) and support e-mail address that the
    about overlay shows and opens. */
struct AboutLinks
{
    juce::String website, supportEmail;
};

/** The links this build was configured with: the CMake settings VORANT_WEBSITE_URL and
    VORANT_SUPPORT_EMAIL (top-level CMakeLists.txt). */
AboutLinks builtInAboutLinks();

/** The web address as a reader would write it: without "https://" or "http://" and
    without a closing "/". */
juce::String shownWebAddress (const juce::String& website);

/** translate ("Version {version}") with the product version filled in. */
juce::String aboutVersionText();

/** Where the about overlay's parts go in an overlay of width x height window pixels: a
    480 x 364 card centred (integer division), its texts in a column 32 px in from the left
    and 416 px wide, two rows of 26 px for the links with their captions in the first 96 px. */
struct AboutOverlayLayout
{
    juce::Rectangle<int> card, closeButton, name, tagline, version, rule;
    juce::Rectangle<int> websiteLabel, websiteLink, supportLabel, supportLink;
};

AboutOverlayLayout aboutOverlayLayout (int width, int height);

/** The product's name, tagline and version with links to the maker's website and support
    address, over the whole editor window. Shown by show(); hidden by its close button,
    Escape or a press on the dimmed area. The website opens in the default browser and the
    address starts an e-mail (openExternalLink). Message thread. */
class AboutOverlay : public CardOverlay
{
public:
    explicit AboutOverlay (const AboutLinks& links = builtInAboutLinks());

    /** Shows the overlay in front of the editor's other children, with the keyboard focus. */
    void show();

    juce::HyperlinkButton& getWebsiteLink() noexcept { return websiteLink; }
    juce::HyperlinkButton& getSupportLink() noexcept { return supportLink; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void resized() override;

    /** Height of the tagline, version, captions and links. */
    static constexpr float textHeight = 13.5f;

private:
    /** A hyperlink that opens its target through openExternalLink, never through a shell. */
    class LinkButton : public juce::HyperlinkButton
    {
    public:
        LinkButton (const juce::String& shownText, const juce::String& target);

    private:
        void clicked() override;
        void clicked (const juce::ModifierKeys&) override { clicked(); }
        // A skin change comes as a look-and-feel change: the link takes the new skin's colour.
        void lookAndFeelChanged() override;

        juce::String target;
    };

    juce::Rectangle<int> cardBounds() const override;
    void paintOnCard (juce::Graphics& g) override;

    LinkButton websiteLink, supportLink;
    theme::IconButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
} // namespace vorant
