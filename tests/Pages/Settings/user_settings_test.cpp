// The settings page's state over a real preference file: engine and display settings stored
// and read back by a new page (as after a restart), the engine restarted only once its timing
// is in the file; log out and deletion with the local wipe before the sign-in page; the home
// page card's choices; clear-and-resync with its upload first; the timecode source list and
// the progress texts.
#include "settings_fakes.h"

#include "Models/Data/homepage_preferences.h"
#include "Pages/Menu/main_menu.h"
#include "Pages/Root/kelvora_app.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"
#include "Views/Decorations/kl_colors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <sys/resource.h>

using namespace kl;
using namespace kl::user_settings;
using kltest::SettingsTest;

// The fake restart notes what the preference file holds at that moment as a pair of flush and
// refresh interval, so a restart issued before the write would show the old number in restartsSaw.
TEST_F(SettingsTest, EngineAndDisplaySettingsSurviveARestartAndTheEngineRestartsAfterTheWrite) {
    auto page = make();
    EXPECT_FALSE(page->engineSettingsChanged());
    page->setShowPercent(true);
    page->setTrackingEnabled(false);
    page->setSilenceNotifications(true);
    page->setBroadcastFallback(false);
    EXPECT_TRUE(page->engineSettingsChanged());
    page->chooseFlushInterval(0); // 16 ms
    page->chooseFullRefresh(3);   // Off
    page->chooseFullRefresh(9);   // nothing: no such choice
    // Each restart found the new value already in the file it reads at start.
    ASSERT_EQ(fakes.restartsSaw.size(), 2u);
    // Only the flush half is compared here, because the refresh interval has not been chosen when
    // the first restart happens.
    EXPECT_EQ(fakes.restartsSaw[0].first, 16);
    // The second pair still carries the 16 of the first choice, and "Off" is written as 0. Index 9
    // lies outside the table and must add no third restart.
    EXPECT_EQ(fakes.restartsSaw[1], std::make_pair(16, 0));
    EXPECT_TRUE(fakes.called("fallback off"));

    // A new run reads every choice back.
    page.reset();
    // The first page is gone before the path is set again, so no value held in its memory can
    // stand in for one read from the file.
    setPreferencesPath(dir.filePath("prefs.ini"));
    auto again = make();
    EXPECT_TRUE(again->showPercent());
    EXPECT_FALSE(again->trackingEnabled());
    EXPECT_TRUE(again->silenceNotifications());
    EXPECT_FALSE(again->broadcastFallback());
    EXPECT_EQ(again->flushIndex(), 0);
    EXPECT_EQ(again->refreshIndex(), 3);

    // The reset: merge mode, timing and fallback back to their defaults, then one restart.
    fakes.calls.clear();
    // The call list was emptied just before, so the exact comparison below proves both the order
    // and the number: the fallback is switched first, then there is a single restart, although
    // several values change.
    again->resetEngineDefaults();
    EXPECT_EQ(preferences().value(mergeModeKey).toInt(), 0);
    EXPECT_FALSE(again->engineSettingsChanged());
    // The defaults as the restarted engine finds them: flush 25 and full refresh 40, which are
    // index 1 in both choice lists.
    EXPECT_EQ(fakes.restartsSaw.back(), std::make_pair(25, 40));
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"fallback on", "restart"}));
    EXPECT_TRUE(again->showPercent()); // the display options stay
}

