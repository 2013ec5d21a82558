// What the frequency graph shows over its plot besides the curves and handles: the banners and
// hints that graphBanners decides, each drawn as its box and text, and the band label of the
// hovered or dragged band.

#include "FrequencyGraph.h"

#include "bands/BandActions.h"
#include "BandLabel.h"
#include "GraphBanners.h"
#include "theme/Skins.h"
#include "audio/EqProcessor.h"
#include "theme/Fonts.h"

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

    /** A banner's rounded box and, when there is one, its text. */
    void drawBanner (juce::Graphics& g, juce::Rectangle<float> box, const BannerLook& look, const juce::String& text)
    {
        g.setColour (look.fill);
        g.fillRoundedRectangle (box, look.corner);
        if (look.outline.has_value())
        {
            g.setColour (*look.outline);
            g.drawRoundedRectangle (box, look.corner, 1.0f);
        }
        if (text.isEmpty())
            return;

        g.setFont (look.font);
        g.setColour (look.text);
        if (look.fitted)
            g.drawFittedText (text, box.reduced (12.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
        else
            g.drawText (text, box, juce::Justification::centred, true);
    }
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

void FrequencyGraph::paintBanners (juce::Graphics& g)
{
    const auto shown = graphBanners (bannerModel());
    soloLevelArea = shown.soloLevelArea();

    for (const auto& banner : shown.banners)
        drawBanner (g, banner.box, lookOf (banner.kind), banner.text);

    paintHints (g, shown.hint);
}

void FrequencyGraph::paintHints (juce::Graphics& g, const GraphHint& hint)
{
    if (hint.style == GraphHint::Style::none)
        return;

    const bool list = hint.style == GraphHint::Style::list;
    if (list)
        drawBanner (g, hint.box, { paletteColour (Role::surface, (juce::uint8) 0xEB), paletteColour (Role::accent, (juce::uint8) 0x80), 10.0f, {}, {} }, {});

    for (size_t i = 0; i < hint.rows.size(); ++i)
    {
        const bool last = i == hint.rows.size() - 1;
        if (! list)
        {
            g.setFont (theme::uiFont (14.5f));
            g.setColour (paletteColour (Role::text, 0.6f));
        }
        else if (last)
        {
            g.setFont (theme::uiFont (12.5f));
            g.setColour (paletteColour (Role::textDim));
        }
        else
        {
            g.setFont (theme::uiFont (14.5f, juce::Font::bold));
            g.setColour (paletteColour (Role::text, 0.95f));
        }
        g.drawFittedText (hint.rows[i].text, hint.rows[i].area.toNearestInt(), list ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.85f);
    }
}

void FrequencyGraph::paintBandLabel (juce::Graphics& g, int i)
{
    const auto& b = curves.bands[(size_t) i];
    const auto& selection = bandActions.selection;
    const auto title = bandLabelTitle (i, b, selection.count(), selection.contains (i));
    const auto details = bandLabelDetails (b, curves.lastLiveGainDb[(size_t) i]);

    const auto plain = theme::uiFont (12.5f), bold = theme::uiFont (12.5f, juce::Font::bold);
    const auto box = placeBandLabel (handlePosition (i), layout.plot, bandLabelTextWidth (title, details));

    g.setColour (paletteColour (Role::surface, (juce::uint8) 0xF0));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (theme::bandColour (i).withAlpha ((juce::uint8) 0xB2));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

    const juce::Rectangle<float> titleRow (box.getX() + 10.0f, box.getY() + 4.0f, box.getWidth() - 20.0f, std::min (box.getHeight() - 8.0f, 16.0f));
    g.setFont (bold);
    g.setColour (paletteColour (Role::text));
    g.drawText (title, titleRow, juce::Justification::centredLeft, true);
    g.setFont (plain);
    g.setColour (paletteColour (Role::textSecondary));
    g.drawText (details, titleRow.translated (0.0f, 16.0f).withHeight (16.0f), juce::Justification::centredLeft, true);
}

} // namespace vorant
