/*
 * Checks the table of rows behind the preset list: which rows a tab, a search and the expanded
 * categories give, where they lie in pixels, and the texts and thumbnails that go with them. A
 * test fills the rig's model, builds rows with rows() and compares them as text through describe()
 * or as index sets through shown(). Rows refer to presets by index into the model's current list,
 * so they have to be built again after a preset is added. Tests that switch to Russian rely on the
 * rig to bring English back.
 */
#include "PresetRig.h"
#include "browser/PresetMenus.h"
#include "browser/PresetRows.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

using namespace vorant;
using ui::PresetTab;

namespace
{
struct PresetRowTables : ::testing::Test, test::PresetRig
{
    // By default there is no search and nothing is expanded, which leaves just headers for the
    // categories on the All tab.
    std::vector<PresetRow> rows (PresetTab tab, const juce::String& query = {}, const std::set<juce::String>& expanded = {})
    {
        return buildPresetRows (model, tab, query, expanded);
    }

    /** The rows as text: "# key n" for a header, "- name" for a preset, "GENRES", "! message". */
    juce::StringArray describe (const std::vector<PresetRow>& list)
    {
        // Names are read from the current list by index, so describe rows before adding another
        // preset.
        juce::StringArray lines;
        for (const auto& r : list)
        {
            switch (r.kind)
            {
                case RowKind::categoryHeader: lines.add ("# " + r.text + " " + juce::String (r.count)); break;
                case RowKind::preset:         lines.add ("- " + model.presets[r.presetIndex].name); break;
                case RowKind::genresHeader:   lines.add (r.text); break;
                case RowKind::message:        lines.add ("! " + r.text); break;
            }
        }
        return lines;
    }

    /** The presets the rows show, by index. */
    std::set<int> shown (const std::vector<PresetRow>& list)
    {
        // A set leaves order and grouping out of the comparison, so searches can be compared by
        // their hits alone.
        std::set<int> indices;
        for (const auto& r : list)
            if (r.kind == RowKind::preset)
                indices.insert (r.presetIndex);
        return indices;
    }

    /** Factory presets per category, in order, as the headers of a tab without a search. */
    juce::StringArray factoryHeaders()
    {
        juce::StringArray lines;
        for (const auto& category : presetCategories())
        {
            int n = 0;
            for (const auto& e : model.presets)
                n += e.isFactory && e.category == category ? 1 : 0;
            if (n == 0)
                continue;
            // The divider is tied to the first genre and comes after the check for an empty
            // category, so this counts on the first genre having a factory preset.
            if (category == presetGenres()[0])
                lines.add ("GENRES");
            lines.add ("# " + category + " " + juce::String (n));
        }
        return lines;
    }
};
} // namespace

TEST_F (PresetRowTables, TabsGroupUserPresetsAsTheyShouldAndCollapseOnlyTheAllTab)
{
    // One preset in a known category, one in a category of its own and one in "User": the All tab
    // puts them together, the User tab keeps them apart.
    addUserPreset ("Lead.vrnpreset", "Lead", "Vocals");
    addUserPreset ("Odd.vrnpreset", "Odd", "Custom");
    addUserPreset ("Plain.vrnpreset", "Plain", "User");

    // All, nothing expanded: the headers alone, the user presets together after the factory ones.
    auto expected = factoryHeaders();
    expected.add ("# User Presets 3");
    EXPECT_EQ (describe (rows (PresetTab::all)), expected);

    // An expanded category shows its presets under its header.
    const auto all = describe (rows (PresetTab::all, {}, { "User Presets" }));
    // One header and three presets make the last four rows.
    EXPECT_EQ (all[all.size() - 4], "# User Presets 3");
    EXPECT_EQ (all.joinIntoString ("|").fromLastOccurrenceOf ("# User Presets 3|", false, false), "- Lead|- Odd|- Plain");

    // User: under their own categories, one of the 22 in its place, the others after them.
    EXPECT_EQ (describe (rows (PresetTab::user)),
               juce::StringArray ({ "# Vocals 1", "- Lead", "# Custom 1", "- Odd", "# User 1", "- Plain" }));

    // Favorites: favourites only, never collapsed.
    const int factory = firstOfCategory ("Jazz");
    model.setFavorite (model.presets[factory], true);
    model.setFavorite (model.presets[indexOfName ("Odd")], true);
    // Odd stands under "User Presets" here, as on the All tab, and not under its own category
    // "Custom".
    EXPECT_EQ (describe (rows (PresetTab::favorites)).joinIntoString ("|"),
               "GENRES|# Jazz 1|- " + model.presets[factory].name + "|# User Presets 1|- Odd");

    // The rows outlast the list they were built from by the ids they carry.
    int presetRows = 0;
    for (const auto& r : rows (PresetTab::user))
        if (r.kind == RowKind::preset)
        {
            EXPECT_EQ (r.presetId, model.presets[r.presetIndex].id);
            ++presetRows;
        }
    // Without this count the loop would also pass if it met no preset row.
    EXPECT_EQ (presetRows, 3);
}

