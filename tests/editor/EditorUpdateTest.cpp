#include "DesktopWindows.h"
#include "editor/EditorMenus.h"
#include "editor/UpdateWiring.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "MenuItems.h"
#include "OverlayTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/SettingsFile.h"
#include "support/BandMaker.h"
#include "support/TemporaryDocuments.h"
#include "theme/FocusFrames.h"
#include "update/UpdateOverlayIds.h"
#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace vorant;
using update::InstallKind;
using State = UpdateOverlay::State;

namespace
{
constexpr const char* today = "2026-03-07";

/** The environment new editors take, changed for one test and put back afterwards. */
struct ScopedEnvironment
{
    ScopedEnvironment() : saved (updateEnvironment()) {}
    ~ScopedEnvironment() { updateEnvironment() = saved; }
    UpdateEnvironment saved;
};

/** Editors on one instance with their settings in a folder of the test's own, on a fixed
    date, with a fetch that answers at once with whatever `answer` holds (an unread list by
    default) and counts how often it was asked. */
struct EditorUpdate : ::testing::Test
{
    EditorUpdate()
    {
        auto& e = updateEnvironment();
        e = UpdateEnvironment {};
        e.installKind = [this] (bool) { return kind; };
        e.today = [] { return juce::String (today); };
        e.fetchList = [answer = answer, fetches = fetches] (const juce::String&, update::Cancellation&)
        {
            ++*fetches;
            return *answer;
        };
        e.startSetup = [this] (const juce::File& setup, const juce::String& arguments)
        {
            started.add (setup.getFullPathName() + " " + arguments);
            return true;
        };
        e.requestQuit = [quits = quits, agree = agree] (std::function<bool()> onceAgreed)
        {
            ++*quits;
            *agree = std::move (onceAgreed);
        };
    }

    std::unique_ptr<VorantAudioProcessorEditor> open()
    {
        return std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, nullptr);
    }

    /** Lets the fetch of an opening editor answer. */
    static void answered (VorantAudioProcessorEditor& editor)
    {
        ASSERT_TRUE (test::runMessagesUntil ([&editor] { return ! editor.getUpdateOverlay().isFetchInFlight(); }));
    }

    /** The list for version signed by the test key, and the editors' key set to it. */
    void publish (const juce::String& version)
    {
        const auto list = test::listJson (version);
        *answer = { list, signer->sign (list) };
        ASSERT_TRUE (signer->error().isEmpty()) << signer->error();
        updateEnvironment().endpoints.publicKey = signer->publicKey();
    }

    static void SetUpTestSuite() { signer = std::make_unique<test::OpensslSigner>(); }
    static void TearDownTestSuite() { signer.reset(); }
    void SetUp() override { ASSERT_TRUE (signer->error().isEmpty()) << signer->error(); }

    static std::unique_ptr<test::OpensslSigner> signer;
    ScopedEnvironment environment;
    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
    InstallKind kind = InstallKind::portable;
    std::shared_ptr<update::ListTexts> answer = std::make_shared<update::ListTexts>();
    std::shared_ptr<std::atomic<int>> fetches = std::make_shared<std::atomic<int>> (0);
    std::shared_ptr<std::atomic<int>> quits = std::make_shared<std::atomic<int>> (0);
    // What runs once the last quit request is agreed (the question answered).
    std::shared_ptr<std::function<bool()>> agree = std::make_shared<std::function<bool()>>();
    juce::StringArray started;
};

std::unique_ptr<test::OpensslSigner> EditorUpdate::signer;

} // namespace

