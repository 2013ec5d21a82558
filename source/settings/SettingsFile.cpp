#include "SettingsFile.h"

#include <pwd.h>
#include <unistd.h>

namespace vorant
{
namespace
{
    constexpr const char* settingsRootTag = "VORANT_SETTINGS";

    juce::File absoluteOrNone (const juce::String& path)
    {
        if (! path.startsWithChar ('/'))
            return {};
        return juce::File (path);
    }

    /** JUCE finds the documents folder from the home folder (HOME, else the password
        database). An empty home would give "/Documents" and a relative one a folder under
        the working directory, so without an absolute home there is no Documents folder. */
    bool homeFolderIsKnown()
    {
        if (const char* home = std::getenv ("HOME"))
            return home[0] == '/';

        passwd entry {};
        passwd* found = nullptr;
        char text[4096];
        return ::getpwuid_r (::getuid(), &entry, text, sizeof (text), &found) == 0
            && found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/';
    }
} // namespace

juce::File documentsFolder()
{
    if (const char* overridden = std::getenv (documentsOverrideVariable); overridden != nullptr && *overridden != 0)
        return absoluteOrNone (juce::String::fromUTF8 (overridden));

    if (! homeFolderIsKnown())
        return {};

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

    if (const auto root = juce::XmlDocument::parse (file))
        return root->getStringAttribute (key);
    return {};
}

bool writeSetting (const juce::String& key, const juce::String& value)
{
    const auto file = settingsFile();
    if (file == juce::File() || key.isEmpty() || ! juce::XmlElement::isValidXmlName (key))
        return false;

    juce::XmlElement root (settingsRootTag);
    if (file.existsAsFile())
    {
        if (auto existing = juce::XmlDocument::parse (file))
        {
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
