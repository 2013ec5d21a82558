// What the frequency graph shows over its plot besides the curves and handles: the banners and
// hints that graphBanners decides, each drawn as its box and text, and the band label of the
// hovered or dragged band.

#include "FrequencyGraph.h"

#include "BandLabel.h"
#include "bands/BandActions.h"
#include "GraphBanners.h"
#include "processor/EqProcessor.h"
#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/Skins.h"

#include <algorithm>
#include <optional>

namespace vorant
{
using theme::paletteColour;
using theme::Role;

namespace
{
    /** How a banner looks: the fill and the outline (1 px, or none) of its rounded box, and the
        font and colour of its text, centred in the box: cut with an ellipsis, or squeezed into
        one line 12 px inside the box (fitted). */
    struct BannerLook
    {
        juce::Colour fill;
        std::optional<juce::Colour> outline;
        float corner = 10.0f;
        juce::Font font;
        juce::Colour text;
        bool fitted = false;
    };

    BannerLook lookOf (BannerKind kind)
    {
        switch (kind)
        {
            case BannerKind::solo:
                return { paletteColour (Role::orange, 0.18f), paletteColour (Role::orange), 11.0f, theme::uiFont (12.0f, juce::Font::bold), paletteColour (Role::orange) };
            case BannerKind::sketch:
                return { paletteColour (Role::cyan, 0.16f), paletteColour (Role::cyan), 11.0f, theme::uiFont (12.0f, juce::Font::bold), paletteColour (Role::cyan) };
            case BannerKind::zoom:
                return { paletteColour (Role::accent, 0.2f), std::nullopt, 10.0f, theme::uiFont (11.0f, juce::Font::bold), paletteColour (Role::accent).brighter (0.4f) };
            case BannerKind::frozen:
                return { paletteColour (Role::cyan, (juce::uint8) 0x26), std::nullopt, 10.0f, theme::uiFont (11.0f, juce::Font::bold), paletteColour (Role::cyan) };
            case BannerKind::notice:
                break;
        }
        return { paletteColour (Role::surface, 0.92f), paletteColour (Role::orange, 0.8f), 12.0f, theme::uiFont (12.0f, juce::Font::bold), paletteColour (Role::text), true };
    }

    /** What a box's text lies on: its tinted fill over the skin's surface, which every box is
        filled with first, so that the curves, the grid and the spectrum under it never decide
        whether its text reads. */
    juce::Colour boxBackground (juce::Colour fill) { return paletteColour (Role::surface).overlaidWith (fill); }

    void fillBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, float corner)
    {
        g.setColour (paletteColour (Role::surface));
        g.fillRoundedRectangle (box, corner);
        g.setColour (fill);
        g.fillRoundedRectangle (box, corner);
    }

