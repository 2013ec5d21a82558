#pragma once

// The "UI" state tree's properties, types, defaults and ranges, saved with the host state.

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>

/** The "UI" state tree in one place: every property's identifier, type, default and range.
    The tree is flat (properties only), saved with the host state and written without an undo
    manager, so none of it is undone by undo or A/B. Readers go through read(), which gives
    the default for an absent property and limits a value to its range; writers go through
    write(), which stores the type the tree holds. Message thread (the tree is a
    message-thread object; host threads save from a copy). */
namespace vorant::ui
{
/** The tree's type, also the name of its element in a state chunk. */
inline const juce::Identifier treeType { "UI" };

/** Which analyser spectra the graph shows: none, before the equaliser, after it, or both. */
enum class AnalyzerMode : int { off = 0, pre, post, both };
/** FFT size of the analyser: 2048, 4096, 8192 or 16384 points. */
enum class AnalyzerResolution : int { fft2048 = 0, fft4096, fft8192, fft16384 };
/** How fast the analyser's spectrum falls: Slow, Medium, Fast. */
enum class AnalyzerSpeed : int { slow = 0, medium, fast };
/** The analyser's level range: 60, 90 or 120 dB. */
enum class AnalyzerRange : int { db60 = 0, db90, db120 };
/** The graph's vertical EQ scale: +-3, 6, 12 or 30 dB. */
enum class DisplayRange : int { db3 = 0, db6, db12, db30 };
/** The preset sidebar's tab. */
enum class PresetTab : int { all = 0, favorites, user };

/** A property holding one of the values of enum E, stored as its int, read limited to 0..last. */
template <typename E>
struct Choice
{
    juce::Identifier id;
    E fallback;
    E last;
};

struct Flag
{
    juce::Identifier id;
    bool fallback;
};

struct Integer
{
    juce::Identifier id;
    int fallback, low, high;
};

struct Number
{
    juce::Identifier id;
    double fallback, low, high;
};

struct Text
{
    juce::Identifier id;
    const char* fallback;
};

// clang-format off
inline const Choice<AnalyzerMode>       analyzerMode   { "analyzerMode",   AnalyzerMode::both,          AnalyzerMode::both };
inline const Choice<AnalyzerResolution> analyzerRes    { "analyzerRes",    AnalyzerResolution::fft4096, AnalyzerResolution::fft16384 };
inline const Choice<AnalyzerSpeed>      analyzerSpeed  { "analyzerSpeed",  AnalyzerSpeed::medium,       AnalyzerSpeed::fast };
inline const Flag                       analyzerHold   { "analyzerHold",   false };
inline const Flag                       analyzerTilt   { "analyzerTilt",   true };
inline const Choice<AnalyzerRange>      analyzerRange  { "analyzerRange",  AnalyzerRange::db90,         AnalyzerRange::db120 };
inline const Flag                       analyzerFreeze { "analyzerFreeze", false };
inline const Flag                       analyzerSC     { "analyzerSC",     false };
inline const Choice<DisplayRange>       displayRange   { "displayRange",   DisplayRange::db12,          DisplayRange::db30 };
inline const Integer                    editorWidth    { "editorWidth",    1440, 1100, 3840 };
/** editorHeight as the plug-ins' editor reads it; the standalone application's editor, which
    also holds the standalone bar, reads the same property with its own default and lower limit
    (standaloneEditorHeight). editorHeightFor picks the one for an editor. */
inline const Integer                    editorHeight   { "editorHeight",   900, 680, 2400 };
inline const Integer          standaloneEditorHeight   { "editorHeight",   962, 742, 2400 };
inline const Text                       presetName     { "presetName",     "Init" };
inline const Text                       presetId       { "presetId",       "" };
inline const Text                       presetClean    { "presetClean",    "" };
inline const Flag                       levelMatch     { "levelMatch",     false };
inline const Number                     zoomLow        { "zoomLow",        10.0, 10.0, 40000.0 };
inline const Number                     zoomHigh       { "zoomHigh",       40000.0, 10.0, 40000.0 };
inline const Flag                       piano          { "piano",          false };
inline const Number                     soloLevel      { "soloLevel",      0.0, -24.0, 24.0 };
inline const Text                       modules        { "modules",        "" };
inline const Number                     uiScale        { "uiScale",        1.0, 0.75, 2.0 };
inline const Flag                       sidebar        { "sidebar",        true };
inline const Choice<PresetTab>          presetTab      { "presetTab",      PresetTab::all,              PresetTab::user };
inline const Flag                       collisions     { "collisions",     false };
// clang-format on

inline const Integer& editorHeightFor (bool standaloneApplication)
{
    return standaloneApplication ? standaloneEditorHeight : editorHeight;
}

//==============================================================================
// Numbers read as the int conversion of a juce::var gives them (towards zero), so a restored
// "2.7" reads as 2; what is not a finite number reads as the default.
template <typename E>
E read (const juce::ValueTree& ui, const Choice<E>& p)
{
    const juce::var v = ui.getProperty (p.id, static_cast<int> (p.fallback));
    const double d = v;
    if (! std::isfinite (d))
        return p.fallback;
    return static_cast<E> (std::clamp (static_cast<int> (std::clamp (d, -1.0e6, 1.0e6)), 0, static_cast<int> (p.last)));
}

inline bool read (const juce::ValueTree& ui, const Flag& p)
{
    return static_cast<bool> (ui.getProperty (p.id, p.fallback));
}

inline int read (const juce::ValueTree& ui, const Integer& p)
{
    const double d = ui.getProperty (p.id, p.fallback);
    return std::isfinite (d) ? static_cast<int> (std::clamp (d, (double) p.low, (double) p.high)) : p.fallback;
}

inline double read (const juce::ValueTree& ui, const Number& p)
{
    const double d = ui.getProperty (p.id, p.fallback);
    return std::isfinite (d) ? std::clamp (d, p.low, p.high) : p.fallback;
}

inline juce::String read (const juce::ValueTree& ui, const Text& p)
{
    return ui.getProperty (p.id, juce::String (p.fallback)).toString();
}

//==============================================================================
// Writes notify the tree's listeners only when the value changes; writes to an invalid tree
// are skipped.
template <typename E>
void write (juce::ValueTree& ui, const Choice<E>& p, E value)
{
    if (ui.isValid())
        ui.setProperty (p.id, static_cast<int> (value), nullptr);
}

inline void write (juce::ValueTree& ui, const Flag& p, bool value)
{
    if (ui.isValid())
        ui.setProperty (p.id, value, nullptr);
}

inline void write (juce::ValueTree& ui, const Integer& p, int value)
{
    if (ui.isValid())
        ui.setProperty (p.id, value, nullptr);
}

inline void write (juce::ValueTree& ui, const Number& p, double value)
{
    if (ui.isValid())
        ui.setProperty (p.id, value, nullptr);
}

inline void write (juce::ValueTree& ui, const Text& p, const juce::String& value)
{
    if (ui.isValid())
        ui.setProperty (p.id, value, nullptr);
}

/** The nine properties a new processor holds, in this order, at their defaults. */
inline void writeDefaults (juce::ValueTree& ui)
{
    write (ui, analyzerMode, analyzerMode.fallback);
    write (ui, analyzerRes, analyzerRes.fallback);
    write (ui, analyzerSpeed, analyzerSpeed.fallback);
    write (ui, analyzerHold, analyzerHold.fallback);
    write (ui, analyzerTilt, analyzerTilt.fallback);
    write (ui, displayRange, displayRange.fallback);
    write (ui, analyzerRange, analyzerRange.fallback);
    write (ui, analyzerFreeze, analyzerFreeze.fallback);
    write (ui, analyzerSC, analyzerSC.fallback);
}
} // namespace vorant::ui
