#pragma once

// Small pieces every part of the CLAP client uses.

#include "ClapAbi.h"

#include <juce_core/juce_core.h>

namespace vorant::clap
{

/** The host's extension `id`, or null when the host does not offer it. */
template <typename T>
const T* hostExtension (const clap_host& host, const char* id)
{
    return host.get_extension != nullptr ? static_cast<const T*> (host.get_extension (&host, id)) : nullptr;
}

/** Copies `text` as UTF-8 into a fixed-size field of a CLAP structure, always terminated. */
inline void copyString (char* dest, size_t capacity, const juce::String& text)
{
    if (capacity == 0)
        return;

    text.copyToUTF8 (dest, capacity);
    dest[capacity - 1] = 0;
}

} // namespace vorant::clap
