/*
 * Verifies the signed text of an update list, turns it into an UpdateInfo, and decides from
 * version numbers whether to offer it. parseUpdateList has verifyListSignature succeed before any
 * JSON is parsed, then checks the fields the download relies on. The signature is RSA:
 * decodeSignature yields a number that, raised to the key's exponent modulo its modulus, must
 * equal the one expectedSignatureValue builds from the text's SHA-256. matchesFile later holds the
 * downloaded file against the accepted size and digest. The functions share no mutable state.
 */
#include "UpdateList.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace vorant::update
{
namespace
{
    constexpr int maxSignatureValueBytes = 1024;
    constexpr int maxDateLength = 32;
    constexpr int maxNotesLength = 1200;
    // The total follows from the other two limits: four parts of six digits and three dots make
    // 27.
    constexpr int maxVersionLength = 27, maxVersionParts = 4, maxVersionPartLength = 6;
    constexpr int maxFileNameLength = 100;
    constexpr int sha256HexLength = 64;

    bool isHexText (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF");
    }

    /** The exponent and the modulus of a key text "exponent,modulus", or false. */
    bool parseKey (const juce::String& keyText, juce::BigInteger& exponent, juce::BigInteger& modulus)
    {
        // The split is at the first comma, so a second one lands in the modulus text and fails the
        // hexadecimal test. "11,ab" gives exponent 17 and modulus 171.
        const auto exponentText = keyText.upToFirstOccurrenceOf (",", false, false);
        const auto modulusText = keyText.fromFirstOccurrenceOf (",", false, false);
        if (! keyText.containsChar (',') || ! isHexText (exponentText) || ! isHexText (modulusText))
            return false;

        exponent.parseString (exponentText, 16);
        modulus.parseString (modulusText, 16);
        return true;
    }

    int base64Value (juce::juce_wchar c)
    {
        if (c >= 'A' && c <= 'Z') return (int) (c - 'A');
        if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 26;
        if (c >= '0' && c <= '9') return (int) (c - '0') + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    }

    juce::String cut (const juce::var& value, int maxLength)
    {
        // Longer text is shortened, not refused; a missing property becomes an empty string.
        return value.toString().substring (0, maxLength);
    }

    juce::StringArray versionParts (const juce::String& version)
    {
        juce::StringArray parts;
        parts.addTokens (version, ".", {});
        return parts;
    }
} // namespace

bool UpdateInfo::matchesFile (const juce::File& candidate) const
{
    // The size is compared first, so a file of the wrong length is never hashed.
    if (candidate == juce::File() || ! candidate.existsAsFile() || candidate.getSize() != size)
        return false;

    juce::FileInputStream in (candidate);
    if (! in.openedOk())
        return false;

    // Streamed in blocks: a setup program may be as large as maxSetupSize.
    const juce::SHA256 digest (in);
    // The position after hashing shows how much was read, so a file whose length changed since the
    // size test fails too. parseUpdateList stores the digest in lower case, as toHexString writes
    // it.
    return in.getPosition() == size && digest.toHexString() == sha256;
}

std::optional<juce::MemoryBlock> decodeSignature (const juce::String& text)
{
    // Accepts the standard and the URL alphabet, with or without padding: 342 characters gain two
    // '=' and decode to 256 bytes. A length of 4n + 1 gains three, which the loop refuses.
    auto s = text.removeCharacters (" \t\r\n").replaceCharacter ('-', '+').replaceCharacter ('_', '/');
    while (s.length() % 4 != 0)
        s << '=';

    juce::MemoryOutputStream out;
    const int length = s.length();
    for (int group = 0; group < length; group += 4)
    {
        int values[4];
        int padding = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto c = s[group + i];
            if (c == '=')
            {
                // Padding only ends the last group, and never covers more than two places.
                if (group + 4 != length || i < 2)
                    return std::nullopt;
                ++padding;
                values[i] = 0;
                continue;
            }
            // Once a '=' has been seen, nothing but '=' may follow in the group.
            if (padding > 0 || (values[i] = base64Value (c)) < 0)
                return std::nullopt;
        }

        // Four 6-bit values make 24 bits: "TWFu" is 19, 22, 5, 46, or 0x4D616E, the bytes of
        // "Man". One '=' drops the last byte, two drop the last two.
        const auto bits = (juce::uint32) ((values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3]);
        out.writeByte ((char) (bits >> 16));
        if (padding < 2)
            out.writeByte ((char) ((bits >> 8) & 0xff));
        if (padding < 1)
            out.writeByte ((char) (bits & 0xff));
    }

    return out.getMemoryBlock();
}

