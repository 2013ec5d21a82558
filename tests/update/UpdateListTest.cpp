/*
 * Exercises the functions that judge an update list: version syntax and order, the offer decision,
 * setup file names, the choice of notes, Base64 signature text, then signature checking and
 * parsing of whole lists. The early tests are plain tables of input and expected answer with no
 * shared state. The signature tests share one key pair: a test builds a list text, signs exactly
 * that text and hands text, signature and public key to the verifier or the parser. A list must
 * therefore be edited before it is signed, unless the test is about the edit breaking the
 * signature.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateList.h"

#include <gtest/gtest.h>

using namespace vorant;
using namespace vorant::update;

TEST (UpdateList, VersionRules)
{
    // The rows fix the grammar: one to four parts, no part empty, digits only, at most six digits
    // to a part. "123456.0" sits on that last limit and "1234567" is one digit over it.
    const struct
    {
        const char* version;
        bool valid;
    } cases[] = {
        { "1.2.0", true }, { "1", true }, { "1.2.3.4", true }, { "123456.0", true }, { "0.0.0.0", true },
        { "1.2.0.0.1", false }, { "1..3", false }, { ".1", false }, { "1.", false }, { "", false }, { ".", false },
        { "1234567", false }, { "1.2a", false }, { "1.2 ", false }, { "-1.2", false }, { "v1.2", false },
        { "123456.123456.123456.12", true },  // 23 characters
        { "1.2.3.4567890123456789012", false }, // 25 characters, a part of 19 digits
    };
    for (const auto& c : cases)
        EXPECT_EQ (isValidVersion (c.version), c.valid) << c.version;

    // Length counts: 27 characters pass the length rule, 28 never do.
    EXPECT_FALSE (isValidVersion ("1234567.1.1.1"));
    // Four parts of six digits and three dots make 4 * 6 + 3 = 27, so substring returns the whole
    // text. This is the longest text the part rules allow at all.
    EXPECT_TRUE (isValidVersion (juce::String ("111111.222222.333333.444444").substring (0, 27)));
    EXPECT_FALSE (isValidVersion ("111111.222222.333333.4444445"));
}

TEST (UpdateList, VersionsCompareAsNumbersPartByPart)
{
    // Parts that one side lacks count as 0, so 1.3 equals 1.3.0. Each part is read as a number: 10
    // is above 9 although "10" sorts before "9" as text, and 02 equals 2. The first part that
    // differs decides, so 123456.0 beats 123455.999999.
    const struct
    {
        const char *a, *b;
        int expected;
    } cases[] = {
        { "1.3", "1.3.0", 0 }, { "1.3.0.0", "1.3", 0 }, { "1.10", "1.9", 1 }, { "1.9", "1.10", -1 }, { "1.2.0", "1.2.1", -1 },
        { "2", "1.99.99", 1 }, { "1.02", "1.2", 0 }, { "1.2.0.1", "1.2", 1 }, { "123456.0", "123455.999999", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;

    // Newer means strictly above, and the text offered must also pass the syntax rules, which
    // comparison alone does not ask for.
    EXPECT_TRUE (isNewerVersion ("1.10", "1.9"));
    EXPECT_FALSE (isNewerVersion ("1.2.0", "1.2.0"));
    EXPECT_FALSE (isNewerVersion ("1..3", "1.2.0")); // not a version, however it compares
    EXPECT_FALSE (isNewerVersion ("1.2.0.0.1", "1.2.0"));
}

TEST (UpdateList, OfferDecisionSkipsOnlyTheSkippedVersionInAutomaticChecks)
{
    // The installed version is 1.2.0 in all rows; it is passed in the call below. Whether the
    // offer is newer counts before the skip does: 1.1 with 1.1 skipped is up to date, not skipped.
    // The skip text must itself be a valid version to have an effect.
    const struct
    {
        const char *offered, *skip;
        bool manual;
        OfferDecision expected;
    } cases[] = {
        { "1.3", "", false, OfferDecision::offer },
        { "1.3", "1.3.0", false, OfferDecision::skipped }, // numerically equal
        { "1.3", "1.3.0", true, OfferDecision::offer },    // a manual check offers it anyway
        { "1.3", "1.2.9", false, OfferDecision::offer },
        { "1.4", "1.3", false, OfferDecision::offer },     // the next one is offered as usual
        { "1.3", "abc", false, OfferDecision::offer },     // not a version: never skips
        { "1.3", "1..3", false, OfferDecision::offer },
        // Not versions either, though read piece by piece as numbers they equal the offer.
        { "1.3", "1.3a", false, OfferDecision::offer },
        { "1.3", "1.3.", false, OfferDecision::offer },
        { "1.3", "1.3-beta", false, OfferDecision::offer },
        { "1.3", " 1.3", false, OfferDecision::offer },
        { "1.3", "1.3.0.0.0", false, OfferDecision::offer },
        { "1.2.0", "", false, OfferDecision::upToDate },
        { "1.2.0", "", true, OfferDecision::upToDate },
        { "1.1", "1.1", false, OfferDecision::upToDate },
        { "1.2.0.0.1", "", true, OfferDecision::upToDate }, // not a version
    };
    for (const auto& c : cases)
        EXPECT_EQ (offerDecision (c.offered, "1.2.0", c.skip, c.manual), c.expected)
            << c.offered << " skip " << c.skip << (c.manual ? " manual" : " automatic");
}

TEST (UpdateList, SetupFileNameRules)
{
    // The name has to be one plain ASCII file name: no folder, no blank, no leading dot, no two
    // dots in a row, and the suffix in lower case. The last row holds an accented letter as two
    // UTF-8 bytes, which is why the loop decodes the names with fromUTF8.
    const struct
    {
        const char* name;
        bool valid;
    } cases[] = {
        { "Setup-1.3_x64.exe", true }, { "a.exe", true }, { "VORANT.exe", true },
        { "Setup.EXE", false }, { "Setup.Exe", false }, { "../Setup.exe", false }, { "dir/Setup.exe", false },
        { "dir\\Setup.exe", false }, { "Setup 1.3.exe", false }, { ".Setup.exe", false }, { "Setup..exe", false },
        { "Setup.exe.txt", false }, { "", false }, { ".exe", false }, { "Setup\xc3\xa9.exe", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isValidSetupFileName (juce::String::fromUTF8 (c.name)), c.valid) << c.name;

    // 96 letters and the four characters of ".exe" give 100, the longest name accepted. One more
    // letter in front makes 101.
    const auto longest = juce::String::repeatedString ("a", 96) + ".exe";
    EXPECT_TRUE (isValidSetupFileName (longest));
    EXPECT_FALSE (isValidSetupFileName ("a" + longest));
}

TEST (UpdateList, NotesFollowTheLanguageWhenThereAreAny)
{
    UpdateInfo info;
    info.notesEn = "English";
    info.notesRu = "Russian";
    // Two different causes lead to English: a language whose notes are empty, as Spanish is at
    // first, and a code with no notes field at all, as "de". Filling notesEs changes only the
    // first.
    EXPECT_EQ (notesFor (info, "ru"), "Russian");
    EXPECT_EQ (notesFor (info, "es"), "English"); // no Spanish notes
    EXPECT_EQ (notesFor (info, "en"), "English");
    EXPECT_EQ (notesFor (info, "de"), "English");
    info.notesEs = "Spanish";
    EXPECT_EQ (notesFor (info, "es"), "Spanish");
}

TEST (UpdateList, SignatureTextDecodesStrictBase64InBothAlphabets)
{
    // Padding may be left out, but if present it has to complete the last group of four and
    // nothing may follow it. "QQ" carries 12 bits, enough for one byte, while a lone "Q" carries 6
    // and is refused. White space is skipped anywhere. "-_-_" and "+/+/" are the same values 62,
    // 63, 62, 63, hence the same three bytes fb ff bf.
    const struct
    {
        const char* text;
        const char* bytes; // nullptr: refused
    } cases[] = {
        { "QQ==", "A" }, { "QQ", "A" }, { "QUI", "AB" }, { "QUJD", "ABC" }, { " Q U\r\nJ D\t", "ABC" }, { "", "" },
        { "Pz8_", "???" }, { "Pz8/", "???" }, { "-_-_", "\xfb\xff\xbf" }, { "+/+/", "\xfb\xff\xbf" },
        { "Q", nullptr }, { "Q===", nullptr }, { "QQ=A", nullptr }, { "QQ==QQ==", nullptr }, { "QU!D", nullptr },
        { "QUJD=", nullptr },
    };
    for (const auto& c : cases)
    {
        // An empty text decodes to a block of no bytes, which is not the same as a refusal; only
        // has_value tells the two apart.
        const auto decoded = decodeSignature (c.text);
        if (c.bytes == nullptr)
        {
            EXPECT_FALSE (decoded.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE (decoded.has_value()) << c.text;
        EXPECT_EQ (std::string (static_cast<const char*> (decoded->getData()), decoded->getSize()), std::string (c.bytes)) << c.text;
    }
}

//==============================================================================
/** One key pair made by openssl for the whole suite. */
class UpdateListSignature : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { signer = std::make_unique<test::OpensslSigner>(); }
    static void TearDownTestSuite() { signer.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so a key pair that could not be
    // made shows as the signer's own error rather than as a string of failed verifications.
    void SetUp() override { ASSERT_TRUE (signer->error().isEmpty()) << signer->error(); }

    static std::unique_ptr<test::OpensslSigner> signer;
};

