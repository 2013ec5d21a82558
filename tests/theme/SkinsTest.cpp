/*
 * Checks the list of skins, the one current skin of the process, and what follows a switch:
 * palettes, themed colour ids, the stored setting and controls in open windows. Each test runs on
 * the fixture that puts Classic back before and after it, so a test may leave another skin
 * current. The second argument of setSkin decides whether the choice is also written to the
 * settings; tests that read the setting back hold a TemporaryDocuments while they do so. Tests
 * about open controls put a real window on the desktop and therefore stop early when there is no
 * display.
 */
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

// The order of the list is part of what is checked: other tests here take index 0 for Classic and
// 3 for Light. The size is asserted first because the loop and the last line index up to 3.
TEST_F (Skins, ListHoldsTheFourSkinsWithTheirStyleValues)
{
    const auto& skins = skinList();
    ASSERT_EQ (skins.size(), 4u);
    struct Case
    {
        const char* id;
        const char* name;
        SkinKind kind;
        SkinStyle style;
        float glow;
        bool neon, light;
        juce::uint32 tagline, accent, ink;
    };
    // Classic's tagline has alpha 0, so it is fully transparent, while the picture skins each give
    // an opaque one. Colours are compared as ARGB values, which makes the alpha count as well.
    const Case cases[] = {
        { "classic", "Classic", SkinKind::classic, SkinStyle::drawn, 1.0f, false, false, 0x00000000, 0xFF9B5CFF, 0xFFFFFFFF },
        { "neon", "Neon Glass", SkinKind::neonGlass, SkinStyle::pictures, 1.7f, true, false, 0xFF31C9F2, 0xFFA366FF, 0xFFFFFFFF },
        { "dark", "Dark", SkinKind::dark, SkinStyle::pictures, 0.35f, false, false, 0xFF4FA7F1, 0xFF9573FF, 0xFFFFFFFF },
        { "light", "Light", SkinKind::light, SkinStyle::pictures, 0.7f, false, true, 0xFFA63FB4, 0xFF7448EE, 0xFF262E60 },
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
        EXPECT_EQ (s.colours[Role::accent].getARGB(), cases[i].accent);
        EXPECT_EQ (s.colours[Role::ink].getARGB(), cases[i].ink);
    }
    // classicPalette fills a palette handed to it, and the result must equal entry 0 of the list
    // in full, so the two ways to Classic's colours cannot drift apart.
    Palette classic;
    classicPalette (classic);
    EXPECT_EQ (classic, skins[0].colours);
    // A translucent role: alpha 0x4A is 74 of 255, so an opaque value here would fail.
    EXPECT_EQ (classic[Role::panelTop].getARGB(), 0x4A1C2050u);
    EXPECT_EQ (skins[3].colours[Role::wordmarkEnd].getARGB(), 0xFF1F96DCu);
}

/** A component on the desktop for the skin switch to reach; taken off again at the end. */
struct OpenWindow : juce::Component
{
    OpenWindow()
    {
        // The size is set before the window goes on the desktop, so its native peer starts with a
        // real area.
        setBounds (10, 10, 200, 120);
        addToDesktop (0);
    }
    ~OpenWindow() override { removeFromDesktop(); }
};

// Without a screen JUCE has no primary display and returns null. Tests assert on this, so a
// missing display shows as a failure with a hint and not as a wrong colour further on.
bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// A themed colour id must remember its role, not its colour. In Classic panelEdge and cyan are
// both 0xFF2EE6FF, so a switch that looked up the old value could not tell that one becomes
// 0xFF3CECFF and the other 0xFF36EAFF.
TEST_F (Skins, ThemedColourIdsFollowEverySkinSwitchByTheirRole)
{
    ASSERT_TRUE (haveDisplay()) << "this test needs a display (scripts/test.sh starts one)";
    struct Case
    {
        const char* from;
        const char* to;
        Role role;
        float alpha;
        juce::uint32 expected;
    };
    // The tint's alpha scales the role's own. Ink is opaque in Light, so 0x20 / 255 gives alpha
    // 0x20; panelTop in Dark has alpha 0x5A, and a tint of 1.0 leaves it at that.
    const Case cases[] = {
        { "classic", "neon", Role::panelEdge, 1.0f, 0xFF3CECFF }, // panelEdge and cyan share Classic's value
        { "classic", "neon", Role::cyan, 1.0f, 0xFF36EAFF },      // and part in Neon Glass
        { "classic", "light", Role::ink, 1.0f, 0xFF262E60 },      // white in Classic
        { "classic", "light", Role::shadow, 1.0f, 0xFF6E78B8 },   // black in Classic
        { "classic", "light", Role::ink, 0x20 / 255.0f, 0x20262E60 },
        { "classic", "neon", Role::accent, 0x66 / 255.0f, 0x66A366FF },
        { "classic", "dark", Role::panelTop, 1.0f, 0x5A202026 },  // a translucent role keeps the role's alpha
        { "neon", "classic", Role::panelEdge, 1.0f, 0xFF2EE6FF },
        { "light", "classic", Role::ink, 1.0f, 0xFFFFFFFF },
    };
    // Each case sets its own starting skin and builds a new window and label, so no case depends
    // on the one before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + c.to + " " + juce::String ((int) c.role));
        setSkin (c.from, false);
        OpenWindow window;
        juce::Label label;
        window.addAndMakeVisible (label);
        setThemedColour (label, juce::Label::textColourId, Tint (c.role, c.alpha));
        // Checked before the switch too: setThemedColour has to apply the colour at once, not wait
        // for the next skin change.
        EXPECT_EQ (label.findColour (juce::Label::textColourId), Tint (c.role, c.alpha).colour());

        setSkin (c.to, false);
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), c.expected);
    }
}