// The place the view shows is found again in rows built anew, by the row it shows and how far
// into it the view begins; a place whose row is gone keeps the view where it was.
TEST_F (PresetRowTables, APlaceInTheListIsFoundAgainInRowsBuiltAnew)
{
    const int first = addUserPreset ("B.vrnpreset", "B");
    const std::set<juce::String> expanded { "User" };
    const auto before = rows (PresetTab::user, {}, expanded);
    // Row 0 is the "User" header and row 1 is B.
    const int top = rowTop (before, 1) + 20; // 20 px into B's row
    // A place names its row by kind and key, for a preset its id, because row numbers and list
    // indices change when presets are added.
    const auto place = placeAt (before, top);
    EXPECT_EQ (place.kind, RowKind::preset);
    EXPECT_EQ (place.key, model.presets[first].id);
    EXPECT_EQ (place.offset, 20);

    addUserPreset ("A.vrnpreset", "A"); // before B
    const auto after = rows (PresetTab::user, {}, expanded);
    // A now takes row 1 and B row 2, so the view moves down by the height of A's row and still
    // begins 20 px into B. The last argument is the position to keep if the place can't be found.
    EXPECT_EQ (topOfPlace (after, place, top), rowTop (after, 2) + 20);

    struct Case
    {
        const char* what;
        ListPlace place;
        // The header is still the first row, so 3 px into it stays 3. The other two places match
        // no row, so the old top comes back.
        int expected;
    } cases[] = {
        { "a header", placeAt (before, 3), 3 },
        { "a row that is gone", { RowKind::preset, "user:Gone.vrnpreset", 4 }, top },
        { "below the last row", placeAt (before, 100000), top },
    };
    for (const auto& c : cases)
        EXPECT_EQ (topOfPlace (after, c.place, top), c.expected) << c.what;
}

TEST_F (PresetRowTables, AnEmptyTabOrAFruitlessSearchShowsOneMessage)
{
    // A search without hits has its own message even on a tab that is empty anyway, as "vocal" on
    // the User tab shows. Quotes, a non-ASCII letter and the literal text {query} in a search have
    // to appear in the message unchanged.
    struct Case
    {
        PresetTab tab;
        juce::String query;
        juce::String message;
    } cases[] = {
        { PresetTab::favorites, "", "No favorites yet.\nClick the heart next to a preset to add it." },
        { PresetTab::user, "", "No user presets yet.\nUse \"Save as...\" below to save your settings." },
        { PresetTab::all, "zzqx", "No presets match \"zzqx\"" },
        { PresetTab::all, juce::String::fromUTF8 ("Z\xc3\xbc\"{query}\" x"), juce::String::fromUTF8 ("No presets match \"Z\xc3\xbc\"{query}\" x\"") },
        { PresetTab::user, "vocal", "No presets match \"vocal\"" },
    };

    for (const auto& c : cases)
    {
        const auto list = rows (c.tab, c.query);
        ASSERT_EQ (list.size(), 1u) << c.query;
        EXPECT_EQ (list[0].kind, RowKind::message);
        EXPECT_EQ (list[0].text, c.message);
        // 70 px for the message row, plus the 6 px that the list has below its last row.
        EXPECT_EQ (listHeight (list), 70 + 6);
    }

    i18n::setLanguage ("ru", false);
    EXPECT_EQ (rows (PresetTab::all, "zzqx")[0].text, juce::String::fromUTF8 ("Нет пресетов по запросу «zzqx»"));
}