std::unique_ptr<test::OpensslSigner> UpdateListSignature::signer;

TEST_F (UpdateListSignature, OpensslSignaturesVerifyInEveryTextForm)
{
    const auto list = test::listJson ("1.3");
    const auto signature = signer->sign (list);
    ASSERT_TRUE (signer->error().isEmpty()) << signer->error();

    juce::String wrapped;
    // substring stops at the end of the text, so the last line may be shorter than 64 characters.
    // The line breaks land inside the signature, where the trim further down cannot reach them.
    for (int i = 0; i < signature.length(); i += 64)
        wrapped << signature.substring (i, i + 64) << "\r\n";
    // Made from the wrapped form, so this text has both line breaks and missing padding.
    const auto unpadded = wrapped.removeCharacters ("=");
    const auto urlSafe = signature.replaceCharacter ('+', '-').replaceCharacter ('/', '_');

    for (const auto& text : { signature, wrapped, unpadded, urlSafe, "  " + signature + "\n" })
        EXPECT_TRUE (verifyListSignature (signingPrefix, list, text.trim(), signer->publicKey())) << text;

    // Zero bytes after the most significant one keep the value: up to 1024 bytes it
    // verifies, one byte more is refused before any arithmetic.
    auto bytes = test::OpensslSigner::reversed (signer->signatureBytes (list));
    // The bytes were reversed to run from the least significant to the most significant, so zeros
    // appended here are leading zeros of the number. The second argument makes setSize fill the
    // new bytes with zero; without it their content would be undefined and the value would change.
    bytes.setSize (1024, true);
    EXPECT_TRUE (verifyListSignature (signingPrefix, list, juce::Base64::toBase64 (bytes.getData(), bytes.getSize()), signer->publicKey()));
    bytes.setSize (1025, true);
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, juce::Base64::toBase64 (bytes.getData(), bytes.getSize()), signer->publicKey()));
}