juce::BigInteger keyModulus (const juce::String& keyText)
{
    juce::BigInteger exponent, modulus;
    // A malformed key gives zero.
    if (! parseKey (keyText, exponent, modulus))
        return {};
    return modulus;
}

juce::BigInteger expectedSignatureValue (const juce::String& message, int k)
{
    constexpr int digestBytes = 32, fixedBytes = 3 + digestBytes;
    // The smallest accepted k, 64, leaves 29 bytes of 0xFF; a smaller one gives zero.
    if (k < 64)
        return {};

    const auto* utf8 = message.toRawUTF8();
    const auto digest = juce::SHA256 (utf8, std::strlen (utf8)).getRawData();

    // Big-endian: 0x01, k - 35 bytes 0xFF, 0x00, the digest (k - 1 bytes in all).
    juce::MemoryBlock block ((size_t) (k - 1), false);
    // With k = 256 the block has 255 bytes: 0x01 at 0, 0xFF at 1 to 221, 0x00 at 222 and the
    // digest at 223 to 254. Being one byte shorter than the modulus keeps the value below it, so a
    // result modulo n can equal it.
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    bytes[0] = 0x01;
    std::memset (bytes + 1, 0xff, (size_t) (k - fixedBytes));
    bytes[k - fixedBytes + 1] = 0x00;
    std::memcpy (bytes + k - digestBytes - 1, digest.getData(), (size_t) digestBytes);

    // loadFromMemoryBlock reads the least significant byte first.
    juce::MemoryBlock reversed (block.getSize());
    auto* out = static_cast<juce::uint8*> (reversed.getData());
    for (size_t i = 0; i < block.getSize(); ++i)
        out[i] = bytes[block.getSize() - 1 - i];

    juce::BigInteger value;
    value.loadFromMemoryBlock (reversed);
    return value;
}

bool verifyListSignature (const juce::String& prefix, const juce::String& listText, const juce::String& signatureText,
                          const juce::String& keyText)
{
    juce::BigInteger e, n;
    if (! parseKey (keyText, e, n) || e.isZero())
        return false;

    const auto decoded = decodeSignature (signatureText);
    if (! decoded.has_value() || decoded->getSize() < 1 || decoded->getSize() > (size_t) maxSignatureValueBytes)
        return false;

    const int bits = n.getHighestBit() + 1;
    if (bits < minKeyBits)
        return false;
    // Rounds up to whole bytes: 2048 bits give 256, 2049 give 257.
    const int k = (bits + 7) / 8;

    // The signature's bytes come least significant first, as loadFromMemoryBlock reads them.
    juce::BigInteger s;
    s.loadFromMemoryBlock (*decoded);
    // s + n would give the same result as s, so only the value below the modulus is accepted.
    if (s.isZero() || s >= n)
        return false;

    auto m = s;
    m.exponentModulo (e, n);
    // Comparing whole numbers checks padding, separator and digest together, with no parsing of
    // the recovered block.
    return m == expectedSignatureValue (prefix + listText, k);
}

