#pragma once

#include "presets/PresetManager.h"
#include "processor/UiState.h"

#include <set>
#include <vector>

namespace vorant
{
/** What a row of the preset sidebar's list shows. */
enum class RowKind : int { categoryHeader = 0, preset, message, genresHeader };

/** One row of the sidebar's list: a category header (text: the category key, count: its
    matching presets), a preset (text: the key of its group), a message (text: already
    translated) or the GENRES divider. */
struct PresetRow
{
    RowKind kind = RowKind::message;
    juce::String text;
    int presetIndex = -1;   // into the model's list as it was when the rows were built
    int count = 0;
    juce::String presetId;  // of that entry; it outlasts a new reading of the list
};

/** Where a category header of a list width wide writes the category's name, relative to the
    row's top: right of the category's disc, left of the count and the chevron; and the font
    it writes it in. */
juce::Rectangle<float> categoryNameArea (float listWidth);
juce::Font categoryNameFont();

/** Height of a row in pixels: header 36, preset 46, message 70, GENRES 30. */
int rowHeight (RowKind kind);
/** The space below the last row. */
constexpr int listBottomSpace = 6;
/** The list's height: all rows and the space below them. */
int listHeight (const std::vector<PresetRow>& rows);
/** The y of row index (the rows above it, stacked from 0). */
int rowTop (const std::vector<PresetRow>& rows, int index);
/** The first row whose bottom edge is below y; -1 below the last row. */
int rowAt (const std::vector<PresetRow>& rows, int y);
/** The first preset row showing the entry with this id; -1 for none. An index that the
    model's list no longer holds counts as an entry with an empty id. */
int presetRowOf (const std::vector<PresetRow>& rows, const PresetManager& model, const juce::String& id);

/** The group an entry is listed under on a tab: a factory preset's category; a user
    preset's own category on the User tab and "User Presets" on the others. */
juce::String sidebarGroupOf (const PresetEntry& entry, ui::PresetTab tab);

/** A place in the list: the row at the top of the view, by what it shows (a preset's id, a
    header's key, a message), and how far into that row the view begins. */
struct ListPlace
{
    RowKind kind = RowKind::message;
    juce::String key;
    int offset = 0;
};

/** The place the view shows from y on; an empty key below the last row. */
ListPlace placeAt (const std::vector<PresetRow>& rows, int y);
/** Where the view begins that shows place again in rows built anew, or fallbackY when they
    no longer hold its row (the rows above it may have grown or shrunk meanwhile). */
int topOfPlace (const std::vector<PresetRow>& rows, const ListPlace& place, int fallbackY);

/** Text in the lower case that search compares in: A-Z, the Latin-1 capitals and the
    Cyrillic capitals are lowered, the same in every locale (the C library's own lowering
    knows ASCII alone under the "C" locale that hosts run in). */
juce::String searchFold (const juce::String& text);
/** The search words: the folded query split at every single space (two spaces give an
    empty word, which matches everything); none for an empty query. */
juce::StringArray searchTokens (const juce::String& query);
/** Whether an entry shows on a tab for these search words: Favorites holds favourites
    only, User user presets only; every word must occur in the entry's name, category,
    description (in English and the current language), feature tags or feature text. */
bool presetMatches (const PresetManager& model, const PresetEntry& entry, ui::PresetTab tab,
                    const juce::StringArray& tokens);

/** The rows of a tab for a search text (trimmed) with these categories expanded: per
    category (the 22, then further groups in order of first appearance) that has matches,
    the GENRES divider before the first genre, its header, and its presets unless it is
    collapsed (All tab, no search, not expanded). No match gives one message row. */
std::vector<PresetRow> buildPresetRows (const PresetManager& model, ui::PresetTab tab, const juce::String& query,
                                        const std::set<juce::String>& expanded);

/** The feature tags in the current language, joined by "  |  ". Empty without tags. */
juce::String featureText (const PresetEntry& entry);
/** The tooltip of a preset row: name, description, feature text and what kind of preset
    it is, one a line. */
juce::String presetTooltip (const PresetEntry& entry);

/** Points of a preset's thumbnail curve. */
constexpr int thumbnailPoints = 30;
/** The response of a preset's bands at 30 frequencies from 20 Hz to 20 kHz (at most
    24 kHz) at 48 kHz, in dB; gain scale, gain-Q interaction and dynamics left out. A
    preset that cannot be read gives 30 zeros. */
std::vector<float> thumbnailCurve (const PresetManager& model, int index);
} // namespace vorant
