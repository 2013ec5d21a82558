/*
 * Checks preset stepping and the two preset menus as plain data, without opening a menu. The step
 * test runs on lists of bare entries; the menu tests bring the rig's model into a state, build a
 * menu from it and compare ids, texts, ticks and enabled flags. A menu describes the model at the
 * moment it is built, so a test builds a new one after changing something. Presets are addressed
 * by their index in model.presets, and the rig reads that list again when it adds a file, so
 * indices taken earlier may have moved.
 */
#include "PresetRig.h"
#include "browser/PresetMenus.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
// Sets nothing but the flag, so the step test rests on validity and position alone.
PresetEntry entry (bool valid)
{
    PresetEntry e;
    e.valid = valid;
    return e;
}

// Searches the top level, not subItems, and compares the kind as well as the id. The pointer leads
// into the menu passed in, so with a temporary menu it may be used within the same full expression
// and no longer. Gives nullptr if there is no such item.
const PresetMenuItem* findItem (const PresetMenu& menu, int id)
{
    for (const auto& item : menu)
        if (item.kind == PresetMenuItem::Kind::item && item.id == id)
            return &item;
    return nullptr;
}

/** The sub-menus' titles in order. */
juce::StringArray subMenuTitles (const PresetMenu& menu)
{
    juce::StringArray titles;
    for (const auto& item : menu)
        if (item.kind == PresetMenuItem::Kind::subMenu)
            titles.add (item.text);
    return titles;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own processor and
// folders.
struct PresetMenus : ::testing::Test, test::PresetRig
{
};
} // namespace

