#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vorant::test
{
/** Writes image to file as PNG, replacing what was there; returns whether it all worked. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

/** False for a picture with next to nothing drawn on it, one colour or a smooth gradient: a
    paint path broke. Drawn lines, text and shapes have edges: it looks for sampled pixels whose
    colour jumps by more than 24 in a channel within two pixels across or down, and wants them at
    one sample in a hundred (and 20 at least), which no gradient has. */
inline bool hasContent (const juce::Image& image)
{
    const auto jumps = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) > 24 || std::abs ((int) a.getGreen() - (int) b.getGreen()) > 24
               || std::abs ((int) a.getBlue() - (int) b.getBlue()) > 24 || std::abs ((int) a.getAlpha() - (int) b.getAlpha()) > 24;
    };
    int samples = 0, edges = 0;
    for (int y = 0; y + 2 < image.getHeight(); y += 3)
        for (int x = 0; x + 2 < image.getWidth(); x += 3)
        {
            const auto here = image.getPixelAt (x, y);
            ++samples;
            edges += jumps (here, image.getPixelAt (x + 2, y)) || jumps (here, image.getPixelAt (x, y + 2)) ? 1 : 0;
        }
    return edges >= std::max (20, samples / 100);
}
/** A gallery program's one argument: the folder its pictures go to, created. An empty File,
    with the reason on stderr, when the arguments are not just that folder or it cannot be made. */
inline juce::File galleryFolder (int argc, char** argv, const char* program)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << program << " <folder>\n";
        return {};
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (folder.createDirectory())
        return folder;

    std::cerr << "cannot create " << folder.getFullPathName() << "\n";
    return {};
}

/** Points the Documents folder of a gallery program that builds editors (which read the
    settings file) at the folder "documents" beside its pictures; false when it cannot. */
inline bool useGalleryDocuments (const juce::File& galleryFolder)
{
    const auto documents = galleryFolder.getChildFile ("documents");
    if (galleryFolder == juce::File() || ! documents.createDirectory())
        return false;
    ::setenv ("VORANT_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);
    return true;
}
} // namespace vorant::test
