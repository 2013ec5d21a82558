#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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
    enum Role : int
    {
        bgBottom, bgTop, surfaceLow, surface, outline, control, divider, panelTop, panelBottom,
        spareTint, panelEdge, text, textSecondary, textDim, accent, blue, cyan, teal, orange,
        magenta, red, green, gridMajor, gridMinor, curveTop, curveMid, curveBottom, spectrumLine,
        ink, shadow, knobHighlight, knobShade, knobCap, knobPointer, wordmarkStart, wordmarkEnd,
        numRoles
    };

    juce::Colour& operator[] (theme::Role role) { return colours[(size_t) role]; }
    const juce::Colour& operator[] (theme::Role role) const { return colours[(size_t) role]; }
    juce::Colour& operator[] (int role) { return colours[(size_t) role]; }
    const juce::Colour& operator[] (int role) const { return colours[(size_t) role]; }

    bool operator== (const Palette& other) const { return colours == other.colours; }
    bool operator!= (const Palette& other) const { return ! operator== (other); }

    std::array<juce::Colour, numRoles> colours {};
};

/** The drawing variant of a skin: the knob, the wordmark and the logo mark draw per kind. */
enum class SkinKind : int { classic = 0, neonGlass = 1, dark = 2, light = 3 };

/** One skin: its settings id, display name (English), palette and style values. */
struct Skin
{
    juce::String id;
    juce::String name;
    Palette colours;
    SkinKind kind = SkinKind::classic;
    int style = 0;          // 1: wordmark and logo mark from the built-in pictures, compact header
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

/** Shorthand for currentPalette()[role]. */
inline juce::Colour paletteColour (int role) { return currentPalette()[role]; }

/** The current skin's colour of a role, looked up when painting. */
inline juce::Colour paletteColour (Role role) { return currentPalette()[role]; }
/** The current skin's colour of a role with its alpha replaced by alpha (0..1). */
inline juce::Colour paletteColour (Role role, float alpha) { return currentPalette()[role].withAlpha (alpha); }

/** Chooses the skin with exactly this id (Classic when none has it). With persist the
    chosen skin's id is stored under the setting "skin", also when the skin does not
    change. A change copies the new palette into the current one and re-colours every
    open window. Message thread. */
void setSkin (const juce::String& id, bool persist);

/** Once per process: applies the stored skin (setting "skin") without storing it again.
    An empty setting keeps Classic. Message thread. */
void loadSkinSetting();

/** Re-colours one component tree after the current palette changed from oldPalette:
    look-and-feel colour ids, colours set on the components, and the colour fields of the
    themed controls. */
void recolourTree (juce::Component& component, const Palette& oldPalette);

/** The colour that takes the place of a colour copied out of oldPalette: the current
    colour of the role it came from (white and black first map to ink and shadow), with
    the colour's own alpha when only red, green and blue matched. A colour of no role is
    returned unchanged. */
juce::Colour remapColour (juce::Colour colour, const Palette& oldPalette);

/** The fixed colour of a band, the same in every skin: entry |band| modulo 8. */
juce::Colour bandColour (int band);
} // namespace vorant::theme
