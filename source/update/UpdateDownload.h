#pragma once

#include "UpdateList.h"
#include "UpdateNetwork.h"

#include <atomic>
#include <functional>

/** Downloading and checking the setup program a verified list names, on a worker thread:
    the file must have exactly the list's size and SHA-256, and its signer must be the
    running program's before anyone may start it. */
namespace vorant::update
{
/** What the signer check says about a downloaded setup program. */
enum class SignatureVerdict : int
{
    accepted = 0,         // same signer as the running program, and trusted
    unsignedBuild = 1,    // the running program carries no signature, so its signer is unknown
    refused = 2,          // unsigned, untrusted, or signed by somebody else
    revocationUnknown = 3 // the right signer, but the certificate's revocation could not be checked
};

/** How far a file's code signature was read and trusted. */
enum class SignerStatus : int
{
    none = 0,              // no file, or no embedded signature
    trusted = 1,
    revocationUnknown = 2,
    untrusted = 3
};

/** What is known of one file's code signature: the signer certificate's subject and issuer
    names, its SHA-1 thumbprint in upper-case hexadecimal, and a detail for the log. */
struct SignerInfo
{
    SignerStatus status = SignerStatus::none;
    juce::String subject, issuer, thumbprint, detail;
};

/** The signer of file. Linux programs carry no embedded code signature (there is no
    Authenticode on this platform), so this is always status none, with the detail
    "no such file" or "no embedded signature"; askTrust has nothing to ask. Any thread. */
SignerInfo readSignerInfo (const juce::File& file, bool askTrust);

/** The verdict on an installer from the running program's signer and the installer's:
    unsignedBuild when the running program has no subject; refused unless both subjects and
    both issuers are equal (exact texts); then accepted when the installer is trusted,
    revocationUnknown when its revocation could not be checked, refused otherwise. */
SignatureVerdict signatureVerdict (const SignerInfo& running, const SignerInfo& installer);

/** signatureVerdict of the running executable and installer, with one log line beginning
    "Update: " (juce::Logger). On Linux the running program is unsigned, so the verdict is
    unsignedBuild, and the download ends without starting the installer. Any thread. */
SignatureVerdict checkInstallerSignature (const juce::File& installer);

/** The setup program's command line: silent install in the interface language ("ru", "es",
    otherwise "en"), then /AUTOUPDATE for the setup script. */
juce::String installerArguments (const juce::String& languageCode);

/** Starts setup with arguments (split at spaces), without a shell, and does not wait for
    it; only an existing file whose code signature is trusted is started. Linux programs
    carry no embedded code signature (readSignerInfo), so nothing is ever started here:
    false. Message thread. */
bool startSetupProgram (const juce::File& setup, const juce::String& arguments);

/** How one download-and-check run ended. */
enum class JobResult : int
{
    readyToInstall = 0,     // downloaded, matches the list, signer accepted
    downloadFailed = 1,     // the download failed, was cut short or ran over the size
    fileMismatch = 2,       // size or SHA-256 differs from the list
    notSignedByMaker = 3,   // not the running program's signer, unsigned, or no signer check
    signatureUnchecked = 4, // the certificate's revocation could not be checked
    cannotSave = 5,         // the download folder could not be created
    cancelled = 6
};

/** One download-and-check run, shared by the overlay and its worker thread: the bytes
    written so far (written by the worker, read by the overlay's paint) and the cancellation
    (triggered by the message thread, which also aborts the transfer). */
struct DownloadJob
{
    std::atomic<juce::int64> bytesDone { 0 };
    Cancellation cancellation;
};

/** Downloads url into destination, expecting size bytes; downloadToFile by default. */
using DownloadFunction = std::function<bool (const juce::URL& url, const juce::File& destination, juce::int64 size,
                                             Cancellation& cancellation, const DownloadProgress& progress)>;

/** The signer check of a downloaded file; checkInstallerSignature by default. */
using SignatureCheck = std::function<SignatureVerdict (const juce::File& installer)>;

/** Everything a run works on, copied before its thread starts. */
struct DownloadRequest
{
    juce::URL url;          // the download folder's address followed by the offered file name
    UpdateInfo offered;
    juce::File folder;      // the download folder, emptied at the start of every run
    DownloadFunction download;
    SignatureCheck checkSignature;
};

struct DownloadOutcome
{
    JobResult result = JobResult::downloadFailed;
    juce::File installer;   // the checked setup program; kept only with readyToInstall
};

/** One run: empties request.folder, downloads into a fresh subfolder of it (both mode 0700)
    under a random hexadecimal name, then decides in this order: cancelled, download failed,
    file mismatch (UpdateInfo::matchesFile), then the signer check; only accepted gives
    readyToInstall (an empty check, an unsigned running program and a refusal all give
    notSignedByMaker). Every other result deletes the subfolder. Worker thread. */
DownloadOutcome runUpdateJob (const DownloadRequest& request, DownloadJob& job);

/** The per-user download folder: "VORANT/update" in $XDG_CACHE_HOME (when it is an absolute
    path) or in ~/.cache. */
juce::File defaultDownloadFolder();

/** Creates folder (its parents as usual) as a folder only the user may enter (mode 0700),
    or makes an existing one so. False when it cannot be made, is not a folder (a symbolic
    link does not count) or belongs to another user. */
bool createPrivateFolder (const juce::File& folder);
} // namespace vorant::update