// The setters keep their new values in memory when the write fails, report it, and leave them to
// be written by the next save that works. The failure is made by forbidding the process to write
// to files, so the page's real write path runs.
TEST_F(SettingsTest, ASettingThatCouldNotBeSavedSaysSoInRedAndGoesWithTheNextSave) {
    auto page = make();
    page->chooseFlushInterval(1);
    // The lambda gives an empty array when the file cannot be opened. The assertion after it rules
    // that out, as otherwise two empty reads would compare equal and prove nothing.
    const QByteArray before = [&] {
        QFile f(preferencesPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // The successful choice above has already caused a restart. Dropping it lets the later check
    // for an empty list speak of the failed saves alone.
    fakes.restartsSaw.clear();
    {
        // No byte fits: what a full disk is to the writer.
        rlimit old{};
        // The old limits are kept for the way back. Only the soft limit is lowered, since a
        // process without privileges could not raise a lowered hard limit again.
        getrlimit(RLIMIT_FSIZE, &old);
        // Writing past the file size limit raises SIGXFSZ, whose default action ends the process.
        // Once it is ignored, the write fails with an error that the page can report.
        auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        page->setShowPercent(true);
        page->chooseFlushInterval(0);
        // The limit goes back up before the signal handler does, so there is no moment in which a
        // write could meet the zero limit with the default action in place. Both are restored
        // before any check, because a failed check may print to a file.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    // There is one message for each failed setter, the display option as well as the engine
    // setting.
    ASSERT_EQ(fakes.toasts.size(), 2u);
    for (const auto& [text, color] : fakes.toasts) {
        EXPECT_TRUE(text.startsWith("Your change could not be saved")) << text.toStdString();
        EXPECT_EQ(color, KLColors::red);
    }
    // The engine is not restarted on a value its file does not hold; the file is as it was.
    EXPECT_TRUE(fakes.restartsSaw.empty());
    // The whole content is compared byte by byte, so a truncated or half-written file would be
    // noticed as well as a changed value.
    QFile f(preferencesPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The switch keeps showing what the user chose, even though the file does not hold it yet.
    EXPECT_TRUE(page->showPercent());

    page->chooseFullRefresh(3);
    ASSERT_EQ(fakes.restartsSaw.size(), 1u);
    // The 16 comes from the choice that failed before and the 0 from the choice just made, so one
    // save carried both.
    EXPECT_EQ(fakes.restartsSaw[0], std::make_pair(16, 0));
    QSettings disk(preferencesPath(), QSettings::IniFormat);
    EXPECT_TRUE(disk.value(percentKey).toBool());
    // Still the two messages from before: a save that succeeds says nothing.
    EXPECT_EQ(fakes.toasts.size(), 2u);
}

// Each case stores raw values, makes a page over them and compares what it shows. In the tables a
// flush of 25 is index 1, and the refresh intervals 40, 80 and 0 are the indexes 1, 2 and 3.
TEST_F(SettingsTest, StoredValuesAreShownByTheirTables) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QVariant>> stored;
        int flushIndex, refreshIndex;
        // Whether the reset is offered depends on the stored value and not on the index shown. A
        // flush of 20 shows index 1, just like an empty file, yet counts as changed. Tracking
        // switched off by the older key does not count.
        bool tracking, changed;
    } cases[] = {
        {"nothing stored", {}, 1, 1, true, false},
        {"a flush outside the table shows 25 and offers the reset",
         {{flushKey, 20}},
         1,
         1,
         true,
         true},
        {"only the older key, set", {{staleClearKey, true}}, 1, 1, false, false},
        {"the newer key wins over the older",
         {{staleClearKey, true}, {trackingKey, true}},
         1,
         1,
         true,
         false},
        {"fallback off", {{fallbackKey, false}, {refreshKey, 80}}, 1, 2, true, true},
    };
    for (const auto& c : cases) {
        // All keys are dropped between cases, since a key left by the previous one, such as the
        // tracking key, would decide the next result.
        preferences().clear();
        for (const auto& [k, v] : c.stored)
            preferences().setValue(k, v);
        preferences().sync();
        // The page is made after the values are stored, because the case is about what a page
        // finds when it starts.
        auto page = make();
        EXPECT_EQ(page->flushIndex(), c.flushIndex) << c.what;
        EXPECT_EQ(page->refreshIndex(), c.refreshIndex) << c.what;
        EXPECT_EQ(page->trackingEnabled(), c.tracking) << c.what;
        EXPECT_EQ(page->engineSettingsChanged(), c.changed) << c.what;
    }
    // The engine's help text says what tracking does: it keeps values.
    auto page = make();
    EXPECT_TRUE(page->engineDescription().contains("'Enable tracking': When enabled, channels "
                                                   "that are present in one show frame but "
                                                   "absent in the next keep their last value"));
}

TEST_F(SettingsTest, LogOutAndDeletionWipeBeforeTheSignInPage) {
    // Set before the page is made, so the start already finds it. Both sides of the date check
    // below go through the same local time conversion, so the result does not depend on the
    // machine's time zone.
    fakes.user->creationTimeMs = 1700000000000;
    auto page = make();
    ASSERT_TRUE(page->userKnown());
    EXPECT_EQ(page->version(), "12.0.0");
    EXPECT_EQ(page->userSince(),
              QDateTime::fromMSecsSinceEpoch(1700000000000).toString("yyyy-MM-dd"));
    EXPECT_TRUE(page->nameShown());

    // The question opens once the outbox is counted.
    page->logout();
    pump();
    EXPECT_EQ(page->dialog(), "logout");
    EXPECT_EQ(page->logoutMessage(), logoutBody);
    page->cancelDialog();
    // Cancelling leaves no trace besides the count: no sign-out and no wipe.
    EXPECT_EQ(fakes.calls, std::vector<QString>{"count"});

    fakes.calls.clear();
    // A promise that is started but not finished holds the wipe open. The test can then look at
    // the state between sign-out and sign-in page, which would otherwise pass within one pump.
    fakes.wipe = std::make_shared<QPromise<void>>();
    fakes.wipe->start();
    page->logout();
    pump();
    page->confirmLogout();
    pump();
    // The dialog closes on confirming and does not wait for the wipe.
    EXPECT_EQ(page->dialog(), "");
    // Signed out, the wipe running: the sign-in page waits for it.
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"count", "expect", "signOut", "wipe+buffers"}));
    // Only now may the last step run. If the sign-in page came earlier, a new user could sign in
    // while the previous user's rows are still being removed.
    fakes.wipe->finish();
    pump();
    EXPECT_EQ(fakes.calls.back(), "login");

    // Deletion refused by the server: the session and the data stay, the dialog stays open.
    fakes.calls.clear();
    // Without a held promise the wipe completes by itself, so the later deletion runs to its end
    // within a single pump.
    fakes.wipe.reset();
    // The name "null null" is what two missing name parts look like when joined as text. The page
    // must treat it as no name, and the creation time is absent too.
    fakes.user = AuthUser{"u2", "bo@example.com", "null null", std::nullopt};
    auto second = make();
    EXPECT_FALSE(second->nameShown());
    // The refusal arrives as a future holding an exception, so the page has to handle it when the
    // future completes and not at the call.
    fakes.deleteAccount = [] {
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(std::runtime_error("Account deletion failed (HTTP 500)")));
    };
    second->deleteAccount();
    second->confirmDeleteAccount();
    pump();
    // The "expect" made before the request is taken back by "unexpect" after the refusal. Neither
    // a wipe nor "login" may appear in this list.
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"expect", "deleteAccount", "unexpect"}));
    EXPECT_EQ(second->dialog(), "delete");
    // Busy has to be cleared on failure too, because the same open dialog is confirmed a second
    // time below.
    EXPECT_FALSE(second->busy());
    EXPECT_TRUE(second->accountError().contains("HTTP 500"));
    ASSERT_FALSE(fakes.toasts.empty());
    EXPECT_EQ(fakes.toasts.back().second, KLColors::red);

    // Accepted: the dialog closes, the rows go (the show buffers stay), then "login".
    fakes.calls.clear();
    // With no function set, the fake accepts the deletion.
    fakes.deleteAccount = nullptr;
    second->confirmDeleteAccount();
    pump();
    EXPECT_EQ(second->dialog(), "");
    // The plain "wipe" differs from the "wipe+buffers" of a log out, and "unexpect" is missing
    // because the request succeeded.
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"expect", "deleteAccount", "wipe", "login"}));
}

