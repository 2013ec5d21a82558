#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace vorant::test
{
/** WCAG 2 relative luminance of an opaque colour. */
inline double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** WCAG 2 contrast ratio of two opaque colours, 1 to 21. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** What a text in a picture shows: the background (the commonest colour of its area), the
    text's colour (the pixel that differs most from the background: a glyph's core) and their
    contrast. An area without text has a ratio of about 1. */
struct TextContrast
{
    juce::Colour background, text;
    double ratio = 1.0;

    juce::String describe() const
    {
        return text.toDisplayString (false) + " on " + background.toDisplayString (false) + ", contrast "
               + juce::String (ratio, 2);
    }
};

inline TextContrast textContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    TextContrast result;
    const auto r = area.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).withAlpha ((juce::uint8) 255).getARGB()];
    int most = 0;
    for (const auto& [argb, n] : counts)
        if (n > most)
        {
            most = n;
            result.background = juce::Colour (argb);
        }
    for (const auto& [argb, n] : counts)
    {
        const double ratio = contrastRatio (juce::Colour (argb), result.background);
        if (ratio > result.ratio)
        {
            result.ratio = ratio;
            result.text = juce::Colour (argb);
        }
    }
    return result;
}

/** A text's contrast as WCAG measures it, free of how its glyphs were smoothed: the colour it
    was drawn in, laid over the background of its area in image, against that background. The
    background is the commonest colour of the area, as textContrast finds it, leaving out the
    cores of a nearly opaque text's glyphs (bold glyphs can fill most of a small area). */
inline TextContrast drawnTextContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour drawn)
{
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 12;
    };
    const auto r = area.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).withAlpha ((juce::uint8) 255).getARGB()];

    // A text drawn nearly opaque has cores of its own colour; fainter ones blend with what
    // is behind and leave no colour of their own to leave out.
    const bool opaque = drawn.getAlpha() >= 0xE0;
    TextContrast result;
    int most = 0;
    for (const auto& [argb, n] : counts)
    {
        const juce::Colour c (argb);
        if (n > most && ! (opaque && near (c, drawn.withAlpha ((juce::uint8) 255))))
        {
            most = n;
            result.background = c;
        }
    }
    result.text = result.background.overlaidWith (drawn);
    result.ratio = contrastRatio (result.text, result.background);
    return result;
}

/** JUCE's own file chooser as FileChooser builds it where the desktop offers none: a
    FileChooserDialogBox, on no parent, around a FileBrowserComponent that opens one file of
    the pattern in folder, with fileName typed into its file box; it takes the look-and-feel
    every top-level window takes, the default one. Built once the folder is listed. */
struct JuceFileChooser
{
    JuceFileChooser (const juce::String& title, const juce::File& folder, const juce::String& pattern, const juce::String& fileName,
                     const std::function<bool (const std::function<bool()>&)>& runMessagesUntil)
        : filter (pattern, "*", {}),
          browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder, &filter, nullptr),
          box (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
    {
        box.setSize (600, 500); // the size FileChooser opens it at
        list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
        listed = list != nullptr && runMessagesUntil ([this] { return list->getModel()->getNumRows() > 0; });
        browser.setFileName (fileName);
    }

    juce::Image picture() { return box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f); }

    /** The title's line at the top of the box. */
    juce::Rectangle<int> titleArea()
    {
        auto* content = box.getContentComponent();
        return box.getLocalArea (content, juce::Rectangle<int> (40, 6, content->getWidth() - 80, 22));
    }

    /** The name of the first file, right of its icon. */
    juce::Rectangle<int> firstRowNameArea()
    {
        auto row = list->getRowPosition (0, true).withTrimmedLeft (32).withWidth (120);
        return box.getLocalArea (list, row.reduced (0, 2));
    }

    /** The size of the first file, right of its name (a wide list shows it). */
    juce::Rectangle<int> firstRowSizeArea()
    {
        const auto row = list->getRowPosition (0, true);
        const int w = row.getWidth();
        return box.getLocalArea (list, juce::Rectangle<int> (row.getX() + w * 7 / 10, row.getY(), w / 10 - 8, row.getHeight()).reduced (0, 2));
    }

    /** The inside of the file box, where the typed name shows. */
    juce::Rectangle<int> fileBoxArea()
    {
        auto* fileBox = findFileBox (browser);
        return fileBox == nullptr ? juce::Rectangle<int>() : box.getLocalArea (fileBox, fileBox->getLocalBounds().reduced (4, 4));
    }

    static juce::TextEditor* findFileBox (juce::Component& c)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            return editor;
        for (auto* child : c.getChildren())
            if (auto* found = findFileBox (*child))
                return found;
        return nullptr;
    }

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
    juce::ListBox* list = nullptr;
    bool listed = false;
};
} // namespace vorant::test