TEST_F (UpdateListSignature, AnythingButTheSignedBytesUnderTheKeyIsRefused)
{
    const auto list = test::listJson ("1.3");
    const auto signature = signer->sign (list);
    ASSERT_TRUE (verifyListSignature (signingPrefix, list, signature, signer->publicKey()));

    // One byte of the list changed, or the list signed without the prefix or under another.
    auto changed = list;
    changed = changed.replaceSection (changed.indexOf ("1.3"), 3, "1.4");
    EXPECT_FALSE (verifyListSignature (signingPrefix, changed, signature, signer->publicKey()));
    // The key is the right one in both signatures; only the prefix differs. As the prefix belongs
    // to the signed bytes, a signature made under another one does not carry over to this list.
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, signer->sign (list, ""), signer->publicKey()));
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, signer->sign (list, "VORANT-UL2"), signer->publicKey()));

    // The signature in openssl's own byte order (most significant first) is not ours.
    const auto bigEndian = signer->signatureBytes (list);
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, juce::Base64::toBase64 (bigEndian.getData(), bigEndian.getSize()),
                                       signer->publicKey()));

    // s + n is the same value modulo n: only the rule s < n refuses it. n itself and 0 too.
    const auto n = signer->modulus();
    juce::BigInteger s;
    s.loadFromMemoryBlock (*decodeSignature (signature));
    // BigInteger reads and writes its least significant byte first, the order the signature uses,
    // so no reversal is needed. The sum may need one byte more than n, but longer blocks are
    // accepted up to 1024 bytes, so length is not what refuses it.
    for (auto value : { s + n, n })
    {
        const auto block = value.toMemoryBlock();
        EXPECT_FALSE (verifyListSignature (signingPrefix, list, juce::Base64::toBase64 (block.getData(), block.getSize()),
                                           signer->publicKey()))
            << value.toString (16);
    }
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, "AAAA", signer->publicKey())); // s = 0

    // Broken signature texts and key texts.
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, "", signer->publicKey()));
    // The key text is two numbers with a comma between them. In turn: a character outside both
    // Base64 alphabets, the comma removed, the first number set to 0 with the second kept, and a
    // second number that is not hexadecimal.
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, signature.replaceSection (10, 1, "*"), signer->publicKey()));
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, signature, signer->publicKey().replace (",", "")));
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, signature, "0," + signer->publicKey().fromFirstOccurrenceOf (",", false, false)));
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, signature, "10001,xyz"));
}