// The message is built by a free function from the number of waiting changes, and the page adds
// its own paragraph when that number cannot be found out.
TEST_F(SettingsTest, LogOutSaysWhatItWouldLoseOrThatItCouldNotCount) {
    // Counted changes: singular and plural.
    EXPECT_EQ(logoutMessage(0), logoutBody);
    // One change takes "has", "it" and the singular noun; from two on the verb, the pronoun and
    // the noun all change, so the sentence cannot be made by swapping the number alone.
    EXPECT_EQ(logoutMessage(1),
              "You will need to log back in to access the app.\n\n1 change has not reached the "
              "cloud yet and will be lost if you log out now. To keep it, cancel and save from "
              "the main menu first.");
    EXPECT_TRUE(logoutMessage(2).endsWith("\n\n2 changes have not reached the cloud yet and will "
                                          "be lost if you log out now. To keep them, cancel and "
                                          "save from the main menu first."));

    // A count that fails still asks, and says the changes could not be checked.
    auto services = fakes.services(container.get());
    // Only the counting function is replaced, and this happens before the page takes the services.
    // It fails through its future, as a database error would.
    services.pendingCount = [] {
        return QtFuture::makeExceptionalFuture<int>(
            std::make_exception_ptr(std::runtime_error("database is locked")));
    };
    // This page is built directly over the changed services, so the test has to start it itself.
    UserSettingsState page(services);
    page.start();
    pump();
    page.logout();
    page.logout(); // a second press while counting asks once
    pump();
    EXPECT_EQ(page.dialog(), "logout");
    EXPECT_TRUE(page.logoutMessage().startsWith(logoutBody + "\n\n"));
    EXPECT_TRUE(page.logoutMessage().contains("could not check"));
    EXPECT_TRUE(page.logoutMessage().contains("database is locked"));
    // A failed count does not block the way out: after confirming, the usual steps follow in their
    // usual order.
    page.confirmLogout();
    pump();
    // "count" is missing here because the replaced function does not write to the call list.
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"expect", "signOut", "wipe+buffers", "login"}));
}

