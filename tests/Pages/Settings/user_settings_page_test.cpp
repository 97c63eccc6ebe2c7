// The settings page offscreen at 1280x720, used with a real mouse: check boxes and drop-downs
// reach the preference file and the engine, the delete dialog shows its failure, the progress
// dialog its counts, the pairing sheet its devices. Grabbed to PNG in the working folder.
#include "settings_fakes.h"

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "Models/Data/color_to_dmx.h"
#include "Pages/Settings/midi_ble_pairing_sheet.h"
#include "Providers/network/midi_engine.h"
#include "Providers/settings/standard_rgb_color_mode_provider.h"
#include "support/page_view.h"

#include <QQuickItem>
#include <QtTest/QTest>
#include <gmock/gmock.h>

using namespace kl;
using kltest::SettingsTest;

namespace {

// A MIDI library with a Bluetooth LE transport whose radio the test switches.
class BleFakeMidi : public FakeMidiLibrary {
public:
    BluetoothRadioState radio = BluetoothRadioState::poweredOff;
    int scans = 0;
    std::optional<QString> configureBleTransport() override { return std::nullopt; }
    void startBluetooth(Done done) override { done(std::nullopt); }
    BluetoothRadioState radioState() const override { return radio; }
    void startScanning(Done done) override {
        ++scans;
        done(std::nullopt);
    }
    void switchRadio(BluetoothRadioState s) {
        radio = s;
        deliverRadioState(s);
    }
};

class SettingsPageTest : public SettingsTest {
protected:
    std::unique_ptr<kltest::PageView> view;
    std::unique_ptr<UserSettingsState> state;

    void open() { open(fakes.services(container.get())); }
    void open(UserSettingsServices services) {
        state = std::make_unique<UserSettingsState>(std::move(services));
        view = std::make_unique<kltest::PageView>(
            QStringLiteral("qrc:/Pages/Settings/UserSettingsPage.qml"),
            QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state.get())}});
        ASSERT_NE(view->page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] {
            pump(1);
            return state->userKnown();
        }));
    }
    void TearDown() override {
        view.reset();
        state.reset();
        SettingsTest::TearDown();
    }
    // By the visual tree, which also holds what repeaters and loaders made.
    static QQuickItem* inTree(QQuickItem* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems())
            if (auto* found = inTree(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(const char* name) {
        auto* i = inTree(view->window.contentItem(), QString::fromLatin1(name));
        EXPECT_NE(i, nullptr) << name;
        return i;
    }
    QQuickItem* maybe(const char* name) {
        return inTree(view->window.contentItem(), QString::fromLatin1(name));
    }
    // Scrolls the page so the item is on screen, then gives its centre in the window.
    QPoint reveal(QQuickItem* i) {
        auto* flick = item("settingsScroller");
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = i->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY =
            std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(y - 200, 0, maxY));
        settle();
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
    void click(QPoint p) {
        QTest::mouseClick(&view->window, Qt::LeftButton, {}, p);
        settle();
    }
    void settle(int ms = 60) {
        kltest::waitFor([] { return false; }, ms);
        pump(2);
    }
    // Opens a drop-down with the mouse and picks an entry of its list with the mouse.
    void pick(const char* combo, int index) {
        auto* c = item(combo);
        click(reveal(c));
        auto* popup = c->property("popup").value<QObject*>();
        ASSERT_TRUE(kltest::waitFor([&] { return popup->property("opened").toBool(); }, 3000));
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index),
                                  Q_ARG(int, 0 /* Beginning */));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry),
                                  Q_ARG(int, index));
        ASSERT_NE(entry, nullptr);
        click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        kltest::waitFor([&] { return !popup->property("visible").toBool(); }, 3000);
    }
};

} // namespace

