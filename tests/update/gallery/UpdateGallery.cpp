// Renders the update overlay over the plug-in editor window at 1440 x 900 in each of its
// states, in each skin, in English and Russian (and the Classic skin in Spanish), into the
// folder given on the command line: update-<state>-<skin>-<language>.png (with a display,
// also the offer with the keyboard focus on a button). The offers come
// from lists signed by a key pair that openssl makes for the run; nothing is fetched from
// the network and nothing is installed.
#include "plugin/VorantAudioProcessor.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "support/PngFiles.h"
#include "theme/FocusFrames.h"
#include "update/UpdateTestSupport.h"
#include "theme/Skins.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"
#include "update/UpdateOverlay.h"
#include "support/OfflineUpdates.h"
#include "support/XErrors.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace vorant;
using State = UpdateOverlay::State;

// Used both for the size given in the list and for the zero bytes that are hashed, so the two
// always agree. The 12.6 counts units of 1,048,576 bytes: 13212876 / 1048576 = 12.60.
constexpr juce::int64 setupSize = 13212876; // 12.6 MB

/** A signed list of version, with notes in three languages, for a setup of setupSize zero bytes. */
struct SignedList
{
    juce::String list, signature;
};

// Builds the list as JSON text, signs that text and returns both. With tamper set, the text is
// changed only after signing, so the signature belongs to a different text.
SignedList makeList (test::OpensslSigner& signer, const juce::String& version, bool tamper = false)
{
    // The refused and waiting steps in Renderer::renderAll write zero bytes as their download, so
    // a hash taken over zeros of the same length matches that file.
    const juce::MemoryBlock zeros ((size_t) setupSize, true);
    // DynamicObject is reference counted: the juce::var that wraps each of these raw pointers
    // further down takes ownership, so none of them is deleted here.
    auto* setup = new juce::DynamicObject();
    setup->setProperty ("file", "VORANT-" + version + "-setup.exe");
    setup->setProperty ("sha256", juce::SHA256 (zeros).toHexString());
    setup->setProperty ("size", setupSize);

    auto* notes = new juce::DynamicObject();
    notes->setProperty ("en", juce::String ("- The band editor shows the dynamics curve with the detector level\n"
                                            "- EQ match learns from a reference track in the background\n"
                                            "- A faster analyser at 16384 points, with less CPU at idle\n"
                                            "- Fixed: the sidechain meter stayed at zero in some hosts"));
    // Text outside ASCII has to go through fromUTF8, as the plain juce::String constructor expects
    // ASCII; the English notes can do without it.
    notes->setProperty ("ru", juce::String::fromUTF8 ("- Редактор полосы показывает кривую динамики с уровнем детектора\n"
                                                      "- EQ Match учится по референсному треку в фоне\n"
                                                      "- Анализатор быстрее на 16384 точках и меньше нагружает процессор в покое\n"
                                                      "- Исправлено: индикатор сайдчейна в некоторых хостах стоял на нуле"));
    notes->setProperty ("es", juce::String::fromUTF8 ("- El editor de banda muestra la curva dinámica con el nivel del detector\n"
                                                      "- EQ Match aprende de una pista de referencia en segundo plano\n"
                                                      "- Analizador más rápido con 16384 puntos y menos CPU en reposo\n"
                                                      "- Corregido: el medidor de sidechain se quedaba en cero en algunos hosts"));

    auto* root = new juce::DynamicObject();
    root->setProperty ("format", 1);
    root->setProperty ("version", version);
    root->setProperty ("date", "2025-03-07");
    root->setProperty ("setup", juce::var (setup));
    root->setProperty ("notes", juce::var (notes));
    const auto list = juce::JSON::toString (juce::var (root));
    // The signature covers this exact string, so the list must be passed on as it stands; writing
    // the JSON out again could change its bytes.
    const auto signature = signer.sign (list);
    // 16384 stands in the notes of each language. Changing one digit keeps the text valid JSON of
    // the same length, so only the signature check can tell it from the real offer.
    return { tamper ? list.replace ("16384", "16385") : list, signature };
}

// Runs the message loop in slices of 5 ms until done() holds or 20 seconds have passed. It must be
// called on the message thread. A condition that already holds returns at once, and done() is
// asked once more at the end, so a change during the last slice still counts.
bool runUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

