/*
 * Turns saved plug-in state into XML that current code can use, and keeps copies of the UI tree
 * and preset identity that can be read under a lock. Saved bytes are checked and parsed by
 * readStateXml, while migrateParameterState rewrites older parameter XML in place. HostStateCopies
 * swaps in finished copies under one spin lock, so the lock is held only briefly.
 */
#include "HostState.h"

#include "presets/PresetXml.h"

#include <cmath>

namespace vorant
{

namespace
{
    // The earlier 8-entry slope choice (6, 12, 18, 24, 36, 48, 72, 96 dB/oct) as indices of the current list.
    constexpr int firstSlopeNumbering[8] = { 1, 3, 5, 6, 8, 9, 10, 11 };
} // namespace

double roundToSignificantDigits (double value) noexcept
{
    if (value == 0.0 || ! std::isfinite (value))
        return value;

    // Scales so that five significant digits stand before the point: 1234.567 gives e = 3 and f =
    // 10, so 12345.67 rounds to 12346 and returns 1234.6. Zero has no logarithm, hence the early
    // return.
    const double e = std::floor (std::log10 (std::abs (value)));
    const double f = std::pow (10.0, 4.0 - e);
    return std::round (value * f) / f;
}

void migrateParameterState (juce::XmlElement& x)
{
    const bool current = x.hasAttribute ("slopeTable")
                      && x.getStringAttribute ("slopeTable").initialSectionContainingOnly ("0123456789").getIntValue() >= 2;

    if (! current)
    {
        for (auto* param : x.getChildWithTagNameIterator ("PARAM"))
        {
            if (! param->getStringAttribute ("id").endsWith ("_slope"))
                continue;

            const double v = param->getDoubleAttribute ("value", 0.0);
            // An old index 3 becomes 6; out-of-range values are clamped to the table and
            // non-finite ones take entry 0.
            const int i = std::isfinite (v) ? juce::jlimit (0, 7, juce::roundToInt (v)) : 0;
            param->setAttribute ("value", juce::String (firstSlopeNumbering[i]));
        }

        // Without this mark a second pass would remap again, turning 3 into 6 and then 10.
        x.setAttribute ("slopeTable", "2");
    }

    // States from before analog-matched curves existed sounded unmatched.
    for (auto* param : x.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "analog")
            return;

    auto* analog = x.createNewChildElement ("PARAM");
    analog->setAttribute ("id", "analog");
    analog->setAttribute ("value", "0");
}

} // namespace vorant

namespace vorant
{

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The block: a magic number, the text's length in bytes, then the text.
    constexpr int headerBytes = 8;
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;

    // A stored length beyond the data is cut to what is there; one that turns negative in the cast
    // is rejected below.
    const auto length = juce::jmin ((int) juce::ByteOrder::littleEndianInt (bytes + 4), sizeInBytes - headerBytes);

    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (bytes + headerBytes, length))
        return nullptr;

    return parsePresetText (juce::String::fromUTF8 (bytes + headerBytes, length));
}

void resetNonFiniteParameters (juce::AudioProcessor& processor)
{
    // Both forms are tested, since a finite normalised value can still convert to a non-finite
    // one.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! std::isfinite (ranged->getValue()) || ! std::isfinite (ranged->convertFrom0to1 (ranged->getValue())))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

std::unique_ptr<juce::XmlElement> uiStateXml (const juce::ValueTree& ui, const PresetIdentity& identity)
{
    auto xml = ui.createXml();

    if (xml != nullptr)
    {
        xml->setAttribute ("presetName", identity.name);
        xml->setAttribute ("presetId", identity.id);
        xml->setAttribute ("presetClean", identity.clean);
    }

    return xml;
}

HostStateCopies::HostStateCopies (juce::ValueTree& ui) : watched (ui)
{
    publishUi();
    watched.addListener (this);
}

HostStateCopies::~HostStateCopies()
{
    watched.removeListener (this);
}

void HostStateCopies::publishUi()
{
    // The deep copy is made before the lock is taken, and later edits to the watched tree don't
    // reach it.
    publishUi (watched.createCopy());
}

void HostStateCopies::publishUi (juce::ValueTree unchangingCopy)
{
    // The tree that was published before is released outside the lock.
    const juce::SpinLock::ScopedLockType hold (lock);
    std::swap (uiCopy, unchangingCopy);
}

void HostStateCopies::publishIdentity (const PresetIdentity& identity)
{
    // Declared before the lock, so the old identity's strings are released after unlocking.
    PresetIdentity replaced = identity;
    const juce::SpinLock::ScopedLockType hold (lock);
    std::swap (identityCopy, replaced);
}

juce::ValueTree HostStateCopies::ui() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    // Shares the published tree rather than cloning it, so callers must only read it.
    return uiCopy;
}

PresetIdentity HostStateCopies::identity() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return identityCopy;
}

} // namespace vorant