// The long presses ask for their route first and do nothing when it is unknown. The fake starts
// without these routes, then gets both.
TEST_F(SettingsTest, HiddenEntrancesOpenOnlyPagesThisBuildHas) {
    auto page = make();
    page->longPressVersion();
    page->longPressUserSince();
    EXPECT_TRUE(fakes.calls.empty());
    fakes.routes = {"drift-debug", "icon-test"};
    page->longPressVersion();
    page->longPressUserSince();
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"push drift-debug", "push icon-test"}));
    page->openTerms();
    // The address is tried first and recorded. The message that follows belongs to a launch that
    // did not succeed.
    EXPECT_EQ(fakes.calls.back(), "open /terms-and-conditions");
    EXPECT_EQ(fakes.toasts.back().first, "Could not launch a web pop-up. Please check that you "
                                         "are connected to the internet.");
}

// The choices go in through the page and are read back with the home page's own parser, so a
// difference between the two formats would show up here.
TEST_F(SettingsTest, HomePageChoicesAreStoredAsTheHomePageReadsThem) {
    // The days give the order to expect: shows and patches are listed newest first, so day 5 comes
    // before day 1. The panels have no dates and come out by name.
    const auto at = [](int day) { return DateTime::utc(2024, 1, day); };
    fakes.shows = {{1, "Old show", 0, at(1)}, {2, "New show", 0, at(5)}};
    fakes.patches = {{7, "", 0, at(2)}, {8, "Stage", 0, at(1)}};
    fakes.panels = {{30, "beta", 0, {}}, {31, "Alpha", 0, {}}};
    // The text is parsed anew at each call, so every check sees the stored state of that moment
    // and not a copy taken earlier.
    auto stored = [] {
        return HomepagePreferences::preferencesFromJson(
            preferences().value(kHomepagePrefsKey).toString());
    };
    auto page = make();
    // Nothing stored: every card but the specific ones is on.
    auto map = page->homepage();
    for (const char* k : {"showVersionInfo", "showDevMessage", "showShows", "showPatches",
                          "showPanels", "showDeviceConfig"})
        EXPECT_TRUE(map[k].toBool()) << k;
    EXPECT_FALSE(map["showSpecificShow"].toBool());
    EXPECT_EQ(page->showLabels(), (QStringList{"New show", "Old show"}));
    // The patch with the empty name still gets an entry, made of the suffix alone.
    EXPECT_EQ(page->patchLabels(), (QStringList{" (Offline)", "Stage"}));
    EXPECT_EQ(page->panelLabels(), (QStringList{"Alpha", "beta"}));

    // The argument is a position in the sorted labels, while the stored value is an id. Position 1
    // is "Old show", whose id happens to be 1 as well.
    page->chooseShow(1);
    EXPECT_EQ(stored().showSpecificShow, 1);
    EXPECT_TRUE(page->homepage()["showSpecificShow"].toBool());
    page->choosePatch(1);
    EXPECT_EQ(page->patchIndex(), 1);
    // Clearing removes the id altogether, and without an id the list position is -1.
    page->clearHomePageItem("showSpecificPatch");
    EXPECT_EQ(stored().showSpecificPatch, std::nullopt);
    EXPECT_EQ(page->patchIndex(), -1);
    page->toggleHomePageItem("showDevMessage", false);
    EXPECT_FALSE(stored().showDevMessage);

    // A stored playback-files choice survives; a deleted panel shows nothing but stays ticked.
    auto prefs = stored();
    prefs.showPlaybackFiles = true;
    // No panel has the id 99, so the page finds no position for it and reports -1, yet the card
    // itself remains on.
    prefs.showSpecificPanel = 99;
    preferences().setValue(kHomepagePrefsKey, prefs.preferencesToJsonString());
    preferences().sync();
    auto again = make();
    EXPECT_EQ(again->showIndex(), 1);
    EXPECT_EQ(again->panelIndex(), -1);
    EXPECT_TRUE(again->homepage()["showSpecificPanel"].toBool());
    // Changing one card writes the whole set of preferences back. A field that the page does not
    // offer must pass through that round trip, or each toggle would erase it.
    again->toggleHomePageItem("showShows", false);
    EXPECT_TRUE(stored().showPlaybackFiles);
}

