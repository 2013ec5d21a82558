#pragma once

#include <juce_graphics/juce_graphics.h>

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

/** False for a picture that is one colour nearly everywhere: a paint path broke. */
inline bool hasContent (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    int differing = 0;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            differing += image.getPixelAt (x, y) != first ? 1 : 0;
    return differing > 1000;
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
