#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant::gallery
{
/** Renders the two pictures the picture skins draw (resources/logos): the wordmark,
    510 x 93, and the logo mark, 171 x 184, both RGBA. Kept with the gallery so the
    artwork can be made again from its vector description. */
juce::Image renderWordmarkArt();
juce::Image renderLogoMarkArt();
} // namespace vorant::gallery
