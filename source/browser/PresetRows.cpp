/*
 * Turns the model's presets into the flat rows of the sidebar's list and answers questions about
 * their geometry. buildPresetRows filters by tab and search words, groups the matches and emits
 * headers and presets, or a single message; the height functions stack those rows from 0, so
 * positions agree only between calls given the same rows. Rows refer to presets by index and go
 * stale when the model's list is rebuilt, so placeAt and topOfPlace carry a scroll position across
 * a rebuild by key instead.
 */
#include "PresetRows.h"

#include "dsp/FilterDesign.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetXml.h"
#include "settings/Translations.h"
#include "theme/Fonts.h"

#include <cmath>

namespace vorant
{
juce::Rectangle<float> categoryNameArea (float listWidth)
{
    // Leaves 40 px at the left and 54 px at the right: a list 260 wide gives a name 166 wide,
    // ending at 206. Below 94 the width stops at 0 instead of turning negative.
    return { 40.0f, 2.0f, juce::jmax (0.0f, listWidth - 94.0f), 32.0f };
}

juce::Font categoryNameFont()
{
    return theme::uiFont (14.0f, juce::Font::bold);
}

int rowHeight (RowKind kind)
{
    switch (kind)
    {
        case RowKind::categoryHeader: return 36;
        case RowKind::preset:         return 46;
        case RowKind::message:        return 70;
        case RowKind::genresHeader:   return 30;
    }
    return 0;
}

int listHeight (const std::vector<PresetRow>& rows)
{
    return rowTop (rows, (int) rows.size()) + listBottomSpace;
}

// An index past the end adds up every row, which is how listHeight gets its total. For a header
// followed by presets, index 2 gives 36 + 46 = 82.
int rowTop (const std::vector<PresetRow>& rows, int index)
{
    int y = 0;
    for (int i = 0; i < index && i < (int) rows.size(); ++i)
        y += rowHeight (rows[(size_t) i].kind);
    return y;
}

int rowAt (const std::vector<PresetRow>& rows, int y)
{
    int bottom = 0;
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        bottom += rowHeight (rows[(size_t) i].kind);
        // A y on a boundary belongs to the lower row: with a 36 px header first, 35 is row 0 and
        // 36 is row 1. A negative y gives row 0 when there are rows.
        if (y < bottom)
            return i;
    }
    return -1;
}

int presetRowOf (const std::vector<PresetRow>& rows, const PresetManager& model, const juce::String& id)
{
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        if (row.kind != RowKind::preset)
            continue;
        // The id is looked up through the index in the model's present list, not taken from
        // row.presetId. The range check is needed because that list may have shrunk since the rows
        // were built.
        const auto rowId = juce::isPositiveAndBelow (row.presetIndex, model.presets.size())
                               ? model.presets.getReference (row.presetIndex).id
                               : juce::String();
        if (rowId == id)
            return i;
    }
    return -1;
}

juce::String sidebarGroupOf (const PresetEntry& entry, ui::PresetTab tab)
{
    if (entry.isFactory || tab == ui::PresetTab::user)
        return entry.category;
    return "User Presets";
}

namespace
{
    juce::String placeKey (const PresetRow& row)
    {
        return row.kind == RowKind::preset ? row.presetId : row.text;
    }
} // namespace

ListPlace placeAt (const std::vector<PresetRow>& rows, int y)
{
    const int index = rowAt (rows, y);
    if (index < 0)
        return {};
    const auto& row = rows[(size_t) index];
    // With a 36 px header above a preset, y = 50 gives that preset's id and an offset of 14.
    return { row.kind, placeKey (row), y - rowTop (rows, index) };
}

int topOfPlace (const std::vector<PresetRow>& rows, const ListPlace& place, int fallbackY)
{
    if (place.key.isEmpty())
        return fallbackY;
    // Kind and key must both match, since rows of different kinds could carry the same text. The
    // offset is capped at the row's last pixel, so the result stays inside the row.
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].kind == place.kind && placeKey (rows[(size_t) i]) == place.key)
            return rowTop (rows, i) + juce::jmin (place.offset, rowHeight (place.kind) - 1);
    return fallbackY;
}

juce::String searchFold (const juce::String& text)
{
    juce::String folded;
    folded.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        // Each range is shifted by the fixed distance from its capitals to its small letters, for
        // example 0x410 + 0x20 = 0x430 and 0x401 + 0x50 = 0x451. Other characters pass unchanged.
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (c >= 0xc0 && c <= 0xde && c != 0xd7)    // Latin-1 capitals but the multiplication sign
            c += 0x20;
        else if (c >= 0x410 && c <= 0x42f)                // Cyrillic A..YA
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40f)                // Cyrillic IE WITH GRAVE..DZHE, IO among them
            c += 0x50;
        folded += juce::String::charToString (c);
    }
    return folded;
}

// The query should arrive trimmed: a single space would give two empty words, and buildPresetRows
// would take that for a search and open every category.
juce::StringArray searchTokens (const juce::String& query)
{
    juce::StringArray tokens;
    if (query.isEmpty())
        return tokens;

    const auto folded = searchFold (query);
    int start = 0;
    for (;;)
    {
        const int space = folded.indexOfChar (start, ' ');
        if (space < 0)
        {
            tokens.add (folded.substring (start));
            return tokens;
        }
        tokens.add (folded.substring (start, space));
        start = space + 1;
    }
}

