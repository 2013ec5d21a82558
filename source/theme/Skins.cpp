/*
 * Holds the process-wide current skin and carries a switch of skin into the open windows. The
 * colour table is turned into one palette per skin, and setSkin() copies the chosen one into the
 * shared state that painting code reads. Colours that JUCE components store themselves do not
 * follow that state, so setThemedColour() records their tint as a component property and
 * applySkin() reads it back to set them again. The shared state has no lock, which is why all of
 * this stays on the message thread.
 */
#include "Skins.h"

#include "LookAndFeel.h"
#include "settings/SettingsFile.h"

#include <algorithm>
#include <cstdlib>

namespace vorant::theme
{
namespace
{
    using ARGB = juce::uint32;

    // One column per skin: Classic, Neon Glass, Dark, Light.
    constexpr ARGB paletteTable[(size_t) Role::numRoles][4] = {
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

    // Indexed by bandColour(), whose modulo 8 has to match the number of entries.
    constexpr ARGB bandColours[8] = { 0xFFC65CFF, 0xFF3D9BFF, 0xFF2FE0C0, 0xFFFFC23D,
                                      0xFFFF5C7A, 0xFF8C6BFF, 0xFF2EE6FF, 0xFFB6E34A };

    // Starts out with the Classic colours, so painting works before any skin has been chosen. The
    // index 0 and the palette must describe the same skin, because setSkin() returns early when
    // the index does not change.
    struct CurrentState
    {
        CurrentState() { classicPalette (palette); }
        Palette palette;
        int index = 0;
    };

    // A function-local static is built on first use, so the state is ready even when the
    // initialiser of another static asks for a colour.
    CurrentState& state()
    {
        static CurrentState current;
        return current;
    }

    // The row number is the Role value, so the table rows must keep the order of the enum:
    // Role::text is 11, and column 3 of that row gives 0xFF1B1F3E. The column must be 0 to 3; it
    // is not checked here.
    Palette paletteColumn (int column)
    {
        Palette p;
        for (size_t role = 0; role < (size_t) Role::numRoles; ++role)
            p[(Role) role] = juce::Colour (paletteTable[role][column]);
        return p;
    }

    // The match is exact and case-sensitive. An unknown or empty id gives 0, Classic, so the
    // result can always index skinList().
    int skinIndexFor (const juce::String& id)
    {
        const auto& skins = skinList();
        for (size_t i = 0; i < skins.size(); ++i)
            if (skins[i].id == id)
                return (int) i;
        return 0;
    }

    // A recorded themed colour: "themedColour_<colour id in hex>" = [role, alpha, band].
    constexpr const char* tintPropertyPrefix = "themedColour_";

    // The colour id is part of the name, so a component can hold one record per id: 0x1000281 is
    // kept under "themedColour_1000281". applySkin() cuts off the prefix and parses the hex digits
    // to get the id back.
    juce::Identifier tintProperty (int colourId)
    {
        return tintPropertyPrefix + juce::String::toHexString (colourId);
    }

    // A text editor keeps the colour each piece of its text was typed in: all of it takes the
    // editor's text colour now. An editor a label opened for typing holds copies of the label's
    // editing colours, which the label's themed colours have just set again; one of an alert
    // window holds a copy of the window's outline colour.
    void recolourText (juce::TextEditor& editor)
    {
        if (auto* label = dynamic_cast<juce::Label*> (editor.getParentComponent()))
        {
            const std::pair<int, int> copied[] = {
                { juce::Label::textWhenEditingColourId, juce::TextEditor::textColourId },
                { juce::Label::backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId },
                { juce::Label::outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId },
            };
            // Just the colours set on the label itself are copied; for the others the editor keeps
            // what it has.
            for (const auto& [from, to] : copied)
                if (label->isColourSpecified (from))
                    editor.setColour (to, label->findColour (from));
        }
        else if (auto* alert = dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()))
        {
            editor.setColour (juce::TextEditor::outlineColourId, alert->findColour (juce::ComboBox::outlineColourId));
        }

        // Comes last, since the text colour may have been replaced just above. Passing false
        // leaves the editor's own text colour id unset, so an editor that takes this colour from
        // its look-and-feel goes on doing so.
        editor.applyColourToAllText (editor.findColour (juce::TextEditor::textColourId), false);
    }

    // The skin switch for one window: the look-and-feel colour ids (once per look-and-feel)
    // and the recorded themed colours of every component, in the current palette.
    void applySkin (juce::Component& component, std::vector<LookAndFeel*>& applied)
    {
        if (auto* ours = dynamic_cast<LookAndFeel*> (&component.getLookAndFeel()))
        {
            // Many components share one look-and-feel, and the list is carried through the whole
            // recursion and from window to window, so its palette is applied once per switch.
            if (std::find (applied.begin(), applied.end(), ours) == applied.end())
            {
                ours->applyPalette();
                applied.push_back (ours);
            }
        }

        // Collect first: setColour changes the property set being walked.
        std::vector<std::pair<int, Tint>> tints;
        const auto& properties = component.getProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            const auto name = properties.getName (i).toString();
            const auto* stored = properties.getValueAt (i).getArray();
            // Other code may keep properties on the component too: whatever lacks the prefix or is
            // not an array of three values is passed over.
            if (! name.startsWith (tintPropertyPrefix) || stored == nullptr || stored->size() != 3)
                continue;
            // The role is clamped because it becomes an index into the palette. A stored band of
            // -1 means that the role and alpha count.
            Tint tint ((Role) juce::jlimit (0, (int) Role::numRoles - 1, (int) (*stored)[0]), (float) (double) (*stored)[1]);
            tint.band = (int) (*stored)[2];
            tints.emplace_back (name.substring (juce::String (tintPropertyPrefix).length()).getHexValue32(), tint);
        }
        for (const auto& [colourId, tint] : tints)
            component.setColour (colourId, tint.colour());

