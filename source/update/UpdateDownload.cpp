/*
 * Carries one offered setup program from an emptied folder to a verdict. runUpdateJob makes the
 * private folders, calls the request's download and signature functions, and deletes the new
 * subfolder unless every check passes. While it runs, it reports through the DownloadJob, storing
 * the byte count and reading the cancellation. The signer functions stop short here:
 * readSignerInfo leaves the subject empty, so checkInstallerSignature ends in unsignedBuild, and
 * startSetupProgram returns false before it builds a command.
 */
#include "UpdateDownload.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vorant::update
{
namespace
{
    juce::String verdictWord (SignatureVerdict verdict)
    {
        switch (verdict)
        {
            case SignatureVerdict::accepted: return "accepted";
            case SignatureVerdict::revocationUnknown: return "revocation not checked, not installed";
            case SignatureVerdict::unsignedBuild:
            case SignatureVerdict::refused: break;
        }
        return "refused";
    }
} // namespace

SignerInfo readSignerInfo (const juce::File& file, bool /*askTrust*/)
{
    SignerInfo info;
    info.detail = file != juce::File() && file.existsAsFile() ? "no embedded signature" : "no such file";
    return info;
}

SignatureVerdict signatureVerdict (const SignerInfo& running, const SignerInfo& installer)
{
    if (running.subject.isEmpty())
        return SignatureVerdict::unsignedBuild;
    // Identity is settled before trust: a trusted installer from another signer is still refused,
    // and revocationUnknown can only be returned for the right signer.
    if (installer.subject.isEmpty() || installer.subject != running.subject || installer.issuer != running.issuer)
        return SignatureVerdict::refused;
    if (installer.status == SignerStatus::trusted)
        return SignatureVerdict::accepted;
    if (installer.status == SignerStatus::revocationUnknown)
        return SignatureVerdict::revocationUnknown;
    return SignatureVerdict::refused;
}

SignatureVerdict checkInstallerSignature (const juce::File& installer)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto running = readSignerInfo (program, false);
    if (running.subject.isEmpty())
    {
        juce::Logger::writeToLog ("Update: " + program.getFileName()
                                  + " is not signed, so the installer's signer cannot be compared with it; "
                                    "the installer is not started");
        return SignatureVerdict::unsignedBuild;
    }

    const auto inst = readSignerInfo (installer, true);
    const auto verdict = signatureVerdict (running, inst);
    juce::Logger::writeToLog ("Update: running signer [" + running.subject + "] " + running.thumbprint + ", installer signer ["
                              + inst.subject + "] " + inst.thumbprint + ", " + inst.detail + ": " + verdictWord (verdict));
    return verdict;
}

juce::String installerArguments (const juce::String& languageCode)
{
    const auto language = languageCode == "ru" || languageCode == "es" ? languageCode : juce::String ("en");
    return "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=" + language + " /AUTOUPDATE";
}

bool startSetupProgram (const juce::File& setup, const juce::String& arguments)
{
    if (setup == juce::File() || ! setup.existsAsFile() || readSignerInfo (setup, true).status != SignerStatus::trusted)
        return false;

    // The path goes in as one element, so spaces in it survive; the arguments are split at each
    // space with no quoting, so none of them can contain one.
    juce::StringArray command { setup.getFullPathName() };
    command.addTokens (arguments, " ", {});
    command.removeEmptyStrings();
    juce::ChildProcess process;
    return process.start (command, 0);
}

DownloadOutcome runUpdateJob (const DownloadRequest& request, DownloadJob& job)
{
    juce::Random random;
    random.setSeedRandomly();
    const auto subfolder = request.folder.getChildFile (juce::String::toHexString ((juce::uint64) random.nextInt64()));
    const auto destination = subfolder.getChildFile (request.offered.file);

    // Left-overs of earlier runs go here; a successful run's file stays until the next one,
    // since it must still exist when the installer is started.
    request.folder.deleteRecursively();
    if (! createPrivateFolder (request.folder) || ! createPrivateFolder (subfolder))
        return { JobResult::cannotSave, {} };

    const auto progress = [&job] (juce::int64 bytes)
    {
        // The total is stored before the cancellation is read, so the last piece still counts.
        job.bytesDone = bytes;
        return ! job.cancellation.isCancelled();
    };
    const bool downloaded = request.download != nullptr
                            && request.download (request.url, destination, request.offered.size, job.cancellation, progress);

    // Cancellation is tested first, because a cancelled download may also return false and would
    // otherwise be reported as downloadFailed. The signer check runs only on a file that already
    // matches the list.
    auto result = JobResult::readyToInstall;
    if (job.cancellation.isCancelled())
        result = JobResult::cancelled;
    else if (! downloaded)
        result = JobResult::downloadFailed;
    else if (! request.offered.matchesFile (destination))
        result = JobResult::fileMismatch;
    else
    {
        const auto verdict = request.checkSignature != nullptr ? request.checkSignature (destination) : SignatureVerdict::refused;
        if (verdict == SignatureVerdict::revocationUnknown)
            result = JobResult::signatureUnchecked;
        else if (verdict != SignatureVerdict::accepted)
            result = JobResult::notSignedByMaker;
    }

    // Hashing and the signer check take time; a cancellation that arrives during them still wins
    // over a ready result.
    if (result == JobResult::readyToInstall && job.cancellation.isCancelled())
        result = JobResult::cancelled;
    if (result != JobResult::readyToInstall)
    {
        // Only this run's subfolder goes; request.folder itself stays, empty, until the next run.
        subfolder.deleteRecursively();
        return { result, {} };
    }
    return { result, destination };
}

juce::File defaultDownloadFolder()
{
    juce::File cache;
    if (const char* xdg = std::getenv ("XDG_CACHE_HOME"); xdg != nullptr && juce::File::isAbsolutePath (xdg))
        cache = juce::File (xdg);
    else
        cache = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return cache.getChildFile ("VORANT").getChildFile ("update");
}

bool createPrivateFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    const auto parent = folder.getParentDirectory();
    if (! parent.isDirectory() && parent.createDirectory().failed())
        return false;

    // The last folder is made with mkdir rather than createDirectory so that it has no group or
    // other permissions from its first moment.
    const auto path = folder.getFullPathName().toStdString();
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;

    // An existing path passed mkdir as EEXIST, so what it is gets decided here. lstat does not
    // follow a symbolic link, so a link to a folder fails S_ISDIR.
    struct stat st {};
    if (::lstat (path.c_str(), &st) != 0 || ! S_ISDIR (st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder found with mode 0755 is narrowed to 0700; if chmod fails, the folder is not used.
    return (st.st_mode & 0777) == 0700 || ::chmod (path.c_str(), 0700) == 0;
}
} // namespace vorant::update
