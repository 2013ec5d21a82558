#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The update list: one small JSON document on the maker's website naming the newest
    release, with a detached RSA signature beside it. The program believes the list only
    when the signature verifies against the public key it carries and every field passes the
    rules below; otherwise nothing of the list is used. Pure functions, safe on any thread. */
namespace vorant::update
{
/** Bytes placed ahead of the list text before it is hashed for the signature; the signing
    tool puts the same ten ASCII bytes in front (README, "Signing an update list"). */
inline constexpr const char* signingPrefix = "VORANT-UL1";

/** At most this much of the list and of its signature is read. */
inline constexpr int maxListBytes = 262144;
inline constexpr int maxSignatureBytes = 4096;

/** The list's signature key must be at least this long. */
inline constexpr int minKeyBits = 2048;

/** The largest setup program a list may name (1 GiB). */
inline constexpr juce::int64 maxSetupSize = 1073741824;

/** One offered release, as a verified list names it. */
struct UpdateInfo
{
    juce::String version;
    juce::String date;   // as the list gives it, at most 32 characters; shown nowhere
    juce::String file;   // setup program's file name, isValidSetupFileName
    juce::String sha256; // 64 lower-case hexadecimal digits
    juce::int64 size = 0;
    juce::String notesEn, notesRu, notesEs;

    /** Whether file is an existing file (not a folder) of exactly size bytes whose SHA-256,
        computed while streaming it, is sha256. */
    bool matchesFile (const juce::File& file) const;
};

/** The signature text's bytes: white space removed first, '-' and '_' read as '+' and '/',
    '=' padding optional. Nothing for any other character or a malformed end. */
std::optional<juce::MemoryBlock> decodeSignature (const juce::String& text);

/** The modulus of a key text "exponent,modulus" (both hexadecimal); zero when the text is
    not of that form. */
juce::BigInteger keyModulus (const juce::String& keyText);

/** The value a signature of message (the UTF-8 text that was hashed: the prefix followed
    by the list) must turn into under the public key, for a modulus of k bytes: 0x01, k - 35
    bytes 0xFF, 0x00 and the 32 bytes of the message's SHA-256, big-endian. This is PKCS #1
    v1.5 padding of type 1 around the bare digest, without a DigestInfo. Zero for k < 64. */
juce::BigInteger expectedSignatureValue (const juce::String& message, int k);

/** Whether signatureText is a valid signature of prefix + listText under keyText. The
    signature's bytes are the signature value with the least significant byte first, 1 to
    1024 of them; the value must be above 0 and below the modulus, and the modulus must have
    at least minKeyBits bits. */
bool verifyListSignature (const juce::String& prefix, const juce::String& listText, const juce::String& signatureText,
                          const juce::String& keyText);

/** The release the list names, when the signature verifies (the JSON is not looked at
    before) and every field passes its rule: "format" 1; "version" isValidVersion;
    "setup" an object with "file" isValidSetupFileName, "sha256" 64 hexadecimal digits in
    either case, "size" 1 to maxSetupSize; optional "date" cut to 32 and "notes" "en", "ru",
    "es" cut to 1200 characters. Nothing otherwise. */
std::optional<UpdateInfo> parseUpdateList (const juce::String& listText, const juce::String& signatureText,
                                           const juce::String& keyText);

/** 1 to 27 characters, only digits and '.', 1 to 4 parts of 1 to 6 digits each. */
bool isValidVersion (const juce::String& version);

/** -1, 0 or 1 as a is below, equal to or above b, part by part as numbers; a missing part
    counts 0, so "1.3" equals "1.3.0" and "1.10" is above "1.9". */
int compareVersions (const juce::String& a, const juce::String& b);

/** offered is a valid version above current. */
bool isNewerVersion (const juce::String& offered, const juce::String& current);

/** What a check does with a verified list. */
enum class OfferDecision : int
{
    upToDate = 0, // nothing newer than the running version
    skipped = 1,  // the user skipped exactly this version, and the check is automatic
    offer = 2
};

/** The decision for offered against the running version current, the version the user
    skipped (may be empty or not a version, then nothing is skipped) and whether the user
    asked (a manual check offers a skipped version too). */
OfferDecision offerDecision (const juce::String& offered, const juce::String& current, const juce::String& skip,
                             bool manual);

/** A plain file name ending in ".exe", at most 100 characters of a-z A-Z 0-9 _ . -, not
    starting with '.' and holding no "..". */
bool isValidSetupFileName (const juce::String& name);

/** The release notes for a language code: Russian or Spanish when the code asks for them
    and they are not empty, English otherwise. */
juce::String notesFor (const UpdateInfo& info, const juce::String& languageCode);
} // namespace vorant::update