// The resync replaces local data, so it may run only after the upload is known to have left
// nothing behind, or after the user has chosen to discard. Each path is followed through the
// fake's call list.
TEST_F(SettingsTest, ClearAndResyncUploadsFirstOnlyWhenNothingIsLeft) {
    const QColor green(0x4C, 0xAF, 0x50);
    {
        // Nothing pending: straight to the resync.
        auto page = make();
        page->clearAndResync();
        pump();
        EXPECT_EQ(fakes.calls, (std::vector<QString>{"count", "resync"}));
        EXPECT_EQ(fakes.toasts.back(),
                  std::make_pair(QStringLiteral("Data sync complete!"), green));
    }
    struct Case {
        const char* what;
        // The first number is what the upload reports as failed, the second what is still pending
        // afterwards. Both are needed, since deferred rows are not reported as failures and are
        // found only by counting again.
        int failed, left;
        bool throws;
        std::vector<QString> calls;
        QString toast;
    } cases[] = {
        {"all uploaded",
         0,
         0,
         false,
         {"count", "upload", "count", "resync"},
         "Data sync complete!"},
        {"one failed",
         1,
         1,
         false,
         {"count", "upload"},
         "1 changes failed to upload. Resync aborted."},
        {"deferred rows stay pending",
         0,
         2,
         false,
         {"count", "upload", "count"},
         "2 changes are still waiting to upload. Resync aborted."},
        {"the upload throws",
         0,
         3,
         true,
         {"count", "upload"},
         "Upload failed: GraphQL client unavailable. Resync aborted."},
    };
    for (const auto& c : cases) {
        fakes.calls.clear();
        // Three waiting changes in each case make the "unsaved" question open. What is left after
        // the upload comes from the table.
        fakes.pending = 3;
        fakes.pendingAfterUpload = c.left;
        fakes.uploadResult = MutationUploadResult{};
        fakes.uploadResult.failed = c.failed;
        fakes.uploadThrows = c.throws;
        auto page = make();
        page->clearAndResync();
        pump();
        EXPECT_EQ(page->dialog(), "unsaved") << c.what;
        EXPECT_EQ(page->unsavedCount(), 3) << c.what;
        // A reported failure or an exception ends the run at once, so the second count is made
        // only after an upload that reports no failure.
        page->uploadFirst();
        pump();
        EXPECT_EQ(fakes.calls, c.calls) << c.what;
        EXPECT_EQ(page->dialog(), "") << c.what;
        EXPECT_EQ(fakes.toasts.back().first, c.toast) << c.what;
    }

    // Discard: no upload; a start-up that failed without a text.
    fakes.calls.clear();
    fakes.pending = 2;
    // Failed with neither text given: the message must fall back to "unknown error" and not end
    // after the colon.
    fakes.startup = AppStartupState{AppStartupStatus::failed, std::nullopt, std::nullopt};
    auto page = make();
    page->clearAndResync();
    pump();
    page->discardAndResync();
    pump();
    // Discarding goes straight on without counting again, although two changes are still pending.
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"count", "resync"}));
    EXPECT_EQ(fakes.toasts.back(),
              std::make_pair(QStringLiteral("Sync failed: unknown error"), KLColors::red));

    // Offline: nothing happens.
    fakes.calls.clear();
    // Offline stops the action before the pending changes are even counted, so no dialog opens and
    // local data is left alone.
    fakes.online = false;
    auto offline = make();
    offline->clearAndResync();
    pump();
    EXPECT_TRUE(fakes.calls.empty());
}

