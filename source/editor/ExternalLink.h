#pragma once

#include <juce_core/juce_core.h>

/** Handing a web page or an e-mail address to the desktop. Only the plainest forms are
    accepted: what is handed over can never be read as more than one address by a shell,
    a browser's command line or the desktop's handler, and a link that is not in that form
    is refused instead of being cleaned up. */
namespace vorant
{
/** "http://" or "https://", a host of letters, digits, dots and hyphens (starting with a
    letter or digit), an optional ":" and port number, and an optional path starting with
    "/" of letters, digits and the characters - . _ ~ % /. */
bool isWebLink (const juce::String& link);

/** local@domain: a local part of letters, digits and . _ % + -, and a domain of at least
    two dot-separated labels of letters, digits and hyphens, each starting with a letter or
    digit. */
bool isMailAddress (const juce::String& address);

/** Opens an isWebLink address in the default browser, or starts an e-mail for "mailto:"
    followed by an isMailAddress, with the desktop's mail program. Anything else is refused.
    Returns whether the handler was started (not whether it then succeeded). The handler
    runs detached and is never waited for. Message thread. */
bool openExternalLink (const juce::String& link);
} // namespace vorant