TEST_F (PresetRowTables, SearchNeedsEveryWordInTheTextsTagsOrFeaturesIgnoringCase)
{
    // "mid/side" is in no name or description: it finds the presets by their feature tag.
    const auto midSide = shown (rows (PresetTab::all, "mid/side"));
    // Checked in one direction only: the presets with the tag must be among the hits, but the
    // search may find others as well.
    std::set<int> tagged;
    for (int i = 0; i < model.presets.size(); ++i)
        if (model.presets[i].tags.contains ("Mid/Side"))
            tagged.insert (i);
    // With no tagged preset the loop below would check nothing.
    ASSERT_FALSE (tagged.empty());
    for (const int i : tagged)
        EXPECT_EQ (midSide.count (i), 1u) << model.presets[i].name;

    const auto vocal = shown (rows (PresetTab::all, "vocal"));
    const auto dynamic = shown (rows (PresetTab::all, "dynamic"));
    const auto both = shown (rows (PresetTab::all, "vocal dynamic"));
    ASSERT_FALSE (both.empty());
    // The two loops together prove that the hits for both words are exactly those common to the
    // single words. The first shows that a hit for both is a hit for each word; the second that a
    // "vocal" hit is missing from both just when "dynamic" doesn't find it.
    for (const int i : both)
        EXPECT_TRUE (vocal.count (i) == 1 && dynamic.count (i) == 1) << model.presets[i].name;
    for (const int i : vocal)
        EXPECT_EQ (both.count (i), dynamic.count (i)) << model.presets[i].name;
    // Makes sure the second word really narrows the search.
    EXPECT_LT (both.size(), vocal.size());

    EXPECT_EQ (shown (rows (PresetTab::all, "VoCaL DYNAMIC")), both);
    EXPECT_EQ (shown (rows (PresetTab::all, "vocal  dynamic")), both); // an empty word matches everything

    // Searching shows every hit, also in categories that are collapsed.
    int headers = 0;
    // Nothing is expanded, so without a search this tab would show no preset rows. More presets
    // than headers means the hits are listed, not just counted in their headers.
    for (const auto& r : rows (PresetTab::all, "vocal"))
        headers += r.kind == RowKind::categoryHeader ? 1 : 0;
    EXPECT_GT ((int) vocal.size(), headers);

    // Russian words find translated categories and descriptions, in either case.
    i18n::setLanguage ("ru", false);
    const auto vocals = shown (rows (PresetTab::all, juce::String::fromUTF8 ("вокал")));
    // Two empty results would be equal too; finding a known Vocals preset below rules that out.
    EXPECT_EQ (shown (rows (PresetTab::all, juce::String::fromUTF8 ("ВОКАЛ"))), vocals);
    // The model keeps the English category name whatever the language, so this lookup still works
    // in Russian.
    const int firstVocal = firstOfCategory ("Vocals");
    EXPECT_EQ (vocals.count (firstVocal), 1u);
}

TEST_F (PresetRowTables, TheGenresDividerComesOnceBeforeTheFirstGenreWithAHeader)
{
    const auto count = [] (const std::vector<PresetRow>& list)
    {
        return std::count_if (list.begin(), list.end(), [] (const PresetRow& r) { return r.kind == RowKind::genresHeader; });
    };

    const auto all = rows (PresetTab::all);
    ASSERT_EQ (count (all), 1);
    // The count of 1 above guarantees that the divider is found; the next check makes sure a row
    // follows it before that row is read.
    const auto divider = std::find_if (all.begin(), all.end(), [] (const PresetRow& r) { return r.kind == RowKind::genresHeader; });
    ASSERT_NE (divider + 1, all.end());
    EXPECT_EQ ((divider + 1)->text, presetGenres()[0]);
    EXPECT_EQ (rowHeight (RowKind::genresHeader), 30);

    // A search whose hits are all in one genre: the divider stands right before it.
    const int jazz = firstOfCategory ("Jazz");
    // Searching for the preset's full name should leave one Jazz hit, so at least three rows are
    // expected: divider, header and preset.
    const auto jazzOnly = describe (rows (PresetTab::all, model.presets[jazz].name));
    ASSERT_GE (jazzOnly.size(), 3);
    EXPECT_EQ (jazzOnly.indexOf ("GENRES"), jazzOnly.indexOf ("# Jazz 1") - 1);

    // No genre has a hit: no divider.
    addUserPreset ("Solo.vrnpreset", "Solo", "Vocals");
    // The User tab holds only Solo, whose category comes before the genres.
    EXPECT_EQ (count (rows (PresetTab::user)), 0);
    EXPECT_EQ (count (rows (PresetTab::all, "zzqx")), 0);
}

