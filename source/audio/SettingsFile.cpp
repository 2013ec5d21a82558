/*
 * Keeps string settings as attributes on the root element of one XML file in a VORANT folder under
 * the documents folder. Each read or write works out the path and parses the file afresh, so
 * nothing is cached here. An empty juce::File means there is no usable folder, and it passes up
 * through the path functions until reads give an empty string and writes give false.
 */
#include "SettingsFile.h"

namespace vorant
{
namespace
{
    constexpr const char* settingsRootTag = "VORANT_SETTINGS";

    juce::File absoluteOrNone (const juce::String& path)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return {};
        return juce::File (path);
    }
} // namespace

juce::File documentsFolder()
{
    // An override that is set but not absolute gives no folder at all, rather than falling back to
    // the user's documents; an empty one counts as unset.
    if (const char* overridden = std::getenv (documentsOverrideVariable); overridden != nullptr && *overridden != 0)
        return absoluteOrNone (juce::String::fromUTF8 (overridden));

    return absoluteOrNone (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
}

juce::File vorantFolder()
{
    const auto documents = documentsFolder();
    return documents == juce::File() ? juce::File() : documents.getChildFile ("VORANT");
}

juce::File settingsFile()
{
    const auto folder = vorantFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Settings.xml");
}

juce::String readSetting (const juce::String& key)
{
    const auto file = settingsFile();
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    // A file that does not parse and a missing key both give an empty string, so callers cannot
    // tell them apart.
    if (const auto root = juce::XmlDocument::parse (file))
        return root->getStringAttribute (key);
    return {};
}

bool writeSetting (const juce::String& key, const juce::String& value)
{
    const auto file = settingsFile();
    // The key becomes an attribute name, so one that XML does not allow, such as "my key" with its
    // space, is refused before any file is touched.
    if (file == juce::File() || key.isEmpty() || ! juce::XmlElement::isValidXmlName (key))
        return false;

    juce::XmlElement root (settingsRootTag);
    if (file.existsAsFile())
    {
        if (auto existing = juce::XmlDocument::parse (file))
        {
            // Starting from the whole existing element keeps the other settings when the file is
            // replaced.
            root = *existing;
        }
        else if (file.getSize() > 0)
        {
            // Keep what we cannot read: the user may have edited it by hand.
            const auto keep = file.getParentDirectory().getNonexistentChildFile ("Settings (unreadable)", ".xml", false);
            if (! file.copyFileTo (keep))
                return false;
        }
    }

    root.setAttribute (key, value);

    if (! file.getParentDirectory().createDirectory())
        return false;

    // XmlElement::writeTo writes a temporary file beside the target and renames it over.
    return root.writeTo (file);
}
} // namespace vorant