class Renderer
{
public:
    // The walk needs 1.3 to be offered as newer and 1.2.0 to count as up to date, so these
    // versions depend on the version the program reports for itself.
    Renderer (const juce::File& pictures, const juce::File& downloadFolder, test::OpensslSigner& keys)
        : folder (pictures), downloads (downloadFolder), signer (keys),
          offer (makeList (keys, "1.3")), current (makeList (keys, "1.2.0")), tampered (makeList (keys, "1.3", true))
    {
    }

    // Each step starts from the state the one before it left behind, so the order matters. The
    // first step that fails ends the pass with false.
    bool renderAll (const juce::String& skin, const juce::String& language)
    {
        // Declared before the editor, which refers to it, so that the editor is destroyed first.
        VorantAudioProcessor processor;
        VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
        editor.setSize (1440, 900);
        auto& overlay = editor.getUpdateOverlay();

        const auto endpoints = update::builtInEndpoints();
        overlay.listUrl = endpoints.listUrl;
        overlay.downloadBaseUrl = endpoints.downloadBaseUrl;
        overlay.productPageUrl = endpoints.productPageUrl;
        // The lists are signed with the run's own key, so the overlay has to check them against
        // its public half.
        overlay.publicKey = signer.publicKey();
        overlay.tempFolder = downloads;
        overlay.installKind = update::InstallKind::installed;
        overlay.startInstaller = [] (const juce::File&, std::function<void (bool)>) { return false; };

        // Only swaps the reply; check() must follow for it to be used. The texts are captured by
        // value because fetchList is called after this lambda has returned.
        const auto answer = [&overlay] (const SignedList& texts)
        {
            overlay.fetchList = [texts] (const juce::String&, update::Cancellation&) { return update::ListTexts { texts.list, texts.signature }; };
        };
        const auto shoot = [&] (const char* state) { return write (editor, state, skin, language); };

        // Checking: the answer is not taken before the picture.
        answer (offer);
        overlay.check (true);
        // No messages are dispatched between check() and the picture, so the answer cannot yet
        // have moved the overlay on.
        if (overlay.getState() != State::checking || ! shoot ("checking"))
            return false;
        if (! runUntil ([&] { return overlay.getState() == State::available; }))
            return fail ("no offer");

        for (const auto& [kind, name] : { std::pair { update::InstallKind::installed, "available-installed" },
                                          { update::InstallKind::plugin, "available-plugin" },
                                          { update::InstallKind::portable, "available-portable" } })
        {
            // installKind is a plain field, so refreshButtons() has to follow for the buttons to
            // match it.
            overlay.installKind = kind;
            overlay.refreshButtons();
            if (! shoot (name))
                return false;
        }

        // With a display: the offer with the keyboard on its first button, after two Tabs.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        {
            // The editor gets a peer only once it is on the desktop, and the Tab presses below are
            // sent through that peer.
            editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor.setVisible (true);
            overlay.present();
            for (int i = 0; i < 2; ++i)
                editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
            // With true, focus on a child counts as well; with false, only the overlay itself.
            // Together they hold only when something inside the overlay has the focus.
            const bool focused = runUntil ([&] { return overlay.hasKeyboardFocus (true) && ! overlay.hasKeyboardFocus (false); });
            // The result is kept rather than returned at once, so that the focus frames are
            // switched off and the editor leaves the desktop on failure too.
            const bool shot = focused && shoot ("available-focused");
            focusFramesVisible = false;
            editor.removeFromDesktop();
            if (! focused)
                return fail ("Tab did not reach the offer's buttons");
            if (! shot)
                return false;
        }

        // Downloading: 40 % arrived, then the download waits until it is cancelled.
        overlay.installKind = update::InstallKind::installed;
        overlay.refreshButtons();
        // Reports progress once, 13212876 * 2 / 5 = 5285150 bytes, so the picture shows a fixed
        // amount. It then blocks until cancelled, which works only off the message thread, since
        // that thread has to go on to take the picture and cancel.
        overlay.download = [] (const juce::URL&, const juce::File&, juce::int64 size, update::Cancellation& cancellation,
                               const update::DownloadProgress& progress)
        {
            progress (size * 2 / 5);
            while (! cancellation.isCancelled())
                juce::Thread::sleep (2);
            return false;
        };
        overlay.update();
        if (! runUntil ([&] { return overlay.downloadedBytes() > 0; }) || ! shoot ("downloading"))
            return fail ("no progress");
        overlay.cancelDownload();
        if (! shoot ("cancelled"))
            return false;

