/*
 * Shows a card with the product's name and version and two links, computing every position in one
 * pure function of the overlay's size. The constructor sets up the link and close buttons as child
 * components, and resized() places them; the texts are not components but are painted by
 * paintOnCard. Both of these and cardBounds() ask aboutOverlayLayout afresh, so buttons, texts and
 * card agree without any stored layout.
 */
#include "AboutOverlay.h"

#include "ExternalLink.h"
#include "OverlayIds.h"
#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "settings/Translations.h"

#include "VorantIdentity.h"


namespace vorant
{
namespace
{
    using theme::Role;

    constexpr juce::uint8 cardFillAlpha = 240;
    constexpr int cardWidth = 480, cardHeight = 364;
    constexpr int columnX = 32, columnWidth = 416, captionWidth = 96, rowHeight = 26;
} // namespace

AboutLinks builtInAboutLinks()
{
    return { identity::websiteUrl, identity::supportEmail };
}

juce::String shownWebAddress (const juce::String& website)
{
    // Gives an empty string when there is no "://", in which case the address is taken whole. Only
    // one closing slash is dropped below.
    auto shown = website.fromFirstOccurrenceOf ("://", false, false);
    if (shown.isEmpty())
        shown = website;
    return shown.endsWithChar ('/') ? shown.dropLastCharacters (1) : shown;
}

juce::String aboutVersionText()
{
    return i18n::translate ("Version {version}", { { "version", identity::versionString } });
}

AboutOverlayLayout aboutOverlayLayout (int width, int height)
{
    // In a 1360 x 860 overlay the card starts at x = (1360 - 480) / 2 = 440 and y = (860 - 364) /
    // 2 = 248. All other parts are offsets from that corner, so they move with the card.
    const juce::Rectangle<int> card ((width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight);
    const int x = card.getX(), y = card.getY();

    AboutOverlayLayout layout;
    layout.card = card;
    layout.closeButton = { x + 434, y + 14, 30, 30 };
    layout.name = { x + columnX, y + 26, columnWidth, 34 };
    layout.tagline = { x + columnX, y + 94, columnWidth, 22 };
    layout.version = { x + columnX, y + 116, columnWidth, 22 };
    layout.rule = { x + columnX, y + 154, columnWidth, 1 };

    // The rows touch: the website's covers y + 195 to y + 221 and the support row follows
    // directly. Taking 96 px for the caption leaves 416 - 96 = 320 px for each link.
    const juce::Rectangle<int> websiteRow (x + columnX, y + 195, columnWidth, rowHeight);
    const auto supportRow = websiteRow.translated (0, rowHeight);
    layout.websiteLabel = websiteRow.withWidth (captionWidth);
    layout.websiteLink = websiteRow.withTrimmedLeft (captionWidth);
    layout.supportLabel = supportRow.withWidth (captionWidth);
    layout.supportLink = supportRow.withTrimmedLeft (captionWidth);
    return layout;
}

AboutOverlay::LinkButton::LinkButton (const juce::String& shownText, const juce::String& linkTarget)
    : juce::HyperlinkButton (shownText, juce::URL (linkTarget)), target (linkTarget)
{
    // The false keeps the font at textHeight instead of fitting it to the button's height, so the
    // links match the painted captions beside them.
    setFont (theme::uiFont (textHeight), false, juce::Justification::centredLeft);
    // Called by hand to give the link its first colour; later calls come with skin changes.
    lookAndFeelChanged();
    // Addresses read the same in every language.
    getProperties().set (i18n::noTranslateProperty, true);
}

void AboutOverlay::LinkButton::lookAndFeelChanged()
{
    // setColour stores a fixed value on this component, so the colour must be worked out again for
    // each new skin.
    setColour (juce::HyperlinkButton::textColourId, theme::readableText (Role::cyan));
}

void AboutOverlay::LinkButton::clicked()
{
    // Replaces the base class's own launching of the URL. The target is kept as a string for this
    // call.
    openExternalLink (target);
}

// The website is shown shortened but opened in full, while the support address is shown as it is
// and only its target gets the "mailto:" prefix.
AboutOverlay::AboutOverlay (const AboutLinks& links)
    : CardOverlay (cardFillAlpha),
      websiteLink (shownWebAddress (links.website), links.website),
      supportLink (links.supportEmail, "mailto:" + links.supportEmail),
      closeButton (theme::Icon::close, Role::textSecondary)
{
    closeButton.setTooltip ("Close");
    // Hiding is all that closing does: the overlay and its children stay alive for the next
    // show().
    closeButton.onClick = [this] { setVisible (false); };
    websiteLink.setComponentID (ids::about::website);
    supportLink.setComponentID (ids::about::support);
    closeButton.setComponentID (ids::about::close);

    addAndMakeVisible (websiteLink);
    addAndMakeVisible (supportLink);
    addAndMakeVisible (closeButton);
}

void AboutOverlay::show()
{
    bringUp();
}

juce::Rectangle<int> AboutOverlay::cardBounds() const
{
    return aboutOverlayLayout (getWidth(), getHeight()).card;
}

void AboutOverlay::resized()
{
    const auto layout = aboutOverlayLayout (getWidth(), getHeight());
    closeButton.setBounds (layout.closeButton);
    websiteLink.setBounds (layout.websiteLink);
    supportLink.setBounds (layout.supportLink);
}

void AboutOverlay::paintOnCard (juce::Graphics& g)
{
    // Palette, fonts and translations are fetched on each paint, so after a skin or language
    // change a repaint is enough to bring these texts up to date.
    const auto layout = aboutOverlayLayout (getWidth(), getHeight());
    const auto& p = theme::currentPalette();
    const auto left = juce::Justification::centredLeft;

    g.setColour (p[Role::text]);
    g.setFont (theme::uiFont (26.0f, juce::Font::bold));
    g.drawText ("VORANT", layout.name, left, true);

    g.setColour (theme::readableText (Role::textSecondary));
    g.setFont (theme::uiFont (textHeight));
    g.drawText (i18n::translate ("Precision equalizer."), layout.tagline, left, true);
    g.drawText (aboutVersionText(), layout.version, left, true);
    g.drawText (i18n::translate ("Website"), layout.websiteLabel, left, true);
    g.drawText (i18n::translate ("Support"), layout.supportLabel, left, true);

    g.setColour (p[Role::divider]);
    g.fillRect (layout.rule);
}
} // namespace vorant