std::optional<UpdateInfo> parseUpdateList (const juce::String& listText, const juce::String& signatureText,
                                           const juce::String& keyText)
{
    // The list is verified exactly as received; only the signature is trimmed, since a changed
    // space in the list would change its digest.
    if (! verifyListSignature (signingPrefix, listText, signatureText.trim(), keyText))
        return std::nullopt;

    const auto root = juce::JSON::parse (listText);
    if (! root.isObject() || (int) root.getProperty ("format", {}) != 1)
        return std::nullopt;

    const auto setup = root.getProperty ("setup", {});
    if (! setup.isObject())
        return std::nullopt;

    // Notes are optional: without them all three texts stay empty and the list is still accepted.
    const auto notes = root.getProperty ("notes", {});
    UpdateInfo info;
    info.version = root.getProperty ("version", {}).toString();
    info.date = cut (root.getProperty ("date", {}), maxDateLength);
    info.file = setup.getProperty ("file", {}).toString();
    info.sha256 = setup.getProperty ("sha256", {}).toString().toLowerCase();
    info.size = (juce::int64) setup.getProperty ("size", {});
    info.notesEn = cut (notes.getProperty ("en", {}), maxNotesLength);
    info.notesRu = cut (notes.getProperty ("ru", {}), maxNotesLength);
    info.notesEs = cut (notes.getProperty ("es", {}), maxNotesLength);

    if (! isValidVersion (info.version) || ! isValidSetupFileName (info.file))
        return std::nullopt;
    if (info.sha256.length() != sha256HexLength || ! info.sha256.containsOnly ("0123456789abcdef"))
        return std::nullopt;
    // A missing size reads as 0 and is refused here.
    if (info.size < 1 || info.size > maxSetupSize)
        return std::nullopt;
    return info;
}

bool isValidVersion (const juce::String& version)
{
    if (version.isEmpty() || version.length() > maxVersionLength || ! version.containsOnly ("0123456789."))
        return false;

    const auto parts = versionParts (version);
    if (parts.size() > maxVersionParts)
        return false;
    // Empty parts are kept by the split, so "1..2" is refused.
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > maxVersionPartLength)
            return false;
    return true;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto pa = versionParts (a), pb = versionParts (b);
    for (int i = 0; i < juce::jmax (pa.size(), pb.size()); ++i)
    {
        // Parts compare as numbers, so 1.10 is newer than 1.9. An index past the end gives an
        // empty string, which reads as 0, so 1.2 equals 1.2.0.
        const auto x = pa[i].getLargeIntValue(), y = pb[i].getLargeIntValue();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion (const juce::String& offered, const juce::String& current)
{
    return isValidVersion (offered) && compareVersions (offered, current) > 0;
}

OfferDecision offerDecision (const juce::String& offered, const juce::String& current, const juce::String& skip,
                             bool manual)
{
    if (! isNewerVersion (offered, current))
        return OfferDecision::upToDate;
    // A skip covers just the version it names: with 1.2 skipped, 1.3 is still offered. A manual
    // check ignores it, and so does a skip text that is no valid version.
    if (manual || ! isValidVersion (skip) || compareVersions (offered, skip) != 0)
        return OfferDecision::offer;
    return OfferDecision::skipped;
}

bool isValidSetupFileName (const juce::String& name)
{
    // No slash or backslash is allowed, so the name stays a single entry when runUpdateJob appends
    // it to its folder. The ending is case-sensitive: "Setup.EXE" is refused.
    return name.endsWith (".exe") && name.length() <= maxFileNameLength && ! name.startsWithChar ('.')
           && ! name.contains ("..")
           && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-");
}

juce::String notesFor (const UpdateInfo& info, const juce::String& languageCode)
{
    if (languageCode == "ru" && info.notesRu.isNotEmpty())
        return info.notesRu;
    if (languageCode == "es" && info.notesEs.isNotEmpty())
        return info.notesEs;
    // English also stands in when the notes in the chosen language are empty.
    return info.notesEn;
}
} // namespace vorant::update