TEST_F (EditorUpdate, APackagedCopyNeitherChecksNorOffersTheUpdateItems)
{
    namespace Id = ViewMenuId;
    for (auto k : { InstallKind::packaged, InstallKind::installed, InstallKind::portable, InstallKind::plugin })
        for (const char* autoCheck : { "", "0" })
        {
            kind = k;
            writeSetting ("updateAutoCheck", autoCheck);
            const auto editor = open();
            const bool packaged = k == InstallKind::packaged, on = juce::String (autoCheck) != "0";
            const auto what = juce::String ((int) k) + " auto " + autoCheck;
            EXPECT_EQ (editor->getUpdateOverlay().installKind, k);
            EXPECT_EQ (editor->getUpdateOverlay().isFetchInFlight(), ! packaged && on) << what;
            answered (*editor);

            // The two items sit between help and about, the second ticked while the check is on.
            const auto items = test::itemsOf (buildViewMenu (editor->getViewMenuState()));
            std::vector<int> ids;
            for (const auto& item : items)
                if (item.id == Id::help || item.id == Id::checkForUpdates || item.id == Id::toggleUpdateAutoCheck || item.id == Id::about)
                    ids.push_back (item.id);
            EXPECT_EQ (ids, packaged ? std::vector<int> ({ Id::help, Id::about })
                                     : std::vector<int> ({ Id::help, Id::checkForUpdates, Id::toggleUpdateAutoCheck, Id::about }))
                << what;
            if (! packaged)
            {
                EXPECT_FALSE (test::find (items, Id::checkForUpdates)->ticked);
                EXPECT_EQ (test::find (items, Id::toggleUpdateAutoCheck)->ticked, on) << what;
            }

            editor->handleViewMenuResult (Id::checkForUpdates); // never offered there; does nothing either
            EXPECT_EQ (editor->getUpdateOverlay().isVisible(), ! packaged) << what;
        }
}

TEST_F (EditorUpdate, APlugInIsAPlugInWhateverLiesBesideIt)
{
    updateEnvironment().installKind = nullptr; // the editor decides: no standalone here
    const auto editor = open();
    EXPECT_EQ (editor->getUpdateOverlay().installKind, InstallKind::plugin);
}

TEST_F (EditorUpdate, ResultTenSwitchesTheAutomaticCheckAndNineChecksAtOnce)
{
    const auto editor = open();
    answered (*editor);
    const int opening = fetches->load();

    const char* const expected[] = { "0", "1", "0" };
    for (const char* value : expected)
    {
        editor->handleViewMenuResult (ViewMenuId::toggleUpdateAutoCheck);
        EXPECT_EQ (readSetting ("updateAutoCheck"), value);
        EXPECT_EQ (update::readUpdateAutoCheck(), juce::String (value) == "1");
    }
    EXPECT_EQ (fetches->load(), opening); // switching makes no check

    editor->handleViewMenuResult (ViewMenuId::checkForUpdates);
    EXPECT_TRUE (editor->getUpdateOverlay().isVisible());
    EXPECT_EQ (editor->getUpdateOverlay().getState(), State::checking);
    answered (*editor);
    EXPECT_EQ (fetches->load(), opening + 1);
    EXPECT_EQ (editor->getUpdateOverlay().getState(), State::failed); // the fake list cannot be read
}

TEST_F (EditorUpdate, AnOpeningEditorChecksUnlessSwitchedOffOrAlreadyCheckedToday)
{
    const struct
    {
        const char *autoCheck, *lastCheck;
        bool buildAllows, checks;
    } cases[] = {
        { nullptr, nullptr, true, true },   { "0", nullptr, true, false },      { "1", nullptr, true, true },
        { "off", nullptr, true, true },     { nullptr, today, true, false },    { nullptr, "2026-03-06", true, true },
        { nullptr, "2099-12-31", true, true }, { nullptr, " 2026-03-07", true, true }, { nullptr, nullptr, false, false },
    };
    for (const auto& c : cases)
    {
        writeSetting ("updateAutoCheck", c.autoCheck != nullptr ? c.autoCheck : "");
        writeSetting ("updateLastCheck", c.lastCheck != nullptr ? c.lastCheck : "");
        updateEnvironment().automaticCheck = c.buildAllows;
        const int before = fetches->load();

        const auto editor = open();
        const auto what = juce::String ("auto ") + (c.autoCheck ? c.autoCheck : "-") + ", last " + (c.lastCheck ? c.lastCheck : "-")
                          + (c.buildAllows ? "" : ", build off");
        EXPECT_EQ (editor->getUpdateOverlay().isFetchInFlight(), c.checks) << what;
        answered (*editor);
        EXPECT_EQ (fetches->load() - before, c.checks ? 1 : 0) << what;
        EXPECT_FALSE (editor->getUpdateOverlay().isVisible()) << what; // an unread list stays silent
    }
    EXPECT_EQ (readSetting ("updateLastCheck"), ""); // no list was verified: no day recorded
}

