/*
 * Tests a panel's MIDI map from the incoming message to the stored panel row. Bytes from a fake
 * device pass through the engine to the mapper, which binds them to the armed key or emits them as
 * input events. Changes to the map are saved after a delay through the panel's writer, which edits
 * the row's settings and keeps the other keys. Learning needs a fixed order: learn mode on, a key
 * armed, then the message. The stored row shows a change only once both the mapper's save and the
 * writer have finished.
 */
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "Models/Data/queue_panel_ui_config.h"
#include "Providers/midi/midi_action_bindings.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/midi/panel_ui_writer.h"
#include "Providers/network/midi_engine.h"
#include "Providers/repos/database_provider.h"

#include <gtest/gtest.h>

using namespace kltest;
using namespace kl;

namespace {

// A real SQLite file with one panel, the fake MIDI library behind the engine, and the
// container that builds the panel's MIDI map. Time is virtual; the database is real.
struct PanelFixture : RepoDb {
    QTemporaryDir prefsDir;
    ScopedVirtualClock vc;
    std::shared_ptr<FakeMidiLibrary> lib = std::make_shared<FakeMidiLibrary>();
    std::unique_ptr<ProviderContainer> container;
    int panel = 0;

    PanelFixture() {
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        preferences().setValue("midi-control-enabled", true);
        preferences().setValue("midi-install-id", "abc123");
        lib->addDevice({.id = "keys", .name = "Keys", .kind = "serial", .inputPorts = 1});
        // The engine takes its library from this factory, so it has to be set before start() reads
        // the engine. The lambda holds this, which is why the destructor clears it.
        midiEngineConfig().makeLibrary = [this] { return lib; };
        const int patchId = patch();
        // The tempo of 90 is there so that tests can tell whether saving the MIDI map disturbs
        // other settings of the panel.
        panel = await(c().queuePlaybackPanelRepo->upsert(
            QueuePlaybackPanelSnapshot{.name = "Panel",
                                       .patchLocalId = patchId,
                                       .panelUIJson = QStringLiteral(R"({"tempo":90})")},
            WriteSource::server));
        start();
    }
    ~PanelFixture() {
        // The container goes first, while the library, the preferences and the database that its
        // objects use still exist. The database is in the base class and is destroyed last.
        container.reset();
        AppShutdownHooks::clear();
        midiEngineConfig().makeLibrary = {};
        setPreferencesPath(QString());
    }
    // A new run of the application over the same file and preferences.
    void start() {
        // On a restart the assignment destroys the previous container, so nothing held in its
        // providers reaches the new one except through the file and the preferences.
        container = std::make_unique<ProviderContainer>();
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&c(), [](SqlCache*) {}));
        auto engine = container->read(midiEngineProvider);
        settle([&] { return engine->state().active; });
        ASSERT_TRUE(connect());
    }
    bool connect() {
        std::optional<bool> ok;
        container->read(midiEngineProvider)->connect("keys", [&](bool r) { ok = r; });
        // The callback must have run before connect() returns. A reply that has not come by then
        // counts as a failure.
        return ok.value_or(false);
    }
    std::shared_ptr<PanelMidiMapper> mapper() {
        auto m = container->read(panelMidiMapperProvider(panel));
        settle([&] { return m->state().loaded; });
        return m;
    }
    // Each check first runs the work already due, but the virtual time does not move. Waiting here
    // can therefore never trigger a delayed save; that takes vc->advance().
    void settle(const std::function<bool()>& cond) {
        EXPECT_TRUE(waitFor([&] {
            vc->runDue();
            return cond();
        }));
    }
    // Lets the 400 ms save run and the database write finish.
    void flushSaves(const std::shared_ptr<PanelMidiMapper>& m) {
        // The order matters: the mapper hands its save to the writer, so a writer checked first
        // could look idle before the save has reached it.
        vc->advance(Millis(400));
        settle([&] { return !m->savePending(); });
        settle([&] { return !container->read(panelUiWriterProvider(panel))->busy(); });
    }
    QueuePanelUIConfig stored() {
        auto row = await(c().queuePlaybackPanelRepo->getById(panel));
        return QueuePanelUIConfig::fromJsonString(row->panelUIJson);
    }
    // Takes a raw MIDI message as hex: 903c64 is note on, channel 1, note 60, velocity 100.
    void midi(const char* hex) { lib->send("keys", QByteArray::fromHex(hex)); }
};

} // namespace

