// The host state chunk's reader, migration and sanitising (HostState.h).

#include "HostState.h"
#include "UiState.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vorant
{

namespace
{
    // The earlier 8-entry slope choice (6, 12, 18, 24, 36, 48, 72, 96 dB/oct) as indices of the current list.
    constexpr int firstSlopeNumbering[8] = { 1, 3, 5, 6, 8, 9, 10, 11 };
} // namespace

double stateValue (double value) noexcept
{
    // Zero and non-finite values skip the text round trip and come back as they were passed.
    if (value == 0.0 || ! std::isfinite (value))
        return value;

    // As printf's "%g" in the C locale, whatever locale the host set.
    char text[32];
    // The cast to float comes first, then six digits are kept: 0.123456789 is written as 0.123457
    // and read back as exactly that. to_chars writes no NUL, so the end pointer is what bounds the
    // text for from_chars.
    const auto end = std::to_chars (text, text + sizeof (text), (double) (float) value, std::chars_format::general, 6).ptr;
    double result = value;
    std::from_chars (text, end, result);
    return result;
}

void migrateParameterState (juce::XmlElement& x)
{
    // Only the leading digits count, so "2x" reads as 2. A missing or non-numeric attribute reads
    // as 0 and selects the migration.
    const bool current = x.hasAttribute ("slopeTable")
                      && x.getStringAttribute ("slopeTable").initialSectionContainingOnly ("0123456789").getIntValue() >= 2;

    if (! current)
    {
        for (auto* param : x.getChildWithTagNameIterator ("PARAM"))
        {
            if (! param->getStringAttribute ("id").endsWith ("_slope"))
                continue;

            // The index is limited to 0..7 before it reaches the table, and NaN or an infinity
            // takes entry 0. A saved 3 (24 dB/oct) becomes 6.
            const double v = param->getDoubleAttribute ("value", 0.0);
            const int i = std::isfinite (v) ? juce::jlimit (0, 7, juce::roundToInt (v)) : 0;
            param->setAttribute ("value", juce::String (firstSlopeNumbering[i]));
        }

        // The mark stops a second run from translating again: an old 3 would turn into 6 and then
        // into 10.
        x.setAttribute ("slopeTable", "2");
    }

    // States from before analog-matched curves existed sounded unmatched.
    for (auto* param : x.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "analog")
            return;

    // Reached only when no PARAM has this id. The 0 has to be explicit because
    // createParameterLayout turns the parameter on by default.
    auto* analog = x.createNewChildElement ("PARAM");
    analog->setAttribute ("id", "analog");
    analog->setAttribute ("value", "0");
}

bool isSafeXmlMarkup (const char* text, size_t size, int maxDepth) noexcept
{
    if (text == nullptr)
        return false;

    // A NUL before size ends the text, so nothing behind it is examined or counted.
    const auto end = std::find (text, text + size, '\0');
    const auto startsWith = [end] (const char* p, const char* prefix)
    {
        for (; *prefix != 0; ++p, ++prefix)
            if (p == end || *p != *prefix)
                return false;
        return true;
    };

    int depth = 0;
    bool anyElement = false, markupSeen = false;

    for (auto* p = text; p != end; ++p)
    {
        if (*p != '<')
            continue;

        if (startsWith (p, "<!--"))
        {
            const char close[] = "-->";
            // The search starts behind the opening four characters, so the dashes of "<!-->"
            // cannot also close it. Quotes and "<" inside a comment are skipped unchecked.
            const auto* q = std::search (p + 4, end, close, close + 3);
            if (q == end)
                return false;
            // This is the closing ">" itself; the loop's increment then steps past it.
            p = q + 2;
            continue;
        }

        // A "?" tag passes only as the first markup. Comments continue before markupSeen is set,
        // so one may precede the declaration.
        if (p + 1 != end && (p[1] == '!' || (p[1] == '?' && markupSeen)))
            return false;

        markupSeen = true;
        // The first ">" ends the tag even inside quotes. A value such as "1>2" therefore leaves
        // its quote open and fails the check below.
        const auto* close = std::find (p + 1, end, '>');
        if (close == end)
            return false;

        // Attribute values in double quotes; an apostrophe may stand inside one (JUCE writes
        // it as it is), never outside, so both parsers see the same quoted strings.
        bool quoted = false;
        for (auto* q = p + 1; q != close; ++q)
        {
            if (*q == '<' || (*q == '\'' && ! quoted))
                return false;
            quoted ^= *q == '"';
        }
        if (quoted)
            return false;

        // Only the depth is counted; tag names are not compared. "<a><b/></a>" goes to 1, stays
        // there for the self-closing element and returns to 0.
        if (p[1] == '/')
        {
            if (depth == 0)
                return false;
            --depth;
        }
        else if (p[1] != '?' && close[-1] != '/')
        {
            anyElement = true;
            if (++depth > maxDepth)
                return false;
        }
        else if (p[1] != '?')
        {
            anyElement = true;
        }

        p = close;
    }

    // Text holding nothing but comments or a declaration fails here, as does an element left open.
    return anyElement && depth == 0;
}

std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    // The block: a magic number, the length of the text, the UTF-8 text and its NUL.
    constexpr uint32_t magicXmlNumber = 0x21324356;

    // The size test comes first because the two header reads need eight bytes.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    // A stored length of 2^31 or more turns negative in the cast and is refused with zero. A block
    // of 108 bytes may claim 100 bytes of text at most.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0 || length > sizeInBytes - 8)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    // JUCE's reader runs past the end of text holding a broken UTF-8 sequence.
    if (! juce::CharPointer_UTF8::isValidString (text, length) || ! isSafeXmlMarkup (text, (size_t) length, maxStateNesting))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

bool stateChunkApplies (const void* data, int sizeInBytes)
{
    // This runs the whole read and drops the result, so a caller that then loads the chunk parses
    // it twice.
    const auto xml = readStateChunk (data, sizeInBytes);
    if (xml == nullptr)
        return false;

    if (xml->hasTagName ("VORANTState"))
        return xml->getChildByName ("PARAMETERS") != nullptr || xml->getChildByName (ui::treeType.toString()) != nullptr;

    return xml->hasTagName ("PARAMETERS");
}

void sanitiseParameterValues (juce::XmlElement& x, juce::AudioProcessorValueTreeState& tree)
{
    for (auto* param : x.getChildWithTagNameIterator ("PARAM"))
    {
        // Entries with an id the tree does not know stay in the element untouched.
        auto* p = tree.getParameter (param->getStringAttribute ("id"));
        if (p == nullptr)
            continue;

        const auto& range = p->getNormalisableRange();
        // A missing value is turned into NaN so that it shares the branch for non-finite ones.
        const double v = param->hasAttribute ("value") ? param->getDoubleAttribute ("value") : std::nan ("");

        // getValue is normalised, while the XML holds values in the parameter's own units, hence
        // the conversion.
        if (! std::isfinite (v))
            param->setAttribute ("value", (double) p->convertFrom0to1 (p->getValue()));
        else if (v < range.start || v > range.end)
            param->setAttribute ("value", (double) range.snapToLegalValue (juce::jlimit (range.start, range.end, (float) v)));
    }
}

} // namespace vorant

