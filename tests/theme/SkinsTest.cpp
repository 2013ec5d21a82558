#include "ThemeTestSupport.h"
#include "settings/SettingsFile.h"
#include "support/TemporaryDocuments.h"
#include "theme/IconButton.h"
#include "theme/Icons.h"
#include "theme/LookAndFeel.h"
#include "theme/SegmentedControl.h"
#include "theme/ToggleSwitch.h"

namespace vorant::theme
{
namespace
{
using Skins = test::ClassicSkin;

Palette paletteOf (const juce::String& id)
{
    for (const auto& skin : skinList())
        if (skin.id == id)
            return skin.colours;
    ADD_FAILURE() << "no skin " << id;
    return {};
}

TEST_F (Skins, ListHoldsTheFourSkinsWithTheirStyleValues)
{
    const auto& skins = skinList();
    ASSERT_EQ (skins.size(), 4u);
    struct Case
    {
        const char* id;
        const char* name;
        SkinKind kind;
        int style;
        float glow;
        bool neon, light;
        juce::uint32 tagline, accent, ink;
    };
    const Case cases[] = {
        { "classic", "Classic", SkinKind::classic, 0, 1.0f, false, false, 0x00000000, 0xFF9B5CFF, 0xFFFFFFFF },
        { "neon", "Neon Glass", SkinKind::neonGlass, 1, 1.7f, true, false, 0xFF31C9F2, 0xFFA366FF, 0xFFFFFFFF },
        { "dark", "Dark", SkinKind::dark, 1, 0.35f, false, false, 0xFF4FA7F1, 0xFF9573FF, 0xFFFFFFFF },
        { "light", "Light", SkinKind::light, 1, 0.7f, false, true, 0xFFA63FB4, 0xFF7448EE, 0xFF262E60 },
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (cases[i].id);
        const auto& s = skins[i];
        EXPECT_EQ (s.id, cases[i].id);
        EXPECT_EQ (s.name, cases[i].name);
        EXPECT_EQ (s.kind, cases[i].kind);
        EXPECT_EQ (s.style, cases[i].style);
        EXPECT_FLOAT_EQ (s.glow, cases[i].glow);
        EXPECT_EQ (s.neon, cases[i].neon);
        EXPECT_EQ (s.light, cases[i].light);
        EXPECT_EQ (s.tagline.getARGB(), cases[i].tagline);
        EXPECT_EQ (s.colours[Palette::accent].getARGB(), cases[i].accent);
        EXPECT_EQ (s.colours[Palette::ink].getARGB(), cases[i].ink);
    }
    Palette classic;
    classicPalette (classic);
    EXPECT_EQ (classic, skins[0].colours);
    EXPECT_EQ (classic[Palette::panelTop].getARGB(), 0x4A1C2050u);
    EXPECT_EQ (skins[3].colours[Palette::wordmarkEnd].getARGB(), 0xFF1F96DCu);
}

TEST_F (Skins, RemapCarriesCopiedColoursToTheNewPalette)
{
    struct Case
    {
        const char* from;
        const char* to;
        juce::uint32 colour, expected;
    };
    const Case cases[] = {
        { "classic", "neon", 0xFF2EE6FF, 0xFF3CECFF },  // panelEdge wins over cyan, which shares the value
        { "classic", "light", 0xFFFFFFFF, 0xFF262E60 }, // white is ink first
        { "classic", "light", 0xFF000000, 0xFF6E78B8 }, // black is shadow first
        { "classic", "light", 0x20FFFFFF, 0x20262E60 }, // a washed copy keeps its alpha
        { "classic", "neon", 0x669B5CFF, 0x66A366FF },  // accent with an alpha of its own
        { "classic", "dark", 0x4A1C2050, 0x5A202026 },  // exact match of a translucent role takes the role's alpha
        { "neon", "classic", 0xFF3CECFF, 0xFF2EE6FF },
        { "light", "classic", 0xFF262E60, 0xFFFFFFFF },
        { "classic", "light", 0xFF123456, 0xFF123456 }, // in no palette
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + c.to + " " + juce::String::toHexString ((juce::int64) c.colour));
        setSkin (c.to, false);
        EXPECT_EQ (remapColour (juce::Colour (c.colour), paletteOf (c.from)).getARGB(), c.expected);
    }
}

TEST_F (Skins, AColourOfNoRoleSurvivesEverySkinChange)
{
    auto colour = juce::Colour (0xFF123456u);
    for (const char* id : { "neon", "light", "dark", "classic", "light" })
    {
        const auto old = currentPalette();
        setSkin (id, false);
        colour = remapColour (colour, old);
    }
    EXPECT_EQ (colour.getARGB(), 0xFF123456u);
}

TEST_F (Skins, IdsMatchExactlyAndAnythingElseSelectsClassic)
{
    struct Case
    {
        const char* id;
        int index;
    };
    const Case cases[] = { { "light", 3 }, { "Light", 0 }, { "", 0 }, { "neon", 1 }, { "neon ", 0 }, { "dark", 2 }, { "bogus", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setSkin ("dark", false);
        setSkin ("light", false);
        setSkin (c.id, false);
        EXPECT_EQ (currentSkinIndex(), c.index);
        EXPECT_EQ (currentPalette(), skinList()[(size_t) c.index].colours);
        EXPECT_EQ (&currentSkin(), &skinList()[(size_t) c.index]);
    }
}

TEST_F (Skins, PersistStoresTheChosenSkinsIdAndAnUnknownIdAsClassic)
{
    vorant::test::TemporaryDocuments documents;
    setSkin ("neon", true);
    EXPECT_EQ (readSetting ("skin"), "neon");
    setSkin ("Light", true);
    EXPECT_EQ (readSetting ("skin"), "classic");
    EXPECT_EQ (currentSkinIndex(), 0);
    setSkin ("dark", false);
    EXPECT_EQ (readSetting ("skin"), "classic");
}

TEST_F (Skins, StoredSkinIsAppliedOncePerProcessAndAnEmptySettingKeepsClassic)
{
    vorant::test::TemporaryDocuments documents;
    writeSetting ("skin", "");
    loadSkinSetting();
    EXPECT_EQ (currentSkinIndex(), 0);

    // The first editor of the process applied the setting; later ones keep the current skin.
    writeSetting ("skin", "light");
    loadSkinSetting();
    EXPECT_EQ (currentSkinIndex(), 0);
    EXPECT_EQ (readSetting ("skin"), "light");
}

TEST_F (Skins, BandColoursRepeatEveryEightBandsAndIgnoreTheSign)
{
    const juce::uint32 table[] = { 0xFFC65CFF, 0xFF3D9BFF, 0xFF2FE0C0, 0xFFFFC23D, 0xFFFF5C7A, 0xFF8C6BFF, 0xFF2EE6FF, 0xFFB6E34A };
    for (int band = -17; band <= 25; ++band)
        EXPECT_EQ (bandColour (band).getARGB(), table[std::abs (band) % 8]) << band;
    EXPECT_EQ (bandColour (-3), bandColour (3));
    EXPECT_EQ (bandColour (8), bandColour (0));
    setSkin ("light", false);
    EXPECT_EQ (bandColour (1).getARGB(), 0xFF3D9BFFu);
}

TEST_F (Skins, RecolourTreeRemapsSetColoursThemedControlsAndTheLookAndFeel)
{
    LookAndFeel lookAndFeel;
    juce::Component root, group;
    root.setLookAndFeel (&lookAndFeel);
    juce::Label label;
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF123456u));
    const auto classic = currentPalette();
    IconButton icon (Icon::power, classic[Palette::red]);
    ToggleSwitch toggle ("Auto gain", classic[Palette::teal]);
    SegmentedControl segments ({ "A", "B" });
    root.addChildComponent (group);
    group.addChildComponent (label);
    group.addChildComponent (icon);
    group.addChildComponent (toggle);
    root.addChildComponent (segments);