TEST_F (PresetRowTables, RowsStackFromTheTopAndTheListIsSixPixelsTaller)
{
    // Expanding one category puts preset rows among the headers, so rows of different kinds are
    // stacked.
    const auto list = rows (PresetTab::all, {}, { "Vocals" });
    int y = 0;
    for (int i = 0; i < (int) list.size(); ++i)
    {
        EXPECT_EQ (rowTop (list, i), y);
        EXPECT_EQ (rowAt (list, y), i);
        // A row covers its top pixel up to top + height - 1: a 30 px divider at y takes y to y +
        // 29, and y + 30 belongs to the next row.
        EXPECT_EQ (rowAt (list, y + rowHeight (list[(size_t) i].kind) - 1), i);
        y += rowHeight (list[(size_t) i].kind);
    }
    EXPECT_EQ (listHeight (list), y + 6);
    // The 6 px at the end belong to no row, so a position there gives -1.
    EXPECT_EQ (rowAt (list, y), -1);

    const int vocal = firstOfCategory ("Vocals");
    const int row = presetRowOf (list, model, model.presets[vocal].id);
    ASSERT_GE (row, 0);
    EXPECT_EQ (list[(size_t) row].presetIndex, vocal);
    EXPECT_EQ (presetRowOf (list, model, model.presets[firstOfCategory ("Bass")].id), -1); // collapsed
}

TEST_F (PresetRowTables, FeatureTextAndTooltipsUseTheTranslatedTags)
{
    // Built by hand and not in the model, since both functions work from the entry alone.
    PresetEntry e;
    e.name = "Air";
    e.description = "Adds air.";
    e.isFactory = true;
    e.tags = { "1 band", "Dynamic EQ", "Mid/Side" };
    EXPECT_EQ (featureText (e), "1 band  |  Dynamic EQ  |  Mid/Side");
    EXPECT_EQ (presetTooltip (e), "Air\nAdds air.\n1 band  |  Dynamic EQ  |  Mid/Side\nFactory preset (read-only)  -  right-click for options");

    e.isFactory = false;
    e.tags = {};
    // Without tags the feature line is left out entirely instead of staying as an empty line.
    EXPECT_EQ (presetTooltip (e), "Air\nAdds air.\nUser preset  -  right-click for options");

    i18n::setLanguage ("ru", false);
    // Tags stay English in the entry and are translated for display, with the Russian word for
    // "band" following the number: 1 полоса, 3 полосы.
    e.tags = { "1 band", "3 bands", "Sidechain" };
    EXPECT_EQ (featureText (e), juce::String::fromUTF8 ("1 полоса  |  3 полосы  |  Сайдчейн"));
}

TEST_F (PresetRowTables, ThumbnailsFollowTheBandsAndAnUnreadablePresetIsFlat)
{
    const int user = addUserPreset ("Bell.vrnpreset", "Bell"); // one bell: +6 dB at 1 kHz, Q 1
    const auto curve = thumbnailCurve (model, user);
    ASSERT_EQ ((int) curve.size(), thumbnailPoints);
    const auto peak = std::max_element (curve.begin(), curve.end());
    // The 30 points are spaced evenly on a logarithmic scale from 20 Hz to 20 kHz, so point i lies
    // at 20 * 1000^(i / 29). None falls on 1 kHz: point 16 is at about 904 Hz and point 17 at
    // about 1147 Hz, hence the range for the peak and the 0.5 dB allowed below.
    const double peakHz = 20.0 * std::pow (1000.0, (double) (peak - curve.begin()) / 29.0);
    EXPECT_NEAR (*peak, 6.0f, 0.5f);
    EXPECT_GT (peakHz, 700.0);
    EXPECT_LT (peakHz, 1400.0);
    // A single bell leaves both ends of the range nearly flat; the upper end gets a little more
    // room.
    EXPECT_NEAR (curve.front(), 0.0f, 0.1f);
    EXPECT_NEAR (curve.back(), 0.0f, 0.3f);

    const int damaged = addDamagedPreset ("Broken.vrnpreset");
    // A preset that can't be read and an index outside the list both give a curve of full length
    // at 0 dB, not an empty one.
    EXPECT_EQ (thumbnailCurve (model, damaged), std::vector<float> (30, 0.0f));
    EXPECT_EQ (thumbnailCurve (model, -1), std::vector<float> (30, 0.0f));
}
