/*
 * Moves a file or folder into the user's trash folder, with a record of its original path and
 * deletion time. moveToUserTrash first claims a free name by creating the record, then renames the
 * file into place, or copies and deletes it when the trash is on another file system. The record
 * has to come first because its exclusive creation is what reserves the name.
 */
#include "UserTrash.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorant
{

namespace
{
    constexpr int maxNameAttempts = 10000;

    juce::File absoluteOrNone (const juce::String& path)
    {
        // A relative or empty path counts as not set and gives an empty File, which callers test
        // for.
        return path.startsWithChar ('/') ? juce::File (path) : juce::File();
    }

    bool isFolderOrCreated (const juce::File& folder)
    {
        return folder.isDirectory() || folder.createDirectory().wasOk();
    }

    /** "name.ext" for attempt 1, then "name.2.ext", "name.3.ext" ... */
    juce::String candidateName (const juce::File& file, int attempt)
    {
        if (attempt == 1)
            return file.getFileName();

        // The number goes before the last extension: "notes.tar.gz" becomes "notes.tar.2.gz" on
        // attempt 2, and a folder "Presets" becomes "Presets.2".
        return file.getFileNameWithoutExtension() + "." + juce::String (attempt) + file.getFileExtension();
    }

    /** Creates info/<name>.trashinfo exclusively, so two programs trashing at once never take
        the same name, and writes the record into it. */
    bool writeInfoExclusively (const juce::File& info, const juce::String& text)
    {
        // O_EXCL makes creation fail if the name exists, in one step with the check. Mode 0600
        // keeps the recorded path readable by the owner only.
        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const auto* bytes = text.toRawUTF8();
        auto remaining = (ssize_t) text.getNumBytesAsUTF8();
        bool ok = true;

        // write may take only part of the text, so the loop goes on from where it stopped.
        while (ok && remaining > 0)
        {
            const auto written = ::write (fd, bytes, (size_t) remaining);

            // A signal that interrupts the call before anything is written is not a failure; the
            // same bytes are tried again.
            if (written < 0 && errno == EINTR)
                continue;

            ok = written > 0;
            bytes += written;
            remaining -= written;
        }

        // close stands first so that it runs even after a failed write. It can also report a write
        // error of its own.
        ok = (::close (fd) == 0) && ok;

        // Removes a partial record, which would otherwise keep the name taken without a file to go
        // with it.
        if (! ok)
            info.deleteFile();

        return ok;
    }

    bool moveAcrossFileSystems (const juce::File& file, const juce::File& target)
    {
        const bool copied = file.isDirectory() ? file.copyDirectoryTo (target) : file.copyFileTo (target);

        // The order of the operands matters: the source is deleted only once the copy has
        // succeeded.
        if (copied && file.deleteRecursively())
            return true;

        target.deleteRecursively();
        return false;
    }
} // namespace

juce::File userTrashFolder()
{
    if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr)
        if (const auto folder = absoluteOrNone (juce::String::fromUTF8 (dataHome)); folder != juce::File())
            return folder.getChildFile ("Trash");

    if (const char* home = std::getenv ("HOME"); home != nullptr)
        if (const auto folder = absoluteOrNone (juce::String::fromUTF8 (home)); folder != juce::File())
            return folder.getChildFile (".local/share/Trash");

    // With no absolute path in either variable there is no trash folder, and moveToUserTrash
    // refuses.
    return {};
}

juce::String trashInfoPath (const juce::File& file)
{
    juce::String encoded;
    const auto* p = file.getFullPathName().toRawUTF8();

    for (; *p != 0; ++p)
    {
        // Works on UTF-8 bytes, made unsigned so that those above 127 do not turn negative: "é"
        // becomes %C3%A9.
        const auto c = (unsigned char) *p;

        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '_' || c == '.' || c == '~' || c == '/';

        if (plain)
            encoded += (char) c;
        else
            encoded += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}

bool moveToUserTrash (const juce::File& file)
{
    // Nothing at the path counts as done. exists follows links, so a link whose target is gone
    // needs the second test to be moved too.
    if (! file.exists() && ! file.isSymbolicLink())
        return true;

    const auto trash = userTrashFolder();

    // Refuses the trash itself, a folder that contains it and anything already inside it.
    if (trash == juce::File() || file == trash || trash.isAChildOf (file) || file.isAChildOf (trash))
        return false;

    const auto files = trash.getChildFile ("files");
    const auto infos = trash.getChildFile ("info");

    if (! isFolderOrCreated (files) || ! isFolderOrCreated (infos))
        return false;

    // The record names the original path, so it is the same for each attempted name.
    const auto record = "[Trash Info]\nPath=" + trashInfoPath (file) + "\nDeletionDate="
                        + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt)
    {
        const auto name = candidateName (file, attempt);
        // Built by hand: File::getChildFile reads a name that starts with "~" as a home folder.
        const auto target = juce::File (files.getFullPathName() + "/" + name);
        const auto info = juce::File (infos.getFullPathName() + "/" + name + ".trashinfo");

        if (target.exists() || target.isSymbolicLink() || ! writeInfoExclusively (info, record))
        {
            // A name taken by a record is skipped; any other failure to write one ends the attempt.
            if (target.exists() || target.isSymbolicLink() || info.exists())
                continue;

            return false;
        }

        // rename would replace an existing file, which is why the target was checked first. errno
        // must be read straight after it, before another call changes it.
        if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        if (errno == EXDEV && moveAcrossFileSystems (file, target))
            return true;

        // The move failed, so the record is withdrawn and the name becomes free again.
        info.deleteFile();
        return false;
    }

    return false;
}

} // namespace vorant