    /** A banner's rounded box and, when there is one, its text in its colour made readable on
        the box (in a light skin a pale accent on its own pale tint would not be). */
    void drawBanner (juce::Graphics& g, juce::Rectangle<float> box, const BannerLook& look, const juce::String& text)
    {
        fillBox (g, box, look.fill, look.corner);
        if (look.outline.has_value())
        {
            g.setColour (*look.outline);
            g.drawRoundedRectangle (box, look.corner, 1.0f);
        }
        if (text.isEmpty())
            return;

        g.setFont (look.font);
        g.setColour (theme::readableOn (look.text, boxBackground (look.fill)));
        if (look.fitted)
            g.drawFittedText (text, box.reduced (12.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
        else
            g.drawText (text, box, juce::Justification::centred, true);
    }

    /** About what shows behind a text drawn straight on the plot at height y: the editor's
        panel over the window's background, under the plot's own shade and glow there. The
        grid and the background's glows are left out, so a text on it keeps a margin over the
        least contrast. */
    juce::Colour plotBackdropAt (juce::Rectangle<float> plot, float y)
    {
        const float t = plot.getHeight() > 0.0f ? juce::jlimit (0.0f, 1.0f, (y - plot.getY()) / plot.getHeight()) : 0.0f;
        const auto window = paletteColour (Role::bgBottom).interpolatedWith (paletteColour (Role::bgTop), 0.5f);
        const auto panel = paletteColour (Role::panelTop).interpolatedWith (paletteColour (Role::panelBottom), 0.5f);
        const auto shade = (juce::uint8) juce::roundToInt (0x29 + (0x57 - 0x29) * t);
        return window.overlaidWith (panel)
            .overlaidWith (paletteColour (Role::shadow, shade))
            .overlaidWith (paletteColour (Role::accent, (juce::uint8) 0x17));
    }
    constexpr double plotTextContrast = theme::readableContrast + 1.0;

    juce::Colour cardFill() { return paletteColour (Role::surface, (juce::uint8) 0xEB); }
    /** How much of what lies over the card a backing under its lines hides. */
    constexpr float cardLineBacking = 0.78f;
} // namespace

GraphBannerModel FrequencyGraph::bannerModel() const
{
    GraphBannerModel m;
    m.plot = layout.plot;
    m.soloBand = processor.engine.getSoloBand();
    m.soloLevelDb = processor.engine.getSoloLevelDb();
    m.sketchMode = sketchMode;
    m.zoom = zoom;
    m.analyzerOn = analyzer.mode != ui::AnalyzerMode::off;
    m.analyzerFrozen = analyzer.frozen;
    m.notice = notice;
    m.noticeFresh = juce::Time::getMillisecondCounter() - noticeTime < noticeShownMs;
    const auto file = fileInput ? fileInput() : FileInput {};
    m.fileWaiting = file.waiting;
    m.fileLoaded = file.hasFile;
    m.anyBandUsed = std::any_of (curves.bands.begin(), curves.bands.end(), [] (const BandSettings& b) { return b.used; });
    return m;
}

void FrequencyGraph::paintBanners (juce::Graphics& g, const std::vector<Banner>& banners)
{
    for (const auto& banner : banners)
        drawBanner (g, banner.box, lookOf (banner.kind), banner.text);
}

void FrequencyGraph::paintHints (juce::Graphics& g, const GraphHint& hint)
{
    if (hint.style == GraphHint::Style::none)
        return;

    // The card's lines are written over the curves (paintCardLines); the one line of an
    // empty graph lies straight on the plot, under the flat curve's path.
    if (hint.style == GraphHint::Style::list)
    {
        drawBanner (g, hint.box, { cardFill(), paletteColour (Role::accent, (juce::uint8) 0x80), 10.0f, {}, {} }, {});
        return;
    }
    for (size_t i = 0; i < hint.rows.size(); ++i)
    {
        const auto& row = hint.rows[i];
        g.setFont (hintRowFont (hint, i));
        g.setColour (theme::readableOn (paletteColour (Role::text, 0.6f), plotBackdropAt (layout.plot, row.area.getCentreY()), plotTextContrast));
        g.drawFittedText (row.text, row.area.toNearestInt(), juce::Justification::centred, 1, 0.85f);
    }
}

void FrequencyGraph::paintCardLines (juce::Graphics& g, const GraphHint& hint)
{
    const auto areas = cardLineAreas (hint);
    if (areas.empty())
        return;

    // A backing of the card's colour with soft edges: what lies over the card shows faintly
    // through it, and no stroke or handle runs across the words.
    const auto backdrop = boxBackground (cardFill());
    const juce::DropShadow backing (backdrop.withAlpha (cardLineBacking), 6, {});
    for (const auto& area : areas)
        backing.drawForRectangle (g, area);

    for (size_t i = 0; i < hint.rows.size(); ++i)
    {
        const auto& row = hint.rows[i];
        const bool last = i == hint.rows.size() - 1;
        g.setFont (hintRowFont (hint, i));
        // The curves' fill tints the card round the backings: a margin over the least
        // contrast keeps the lines readable on either.
        g.setColour (theme::readableOn (last ? paletteColour (Role::textDim) : paletteColour (Role::text, 0.95f), backdrop, plotTextContrast));
        g.drawFittedText (row.text, row.area.toNearestInt(), juce::Justification::centredLeft, 1, 0.85f);
    }
}

void FrequencyGraph::paintBandLabel (juce::Graphics& g, int i, const GraphHint& hint)
{
    const auto& b = curves.bands[(size_t) i];
    const auto& selection = bandActions.selection;
    const auto title = bandLabelTitle (i, b, selection.count(), selection.contains (i));
    const auto details = bandLabelDetails (b, curves.lastLiveGainDb[(size_t) i]);

    const auto plain = theme::uiFont (12.5f), bold = theme::uiFont (12.5f, juce::Font::bold);
    std::vector<juce::Rectangle<float>> keepClear;
    if (hint.style == GraphHint::Style::list)
        keepClear = { hint.box, hint.textArea() };
    const auto box = placeBandLabel (handlePosition (i), layout.plot, bandLabelTextWidth (title, details), keepClear);

    const auto fill = paletteColour (Role::surface, (juce::uint8) 0xF0);
    fillBox (g, box, fill, 6.0f);
    g.setColour (theme::bandColour (i).withAlpha ((juce::uint8) 0xB2));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

    const juce::Rectangle<float> titleRow (box.getX() + 10.0f, box.getY() + 4.0f, box.getWidth() - 20.0f, std::min (box.getHeight() - 8.0f, 16.0f));
    g.setFont (bold);
    g.setColour (theme::readableOn (paletteColour (Role::text), boxBackground (fill)));
    g.drawText (title, titleRow, juce::Justification::centredLeft, true);
    g.setFont (plain);
    g.setColour (theme::readableOn (paletteColour (Role::textSecondary), boxBackground (fill)));
    g.drawText (details, titleRow.translated (0.0f, 16.0f).withHeight (16.0f), juce::Justification::centredLeft, true);
}

} // namespace vorant
