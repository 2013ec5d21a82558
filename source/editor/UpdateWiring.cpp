/*
 * Connects the editor's update overlay to the settings, the signature check and the start of a
 * setup program. wireUpdateCheck copies the shared updateEnvironment, fills the overlay's values
 * and callbacks from it, and only then starts the timer for waiting offers and perhaps an
 * automatic check. Starting a setup takes two steps: startInstaller answers at once whether an
 * attempt is possible, and the program itself runs later, from the function handed to requestQuit.
 */
#include "UpdateWiring.h"

#include "ExternalLink.h"
#include "processor/EqProcessor.h"
#include "settings/SettingsFile.h"
#include "settings/Translations.h"
#include "standalone/StandaloneWindow.h"
#include "VorantAudioProcessorEditor.h"

#include "VorantIdentity.h"

namespace vorant
{
namespace
{
    constexpr int waitingOfferIntervalMs = 1500;

    const char* const skipVersionKey = "updateSkipVersion";
    const char* const lastCheckKey = "updateLastCheck";
} // namespace

UpdateEnvironment& updateEnvironment()
{
    // Built on the first call and shared from then on; changes made through the reference reach
    // editors wired afterwards.
    static UpdateEnvironment environment = []
    {
        UpdateEnvironment e;
        e.automaticCheck = identity::updateAutomaticCheck;
        return e;
    }();
    return environment;
}

juce::String localDateText (const juce::Time& time)
{
    return time.formatted ("%Y-%m-%d");
}

bool wantsAutomaticCheck (bool buildAllows, bool userAllows, update::InstallKind kind, const juce::String& lastCheck,
                          const juce::String& today)
{
    // The dates are compared only for equality, so an empty lastCheck, as before the first check,
    // allows one.
    return buildAllows && userAllows && kind != update::InstallKind::packaged && lastCheck != today;
}
} // namespace vorant

using namespace vorant;

void VorantAudioProcessorEditor::wireUpdateCheck()
{
    // A copy: what a test changes later does not reach this editor.
    const auto environment = updateEnvironment();
    auto& overlay = updateOverlay;

    overlay.publicKey = environment.endpoints.publicKey;
    overlay.listUrl = environment.endpoints.listUrl;
    overlay.downloadBaseUrl = environment.endpoints.downloadBaseUrl;
    overlay.productPageUrl = environment.endpoints.productPageUrl;
    overlay.fetchList = environment.fetchList;

    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    if (environment.installKind != nullptr)
        overlay.installKind = environment.installKind (standalone);
    else
        overlay.installKind = standalone ? update::detectInstallKind() : update::InstallKind::plugin;

    std::function<juce::String()> today = environment.today;
    if (today == nullptr)
        today = [] { return localDateText (juce::Time::getCurrentTime()); };

    overlay.getSkipVersion = [] { return readSetting (skipVersionKey); };
    overlay.setSkipVersion = [] (const juce::String& version) { writeSetting (skipVersionKey, version); };
    // Uses the same today function as the comparison at the end, so the date written and the date
    // compared come from one clock and one format.
    overlay.recordCheck = [today] { writeSetting (lastCheckKey, today()); };
    overlay.canShowNow = [this] { return ! helpOverlay.isVisible() && ! aboutOverlay.isVisible(); };
    overlay.checkSignature = update::checkInstallerSignature;
    overlay.openProductPage = [page = overlay.productPageUrl] { openExternalLink (page); };
    overlay.startInstaller = [this, start = environment.startSetup, requestQuit = environment.requestQuit] (
                                 const juce::File& setup, std::function<void (bool)> started)
    {
        // Looked up when the installer is started, since the editor need not have a parent window
        // while it is being wired. The SafePointer turns null if the window is deleted before the
        // posted call runs.
        const auto window = juce::Component::SafePointer<StandaloneWindow> (findParentComponentOfClass<StandaloneWindow>());
        // A false return means that nothing was posted and started will not be called. Either way
        // of quitting is enough; the environment's requestQuit goes first.
        if (setup.getFullPathName().isEmpty() || ! setup.exists() || start == nullptr || (requestQuit == nullptr && window == nullptr))
            return false;

        // The setup program replaces the program's files: it starts only once quitting is
        // agreed, after the question where the presets hold changes, never while the program
        // stays. Asked once the overlay has said so; quitting closes the window and this editor.
        std::function<bool()> onceAgreed = [setup, start, started]
        {
            // The file is checked again because it may have vanished while the user was answering.
            // In that case start is not called and started receives false.
            const bool ok = setup.existsAsFile() && start (setup, update::installerArguments (i18n::currentLanguage().code));
            if (started)
                started (ok);
            return ok;
        };
        juce::MessageManager::callAsync ([requestQuit, window, onceAgreed]
        {
            if (requestQuit != nullptr)
                requestQuit (onceAgreed);
            else if (window != nullptr)
                window->requestQuit (onceAgreed);
        });
        return true;
    };

    // canShowNow refuses while help or about is open, so this timer asks the overlay every 1.5 s
    // to show an offer that is still pending.
    waitingOffer.action = [this] { updateOverlay.showPendingOffer(); };
    waitingOffer.startTimer (waitingOfferIntervalMs);

    // Reads overlay.installKind, so it has to follow the assignment above.
    if (wantsAutomaticCheck (environment.automaticCheck, update::readUpdateAutoCheck(), overlay.installKind,
                             readSetting (lastCheckKey), today()))
        overlay.check (false);
}