TEST_F(SettingsPageTest, ACheckBoxAndADropDownTakeEffectByMouse) {
    open();
    view->grab("settings_page_top.png");
    click(reveal(item("percent-box")));
    EXPECT_TRUE(state->showPercent());
    EXPECT_TRUE(QSettings(preferencesPath(), QSettings::IniFormat)
                    .value("percentage-option-prefs")
                    .toBool());
    click(reveal(item("broadcast-box")));
    EXPECT_FALSE(state->broadcastFallback());
    EXPECT_TRUE(item("resetEngine")->isVisible());

    pick("flushCombo", 3); // 50 ms
    ASSERT_EQ(fakes.restartsSaw.size(), 1u);
    EXPECT_EQ(fakes.restartsSaw[0].first, 50);
    view->grab("settings_page_engine.png");

    click(reveal(item("resetEngine")));
    EXPECT_EQ(state->flushInterval(), 25);
    EXPECT_TRUE(state->broadcastFallback());

    click(reveal(item("home-showDevMessage-box")));
    EXPECT_FALSE(state->homepagePreferences().showDevMessage);
    view->grab("settings_page_home.png");
}

// A "Specific" box only clears a choice: a click on an empty one changes nothing, and the box
// must not read ticked while no item is chosen.
TEST_F(SettingsPageTest, AnEmptySpecificChoiceStaysUntickedWhenClicked) {
    open();
    for (const char* key : {"showSpecificShow", "showSpecificPatch", "showSpecificPanel"}) {
        SCOPED_TRACE(key);
        auto* box = item((QByteArray("home-") + key + "-box").constData());
        click(reveal(box));
        EXPECT_FALSE(state->homepage()[key].toBool());
        EXPECT_FALSE(box->property("checked").toBool());
    }
}

// A click on a check row's label, away from its box, toggles the row as the box would: the
// preference file takes the value and the box shows it; an empty "Specific" choice stays
// unticked the same way.
TEST_F(SettingsPageTest, ACheckRowsLabelTogglesItByMouse) {
    open();
    const auto clickLabel = [&](const char* row) {
        auto* r = item(row);
        reveal(r);
        auto* box = item((QByteArray(row) + "-box").constData());
        // Halfway along the label, well to the right of the box.
        const QPointF at(box->x() + box->width() + 120, r->height() / 2);
        click(r->mapToScene(at).toPoint());
        return box->property("checked").toBool();
    };
    const auto storedBool = [&](const char* key) {
        QSettings p(preferencesPath(), QSettings::IniFormat);
        return p.value(key).toBool();
    };
    ASSERT_TRUE(state->trackingEnabled());
    EXPECT_FALSE(clickLabel("tracking"));
    EXPECT_FALSE(state->trackingEnabled());
    EXPECT_FALSE(storedBool("show-tracking-enabled"));
    EXPECT_TRUE(clickLabel("tracking"));
    EXPECT_TRUE(state->trackingEnabled());
    EXPECT_TRUE(storedBool("show-tracking-enabled"));

    EXPECT_TRUE(clickLabel("silence"));
    EXPECT_TRUE(storedBool("silence-network-notifications"));

    EXPECT_FALSE(clickLabel("home-showSpecificShow"));
    EXPECT_FALSE(state->homepage()["showSpecificShow"].toBool());
}

TEST_F(SettingsPageTest, DialogsShowTheirStateAndTheirFailures) {
    fakes.deleteAccount = [] {
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(std::runtime_error("Account deletion failed (HTTP 500)")));
    };
    open();
    click(reveal(item("deleteAccountButton")));
    EXPECT_EQ(state->dialog(), "delete");
    click(item("dialogAction")->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_EQ(state->dialog(), "delete");
    EXPECT_FALSE(fakes.called("login"));
    EXPECT_EQ(item("dialogTitle")->property("text").toString(), "Are you sure?");
    view->grab("settings_delete_failed.png");
    click(item("dialogCancel")->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_EQ(state->dialog(), "");

    // A resync held open at four entities done and a fifth on its way.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    InitialDownloadState download;
    for (const char* k : {"brands", "channelNames", "patches", "profiles"})
        download.statuses[k] = EntityDownloadStatus::completed;
    download.statuses["fixtures"] = EntityDownloadStatus::inProgress;
    auto services = fakes.services(container.get());
    services.clearAndResync = [promise] { return promise->future(); };
    services.downloadState = [download] { return download; };
    view.reset();
    state = std::make_unique<UserSettingsState>(services);
    view = std::make_unique<kltest::PageView>(
        QStringLiteral("qrc:/Pages/Settings/UserSettingsPage.qml"),
        QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state.get())}});
    ASSERT_TRUE(kltest::waitFor([&] {
        pump(1);
        return state->userKnown();
    }));
    click(reveal(item("resyncButton")));
    EXPECT_EQ(state->dialog(), "resync");
    EXPECT_EQ(item("dialogProgressText")->property("text").toString(), "Downloading... (4/13)");
    view->grab("settings_resync_progress.png");
    promise->finish();
    settle();
    EXPECT_EQ(state->dialog(), "");
}