namespace vorant
{

std::unique_ptr<juce::XmlElement> uiStateXml (const juce::ValueTree& ui, const PresetIdentity& identity)
{
    // createXml gives null for an invalid tree, and that null is handed on to the caller.
    auto xml = ui.createXml();

    if (xml != nullptr)
    {
        // The identity is set on the XML and not on the tree, so a published tree that other
        // threads read stays unchanged.
        xml->setAttribute (ui::presetName.id, identity.name);
        xml->setAttribute (ui::presetId.id, identity.id);
        xml->setAttribute (ui::presetClean.id, identity.clean);
    }

    return xml;
}

// The tree is held by reference and must outlive this object. The first copy is published before
// listening starts, so ui() has a tree to return from the beginning.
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
    // The deep copy is made before the lock is taken, which keeps the spin lock's hold down to a
    // swap.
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
    // Declared before the lock so that it is destroyed after it: the strings are copied and the
    // old ones released while the lock is free.
    PresetIdentity replaced = identity;
    const juce::SpinLock::ScopedLockType hold (lock);
    std::swap (identityCopy, replaced);
}

juce::ValueTree HostStateCopies::ui() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    // A ValueTree is a counted handle, so this copies no properties. The caller shares the
    // published tree and must not modify it.
    return uiCopy;
}

PresetIdentity HostStateCopies::identity() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    // All three strings are copied under one lock, so id, name and clean come from the same
    // publication.
    return identityCopy;
}

} // namespace vorant