TEST(PanelMidiMapper, LearnStoresTheBindingAndItSurvivesARestart) {
    PanelFixture f;
    auto m = f.mapper();
    std::vector<PanelInputEvent> events;
    QObject::connect(m.get(), &PanelMidiMapper::inputEvent, m.get(),
                     [&](const PanelInputEvent& e) { events.push_back(e); });
    // Without a server id the key is built from the install id and the local id: "l", "abc123",
    // ":17".
    const QString key = m->state().keyFor(17, std::nullopt);
    EXPECT_EQ(key, "labc123:17");
    m->arm(key); // outside learn mode: nothing
    EXPECT_FALSE(m->state().armedItemKey);
    m->setLearning(true);
    m->arm(key);
    f.midi("903c64"); // note on: learned, not emitted
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(m->state().learnCount, 1);
    EXPECT_FALSE(m->state().armedItemKey);
    EXPECT_EQ(m->state().map.find(key)->trigger.label(), "C3 ch1");
    f.midi("803c00"); // the release is matched as usual
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].itemKey, key);
    f.flushSaves(m);
    EXPECT_EQ(f.stored().tempo, 90); // the panel's other settings stay
    EXPECT_TRUE(f.stored().extraKeys.contains("midi"));

    // A restart: the map is read back from the panel row.
    f.start();
    auto again = f.mapper();
    ASSERT_TRUE(again->state().map.find(key));
    EXPECT_EQ(again->state().map.find(key)->trigger.label(), "C3 ch1");
}

TEST(PanelMidiMapper, ASavePendingWhenTheHolderClosesIsWritten) {
    PanelFixture f;
    auto m = f.mapper();
    m->setLearning(true);
    m->arm("s7");
    f.midi("b04064"); // CC 64 at 100: learned
    ASSERT_TRUE(m->savePending());
    // The virtual clock is not advanced after the learn, so the 400 ms delay cannot run out. The
    // write can only come from closing the mapper, and the test drops its own pointer too so that
    // nothing keeps it alive.
    f.container->dispose(panelMidiMapperProvider(f.panel));
    m.reset();
    f.settle([&] { return !f.container->read(panelUiWriterProvider(f.panel))->busy(); });
    auto map = PanelMidiMap::fromJson(f.stored().extraKeys["midi"]);
    ASSERT_TRUE(map.find("s7"));
    EXPECT_EQ(map.find("s7")->trigger.label(), "CC 64 ch1");
}

TEST(PanelMidiMapper, EditsAreDebouncedAndTheWriterKeepsOtherWritersKeys) {
    PanelFixture f;
    auto m = f.mapper();
    m->setLearning(true);
    // Ten learns 30 ms apart take 300 ms, less than the 400 ms delay, so no save may have run when
    // the loop ends.
    for (int i = 0; i < 10; ++i) {
        m->arm(QStringLiteral("s%1").arg(i));
        // Builds one note-on for each key, from "90307f" for s0 to "90397f" for s9, so the ten
        // bindings have different triggers.
        f.midi(QByteArray("90").append(QByteArray::number(0x30 + i, 16)).append("7f").constData());
        f.vc->advance(Millis(30));
    }
    EXPECT_EQ(m->saveCount(), 0);
    // The panel page changes its own key through the same writer meanwhile.
    auto writer = f.container->read(panelUiWriterProvider(f.panel));
    // This change and the mapper's save touch different keys of the same settings. Both must be in
    // the row afterwards: tempo 128 and all ten bindings.
    writer->change([](QueuePanelUIConfig& c) { c.tempo = 128; });
    f.flushSaves(m);
    EXPECT_EQ(m->saveCount(), 1);
    const auto cfg = f.stored();
    EXPECT_EQ(cfg.tempo, 128);
    EXPECT_EQ(PanelMidiMap::fromJson(cfg.extraKeys["midi"]).size(), 10u);
    // A save that would write the same text writes nothing.
    const auto outboxBefore = f.pending().size();
    m->setBehaviour("s0", MidiBindingBehaviour::toggleOnPress); // unchanged: nothing scheduled
    EXPECT_FALSE(m->savePending());
    EXPECT_EQ(f.pending().size(), outboxBefore);
}