TEST_F (EditorUpdate, OnlyTheFirstEditorOfTheDayChecksOnceAListVerified)
{
    publish ("1.2.0"); // nothing newer
    {
        const auto first = open();
        EXPECT_TRUE (first->getUpdateOverlay().isFetchInFlight());
        answered (*first);
        EXPECT_FALSE (first->getUpdateOverlay().isVisible());
    }
    EXPECT_EQ (readSetting ("updateLastCheck"), today);

    const auto second = open();
    EXPECT_FALSE (second->getUpdateOverlay().isFetchInFlight());
    EXPECT_EQ (fetches->load(), 1);
}

TEST_F (EditorUpdate, AnOfferFoundWhileHelpOrAboutIsOpenShowsOnTheFirstTickAfterItCloses)
{
    publish ("1.3");
    for (const char* other : { "help", "about" })
    {
        writeSetting ("updateLastCheck", "");
        const auto editor = open();
        editor->setSize (1440, 900);
        auto& overlay = editor->getUpdateOverlay();
        juce::Component& shown = juce::String (other) == "help" ? (juce::Component&) editor->getHelpOverlay()
                                                                : (juce::Component&) editor->getAboutOverlay();
        if (&shown == &editor->getHelpOverlay())
            editor->showHelp();
        else
            editor->getAboutOverlay().show();
        ASSERT_TRUE (overlay.isFetchInFlight()) << other;

        answered (*editor);
        ASSERT_EQ (overlay.getState(), State::available) << other;
        EXPECT_FALSE (overlay.isVisible()) << other;
        EXPECT_TRUE (overlay.isPendingShow()) << other;

        auto& tick = editor->getWaitingOffer();
        EXPECT_TRUE (tick.isTimerRunning());
        EXPECT_EQ (tick.getTimerInterval(), 1500);
        tick.timerCallback();
        EXPECT_FALSE (overlay.isVisible()) << other;

        shown.setVisible (false);
        EXPECT_FALSE (overlay.isVisible()) << other; // not before the next tick
        tick.timerCallback();
        EXPECT_TRUE (overlay.isVisible()) << other;
        EXPECT_FALSE (overlay.isPendingShow()) << other;

        // The offer's buttons follow the language at once; Skip stores the version.
        i18n::setLanguage ("ru", false);
        editor->languageChanged();
        auto* skip = dynamic_cast<juce::Button*> (overlay.findChildWithID (ids::update::skip));
        ASSERT_NE (skip, nullptr);
        EXPECT_EQ (skip->getButtonText(), juce::String::fromUTF8 ("Пропустить эту версию"));
        i18n::setLanguage ("en", false);
        overlay.skipThisVersion();
        EXPECT_EQ (readSetting ("updateSkipVersion"), "1.3");
        writeSetting ("updateSkipVersion", "");
    }
}

