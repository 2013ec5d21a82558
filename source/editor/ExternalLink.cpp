#include "ExternalLink.h"

#include "settings/DesktopOpener.h"

namespace vorant
{
namespace
{
    const char* const lettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    bool isLabel (const juce::String& text, const char* alsoAllowed)
    {
        return text.isNotEmpty() && juce::CharacterFunctions::isLetterOrDigit (text[0])
               && text.containsOnly (juce::String (lettersAndDigits) + alsoAllowed);
    }

    bool isDomain (const juce::String& domain)
    {
        juce::StringArray labels;
        labels.addTokens (domain, ".", {});
        if (labels.size() < 2)
            return false;

        for (const auto& label : labels)
            if (! isLabel (label, "-"))
                return false;
        return true;
    }
} // namespace

bool isWebLink (const juce::String& link)
{
    juce::String rest;
    if (link.startsWith ("https://"))
        rest = link.substring (8);
    else if (link.startsWith ("http://"))
        rest = link.substring (7);
    else
        return false;

    const auto hostAndPort = rest.upToFirstOccurrenceOf ("/", false, false);
    const auto path = rest.fromFirstOccurrenceOf ("/", true, false);
    const auto host = hostAndPort.upToFirstOccurrenceOf (":", false, false);

    if (hostAndPort.containsChar (':'))
    {
        const auto port = hostAndPort.fromFirstOccurrenceOf (":", false, false);
        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;
    }

    return isLabel (host, ".-") && path.containsOnly (juce::String (lettersAndDigits) + "-._~%/");
}

bool isMailAddress (const juce::String& address)
{
    const auto at = address.indexOfChar ('@');
    if (at <= 0 || address.lastIndexOfChar ('@') != at)
        return false;

    const auto local = address.substring (0, at);
    return local.containsOnly (juce::String (lettersAndDigits) + "._%+-") && isDomain (address.substring (at + 1));
}

bool openExternalLink (const juce::String& link)
{
    // A web page goes to JUCE's browser launch, which falls back on the usual browsers
    // when the desktop has no opener; its shell only ever sees an address of the plain
    // characters checked here.
    if (isWebLink (link))
        return juce::URL (link).launchInDefaultBrowser();

    if (link.startsWith ("mailto:") && isMailAddress (link.substring (7)))
        return openWithDesktop (link);

    return false;
}
} // namespace vorant
