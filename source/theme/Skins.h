#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vorant::theme
{
/** The 36 colour roles every drawing reads its colours from. A component holds a role and
    looks its colour up in the current palette when it paints. */
enum class Role : int
{
    bgBottom, bgTop, surfaceLow, surface, outline, control, divider, panelTop, panelBottom,
    spareTint, panelEdge, text, textSecondary, textDim, accent, blue, cyan, teal, orange,
    magenta, red, green, gridMajor, gridMinor, curveTop, curveMid, curveBottom, spectrumLine,
    ink, shadow, knobHighlight, knobShade, knobCap, knobPointer, wordmarkStart, wordmarkEnd,
    numRoles
};

/** The colours of the 36 roles, indexed by role. */
struct Palette
{
    juce::Colour& operator[] (Role role) { return colours[(size_t) role]; }
    const juce::Colour& operator[] (Role role) const { return colours[(size_t) role]; }

    bool operator== (const Palette& other) const { return colours == other.colours; }
    bool operator!= (const Palette& other) const { return ! operator== (other); }

    std::array<juce::Colour, (size_t) Role::numRoles> colours {};
};

/** The drawing variant of a skin: the knob, the wordmark and the logo mark draw per kind. */
enum class SkinKind : int { classic = 0, neonGlass = 1, dark = 2, light = 3 };

/** How a skin draws the header: its own vector wordmark and logo at full height, or the
    built-in pictures of wordmark and logo mark in a compact header. */
enum class SkinStyle : int { drawn = 0, pictures = 1 };

/** One skin: its settings id, display name (English), palette and style values. */
struct Skin
{
    juce::String id;
    juce::String name;
    Palette colours;
    SkinKind kind = SkinKind::classic;
    SkinStyle style = SkinStyle::drawn;
    float glow = 1.0f;      // strength of the window background's coloured glows
    bool neon = false;      // star field in the background, neon effects in the graph
    bool light = false;     // light variants of alphas, panels, wordmark, logo and header
    juce::Colour tagline;   // header tagline colour; transparent where none is drawn
};

/** Writes the Classic colours into palette. */
void classicPalette (Palette& palette);

/** Builds the four skins, Classic, Neon Glass, Dark and Light, in that order. */
std::vector<Skin> buildSkins();

/** The four skins in list order (the index is the skin index), built on first use. */
const std::vector<Skin>& skinList();

/** The skin at the current skin index. Message thread. */
const Skin& currentSkin();

/** The current skin index, 0 (Classic) at program start. Message thread. */
int currentSkinIndex();

/** The process-wide current palette that every drawing reads at paint time. Message thread. */
const Palette& currentPalette();

/** The current skin's colour of a role, looked up when painting. */
inline juce::Colour paletteColour (Role role) { return currentPalette()[role]; }
/** The current skin's colour of a role with its alpha replaced by alpha (0..1). */
inline juce::Colour paletteColour (Role role, float alpha) { return currentPalette()[role].withAlpha (alpha); }
/** The current skin's colour of a role with its alpha replaced by alpha (0..255). */
inline juce::Colour paletteColour (Role role, juce::uint8 alpha) { return currentPalette()[role].withAlpha (alpha); }

/** The colour that paints nothing, for a fill or an outline a widget is to leave out. */
inline juce::Colour transparent() { return juce::Colours::transparentBlack; }

/** The fixed colour of a band, the same in every skin: entry |band| modulo 8. */
juce::Colour bandColour (int band);

/** The two shades of a band's badge disc: its colour lightened (top) and darkened (bottom). */
std::pair<juce::Colour, juce::Colour> bandBadgeShades (int band);

/** Colours that stay the same in every skin. */
enum class FixedColour : int
{
    white,          // highlights and numbers drawn on band colours, the piano's white keys
    black,          // the piano's octave marks
    pianoBlackKey,
    rightChannel,   // the right channel's curve, beside Side (magenta) and Left (blue)
};

juce::Colour fixedColour (FixedColour which);

/** What a themed control is coloured with, resolved from the current skin when it paints:
    a palette role with an alpha of its own, or a band's fixed colour. */
struct Tint
{
    /** A role at the given alpha (0..1); 1 keeps the role's own alpha. */
    Tint (Role paletteRole, float alphaValue = 1.0f) noexcept : role (paletteRole), alpha (alphaValue) {}

    /** The fixed colour of a band (bandColour), which no skin changes. */
    static Tint ofBand (int bandIndex) noexcept
    {
        Tint t (Role::accent);
        t.band = std::abs (bandIndex % 8);
        return t;
    }

    /** The colour in the current skin. */
    juce::Colour colour() const
    {
        if (band >= 0)
            return bandColour (band);
        return alpha >= 1.0f ? paletteColour (role) : paletteColour (role, alpha);
    }

    bool operator== (const Tint& o) const noexcept { return role == o.role && alpha == o.alpha && band == o.band; }
    bool operator!= (const Tint& o) const noexcept { return ! operator== (o); }

    Role role;
    float alpha = 1.0f;
    int band = -1;      // 0 and above: the band's colour instead of the role
};

/** Sets a JUCE colour id of a component (a label's text, a button's on colour) to the tint's
    colour now and records the tint on the component, so that every skin switch sets the id
    again in the new skin. */
void setThemedColour (juce::Component& component, int colourId, Tint tint);

/** Chooses the skin with exactly this id (Classic when none has it). With persist the
    chosen skin's id is stored under the setting "skin", also when the skin does not
    change. A change makes the new palette the current one, sets the colour ids of the default
    look-and-feel and of every open window's look-and-feel and the recorded themed colours
    (setThemedColour) again, gives the text already in every text editor its editor's new text
    colour, sends the windows a look-and-feel change and repaints them. Message thread. */
void setSkin (const juce::String& id, bool persist);

/** Once per process: applies the stored skin (setting "skin") without storing it again.
    An empty setting keeps Classic. Message thread. */
void loadSkinSetting();
} // namespace vorant::theme
