/*
 * Checks the about overlay from two sides. The free functions that give its rectangles, shown
 * address and version text are called directly with tables of inputs, and an overlay inside an
 * OverlayHost is asked for the bounds, texts and URLs of its real controls. The host's overlay
 * carries example.org links, while an AboutOverlay made without arguments must carry the built-in
 * ones. Tests that switch the language create a guard object before the host, so the guard is
 * destroyed last.
 */
#include "OverlayTestSupport.h"
#include "editor/ExternalLink.h"
#include "theme/Contrast.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

using namespace vorant;
using vorant::test::OverlayHost;

TEST (AboutOverlay, LayoutOfCardTextsAndLinks)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> card, closeButton, websiteLink, supportLink;
    };
    // The card is 480 x 364 and centred, with an odd remainder rounded down: for 1441 x 901, (1441
    // - 480) / 2 gives 480 and (901 - 364) / 2 gives 268.
    const Case cases[] = {
        { 1100, 680, { 310, 158, 480, 364 }, { 744, 172, 30, 30 }, { 438, 353, 320, 26 }, { 438, 379, 320, 26 } },
        { 1920, 1200, { 720, 418, 480, 364 }, { 1154, 432, 30, 30 }, { 848, 613, 320, 26 }, { 848, 639, 320, 26 } },
        { 1441, 901, { 480, 268, 480, 364 }, { 914, 282, 30, 30 }, { 608, 463, 320, 26 }, { 608, 489, 320, 26 } },
    };

    for (const auto& c : cases)
    {
        const auto l = aboutOverlayLayout (c.width, c.height);
        const auto x = c.card.getX(), y = c.card.getY();
        // The parts missing from the table are offsets from the card's corner, 32 in from either
        // side (480 - 2 * 32 = 416). The labels end at x + 128, where the links begin, and the
        // second row starts at 195 + 26 = 221.
        EXPECT_EQ (test::rectangles ({ l.card, l.closeButton, l.websiteLink, l.supportLink, l.name, l.tagline, l.version, l.rule,
                                       l.websiteLabel, l.supportLabel }),
                   test::rectangles ({ c.card, c.closeButton, c.websiteLink, c.supportLink, { x + 32, y + 26, 416, 34 },
                                       { x + 32, y + 94, 416, 22 }, { x + 32, y + 116, 416, 22 }, { x + 32, y + 154, 416, 1 },
                                       { x + 32, y + 195, 96, 26 }, { x + 32, y + 221, 96, 26 } }))
            << c.width << "x" << c.height;
    }

    OverlayHost host;
    host.about.show();
    // These are the numbers of the 1100 x 680 case: the real controls must sit where the layout
    // function puts them.
    EXPECT_EQ (host.about.getWebsiteLink().getBounds(), juce::Rectangle<int> (438, 353, 320, 26));
    EXPECT_EQ (host.about.getSupportLink().getBounds(), juce::Rectangle<int> (438, 379, 320, 26));
    EXPECT_EQ (host.about.getCloseButton().getBounds(), juce::Rectangle<int> (744, 172, 30, 30));
}

TEST (AboutOverlay, LinksShowTheAddressesAndKeepThemInEveryLanguage)
{
    test::EnglishAfterwards english;
    OverlayHost host;
    auto& website = host.about.getWebsiteLink();
    auto& support = host.about.getSupportLink();

    EXPECT_EQ (website.getButtonText(), "www.example.org");
    EXPECT_EQ (website.getURL().toString (true), "https://www.example.org/");
    EXPECT_EQ (support.getButtonText(), "help@example.org");
    EXPECT_EQ (support.getURL().toString (true), "mailto:help@example.org");

    for (auto* link : { &website, &support })
    {
        EXPECT_EQ (link->findColour (juce::HyperlinkButton::textColourId), theme::readableText (theme::Role::cyan));
        EXPECT_TRUE (link->getProperties().contains (i18n::noTranslateProperty));
        EXPECT_EQ (link->getJustificationType(), juce::Justification::centredLeft);
    }

    i18n::setLanguage ("ru", false);
    i18n::translateTree (host);
    EXPECT_EQ (website.getButtonText(), "www.example.org");
    // The tooltip has to change, which shows that translateTree reached the overlay; otherwise the
    // unchanged link text would prove nothing.
    EXPECT_EQ (host.about.getCloseButton().getTooltip(), juce::String::fromUTF8 ("Закрыть"));
}

TEST (AboutOverlay, WebAddressAsShownAndVersionInEachLanguage)
{
    // The scheme and a trailing slash are dropped, while a path and a port are kept.
    const struct
    {
        const char* website;
        const char* shown;
    } addresses[] = {
        { "https://www.example.com/", "www.example.com" },
        { "http://example.com/support/", "example.com/support" },
        { "https://example.com", "example.com" },
        { "https://example.com:8443/a", "example.com:8443/a" },
    };
    for (const auto& a : addresses)
        EXPECT_EQ (shownWebAddress (a.website), a.shown) << a.website;

    test::EnglishAfterwards english;
    const struct
    {
        const char* language;
        const char* version;
    } versions[] = { { "en", "Version 1.2.0" }, { "ru", "Версия 1.2.0" }, { "es", "Versión 1.2.0" } };
    for (const auto& v : versions)
    {
        i18n::setLanguage (v.language, false);
        EXPECT_EQ (aboutVersionText(), juce::String::fromUTF8 (v.version)) << v.language;
    }
}

TEST (AboutOverlay, TheBuiltInLinksArePlainAddresses)
{
    const auto links = builtInAboutLinks();
    EXPECT_TRUE (isWebLink (links.website)) << links.website;
    EXPECT_TRUE (isMailAddress (links.supportEmail)) << links.supportEmail;

    AboutOverlay about;
    EXPECT_EQ (about.getWebsiteLink().getURL().toString (true), links.website);
}

TEST (AboutOverlay, ClickingALinkOpensTheWebsiteOrStartsAnEmail)
{
    test::FakeDesktopOpener opener;
    OverlayHost host;
    host.about.show();

    // triggerClick posts the click as a message, so the link opens only once messages have run,
    // not inside this call.
    host.about.getWebsiteLink().triggerClick();
    EXPECT_EQ (opener.nextArguments(), "https://www.example.org/\n");

    host.about.getSupportLink().triggerClick();
    EXPECT_EQ (opener.nextArguments(), "mailto:help@example.org\n");
    EXPECT_TRUE (host.about.isVisible());
}
