#include "Skins.h"

#include "IconButton.h"
#include "LookAndFeel.h"
#include "SegmentedControl.h"
#include "ToggleSwitch.h"
#include "settings/SettingsFile.h"

#include <cstdlib>

namespace vorant::theme
{
namespace
{
    using ARGB = juce::uint32;

    // One column per skin: Classic, Neon Glass, Dark, Light.
    constexpr ARGB paletteTable[Palette::numRoles][4] = {
        { 0xFF05060F, 0xFF03040C, 0xFF060607, 0xFFD9DDF0 }, // bgBottom
        { 0xFF0B0C22, 0xFF0B0B2A, 0xFF131317, 0xFFF4F5FC }, // bgTop
        { 0xFF0D0F24, 0xFF0B0D26, 0xFF101014, 0xFFEEF0FA }, // surfaceLow
        { 0xFF161938, 0xFF15183C, 0xFF1C1C22, 0xFFFBFBFF }, // surface
        { 0xFF2A2F5C, 0xFF343A78, 0xFF2F2F38, 0xFFC3C7E3 }, // outline
        { 0xFF15183A, 0xFF141842, 0xFF17171C, 0xFFE6E8F6 }, // control
        { 0xFF20244E, 0xFF1E2456, 0xFF232329, 0xFFDCDFF2 }, // divider
        { 0x4A1C2050, 0x5A1E2462, 0x5A202026, 0xC0FFFFFF }, // panelTop
        { 0x660A0B1E, 0x700A0C24, 0x780C0C0F, 0x90E9EBF9 }, // panelBottom
        { 0x40A8B4FF, 0x60B0C0FF, 0x30FFFFFF, 0x80FFFFFF }, // spareTint
        { 0xFF2EE6FF, 0xFF3CECFF, 0xFF9A9AA6, 0xFFFFFFFF }, // panelEdge
        { 0xFFEEF0FF, 0xFFF2F3FF, 0xFFEFEFF3, 0xFF1B1F3E }, // text
        { 0xFF9BA1C8, 0xFFA3ABD8, 0xFFA0A0AB, 0xFF50567C }, // textSecondary
        { 0xFF5D6392, 0xFF636BA2, 0xFF62626D, 0xFF8A8FB2 }, // textDim
        { 0xFF9B5CFF, 0xFFA366FF, 0xFF9573FF, 0xFF7448EE }, // accent
        { 0xFF3D8BFF, 0xFF3F8FFF, 0xFF4A8CFF, 0xFF2C6CE6 }, // blue
        { 0xFF2EE6FF, 0xFF36EAFF, 0xFF4FD8FF, 0xFF1597CC }, // cyan
        { 0xFF2FE0C0, 0xFF34E6C4, 0xFF3FD6B8, 0xFF0F9C86 }, // teal
        { 0xFFFFB84A, 0xFFFFBF4F, 0xFFE8A25C, 0xFFD9820F }, // orange
        { 0xFFE05CFF, 0xFFE862FF, 0xFFD877FF, 0xFFB83CD8 }, // magenta
        { 0xFFFF4D6A, 0xFFFF4F70, 0xFFFF5A6A, 0xFFDC2D4B }, // red
        { 0xFF3EE08F, 0xFF42E894, 0xFF4ED68F, 0xFF1AA461 }, // green
        { 0x22B4C0FF, 0x26B4C0FF, 0x1EFFFFFF, 0x2A28306A }, // gridMajor
        { 0x0DB4C0FF, 0x10B4C0FF, 0x0AFFFFFF, 0x1228306A }, // gridMinor
        { 0xFF7FF0FF, 0xFF8AF4FF, 0xFFD8F2FF, 0xFF1F96DC }, // curveTop
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF4A52C8 }, // curveMid
        { 0xFFD4B0FF, 0xFFDCB8FF, 0xFFE6C6FF, 0xFF8A4CF0 }, // curveBottom
        { 0xFFB9C2FF, 0xFFB9C2FF, 0xFFC4C4D0, 0xFF5A62B4 }, // spectrumLine
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF262E60 }, // ink
        { 0xFF000000, 0xFF000000, 0xFF000000, 0xFF6E78B8 }, // shadow
        { 0xFF2C3062, 0xFF3150B0, 0xFF34343C, 0xFFFFFFFF }, // knobHighlight
        { 0xFF07081A, 0xFF060A24, 0xFF040405, 0xFFD3D7EE }, // knobShade
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFD8925E, 0xFFB4A4F2 }, // knobCap
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF353B6E }, // knobPointer
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF6A48EE }, // wordmarkStart
        { 0xFFC9B8FF, 0xFFB8C8FF, 0xFFE8C2A8, 0xFF1F96DC }, // wordmarkEnd
    };

    constexpr ARGB bandColours[8] = { 0xFFC65CFF, 0xFF3D9BFF, 0xFF2FE0C0, 0xFFFFC23D,
                                      0xFFFF5C7A, 0xFF8C6BFF, 0xFF2EE6FF, 0xFFB6E34A };

    // White and black are the commonest copied colours and several roles share them:
    // they belong to ink and shadow first.
    constexpr int remapOrder[Palette::numRoles] = { 28, 29, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                    12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                                    24, 25, 26, 27, 30, 31, 32, 33, 34, 35 };

    struct CurrentState
    {
        CurrentState() { classicPalette (palette); }
        Palette palette;
        int index = 0;
    };

    CurrentState& state()
    {
        static CurrentState current;
        return current;
    }

    Palette paletteColumn (int column)
    {
        Palette p;
        for (int role = 0; role < Palette::numRoles; ++role)
            p[role] = juce::Colour (paletteTable[role][column]);
        return p;
    }

    int skinIndexFor (const juce::String& id)
    {
        const auto& skins = skinList();
        for (size_t i = 0; i < skins.size(); ++i)
            if (skins[i].id == id)
                return (int) i;
        return 0;
    }

    constexpr const char* colourPropertyPrefix = "jcclr_";
} // namespace