// The hand-off asks the application to quit first, as the close button does, and starts the
// setup program only once quitting is agreed: never while the program stays (the user
// cancelled the question), so no installer replaces the files of a program that runs on.
TEST_F (EditorUpdate, TheInstallerStartsOnlyOnceQuittingIsAgreedAndOnlyFromAFileThatIsThere)
{
    const auto editor = open();
    answered (*editor);
    auto& overlay = editor->getUpdateOverlay();
    std::vector<bool> reported;
    const auto report = [&reported] (bool ok) { reported.push_back (ok); };

    const auto folder = juce::File::createTempFile ("setup");
    ASSERT_TRUE (folder.createDirectory());
    const auto setup = folder.getChildFile ("Setup-1.3.exe");
    ASSERT_TRUE (setup.replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (setup.deleteFile());

    EXPECT_FALSE (overlay.startInstaller (setup, report)); // deleted meanwhile
    EXPECT_FALSE (overlay.startInstaller ({}, report));
    test::deliverPostedMessages();
    EXPECT_TRUE (started.isEmpty());
    EXPECT_EQ (quits->load(), 0); // the program keeps running, and is not asked to quit

    ASSERT_TRUE (setup.replaceWithText ("#!/bin/sh\n"));
    i18n::setLanguage ("es", false);
    EXPECT_TRUE (overlay.startInstaller (setup, report));
    test::deliverPostedMessages();
    EXPECT_EQ (quits->load(), 1);
    EXPECT_TRUE (started.isEmpty()) << "the installer waits for the answer";
    EXPECT_TRUE (reported.empty());

    // The user stays: the request is never agreed, and nothing starts. Asked again and agreed,
    // the installer starts, in the language of that moment, and quitting goes on.
    EXPECT_TRUE (overlay.startInstaller (setup, report));
    test::deliverPostedMessages();
    EXPECT_EQ (quits->load(), 2);
    ASSERT_TRUE (*agree != nullptr);
    EXPECT_TRUE (started.isEmpty());
    EXPECT_TRUE ((*agree)());
    EXPECT_EQ (started, juce::StringArray (setup.getFullPathName() + " /SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=es /AUTOUPDATE"));
    EXPECT_EQ (reported, std::vector<bool> { true });

    // A file gone by the time quitting is agreed does not start, and the program stays.
    EXPECT_TRUE (overlay.startInstaller (setup, report));
    test::deliverPostedMessages();
    ASSERT_TRUE (setup.deleteFile());
    EXPECT_FALSE ((*agree)());
    EXPECT_EQ (started.size(), 1);
    EXPECT_EQ (reported, (std::vector<bool> { true, false }));

    // The program's own start: this file carries no trusted code signature, so it is not
    // started, and nothing asks the program to quit.
    ASSERT_TRUE (setup.replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (setup.setExecutePermission (true));
    EXPECT_FALSE (update::startSetupProgram (setup, update::installerArguments ("en")));
    folder.deleteRecursively();
}

TEST_F (EditorUpdate, TheUpdateOverlayFromTheGearMenuOrWithAnOfferKeepsTheKeysFromTheBandsAndLetsTheShortcutsAct)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    for (const int b : { 3, 9, 15 })
        writeBand (processor.parameters, b, test::band (bell, 200.0f * (float) (b + 1), 3.0f));
    writeSetting ("updateAutoCheck", "0");
    publish ("1.3");
    const auto editor = open();
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->getGraphPanel().getGraph().updateCurves (true);
    auto& overlay = editor->getUpdateOverlay();
    // An offer: the close button, the page, Later and Skip this version.
    const juce::StringArray controls { ids::update::close, ids::update::primary, ids::update::later, ids::update::skip };

    {
        SCOPED_TRACE ("Check for updates... in the gear menu");
        test::expectOverlayKeys (*editor, processor, overlay, [&]
        {
            test::openFromViewMenu (*editor, ViewMenuId::checkForUpdates);
            answered (*editor);
        }, controls);
    }
    {
        SCOPED_TRACE ("an offer of the automatic check");
        test::expectOverlayKeys (*editor, processor, overlay, [&]
        {
            overlay.check (false);
            answered (*editor);
            ASSERT_EQ (overlay.getState(), State::available);
        }, controls);
        EXPECT_EQ (overlay.getState(), State::available) << "Escape keeps the offer";
    }
    focusFramesVisible = false;
}