// Log out wipes the outbox with the user's rows: the question counts it in a real database
// file, on the database worker, and says what logging out now would lose.
TEST_F(SettingsPageTest, TheLogOutQuestionNamesTheChangesTheCloudHasNotGot) {
    AppDatabase db(DatabaseOptions{dir.filePath("kelvora.db")});
    DriftMutationRepo outbox(db);
    auto services = fakes.services(container.get());
    services.pendingCount = [&outbox] { return outbox.countPending(); };
    open(std::move(services));
    auto ask = [&] {
        click(item("logoutButton")->mapToScene(QPointF(10, 10)).toPoint());
        EXPECT_TRUE(kltest::waitFor([&] {
            pump(1);
            return state->dialog() == "logout";
        }));
        settle();
        EXPECT_EQ(item("dialogTitle")->property("text").toString(), "Log Out?");
        return item("dialogBody")->property("text").toString().toStdString();
    };
    auto cancel = [&] {
        click(item("dialogCancel")->mapToScene(QPointF(10, 10)).toPoint());
        EXPECT_EQ(state->dialog(), "");
    };

    // Every change in the cloud: the question as it always was.
    EXPECT_EQ(ask(), "You will need to log back in to access the app.");
    cancel();

    kltest::await(outbox.add(MutationEntity(1, "patch", "create", 1)));
    EXPECT_EQ(ask(), "You will need to log back in to access the app.\n\n1 change has not "
                     "reached the cloud yet and will be lost if you log out now. To keep it, "
                     "cancel and save from the main menu first.");
    view->grab("settings_logout_one_change.png");
    cancel();

    kltest::await(outbox.add(MutationEntity(2, "fixture", "create", 2)));
    kltest::await(outbox.add(MutationEntity(3, "fixture", "create", 2)));
    EXPECT_THAT(
        ask(), testing::EndsWith("\n\n3 changes have not reached the cloud yet and will be lost if "
                                 "you log out now. To keep them, cancel and save from the main "
                                 "menu first."));
    view->grab("settings_logout_changes.png");
    // Cancel: still signed in, nothing wiped, every change still waiting for its upload.
    cancel();
    EXPECT_FALSE(fakes.called("signOut"));
    EXPECT_FALSE(fakes.called("wipe+buffers"));
    EXPECT_EQ(kltest::await(outbox.countPending()), 3);
}