// The counterpart of the role test: a colour set with plain setColour and a band tint carry no
// role, so a switch must leave both as they are.
TEST_F (Skins, ColoursOfNoRoleSurviveEverySkinSwitch)
{
    ASSERT_TRUE (haveDisplay()) << "this test needs a display (scripts/test.sh starts one)";
    OpenWindow window;
    juce::Label label;
    window.addAndMakeVisible (label);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF123456u));
    // Band 3 is 0xFFFFC23D in the band table, and that table is the same in each skin.
    setThemedColour (label, juce::Label::outlineColourId, Tint::ofBand (3));
    // The fixture starts in Classic, so each step is a real change. Light comes twice to reach it
    // from Neon Glass and again from Classic.
    for (const char* id : { "neon", "light", "dark", "classic", "light" })
    {
        SCOPED_TRACE (id);
        setSkin (id, false);
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xFF123456u);
        EXPECT_EQ (label.findColour (juce::Label::outlineColourId).getARGB(), 0xFFFFC23Du);
    }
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
        // Light is made current before each id is tried. An unknown id must then move the index
        // from 3 to 0; if it merely kept the current skin, the case would fail. The id "light"
        // itself covers choosing the skin that is already current.
        setSkin ("dark", false);
        setSkin ("light", false);
        setSkin (c.id, false);
        EXPECT_EQ (currentSkinIndex(), c.index);
        EXPECT_EQ (currentPalette(), skinList()[(size_t) c.index].colours);
        // Addresses are compared: currentSkin refers to the entry in the list and is not a copy of
        // it.
        EXPECT_EQ (&currentSkin(), &skinList()[(size_t) c.index]);
    }
}

TEST_F (Skins, PersistStoresTheChosenSkinsIdAndAnUnknownIdAsClassic)
{
    vorant::test::TemporaryDocuments documents;
    setSkin ("neon", true);
    EXPECT_EQ (readSetting ("skin"), "neon");
    // The wrong case makes this an unknown id. What is stored is the id of the skin really
    // selected, "classic", not the text that was passed in.
    setSkin ("Light", true);
    EXPECT_EQ (readSetting ("skin"), "classic");
    EXPECT_EQ (currentSkinIndex(), 0);
    // Without the store flag the skin changes but the setting keeps its last value.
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
    // Had the second load applied the setting, the index would be 3 here.
    EXPECT_EQ (currentSkinIndex(), 0);
    EXPECT_EQ (readSetting ("skin"), "light");
}

TEST_F (Skins, BandColoursRepeatEveryEightBandsAndIgnoreTheSign)
{
    const juce::uint32 table[] = { 0xFFC65CFF, 0xFF3D9BFF, 0xFF2FE0C0, 0xFFFFC23D, 0xFFFF5C7A, 0xFF8C6BFF, 0xFF2EE6FF, 0xFFB6E34A };
    // The sign is dropped before the remainder is taken, since % keeps the sign in C++ and would
    // index before the table. Band -17 becomes 17, and 17 % 8 picks entry 1, the same as band 25.
    for (int band = -17; band <= 25; ++band)
        EXPECT_EQ (bandColour (band).getARGB(), table[std::abs (band) % 8]) << band;
    EXPECT_EQ (bandColour (-3), bandColour (3));
    EXPECT_EQ (bandColour (8), bandColour (0));
    setSkin ("light", false);
    EXPECT_EQ (bandColour (1).getARGB(), 0xFF3D9BFFu);
}