void classicPalette (Palette& palette)
{
    palette = paletteColumn (0);
}

std::vector<Skin> buildSkins()
{
    struct Row
    {
        const char* id;
        const char* name;
        SkinKind kind;
        int style;
        float glow;
        bool neon, light;
        ARGB tagline;
    };
    static constexpr Row rows[] = {
        { "classic", "Classic", SkinKind::classic, 0, 1.0f, false, false, 0x00000000 },
        { "neon", "Neon Glass", SkinKind::neonGlass, 1, 1.7f, true, false, 0xFF31C9F2 },
        { "dark", "Dark", SkinKind::dark, 1, 0.35f, false, false, 0xFF4FA7F1 },
        { "light", "Light", SkinKind::light, 1, 0.7f, false, true, 0xFFA63FB4 },
    };

    std::vector<Skin> skins;
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        Skin skin;
        skin.id = row.id;
        skin.name = row.name;
        skin.colours = paletteColumn ((int) i);
        skin.kind = row.kind;
        skin.style = row.style;
        skin.glow = row.glow;
        skin.neon = row.neon;
        skin.light = row.light;
        skin.tagline = juce::Colour (row.tagline);
        skins.push_back (skin);
    }
    return skins;
}

const std::vector<Skin>& skinList()
{
    static const std::vector<Skin> skins = buildSkins();
    return skins;
}

const Skin& currentSkin() { return skinList()[(size_t) state().index]; }

int currentSkinIndex() { return state().index; }

const Palette& currentPalette() { return state().palette; }

void setSkin (const juce::String& id, bool persist)
{
    const int index = skinIndexFor (id);
    const auto& skin = skinList()[(size_t) index];

    if (persist)
        writeSetting ("skin", skin.id);

    auto& current = state();
    if (index == current.index)
        return;

    const Palette oldPalette = current.palette;
    current.index = index;
    current.palette = skin.colours;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* window = desktop.getComponent (i))
        {
            recolourTree (*window, oldPalette);
            window->sendLookAndFeelChange();
            window->repaint();
        }
    }
}

void loadSkinSetting()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;

    const auto stored = readSetting ("skin");
    if (stored.isNotEmpty())
        setSkin (stored, false);
}

void recolourTree (juce::Component& component, const Palette& oldPalette)
{
    if (auto* ours = dynamic_cast<LookAndFeel*> (&component.getLookAndFeel()))
        ours->applyPalette();

    // Collect first: setColour changes the property set being walked.
    std::vector<std::pair<int, juce::Colour>> remapped;
    const auto& properties = component.getProperties();
    for (int i = 0; i < properties.size(); ++i)
    {
        const auto name = properties.getName (i).toString();
        if (! name.startsWith (colourPropertyPrefix))
            continue;
        const int colourId = (int) std::strtoul (name.substring (6).toRawUTF8(), nullptr, 16);
        const auto stored = juce::Colour ((juce::uint32) static_cast<int> (properties.getValueAt (i)));
        remapped.emplace_back (colourId, remapColour (stored, oldPalette));
    }
    for (const auto& [colourId, colour] : remapped)
        component.setColour (colourId, colour);

    if (auto* iconButton = dynamic_cast<IconButton*> (&component))
    {
        iconButton->colour = remapColour (iconButton->colour, oldPalette);
        iconButton->repaint();
    }
    else if (auto* segmented = dynamic_cast<SegmentedControl*> (&component))
    {
        segmented->accent = remapColour (segmented->accent, oldPalette);
        segmented->repaint();
    }
    else if (auto* toggle = dynamic_cast<ToggleSwitch*> (&component))
    {
        toggle->accent = remapColour (toggle->accent, oldPalette);
        toggle->repaint();
    }

    for (auto* child : component.getChildren())
        recolourTree (*child, oldPalette);
}

juce::Colour remapColour (juce::Colour colour, const Palette& oldPalette)
{
    const auto& now = currentPalette();

    for (int role : remapOrder)
        if (oldPalette[role].getARGB() == colour.getARGB())
            return now[role];

    const auto rgb = colour.getARGB() & 0x00FFFFFFu;
    for (int role : remapOrder)
        if ((oldPalette[role].getARGB() & 0x00FFFFFFu) == rgb)
            return now[role].withAlpha (colour.getAlpha());

    return colour;
}

juce::Colour bandColour (int band)
{
    return juce::Colour (bandColours[std::abs (band % 8)]);
}
} // namespace vorant::theme