// The upload and the resync each have a text and a value between 0 and 1. A value of -1 says that
// no fraction can be given.
TEST(SettingsTexts, ProgressOfTheUploadAndTheResync) {
    EXPECT_EQ(uploadProgressText(0, 0), "Saving...");
    // With a total of 0 there is nothing to divide by, so -1 comes back in place of a fraction.
    EXPECT_EQ(uploadProgressValue(0, 0), -1);
    EXPECT_EQ(uploadProgressText(3, 10), "Saving... (3/10)");
    EXPECT_DOUBLE_EQ(uploadProgressValue(3, 10), 0.3);

    InitialDownloadState s;
    EXPECT_EQ(resyncProgressText(s), "Preparing...");
    // The names of all entities a resync downloads. Their number, thirteen, is the total in the
    // texts below.
    const char* keys[] = {"brands",           "channelNames",  "patches",
                          "profiles",         "fixtures",      "fixtureGroups",
                          "effects",          "shows",         "effectPresets",
                          "panelItemPresets", "effectsPanels", "queuePlaybackPanels",
                          "playbackFiles"};
    for (int i = 0; i < 4; ++i)
        s.statuses[keys[i]] = EntityDownloadStatus::completed;
    // The fifth entity is only in progress and does not count yet, so the text says 4 of 13.
    s.statuses[keys[4]] = EntityDownloadStatus::inProgress;
    EXPECT_EQ(resyncProgressText(s), "Downloading... (4/13)");
    // Every entity the download reports counts, so the bar ends full and never beyond.
    for (const char* k : keys)
        s.statuses[k] = EntityDownloadStatus::completed;
    EXPECT_EQ(resyncProgressText(s), "13/13 complete");
    EXPECT_DOUBLE_EQ(resyncProgressValue(s), 1.0);
    // An ingesting label takes precedence even when all downloads are complete. The text is a
    // fixed one and not the label itself, and the bar goes back to having no fraction.
    s.ingestingLabel = QStringLiteral("Ingesting 3 shows...");
    EXPECT_EQ(resyncProgressText(s), "Saving data...");
    EXPECT_EQ(resyncProgressValue(s), -1);
}