bool presetMatches (const PresetManager& model, const PresetEntry& entry, ui::PresetTab tab, const juce::StringArray& tokens)
{
    if (tab == ui::PresetTab::favorites && ! model.favorites.contains (entry.id))
        return false;
    if (tab == ui::PresetTab::user && entry.isFactory)
        return false;
    if (tokens.isEmpty())
        return true;

    // Both sides are folded because contains() is case-sensitive. A word matches anywhere inside a
    // field, but it holds no space while the fields are joined by spaces, so a match cannot run
    // from one field into the next.
    const auto haystack = searchFold (entry.name + " " + entry.category + " " + i18n::translate (entry.category) + " "
                                      + entry.description + " " + i18n::translate (entry.description) + " "
                                      + entry.tags.joinIntoString (" ") + " " + featureText (entry));

    for (const auto& token : tokens)
        if (token.isNotEmpty() && ! haystack.contains (token))
            return false;
    return true;
}

std::vector<PresetRow> buildPresetRows (const PresetManager& model, ui::PresetTab tab, const juce::String& query,
                                        const std::set<juce::String>& expanded)
{
    const auto tokens = searchTokens (query);
    const bool searching = ! tokens.isEmpty();

    // Starting from the fixed categories sets the order of the headers; groups found only in the
    // entries are appended. Those without matches are skipped further down.
    juce::StringArray categories (presetCategories());
    for (const auto& entry : model.presets)
        categories.addIfNotAlreadyThere (sidebarGroupOf (entry, tab));

    std::vector<PresetRow> rows;
    bool genresShown = false;

    for (const auto& category : categories)
    {
        std::vector<int> matching;
        for (int i = 0; i < model.presets.size(); ++i)
        {
            const auto& entry = model.presets.getReference (i);
            if (sidebarGroupOf (entry, tab) == category && presetMatches (model, entry, tab, tokens))
                matching.push_back (i);
        }

        if (matching.empty())
            continue;

        // Waits for the first genre that has matches, so the divider always has a genre header
        // right below it.
        if (! genresShown && presetGenres().contains (category))
        {
            rows.push_back ({ RowKind::genresHeader, "GENRES", -1, 0, {} });
            genresShown = true;
        }

        rows.push_back ({ RowKind::categoryHeader, category, -1, (int) matching.size(), {} });

        // Only the All tab collapses categories, and a search opens them there too so that its
        // hits can be seen. The header's count includes presets that stay hidden.
        const bool collapsed = tab == ui::PresetTab::all && ! searching && expanded.count (category) == 0;
        if (! collapsed)
            for (const int index : matching)
                rows.push_back ({ RowKind::preset, category, index, 0, model.presets.getReference (index).id });
    }

    if (rows.empty())
    {
        juce::String message;
        if (searching)
            message = i18n::translate ("No presets match \"{query}\"", { { "query", query } });
        else if (tab == ui::PresetTab::favorites)
            message = i18n::translate ("No favorites yet.\nClick the heart next to a preset to add it.");
        else if (tab == ui::PresetTab::user)
            message = i18n::translate ("No user presets yet.\nUse \"Save as...\" below to save your settings.");
        else
            message = i18n::translate ("No presets");
        rows.push_back ({ RowKind::message, message, -1, 0, {} });
    }

    return rows;
}

juce::String featureText (const PresetEntry& entry)
{
    // Every tag has its own entry in the tables, the band counts each in its right plural
    // ("1 band", "2 bands", "5 bands" and their Russian forms), so a tag is translated whole.
    juce::StringArray parts;
    for (const auto& tag : entry.tags)
        parts.add (i18n::translate (tag));
    return parts.joinIntoString ("  |  ");
}

juce::String presetTooltip (const PresetEntry& entry)
{
    auto text = entry.name + "\n" + i18n::translate (entry.description);
    if (! entry.tags.isEmpty())
        text << "\n" << featureText (entry);
    text << "\n"
         << (entry.isFactory ? i18n::translate ("Factory preset (read-only)  -  right-click for options")
                             : i18n::translate ("User preset  -  right-click for options"));
    return text;
}

std::vector<float> thumbnailCurve (const PresetManager& model, int index)
{
    constexpr double sampleRate = 48000.0;
    std::vector<float> values ((size_t) thumbnailPoints, 0.0f);

    const auto document = model.presetXml (index, nullptr);
    if (document == nullptr)
        return values;

    // The bands as a load reads them.
    for (const auto& band : bandsFromPresetXml (*document))
    {
        if (! band.used || ! band.on)
            continue;

        const auto cascade = designFilter (filterSpecOf (band), sampleRate);
        for (int k = 0; k < thumbnailPoints; ++k)
        {
            // Spaces the points evenly on a logarithmic scale: k = 0 gives 20 Hz and k = 29 gives
            // 20 * 1000 = 20000 Hz. The cap is half the sample rate.
            const double f = std::min (20.0 * std::pow (1000.0, k / (double) (thumbnailPoints - 1)), 24000.0);
            // Filters in series multiply their gains, which in decibels is a sum, so each band is
            // added to the points so far.
            values[(size_t) k] += (float) responseDb (cascade, f, sampleRate);
        }
    }
    return values;
}
} // namespace vorant
