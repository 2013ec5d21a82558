#pragma once

#include "dsp/BandSettings.h"
#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace vorant
{

/** The one XML form in which settings leave and enter the program: a "VORANTPreset"
    document (a "Global" element and one "Band" element per used band) in preset files,
    on the clipboard and for factory presets, and a lone "Band" element for one band.

    Readers compare element names ignoring case and attribute names exactly; numbers are
    clamped to their ranges, a value that is not finite keeps the default, a missing
    attribute takes the default, and no document is rejected for a bad value. Message
    thread, except where a processor constructor applies a preset on its own thread. */

/** An integer attribute: leading white space, an optional sign, then the decimal digits up to
    the first other character ("12.9" reads 12, "abc" 0); the default only when it is missing.
    Band slopes and the preset list's formatVersion are read this way. */
int integerAttribute (const juce::XmlElement& element, const char* name, int defaultValue);

/** The type tokens of the "type" attribute, index = band type: "Bell" .. "FlatTilt". */
const juce::StringArray& bandTypeTokens();

/** A "Band" element with all eighteen attributes; used and analog are not written. */
std::unique_ptr<juce::XmlElement> bandToXml (const BandSettings& band);

/** The attributes of a band element as a used band. ok is false when the type is in neither
    the token list nor the display names; the other fields are then not read. */
BandSettings readBandElement (const juce::XmlElement& element, bool& ok);

/** The band of a "Band" element; empty for another element or an unknown band type. */
std::optional<BandSettings> bandFromXml (const juce::XmlElement& element);

/** The known bands of a document in document order, at most 24. Unknown types are skipped,
    so the bands after them move up. */
std::vector<BandSettings> bandsFromPresetXml (const juce::XmlElement& root);

/** English feature tags: "n bands" first, then "Dynamic EQ", "Mid/Side", "Left/Right" and
    "Sidechain" when they apply. */
juce::StringArray featureTags (const juce::XmlElement& root);

/** The document of a factory preset: id, name, category, description, its output gain and
    automatic gain, and its bands in order. */
std::unique_ptr<juce::XmlElement> factoryPresetToXml (const FactoryPreset& preset);

/** The document of the current parameter values: the six preset globals and the used bands
    of slots 1 to 24 in slot order. An empty category is written as "User", an empty
    description not at all. Each number is written in the shortest form that its parameter
    holds as the same value ("10.0", not the "10.00000190734863" a logarithmic range turns
    10 into), so the file reads as set and loads exactly as saved. */
std::unique_ptr<juce::XmlElement> buildPresetXml (juce::AudioProcessorValueTreeState& parameters,
                                                  const juce::String& name,
                                                  const juce::String& category,
                                                  const juce::String& description);

/** Applies a document to the parameters: the six globals, then slots 1 to n with the
    document's bands and the rest cleared. The output gain keeps the user's trim on top of
    what the previous preset contributed: outputGain = clamp (current - presetOutputGain +
    document's outputGain); presetOutputGain then holds the document's value.
    bypass, analog, mode, lpres and character are not touched. Returns false and changes
    nothing when the root is not a "VORANTPreset"; the caller reports notAPresetMessage
    (translated) then. */
bool applyPresetXml (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& root, float& presetOutputGain);

/** English text of the failure of applyPresetXml; callers translate it before showing it. */
constexpr const char* notAPresetMessage = "Not a VORANT preset";

/** Preset file text: XML declaration, an empty line, two-space indentation, attribute lists
    wrapped after 60 characters, CR LF after every line. */
juce::XmlElement::TextFormat presetFileFormat();

/** Writes a document as preset file text through a temporary file beside the target. */
bool writePresetDocument (const juce::XmlElement& document, const juce::File& file);

/** Clipboard text of all settings: the file text without the declaration and empty line. */
juce::String settingsText (const juce::XmlElement& document);

/** Clipboard text of one band: its "Band" element on one line, nothing else. */
juce::String bandText (const BandSettings& band);

/** Parses preset, settings or band text. Besides what juce::parseXML rejects, a text that
    does not end with the root's closing ">" gives nothing: JUCE returns an element cut off
    inside its start tag as if it were complete, and such a damaged document must be
    reported, not applied as a preset without bands. A "<?" after the XML declaration also
    gives nothing (JUCE 7's parser hangs on some of them), and so does a text that is not
    valid UTF-8 (the parser reads past the end of a broken sequence). */
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text);

/** parsePresetText of a file's whole text; nothing when the file cannot be read. */
std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file);

/** Whether clipboard text holds one band: it starts with "<Band" (after white space, this
    exact case) and parsePresetText gives an element that bandFromXml accepts. */
bool isBandText (const juce::String& text);

} // namespace vorant