TEST_F (UpdateListSignature, KeysUnder2048BitsAreRefused)
{
    test::OpensslSigner shortKey (1024);
    ASSERT_TRUE (shortKey.error().isEmpty()) << shortKey.error();
    const auto list = test::listJson ("1.3");
    // The signature is made with the matching private key, so the key's length is left as the
    // reason to refuse. The parser is asked too, because it takes the key as an argument of its
    // own.
    EXPECT_FALSE (verifyListSignature (signingPrefix, list, shortKey.sign (list), shortKey.publicKey()));
    EXPECT_FALSE (parseUpdateList (list, shortKey.sign (list), shortKey.publicKey()).has_value());
}

TEST_F (UpdateListSignature, AVerifiedListGivesItsRelease)
{
    const auto sha = juce::String::repeatedString ("AB", 32);
    const auto longNotes = juce::String::repeatedString ("x", 1300);
    // The longest or largest values go in before signing. The size is 2^30, the greatest one
    // accepted, the date has 40 characters of which 32 are kept, and the notes have 1300 of which
    // 1200 are kept. The hash is given in upper case and comes back in lower case.
    const auto list = test::listJson ("1.3", "Setup-1.3_x64.exe", sha, 1073741824)
                          .replace ("2025-03-07", juce::String::repeatedString ("d", 40))
                          .replace ("Faster analyser.", longNotes);
    const auto info = parseUpdateList (list, signer->sign (list), signer->publicKey());
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->version, "1.3");
    EXPECT_EQ (info->file, "Setup-1.3_x64.exe");
    EXPECT_EQ (info->sha256, sha.toLowerCase());
    EXPECT_EQ (info->size, 1073741824);
    EXPECT_EQ (info->date, juce::String::repeatedString ("d", 32));
    EXPECT_EQ (info->notesEn, longNotes.substring (0, 1200));
    EXPECT_EQ (info->notesRu, juce::String::fromUTF8 ("Быстрее анализатор."));
    // A language without notes comes back as empty text, which is what makes notesFor fall back to
    // English.
    EXPECT_EQ (info->notesEs, "");
}

TEST_F (UpdateListSignature, ASignedListWithABadFieldGivesNothing)
{
    const auto sha = juce::String::repeatedString ("ab", 32);
    // The replace calls depend on the exact spacing of listJson's text. If that changes, nothing
    // is replaced, the list stays good and the row fails at the last check in the loop. The sizes
    // 0 and 1073741825 lie just outside the accepted range of 1 to 2^30.
    const struct
    {
        const char* what;
        juce::String list;
    } cases[] = {
        { "not JSON", "{\"format\": 1, \"version\": \"1.3\"" },
        { "not an object", "[1, 2]" },
        { "format 2", test::listJson ("1.3").replace ("\"format\": 1", "\"format\": 2") },
        { "no format", test::listJson ("1.3").replace ("\"format\": 1,", "") },
        { "five-part version", test::listJson ("1.2.0.0.1") },
        { "no version", test::listJson ("1.3").replace ("\"version\": \"1.3\",", "") },
        { "setup not an object", "{\"format\": 1, \"version\": \"1.3\", \"setup\": \"Setup.exe\"}" },
        { "upper-case suffix", test::listJson ("1.3", "Setup.EXE") },
        { "a path", test::listJson ("1.3", "../Setup.exe") },
        { "63 digits", test::listJson ("1.3", "Setup.exe", sha.substring (1)) },
        { "65 digits", test::listJson ("1.3", "Setup.exe", sha + "a") },
        { "not hexadecimal", test::listJson ("1.3", "Setup.exe", sha.replaceSection (0, 1, "g")) },
        { "size 0", test::listJson ("1.3", "Setup.exe", sha, 0) },
        { "size over 1 GiB", test::listJson ("1.3", "Setup.exe", sha, 1073741825) },
        { "negative size", test::listJson ("1.3", "Setup.exe", sha, -5) },
    };
    for (const auto& c : cases)
    {
        // Each bad list gets a signature of its own, and that is proved valid first. The parser's
        // refusal can then come only from the field, not from the signature.
        const auto signature = signer->sign (c.list);
        ASSERT_TRUE (verifyListSignature (signingPrefix, c.list, signature, signer->publicKey())) << c.what;
        EXPECT_FALSE (parseUpdateList (c.list, signature, signer->publicKey()).has_value()) << c.what;
    }

    // Values of another JSON type count as JUCE converts them.
    const auto asText = test::listJson ("1.3", "Setup.exe", sha, 5).replace ("\"size\": 5", "\"size\": \"5\"").replace ("\"format\": 1", "\"format\": \"1\"");
    const auto info = parseUpdateList (asText, signer->sign (asText), signer->publicKey());
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->size, 5);
}