TEST (PresetStep, SkipsInvalidEntriesWrapsAndStartsAtTheEndsWithoutACurrentPreset)
{
    juce::Array<PresetEntry> validInvalidValid { entry (true), entry (false), entry (true) };
    juce::Array<PresetEntry> oneValid { entry (true) };
    juce::Array<PresetEntry> noneValid { entry (false), entry (false) };
    juce::Array<PresetEntry> empty;

    struct Case
    {
        const juce::Array<PresetEntry>* list;
        // An expected -1 means there is nowhere to go. The lists without a valid entry also show
        // that the search ends instead of going round forever.
        int current, delta, expected;
    } cases[] = {
        { &validInvalidValid, 0, +1, 2 },  // over the invalid one
        { &validInvalidValid, 2, -1, 0 },
        { &validInvalidValid, 2, +1, 0 },  // wraps at the end
        { &validInvalidValid, 0, -1, 2 },  // and at the start
        { &validInvalidValid, 1, +1, 2 },  // from an invalid current entry
        { &validInvalidValid, -1, +1, 0 }, // no current preset: Next takes the first
        { &validInvalidValid, -1, -1, 2 }, // and Previous the last
        { &oneValid, 0, +1, 0 },           // the one current entry again
        { &oneValid, -1, -1, 0 },
        { &noneValid, 0, +1, -1 },
        { &noneValid, -1, -1, -1 },
        { &empty, -1, +1, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepTarget (*c.list, c.current, c.delta), c.expected)
            << c.list->size() << " entries, current " << c.current << ", delta " << c.delta;
}

TEST_F (PresetMenus, OptionsMenuEnablesSaveRevertPasteAndClearByTheState)
{
    const int user = addUserPreset ("Mine.vrnpreset", "Mine");
    const int factory = firstOfCategory ("Vocals");
    // Taken before anything is loaded, so the paste case does not depend on what the earlier cases
    // leave behind.
    const auto settings = model.settingsText();

    struct Case
    {
        const char* what;
        // The paste mark is -2 because the rig's lookups give -1 for a preset they can't find; a
        // failed lookup is then not mistaken for a paste.
        int load;           // -2: paste settings, else the entry loaded
        bool modify;
        // Save needs both a user preset and a change; revert needs a loaded preset of either kind
        // and a change. Pasted settings belong to no preset, so a change enables neither.
        bool save, revert;
    } cases[] = {
        { "factory preset as loaded", factory, false, false, false },
        { "factory preset changed", factory, true, false, true },
        { "user preset as loaded", user, false, false, false },
        { "user preset changed", user, true, true, true },
        { "pasted settings changed", -2, true, false, false },
    };

    // The cases share one model and run in order. The user preset is loaded right after a changed
    // factory preset, which also shows that loading clears the changed state.
    for (const auto& c : cases)
    {
        juce::String error;
        if (c.load == -2)
            ASSERT_TRUE (model.pasteSettings (settings, &error)) << error;
        else
            ASSERT_TRUE (model.loadPreset (c.load, &error)) << error;
        if (c.modify)
            changeSomething();

        const auto menu = optionsMenu (model, {});
        ASSERT_NE (findItem (menu, OptionsMenuId::save), nullptr);
        EXPECT_EQ (findItem (menu, OptionsMenuId::save)->enabled, c.save) << c.what;
        EXPECT_EQ (findItem (menu, OptionsMenuId::revert)->enabled, c.revert) << c.what;
        // These six don't depend on which preset is loaded or whether it was changed.
        for (const int always : { OptionsMenuId::saveAs, OptionsMenuId::resetToInit, OptionsMenuId::loadFile,
                                  OptionsMenuId::openFolder, OptionsMenuId::copySettings, OptionsMenuId::saveDefault })
            EXPECT_TRUE (findItem (menu, always)->enabled) << c.what << " " << always;
    }

    // Paste goes by the text passed in. The element may stand after other text, here "x ", and
    // still counts.
    EXPECT_FALSE (findItem (optionsMenu (model, "some text"), OptionsMenuId::pasteSettings)->enabled);
    EXPECT_TRUE (findItem (optionsMenu (model, "x <VORANTPreset name=\"a\"/>"), OptionsMenuId::pasteSettings)->enabled);

    // Clearing is off until a default has been saved; the new rig starts without one.
    EXPECT_FALSE (findItem (optionsMenu (model, {}), OptionsMenuId::clearDefault)->enabled);
    juce::String error;
    ASSERT_TRUE (model.saveDefaultPreset (&error)) << error;
    EXPECT_TRUE (findItem (optionsMenu (model, {}), OptionsMenuId::clearDefault)->enabled);
}

TEST_F (PresetMenus, OptionsMenuHasOneSubMenuPerCategoryWithItsCountAndTheCurrentPresetTicked)
{
    // Counted from the model instead of written out, so adding factory presets doesn't break the
    // test. A category without presets gets no title, and two spaces stand before the count.
    juce::StringArray factoryTitles;
    for (const auto& category : presetCategories())
    {
        int n = 0;
        for (const auto& e : model.presets)
            n += e.isFactory && e.category == category ? 1 : 0;
        if (n > 0)
            factoryTitles.add (category + "  (" + juce::String (n) + ")");
    }
    EXPECT_EQ (subMenuTitles (optionsMenu (model, {})), factoryTitles); // no user presets: no "User Presets"

    addUserPreset ("b/Second.vrnpreset", "Second", "Vocals");
    addDamagedPreset ("Broken.vrnpreset");
    const int first = addUserPreset ("a/First.vrnpreset", "First");
    // Looked up by id after the last addition, because reading the list again for First can move
    // the index that addDamagedPreset returned.
    const int damaged = model.indexOfId ("user:Broken.vrnpreset");
    juce::String error;
    ASSERT_TRUE (model.loadPreset (first, &error)) << error;

    const auto menu = optionsMenu (model, {});
    auto titles = factoryTitles;
    // The three are Second, First and the damaged file. Second has the category "Vocals", yet the
    // count of the factory Vocals sub-menu stays as it was.
    titles.add ("User Presets  (3)"); // every user preset, whatever its category
    EXPECT_EQ (subMenuTitles (menu), titles);

    for (const auto& sub : menu)
    {
        if (sub.kind != PresetMenuItem::Kind::subMenu)
            continue;
        const bool user = sub.text.startsWith ("User Presets");
        // The tick on a sub-menu leads to the current preset, which is a user preset here.
        EXPECT_EQ (sub.ticked, user) << sub.text;
        for (const auto& item : sub.subItems)
        {
            // A preset's item id is firstPreset plus its index in the list, so firstPreset + 5
            // stands for entry 5. The range is checked before the index is used.
            const int index = item.id - OptionsMenuId::firstPreset;
            ASSERT_TRUE (juce::isPositiveAndBelow (index, model.presets.size()));
            EXPECT_EQ (item.text, model.presets[index].name);
            // The damaged file is listed but can't be chosen.
            EXPECT_EQ (item.enabled, index != damaged) << item.text;
            EXPECT_EQ (item.ticked, index == first) << item.text;
            EXPECT_EQ (model.presets[index].isFactory, ! user) << item.text;
        }
    }
}

TEST_F (PresetMenus, PresetMenuOffersWhatTheEntryAllows)
{
    // Taken before the user files are added, so the test counts on those additions leaving this
    // index where it is.
    const int factory = firstOfCategory ("Drums");
    addUserPreset ("Mine.vrnpreset", "Mine");
    const int damaged = addDamagedPreset ("Broken.vrnpreset");
    const int user = model.indexOfId ("user:Mine.vrnpreset");
    model.setFavorite (model.presets[user], true);

    struct Expected
    {
        int id;
        const char* text;
        bool enabled;
    };
    // An ASSERT that fails here leaves just the lambda, so the remaining calls of check still run.
    // The header comes first, so expected[i] is compared with menu[i + 1]: a factory preset's five
    // items make a menu of six.
    const auto check = [this] (int index, std::vector<Expected> expected)
    {
        const auto menu = presetMenu (model, index);
        ASSERT_FALSE (menu.empty());
        EXPECT_EQ (menu.front().kind, PresetMenuItem::Kind::sectionHeader);
        EXPECT_EQ (menu.front().text, model.presets[index].name);
        ASSERT_EQ (menu.size(), expected.size() + 1) << model.presets[index].name;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (menu[i + 1].id, expected[i].id);
            EXPECT_EQ (menu[i + 1].text, expected[i].text);
            EXPECT_EQ (menu[i + 1].enabled, expected[i].enabled) << expected[i].text;
        }
    };

    // What a factory preset doesn't allow is shown disabled, except "Show in folder", which is
    // left out.
    check (factory, { { PresetMenuId::load, "Load", true },
                      { PresetMenuId::favourite, "Add to favorites", true },
                      { PresetMenuId::duplicate, "Duplicate to user library", true },
                      { PresetMenuId::rename, "Rename...", false },
                      { PresetMenuId::remove, "Delete...", false } });
    check (user, { { PresetMenuId::load, "Load", true },
                   { PresetMenuId::favourite, "Remove from favorites", true },
                   { PresetMenuId::duplicate, "Duplicate", true },
                   { PresetMenuId::rename, "Rename...", true },
                   { PresetMenuId::remove, "Delete...", true },
                   { PresetMenuId::showInFolder, "Show in folder", true } });
    // Loading, duplicating and renaming are off for a damaged file, while deleting it and showing
    // its folder still work.
    check (damaged, { { PresetMenuId::load, "Load", false },
                      { PresetMenuId::favourite, "Add to favorites", true },
                      { PresetMenuId::duplicate, "Duplicate", false },
                      { PresetMenuId::rename, "Rename...", false },
                      { PresetMenuId::remove, "Delete...", true },
                      { PresetMenuId::showInFolder, "Show in folder", true } });

    // Just outside the list on either side there is no entry to describe, so not even the header
    // appears.
    EXPECT_TRUE (presetMenu (model, -1).empty());
    EXPECT_TRUE (presetMenu (model, model.presets.size()).empty());
}