TEST_F(SettingsPageTest, ThePairingSheetScansAloneAndConnectsOnce) {
    auto lib = std::make_shared<BleFakeMidi>();
    lib->addDevice({.id = "pedal", .name = "Foot Pedal", .kind = "ble", .inputPorts = 1});
    lib->addDevice({.id = "usb", .name = "Keys", .kind = "serial", .inputPorts = 1});
    midiEngineConfig().makeLibrary = [lib] { return lib; };
    open();
    EXPECT_FALSE(state->midiEnabled());
    click(reveal(item("midiSwitch")));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump(1);
        return state->midiEnabled() && state->midiDevices().size() == 2;
    }));
    click(reveal(item("pairRow")));
    ASSERT_TRUE(state->pairingSheetOpen());
    ASSERT_TRUE(kltest::waitFor([&] {
        pump(1);
        return maybe("midi-ble-status") != nullptr && fakes.called("pause");
    }));
    EXPECT_EQ(item("midi-ble-status")->property("text").toString(), "Bluetooth is off");
    EXPECT_EQ(lib->scans, 0);
    // Bluetooth on while the sheet is open: the search starts by itself.
    lib->switchRadio(BluetoothRadioState::poweredOn);
    settle();
    EXPECT_EQ(lib->scans, 1);
    EXPECT_EQ(item("midi-ble-status")->property("text").toString(), "Scanning for MIDI devices...");
    EXPECT_EQ(maybe("midi-ble-connect-usb"), nullptr); // cabled devices are not listed
    view->grab("settings_pairing_sheet.png");
    auto* sheetState = item("midiBlePairingSheet")->property("sheetState").value<QObject*>();
    ASSERT_NE(sheetState, nullptr);
    const auto listed = sheetState->property("devices").toList();
    ASSERT_EQ(listed.size(), 1) << "only the Bluetooth device";

    click(item("midi-ble-connect-pedal")->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_TRUE(kltest::waitFor([&] {
        pump(1);
        return lib->connectAttempts("pedal") >= 1;
    }));
    EXPECT_EQ(lib->connectAttempts("pedal"), 1);

    click(item("midi-ble-close")->mapToScene(QPointF(8, 8)).toPoint());
    EXPECT_FALSE(state->pairingSheetOpen());
    ASSERT_TRUE(kltest::waitFor([&] {
        pump(1);
        return fakes.called("resume");
    }));
    midiEngineConfig().makeLibrary = nullptr;
}

TEST_F(SettingsTest, ThePairingSheetResumesDiscoveryEvenWithoutAScan) {
    auto engine = container->read(midiEngineProvider); // no MIDI stack: nothing can scan
    {
        MidiBlePairingState sheet(
            engine, [&] { fakes.calls.push_back("pause"); },
            [&] { fakes.calls.push_back("resume"); });
        sheet.start();
        pump();
        EXPECT_EQ(sheet.error(), "Turn on MIDI control first");
        EXPECT_TRUE(sheet.scanAgainShown());
    }
    EXPECT_FALSE(fakes.called("resume")); // not inside the sheet's teardown
    pump();
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"pause", "resume"}));
}

TEST_F(SettingsTest, StandardRgbSwitchTakesEffectAtOnceAndSurvivesARestart) {
    auto holder = std::make_shared<StandardRgbColorMode>();
    pump();
    EXPECT_FALSE(holder->state());
    EXPECT_FALSE(useStandardRgbColor());
    holder->setValue(true);
    EXPECT_TRUE(useStandardRgbColor());
    EXPECT_TRUE(QSettings(preferencesPath(), QSettings::IniFormat)
                    .value("use-standard-rgb-color")
                    .toBool());
    holder.reset();
    setUseStandardRgbColor(false);
    auto next = std::make_shared<StandardRgbColorMode>(); // the next run
    EXPECT_FALSE(next->state());
    pump();
    EXPECT_TRUE(next->state());
    EXPECT_TRUE(useStandardRgbColor());
    next->setValue(false);
    EXPECT_FALSE(useStandardRgbColor());
}

TEST_F(SettingsTest, TheRouteOpensOverTheApplicationsOwnServices) {
    // As the route table opens it: the state made by the QML over the application's
    // container, with a database file of the test's own and nobody signed in.
    SqlCache::instance().configure(DatabaseOptions{dir.filePath("kelvora.db")});
    kltest::PageView view(QStringLiteral("qrc:/Pages/Settings/UserSettingsRoute.qml"),
                          QVariantMap{});
    ASSERT_NE(view.page, nullptr);
    auto* state = view.page->property("pageState").value<UserSettingsState*>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] {
        pump(1);
        return state->homepage()["showShows"].toBool(); // the preferences are read
    }));
    EXPECT_FALSE(state->userKnown());
    EXPECT_EQ(state->readoutStatus(), "No signal");
    EXPECT_TRUE(state->trackingEnabled());
    view.grab("settings_route_signed_out.png");
}