        // Must follow the look-and-feel and the tints, because recolourText() reads the editor's
        // text colour, which may come from either.
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
            recolourText (*editor);

        // Children come after their parent: an editor inside a label copies the label's colours,
        // which have to be the new ones by then.
        for (auto* child : component.getChildren())
            applySkin (*child, applied);
    }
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
        SkinStyle style;
        float glow;
        bool neon, light;
        ARGB tagline;
    };
    // The order here is the skin index and also the column of the colour table. A new skin needs a
    // row in this list and a further colour in every row of the table.
    static constexpr Row rows[] = {
        { "classic", "Classic", SkinKind::classic, SkinStyle::drawn, 1.0f, false, false, 0x00000000 },
        { "neon", "Neon Glass", SkinKind::neonGlass, SkinStyle::pictures, 1.7f, true, false, 0xFF31C9F2 },
        { "dark", "Dark", SkinKind::dark, SkinStyle::pictures, 0.35f, false, false, 0xFF4FA7F1 },
        { "light", "Light", SkinKind::light, SkinStyle::pictures, 0.7f, false, true, 0xFFA63FB4 },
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

// The list is built once and not changed afterwards, so references to its skins, such as the one
// currentSkin() returns, stay valid.
const std::vector<Skin>& skinList()
{
    static const std::vector<Skin> skins = buildSkins();
    return skins;
}

const Skin& currentSkin() { return skinList()[(size_t) state().index]; }

int currentSkinIndex() { return state().index; }

// The reference is to the live state: a caller that keeps it sees the new colours after a switch,
// whereas a copied colour stays as it was.
const Palette& currentPalette() { return state().palette; }

void setSkin (const juce::String& id, bool persist)
{
    const int index = skinIndexFor (id);
    const auto& skin = skinList()[(size_t) index];

    // Stores the id of the skin found, not the one passed in, so an unknown id is saved as
    // "classic". It has to come before the early return below.
    if (persist)
        writeSetting ("skin", skin.id);

    auto& current = state();
    if (index == current.index)
        return;

    // Index and palette change together and before any window is touched, because Tint::colour()
    // looks its role up in this palette during the walk.
    current.index = index;
    current.palette = skin.colours;

    // The default look-and-feel first: the windows JUCE opens later take it, even when no
    // window uses it now.
    std::vector<LookAndFeel*> applied;
    if (auto* fallback = dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        fallback->applyPalette();
        applied.push_back (fallback);
    }

    auto& desktop = juce::Desktop::getInstance();
    // The desktop lists top-level windows; applySkin() reaches their children.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* window = desktop.getComponent (i))
        {
            applySkin (*window, applied);
            // Sent after the whole window has its new colours, so components that react to the
            // look-and-feel change read those of the new skin.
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
    // Set before the work starts, so a call made while the skin is being applied returns at once.
    loaded = true;

    const auto stored = readSetting ("skin");
    // Without persist the stored text stays untouched: an id that matches no skin shows Classic
    // but remains in the settings.
    if (stored.isNotEmpty())
        setSkin (stored, false);
}

void setThemedColour (juce::Component& component, int colourId, Tint tint)
{
    // The order role, alpha, band is what applySkin() expects. A second call for the same id
    // replaces the record. A plain setColour() on a recorded id lasts until the next skin switch,
    // which puts the tint back.
    component.getProperties().set (tintProperty (colourId),
                                   juce::Array<juce::var> { (int) tint.role, (double) tint.alpha, tint.band });
    component.setColour (colourId, tint.colour());
}

// The remainder keeps the sign of band, so abs() comes after it: 10 gives entry 2 and -9 gives -1,
// then entry 1.
juce::Colour bandColour (int band)
{
    return juce::Colour (bandColours[std::abs (band % 8)]);
}

// The lighter shade shrinks each channel's distance to 255, the darker one shrinks the channel
// itself, both cut to whole numbers. For band 0 red is 198: 255 - 57 * 0.714 gives 214, and 198 *
// 0.769 gives 152.
std::pair<juce::Colour, juce::Colour> bandBadgeShades (int band)
{
    const auto colour = bandColour (band);
    const auto lighter = juce::Colour::fromRGB ((juce::uint8) (255 - (255 - colour.getRed()) * 0.71428573f),
                                                (juce::uint8) (255 - (255 - colour.getGreen()) * 0.71428573f),
                                                (juce::uint8) (255 - (255 - colour.getBlue()) * 0.71428573f));
    const auto darker = juce::Colour::fromRGB ((juce::uint8) (colour.getRed() * 0.7692308f), (juce::uint8) (colour.getGreen() * 0.7692308f),
                                               (juce::uint8) (colour.getBlue() * 0.7692308f));
    return { lighter, darker };
}

// The switch has no default, so compilers can warn when a new enumerator lacks a case; the return
// after it serves values cast from outside the enum.
juce::Colour fixedColour (FixedColour which)
{
    switch (which)
    {
        case FixedColour::white:            return juce::Colours::white;
        case FixedColour::black:            return juce::Colours::black;
        case FixedColour::pianoBlackKey:    return juce::Colour (0xFF0D0F22);
        case FixedColour::rightChannel:     return juce::Colour (0xFFF47C6A);
    }
    return juce::Colours::white;
}
} // namespace vorant::theme