        // A complete download that this system's signer check refuses.
        overlay.download = [] (const juce::URL&, const juce::File& destination, juce::int64 size, update::Cancellation&,
                               const update::DownloadProgress&)
        {
            // Same content and length as the bytes hashed in makeList, so the file agrees with the
            // list and the outcome rests on the signer check.
            const juce::MemoryBlock zeros ((size_t) size, true);
            return destination.replaceWithData (zeros.getData(), zeros.getSize());
        };
        overlay.checkSignature = update::checkInstallerSignature;
        overlay.update();
        if (! runUntil ([&] { return overlay.getState() == State::available; }) || ! shoot ("refused"))
            return fail ("no refusal");

        // Ready, with the installer waiting for the program to close (where presets hold
        // changes, the quit question is asked first); the offer stays until it is closed.
        overlay.checkSignature = [] (const juce::File&) { return update::SignatureVerdict::accepted; };
        bool handedOver = false;
        // Returning true reports the hand-off as begun, and the callback is never called, so the
        // overlay stays waiting for the picture.
        overlay.startInstaller = [&handedOver] (const juce::File&, std::function<void (bool)>)
        {
            handedOver = true;
            return true;
        };
        overlay.update();
        if (! runUntil ([&] { return handedOver; }) || ! shoot ("waiting"))
            return fail ("no hand-off");
        // Drops the lambda that refers to the local handedOver before the later steps run.
        overlay.startInstaller = [] (const juce::File&, std::function<void (bool)>) { return false; };

        answer (current);
        overlay.check (true);
        if (! runUntil ([&] { return overlay.getState() == State::upToDate; }) || ! shoot ("up-to-date"))
            return fail ("not up to date");

        // Same version as the offer, so the failure comes from the altered text and not from the
        // version.
        answer (tampered);
        overlay.check (true);
        if (! runUntil ([&] { return overlay.getState() == State::failed; }) || ! shoot ("failed"))
            return fail ("no failure");

        overlay.dismiss();
        return true;
    }

    // Adds up over all passes: ten pictures for each skin and language, eleven with a display.
    int written = 0;

private:
    // Draws the whole editor at scale 1, so the picture is 1440 x 900 pixels, under a name such as
    // update-checking-classic-en.png. An image without content counts as a failure and is not
    // written.
    bool write (juce::Component& editor, const char* state, const juce::String& skin, const juce::String& language)
    {
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile ("update-" + juce::String (state) + "-" + skin + "-" + language + ".png");
        if (! test::hasContent (image) || ! test::writePng (image, file))
            return fail ("could not render " + file.getFullPathName());
        ++written;
        return true;
    }

    // Always returns false, so a caller can report and leave in one statement.
    static bool fail (const juce::String& what)
    {
        std::cerr << what << "\n";
        return false;
    }

    juce::File folder, downloads;
    // Held by reference: the signer must outlive the renderer, which is why renderAll below
    // declares it first.
    test::OpensslSigner& signer;
    SignedList offer, current, tampered;
};

int renderAll (const juce::File& folder)
{
    test::OpensslSigner signer;
    // Checked before the Renderer is made, because its constructor already signs three lists.
    if (signer.error().isNotEmpty())
    {
        std::cerr << signer.error() << "\n";
        return 1;
    }

    const auto downloads = folder.getChildFile ("downloads");
    Renderer renderer (folder, downloads, signer);
    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const auto& skin : theme::skinList())
        {
            // Every skin in English and Russian, Spanish once.
            if (language.code == "es" && skin.id != "classic")
                continue;
            // Language and skin are both set before renderer.renderAll creates its editor, so the
            // editor is built with them.
            theme::setSkin (skin.id, false);
            if (! renderer.renderAll (skin.id, language.code))
                return 1;
        }
    }
    downloads.deleteRecursively();

    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);
    std::cout << renderer.written << " update overlay pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_update_gallery");
    if (! vorant::test::useGalleryDocuments (folder))
        return 1;

    // Must live until renderAll is done: the components and the message loop in runUntil need
    // JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    // Called before the first editor exists, so no overlay is created ahead of it.
    vorant::test::keepUpdateChecksOffline();
    return vorant::test::exitCodeAfterXErrors (renderAll (folder));
}
