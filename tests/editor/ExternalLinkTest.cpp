/*
 * Checks which addresses the program will hand to the desktop, and in what form they arrive there.
 * The first test runs a table of texts through the two predicates, isWebLink and isMailAddress.
 * The second calls openExternalLink with a fake opener in place and compares the arguments that
 * opener received, so it covers the whole path from text to launched command.
 */
#include "OverlayTestSupport.h"
#include "editor/ExternalLink.h"

#include <gtest/gtest.h>

using namespace vorant;

TEST (ExternalLink, OnlyPlainWebAndMailAddressesAreAccepted)
{
    // The rows pin rules that are easy to loosen by accident. The scheme must be lower case, a
    // colon after the host needs digits (:8080 passes, : and :80a fail), and a query or fragment
    // is refused. An international host passes in its xn-- form but not as raw UTF-8. A web host
    // may lack a dot, as localhost does, while support@localhost fails as a mail address.
    const struct
    {
        // Holding the predicate in the row lets both share one table; the failure message compares
        // this pointer to tell which one was run.
        bool (*accepts) (const juce::String&);
        const char* text;
        bool accepted;
    } cases[] = {
        { isWebLink, "https://www.example.com/", true },
        { isWebLink, "http://example.com", true },
        { isWebLink, "https://example.com:8080/a/b_c-d~e%20f/", true },
        { isWebLink, "https://localhost/", true },
        { isWebLink, "", false },
        { isWebLink, "www.example.com", false },
        { isWebLink, "ftp://example.com/", false },
        { isWebLink, "file:///etc/passwd", false },
        { isWebLink, "javascript:alert(1)", false },
        { isWebLink, "HTTPS://EXAMPLE.COM/", false },
        { isWebLink, "https://", false },
        { isWebLink, "https:///path", false },
        { isWebLink, "https://-example.com/", false },
        { isWebLink, "https://.example.com/", false },
        { isWebLink, "https://example.com:/", false },
        { isWebLink, "https://example.com:80a/", false },
        { isWebLink, "https://user@example.com/", false },
        { isWebLink, "https://exa mple.com/", false },
        { isWebLink, "https://example.com/a b", false },
        { isWebLink, "https://example.com/\"; rm -rf ~; \"", false },
        { isWebLink, "https://example.com/$(id)", false },
        { isWebLink, "https://example.com/`id`", false },
        { isWebLink, "https://example.com/a\\b", false },
        { isWebLink, "https://example.com/?q=1&x=2", false },
        { isWebLink, "https://example.com/#top", false },
        { isWebLink, "https://example.com/\n", false },
        { isWebLink, "https://xn--e1afmkfd.xn--p1ai/", true },
        { isWebLink, "https://\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.\xd1\x80\xd1\x84/", false },
        { isMailAddress, "support@example.com", true },
        { isMailAddress, "first.last+tag_1%x@mail.example.co.uk", true },
        { isMailAddress, "a@b-c.de", true },
        { isMailAddress, "", false },
        { isMailAddress, "support", false },
        { isMailAddress, "support@localhost", false },
        { isMailAddress, "@example.com", false },
        { isMailAddress, "support@", false },
        { isMailAddress, "a@@example.com", false },
        { isMailAddress, "a@b@example.com", false },
        { isMailAddress, "a b@example.com", false },
        { isMailAddress, "a\"@example.com", false },
        { isMailAddress, "a$(id)@example.com", false },
        { isMailAddress, "a@-example.com", false },
        { isMailAddress, "a@example..com", false },
        { isMailAddress, "a@example.com.", false },
        { isMailAddress, "a@exa_mple.com", false },
        { isMailAddress, "a@example.com?subject=x", false },
        { isMailAddress, "mailto:a@example.com", false },
    };

    // The texts are decoded as UTF-8 because one row holds Cyrillic letters as raw bytes.
    for (const auto& c : cases)
        EXPECT_EQ (c.accepts (juce::String::fromUTF8 (c.text)), c.accepted)
            << (c.accepts == isWebLink ? "web link " : "mail address ") << c.text;
}

TEST (ExternalLink, HandsExactlyTheOneAddressToTheDesktopAndRefusesTheRest)
{
    test::FakeDesktopOpener opener;

    EXPECT_TRUE (openExternalLink ("https://www.example.com/manual/"));
    // The comparison covers the whole text, so an altered address or an extra argument fails too.
    EXPECT_EQ (opener.nextArguments(), "https://www.example.com/manual/\n");

    EXPECT_TRUE (openExternalLink ("mailto:support@example.com"));
    EXPECT_EQ (opener.nextArguments(), "mailto:support@example.com\n");

    for (const char* refused : { "support@example.com", "mailto:", "mailto:a$(touch x)@example.com", "mailto:a@example.com?body=x",
                                 "file:///etc/passwd", "https://example.com/\"; id; \"", "" })
        EXPECT_FALSE (openExternalLink (refused)) << refused;
}
