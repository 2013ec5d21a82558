/*
 * Works out which banners and which hint lie over the plot, and where, from the values of one
 * GraphBannerModel. graphBanners adds the banners in a fixed order and fits the notice in last,
 * since its place depends on the boxes before it; hintFor then lays out the hint's rows. The fonts
 * of those rows and the areas behind the card's lines are derived from the finished hint, so
 * measuring and drawing can share them. No state is kept here between calls.
 */
#include "GraphBanners.h"

#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "theme/Fonts.h"

#include <algorithm>

namespace vorant
{

namespace
{
    /** The zoom banner shows once the range is narrower than the full 10 Hz .. 40 kHz. */
    bool zoomedIn (const ZoomRange& zoom) { return zoom.low > 10.1 || zoom.high < 39600.0; }

    // A waiting file comes before an empty graph, so the list shows even when no band is used.
    // With bands in use and no file waiting, the hint keeps style none and has no rows.
    GraphHint hintFor (const GraphBannerModel& m)
    {
        GraphHint hint;
        juce::StringArray lines;
        if (m.fileWaiting)
        {
            hint.style = GraphHint::Style::list;
            lines.add ("1   " + (m.fileLoaded ? i18n::translate ("Press Play (Space) in the bar below to hear the file")
                                              : i18n::translate ("Drag an audio file onto this window, or click the folder in the bar below")));
            lines.add ("2   " + i18n::translate ("Double-click the curve to add a band, then drag it to change the sound"));
            lines.add ("3   " + i18n::translate ("Bypass (power button, top right) compares with the original"));
            lines.add (i18n::translate ("Live input instead of a file: choose \"Live input\" in the bar below"));
        }
        else if (! m.anyBandUsed)
        {
            // In sketch mode a drag draws: the hint says what the stroke does.
            hint.style = GraphHint::Style::line;
            lines.add (m.sketchMode ? i18n::translate ("Draw the curve you want with the mouse: bands follow it when you let go")
                                    : i18n::translate ("Double-click anywhere to add a band"));
        }
        else
        {
            return hint;
        }

        const auto& plot = m.plot;
        const float h = 24.0f * (float) lines.size() + 24.0f;
        const float w = std::min (plot.getWidth() - 40.0f, 620.0f);
        hint.box = { plot.getX() + plot.getWidth() / 2.0f - w / 2.0f, plot.getY() + 0.36f * plot.getHeight() - h / 2.0f, w, h };

        // Rows of 24 px from 12 px inside the box, 20 px in from its sides.
        float y = hint.box.getY() + 12.0f;
        // The height left for rows, 96 px for four lines. It allows each its full 24 px and ends
        // at 0; the limit on rowHeight would only shorten rows if the box were made lower than its
        // lines need.
        float left = h - 24.0f;
        for (const auto& line : lines)
        {
            const float rowHeight = std::min (24.0f, left);
            // In a plot narrower than 80 px, w - 40 would be negative, so the row's width is held
            // at 0.
            hint.rows.push_back ({ line, { hint.box.getX() + 20.0f, y, std::max (w - 40.0f, 0.0f), rowHeight } });
            y += rowHeight;
            left -= rowHeight;
        }
        return hint;
    }
} // namespace

juce::Rectangle<float> GraphHint::textArea() const
{
    // The empty start is replaced by the first row, not joined to it, so its position at 0, 0
    // plays no part in the result.
    juce::Rectangle<float> area;
    for (const auto& row : rows)
        area = area.isEmpty() ? row.area : area.getUnion (row.area);
    return area;
}

juce::Font hintRowFont (const GraphHint& hint, size_t row)
{
    if (hint.style != GraphHint::Style::list)
        return theme::uiFont (14.5f);
    // Comparing row + 1 avoids size() - 1, which would wrap round for a hint without rows. Of four
    // rows, row 3 is the footnote.
    return row + 1 == hint.rows.size() ? theme::uiFont (12.5f) : theme::uiFont (14.5f, juce::Font::bold);
}

std::vector<juce::Rectangle<int>> cardLineAreas (const GraphHint& hint)
{
    std::vector<juce::Rectangle<int>> areas;
    if (hint.style != GraphHint::Style::list)
        return areas;

    constexpr float margin = 3.0f;
    for (size_t i = 0; i < hint.rows.size(); ++i)
    {
        const auto& row = hint.rows[i];
        const auto font = hintRowFont (hint, i);
        const float width = std::min (font.getStringWidthFloat (row.text), row.area.getWidth());
        // Centred on the row's height: a 14 px font in a row from 100 to 124 covers 105 to 119,
        // and 102 to 122 with the margin. The conversion to whole pixels then rounds outwards, so
        // no edge of the text is cut off.
        const juce::Rectangle<float> ink (row.area.getX(), row.area.getCentreY() - font.getHeight() / 2.0f, width, font.getHeight());
        areas.push_back (ink.expanded (margin).getSmallestIntegerContainer());
    }
    return areas;
}

juce::Rectangle<float> GraphBanners::soloLevelArea() const
{
    // Read back from the list, so the area the wheel works in is the box that was laid out for
    // drawing.
    for (const auto& banner : banners)
        if (banner.kind == BannerKind::solo)
            return banner.box;
    return {};
}

GraphBanners graphBanners (const GraphBannerModel& m)
{
    GraphBanners shown;
    const auto& plot = m.plot;
    // 0 is a valid band, so only a negative index means no solo; the text adds 1, and band 0 reads
    // "BAND 1".
    const bool solo = m.soloBand >= 0;

    if (solo)
        shown.banners.push_back ({ BannerKind::solo,
                                   { plot.getX() + plot.getWidth() / 2.0f - 100.0f, plot.getY() + 7.0f, 200.0f, 22.0f },
                                   i18n::translate ("SOLO  BAND {n}", { { "n", juce::String (m.soloBand + 1) } }) + "   "
                                       + formatDecibels (m.soloLevelDb, 1, false) });

    // Below the SOLO banner when both are up.
    if (m.sketchMode)
        shown.banners.push_back ({ BannerKind::sketch,
                                   { plot.getX() + plot.getWidth() / 2.0f - 150.0f, plot.getY() + 7.0f + (solo ? 28.0f : 0.0f), 300.0f, 22.0f },
                                   i18n::translate ("SKETCH  -  draw the curve you want") });

    // zoomedIn leaves some slack at both ends: 10.05 Hz to 39700 Hz still counts as the full
    // range.
    if (zoomedIn (m.zoom))
        shown.banners.push_back ({ BannerKind::zoom,
                                   { plot.getX() + 8.0f, plot.getBottom() - 28.0f, 170.0f, 20.0f },
                                   "ZOOM  " + formatFrequency (m.zoom.low, false) + " - " + formatFrequency (m.zoom.high, false) });

    // A frozen analyser that is switched off gets no banner.
    if (m.analyzerFrozen && m.analyzerOn)
        shown.banners.push_back ({ BannerKind::frozen, { plot.getRight() - 100.0f, plot.getY() + 8.0f, 90.0f, 20.0f },
                                   i18n::translate ("FROZEN") });

    if (m.notice.isNotEmpty() && m.noticeFresh)
    {
        // As wide as the text with 14 px either side, within the plot less 20 px either side.
        const float w = std::min (theme::textWidth (theme::uiFont (12.0f, juce::Font::bold), m.notice) + 28.0f, plot.getWidth() - 40.0f);
        // With the plot's top at 0, the notice starts at 10. A SOLO banner (7 to 29) moves it to
        // 35, and a SKETCH banner under that one (35 to 57) moves it on to 63.
        juce::Rectangle<float> box (plot.getX() + plot.getWidth() / 2.0f - w / 2.0f, plot.getY() + 10.0f, w, 24.0f);
        // Below every banner it would cover (they come top first): SOLO, SKETCH and FROZEN tell
        // what the graph is doing and stay in view while the notice shows.
        for (const auto& banner : shown.banners)
            if (banner.box.intersects (box))
                box.setY (banner.box.getBottom() + 6.0f);
        shown.banners.push_back ({ BannerKind::notice, box, m.notice });
    }

    // The hint is placed from the plot alone and does not move for the banners.
    shown.hint = hintFor (m);
    return shown;
}

} // namespace vorant