    setSkin ("light", false);   // no window is open: the tree is re-coloured by hand
    recolourTree (root, classic);

    const auto& light = currentPalette();
    EXPECT_EQ (label.findColour (juce::Label::textColourId), light[Palette::ink]);
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xFF123456u);
    EXPECT_EQ (icon.colour, light[Palette::red]);
    EXPECT_EQ (toggle.accent, light[Palette::teal]);
    EXPECT_EQ (segments.accent, light[Palette::accent]);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), light[Palette::surface]);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), light[Palette::text]);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::outlineColourId), light[Palette::ink].withAlpha (0.18f));
    root.setLookAndFeel (nullptr);
}

/** A top-level window that counts the look-and-feel changes a skin switch sends it. */
struct CountingWindow : juce::Component
{
    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};

TEST_F (Skins, SwitchingReachesOpenWindowsAndRechoosingTheCurrentSkinOnlyStoresIt)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    vorant::test::TemporaryDocuments documents;

    CountingWindow window;
    IconButton icon (Icon::close, currentPalette()[Palette::textSecondary]);
    window.addAndMakeVisible (icon);
    window.setBounds (10, 10, 100, 100);
    window.addToDesktop (0);

    setSkin ("neon", false);
    EXPECT_EQ (window.changes, 1);
    EXPECT_EQ (icon.colour, currentPalette()[Palette::textSecondary]);
    EXPECT_EQ (icon.colour.getARGB(), 0xFFA3ABD8u);

    setSkin ("neon", true);
    EXPECT_EQ (window.changes, 1);
    EXPECT_EQ (readSetting ("skin"), "neon");
    window.removeFromDesktop();
}
} // namespace
} // namespace vorant::theme