TEST(SettingsTexts, TimecodeSourcesListEachAddressOnce) {
    auto items = timecodeSourceItems(
        {{"10.0.0.9", " Zeta "}, {"10.0.0.2", ""}, {"10.0.0.9", "Other"}, {"10.0.0.5", "alpha"}},
        "10.0.0.2");
    std::vector<QString> labels;
    for (const auto& i : items)
        labels.push_back(i.label);
    // "Any source" leads the list. The rest does not follow a plain byte comparison of the labels,
    // which would put "Zeta" before "alpha".
    EXPECT_EQ(labels, (std::vector<QString>{"Any source", "10.0.0.2", "alpha (10.0.0.5)",
                                            "Zeta (10.0.0.9)"}));
    // The chosen address stays in the list even when no source is announcing it, so the selection
    // does not vanish. The note is part of the label only; the value remains the bare address.
    auto unseen = timecodeSourceItems({}, "192.168.1.7");
    ASSERT_EQ(unseen.size(), 2u);
    EXPECT_EQ(unseen[1].label, "192.168.1.7 (not seen)");
    EXPECT_EQ(unseen[1].value, "192.168.1.7");
    EXPECT_EQ(midiDeviceTypeLabel("ownVirtual"), "Virtual");
    EXPECT_EQ(midiDeviceTypeLabel("bluetooth-classic"), "MIDI");
}

// The page holds no copy of its own for these cards: a choice goes to the provider's holder, and a
// frame given to the position holder appears in the page's readout.
TEST_F(SettingsTest, TimecodeAndMidiCardsFollowTheirHolders) {
    auto page = make();
    EXPECT_EQ(page->readoutTitle(), "--:--:--:--");
    EXPECT_EQ(page->readoutDetail(), "30.00 fps  \u00b7  master");
    EXPECT_EQ(page->readoutStatus(), "No signal");
    EXPECT_EQ(page->sourceLabels(), QStringList{"Any source"});

    page->chooseTransport(1);
    EXPECT_EQ(container->read(timecodeTransportSelectionProvider)->state(),
              TimecodeTransport::midi);
    page->chooseDropout(0);
    EXPECT_EQ(page->dropoutExplanation(),
              "Freeze the show on its current look until timecode comes back, then continue. "
              "Lights stop when the audio stops.");
    // The explanation changes at once, while the stored text is checked only after the pending
    // work has run.
    pump();
    EXPECT_EQ(preferences().value("tc-dropout-behavior").toString(), "hold");

    // A frame now is locked; 600 ms later the periodic redraw shows it stale.
    container->read(timecodePositionProvider)->ingestMtc(MtcTimecode{1, 2, 3, 4, 1}, "Pad");
    // The virtual clock has not moved since the frame arrived, so its age is zero.
    EXPECT_EQ(page->readoutStatus(), "Locked");
    int redraws = 0;
    QObject::connect(page.get(), &UserSettingsState::readoutChanged, [&] { ++redraws; });
    // No new frame arrives in these 600 ms, so the redraws can only come from the page's own
    // timer. Without it the readout would stay on "Locked".
    vc->advance(std::chrono::milliseconds(600));
    EXPECT_GE(redraws, 2);
    EXPECT_EQ(page->readoutStatus(), "Stale");

    EXPECT_FALSE(page->midiEnabled());
    EXPECT_EQ(page->minHoldIndex(), 2); // 100 ms
    EXPECT_EQ(page->lastMidiMessage(), "Waiting for MIDI...");
    page->openPairingSheet();
    page->openPairingSheet();
    // Open is a state and not a counter: after two calls to open, a single close is enough.
    EXPECT_TRUE(page->pairingSheetOpen());
    page->pairingSheetClosed();
    EXPECT_FALSE(page->pairingSheetOpen());
}

TEST(SettingsRoute, TheMenuAndTheTourFindTheSettingsPage) {
    // The route table has the page once this module is in the build, so the main menu's
    // settings button (the tour's "settings-row") and the home page's user icon appear.
    const QUrl url = Kelvora::pageUrl("user-settings");
    ASSERT_FALSE(url.isEmpty());
    EXPECT_EQ(url.toString(), "qrc:/Pages/Settings/UserSettingsRoute.qml");
    MainMenuServices services;
    // The menu asks the real route table and not a fake, so its row and the table are tested
    // together. The function is set before the menu is made from the services.
    services.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    MainMenuState menu(services);
    bool found = false;
    for (const auto& v : menu.settingsRow())
        found = found || v.toMap()["route"].toString() == "user-settings";
    EXPECT_TRUE(found);
    // The admin and icon test pages are not part of this module: not offered by it.
    EXPECT_TRUE(Kelvora::pageUrl("icon-test").isEmpty());
}