TEST(PanelMidiMapper, FilterControlOffAndConflictsWithGlobalActions) {
    PanelFixture f;
    auto m = f.mapper();
    auto engine = f.container->read(midiEngineProvider);
    auto actions = f.container->read(midiActionBindingsProvider);
    // The trigger's channel 0 also matches messages on channel 1, so the C3 learned below collides
    // with it.
    actions->set(PanelMidiAction::blackout, MidiBinding{{MidiTriggerType::note, 60, 0, {}},
                                                        MidiBindingBehaviour::toggleOnPress,
                                                        false});
    // The mapper gets its copy of the global actions through queued work. A learn before that
    // would find no conflict.
    f.settle([&] { return m->state().actions.size() == 1; });
    m->setLearning(true);
    m->arm("s7");
    f.midi("903c64");
    f.vc->runDue();
    ASSERT_TRUE(m->state().lastLearnConflict);
    EXPECT_EQ(learnConflictMessage(*m->state().lastLearnConflict,
                                   [](const QString& k) -> std::optional<QString> {
                                       // Turns an item key into the name shown in the message;
                                       // only s7 is known here.
                                       return k == "s7" ? std::optional<QString>("Intro")
                                                        : std::nullopt;
                                   }),
              "C3 ch1 also triggers Blackout");
    // Arms a global action instead of a panel item. The same note now collides with both kinds of
    // binding, and the message names the action before the item.
    m->armAction(PanelMidiAction::tapTempo);
    f.midi("903c64");
    ASSERT_TRUE(m->state().lastLearnConflict);
    EXPECT_EQ(learnConflictMessage(*m->state().lastLearnConflict,
                                   [](const QString& k) -> std::optional<QString> {
                                       return k == "s7" ? std::optional<QString>("Intro")
                                                        : std::nullopt;
                                   }),
              "C3 ch1 also triggers Blackout and Intro");
    // Learn mode is off from here and no key is armed, so the messages below are matched against
    // the bindings and emitted.
    m->setLearning(false);

    std::vector<PanelInputEvent> events;
    QObject::connect(m.get(), &PanelMidiMapper::inputEvent, m.get(),
                     [&](const PanelInputEvent& e) { events.push_back(e); });
    engine->setChannelFilter(5);
    f.midi("903c64"); // channel 1: filtered
    EXPECT_TRUE(events.empty());
    engine->setChannelFilter(0);
    f.midi("903c64"); // s7, blackout and tap tempo
    EXPECT_EQ(events.size(), 3u);
    // Turning control off must stop all three bindings that fired for the same note just before.
    engine->setControlEnabled(false);
    events.clear();
    f.midi("903c64");
    EXPECT_TRUE(events.empty());
}

TEST(PanelMidiMapper, LocalKeysMoveToServerKeysOnce) {
    PanelFixture f;
    auto m = f.mapper();
    m->setLearning(true);
    m->arm("labc123:17");
    f.midi("903c64");
    // The key with the "#arm" suffix is bound separately and has to move together with its base
    // key.
    m->arm("labc123:17#arm");
    f.midi("b04064");
    f.flushSaves(m);
    const int saves = m->saveCount();
    // Maps local id 17 to server id 1234: "labc123:17" becomes "s1234" and the suffix is kept.
    // Moving both keys costs a single save, as the count below checks.
    m->syncItemKeys({{17, 1234}});
    EXPECT_TRUE(m->state().map.contains("s1234"));
    EXPECT_TRUE(m->state().map.contains("s1234#arm"));
    EXPECT_FALSE(m->state().map.contains("labc123:17"));
    f.flushSaves(m);
    EXPECT_EQ(m->saveCount(), saves + 1);
    // Both keys bound: the server one wins.
    m->arm("labc123:18");
    f.midi("903d64");
    m->arm("s99");
    f.midi("903e64");
    // Key 18 has note 0x3d and s99 already has 0x3e. The local binding is dropped, so 0x3e must
    // remain.
    m->syncItemKeys({{18, 99}});
    EXPECT_FALSE(m->state().map.contains("labc123:18"));
    EXPECT_EQ(m->state().map.find("s99")->trigger.number, 0x3e);
}

// The writer reads the row and writes it back as one step: a change of the panel that lands
// while it reads (here a rename) is not written over with the row as it was.
TEST(PanelMidiMapper, TheWriterKeepsAPanelChangeThatLandsWhileItReads) {
    PanelFixture f;
    auto writer = f.container->read(panelUiWriterProvider(f.panel));
    auto& repo = *f.c().queuePlaybackPanelRepo;
    const int panel = f.panel;
    // If the read and the write were separate jobs, the rename would land between them and the
    // write would put the name "Panel" back. As one step, the writer stores 128 first and the
    // rename then reads a row that already has it.
    QFuture<bool> written = writer->change([](QueuePanelUIConfig& c) { c.tempo = 128; });
    // Queued behind the writer's first request, as another screen's save would be.
    QFuture<void> renamed = f.c().db().transaction([&repo, panel](SqlSession&) {
        // Inside the job the repository's calls run at once.
        auto row = repo.getById(panel).result();
        // Only the name is changed on a freshly read row, so the tempo in this row is whatever the
        // writer has stored by then.
        row->name = QStringLiteral("Encore");
        repo.upsert(*row, WriteSource::user).waitForFinished();
    });
    // Both futures must finish before the row is read, or the check could see only one of the two
    // changes.
    EXPECT_TRUE(await(written));
    await(renamed);
    f.settle([&] { return !writer->busy(); });
    const auto row = await(repo.getById(panel));
    EXPECT_EQ(row->name, "Encore");
    EXPECT_EQ(QueuePanelUIConfig::fromJsonString(row->panelUIJson).tempo, 128);
}