/** The most opaque pixel of an image: an icon's own colour where its stroke is solid. */
juce::Colour mostOpaquePixel (const juce::Image& image)
{
    // A default colour is fully transparent, so an image with nothing drawn returns that. The
    // comparison is strict, so among equally opaque pixels the first one in row order wins.
    juce::Colour best;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

// Compares three sets of pictures: the controls in Classic, the same controls after the switch,
// and twins built afresh in Light. Equality with the twins shows that no control kept an old
// colour; difference from Classic shows that the comparison can notice one.
TEST_F (Skins, ASkinSwitchRecoloursTheControlsOfAnOpenWindowAndItsLookAndFeel)
{
    ASSERT_TRUE (haveDisplay()) << "this test needs a display (scripts/test.sh starts one)";
    // Declared before the window, so it outlives the component that points to it.
    LookAndFeel lookAndFeel;
    OpenWindow window;
    window.setLookAndFeel (&lookAndFeel);
    // A plain component between the window and most controls, so the switch has to go down more
    // than one level to reach them.
    juce::Component group;
    juce::Label label ({}, "Label");
    setThemedColour (label, juce::Label::textColourId, Role::ink);
    IconButton icon (Icon::power, Role::red);
    ToggleSwitch toggle ("Auto gain", Role::teal);
    toggle.setToggleState (true, juce::dontSendNotification);
    SegmentedControl segments ({ "A", "B" });
    window.addAndMakeVisible (group);
    group.setBounds (window.getLocalBounds());
    group.addAndMakeVisible (label);
    group.addAndMakeVisible (icon);
    group.addAndMakeVisible (toggle);
    window.addAndMakeVisible (segments);
    label.setBounds (0, 0, 80, 24);
    icon.setBounds (0, 30, 28, 28);
    toggle.setBounds (0, 60, 120, 24);
    segments.setBounds (0, 90, 120, 26);

    // The order matters: index 1 is the icon in the pixel checks below, and the twins are listed
    // in the same order.
    const std::vector<juce::Component*> controls { &label, &icon, &toggle, &segments };
    const auto snapshots = [&]
    {
        std::vector<juce::Image> images;
        for (auto* c : controls)
            images.push_back (c->createComponentSnapshot (c->getLocalBounds(), false));
        return images;
    };
    const auto classic = snapshots();
    EXPECT_EQ (mostOpaquePixel (classic[1]).getARGB(), 0xFFFF4D6Au);

    setSkin ("light", false);
    const auto light = snapshots();
    const auto& p = currentPalette();
    EXPECT_EQ (label.findColour (juce::Label::textColourId), p[Role::ink]);
    EXPECT_EQ (mostOpaquePixel (light[1]).getARGB(), 0xFFDC2D4Bu);

    // Each open control now looks exactly like a twin made in the new skin, and unlike before.
    LookAndFeel twinLook;
    juce::Label twinLabel ({}, "Label");
    // The twin gets the resolved colour through plain setColour, so it does not rely on the role
    // mechanism being tested.
    twinLabel.setColour (juce::Label::textColourId, p[Role::ink]);
    IconButton twinIcon (Icon::power, Role::red);
    ToggleSwitch twinToggle ("Auto gain", Role::teal);
    // The same state as the original toggle; otherwise the pictures would differ for a reason
    // other than the skin.
    twinToggle.setToggleState (true, juce::dontSendNotification);
    SegmentedControl twinSegments ({ "A", "B" });
    const std::vector<juce::Component*> twins { &twinLabel, &twinIcon, &twinToggle, &twinSegments };
    for (size_t i = 0; i < twins.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        // A look-and-feel made after the switch, so a colour left stale in the window's own one
        // shows up as a pixel difference.
        twins[i]->setLookAndFeel (&twinLook);
        twins[i]->setSize (controls[i]->getWidth(), controls[i]->getHeight());
        EXPECT_TRUE (test::samePixels (light[i], twins[i]->createComponentSnapshot (twins[i]->getLocalBounds(), false)));
        EXPECT_FALSE (test::samePixels (light[i], classic[i]));
        twins[i]->setLookAndFeel (nullptr);
    }

    // The look-and-feel existed before the switch, so its own colour ids must have been refreshed
    // as well, including one that derives from ink with a lower alpha.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), p[Role::surface]);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), p[Role::text]);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::outlineColourId), p[Role::ink].withAlpha (0.18f));
    window.setLookAndFeel (nullptr);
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
    IconButton icon (Icon::close, Role::textSecondary);
    window.addAndMakeVisible (icon);
    window.setBounds (10, 10, 100, 100);
    window.addToDesktop (0);

    setSkin ("neon", false);
    // Exactly one change per switch: a second one would mean the window is refreshed twice.
    EXPECT_EQ (window.changes, 1);
    // The button holds a role, and asking it for the colour now gives the value of the new skin.
    EXPECT_EQ (icon.colour.colour(), currentPalette()[Role::textSecondary]);
    EXPECT_EQ (icon.colour.colour().getARGB(), 0xFFA3ABD8u);

    // Choosing the current skin again must still write the setting, since the first call did not,
    // but the window count stays at 1.
    setSkin ("neon", true);
    EXPECT_EQ (window.changes, 1);
    EXPECT_EQ (readSetting ("skin"), "neon");
    // This window has no destructor that does it, so the test takes it off the desktop itself.
    window.removeFromDesktop();
}
} // namespace
} // namespace vorant::theme
