// The recording pages offscreen at 1280x720 over the real database and output path on
// loopback: each page grabbed to PNG; taps and typing go through the window as a hand makes
// them; saving writes a real file and a real row; playing sends ArtDmx to a fake legacy node
// at 127.0.0.2.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/LiveControl/console_recording.h"
#include "Controllers/LiveControl/old_miniconsole.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/recording_readers.h"
#include "Pages/Devices/device_pages.h"
#include "Pages/Playback_Files/playback_file_pages.h"
#include "Pages/Playback_Files/recording_page_stores.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/loopback_engine_test.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/playback_file_snapshot_provider.h"
#include "support/page_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const Mac kNode{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x61};

QByteArray legacyReply() {
    kltest::ReplySpec spec;
    spec.mac = kNode;
    spec.ip = QByteArray::fromHex("7F000002");
    spec.numPorts = 1;
    spec.swOut = {2};
    spec.shortName = "Stage Dravo";
    QByteArray b = kltest::pollReplyBytes(spec);
    b.replace(108, 8, "Zazezevu");
    b[116] = 52;
    b[120] = 2;
    b[121] = 1;
    b.replace(122, 5, "Storm");
    b[197] = 13;
    return b;
}

struct View : kltest::PageView {
    View(const char* url, QObject* state) : kltest::PageView(QString::fromUtf8(url), state) {}
    // The page's sessions (the console the record page shows) read the given container.
    View(const char* url, QObject* state, ProviderContainer& c)
        : kltest::PageView(QString::fromUtf8(url), state, &c) {}
    QList<QQuickItem*> items() {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            out << i;
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(window.contentItem());
        return out;
    }
    QQuickItem* item(const QString& name) {
        for (QQuickItem* i : items())
            if (i->objectName() == name && i->isVisible()) return i;
        return nullptr;
    }
    void click(const QString& name) {
        kltest::waitFor([] { return false; }, 40); // the layout of what was just shown
        QQuickItem* i = item(name);
        ASSERT_TRUE(i) << name.toStdString();
        const QPointF c = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
    }
    // Types at the end of the field's text.
    void typeInto(const QString& name, const QString& text) {
        click(name);
        QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
        for (const QChar ch : text)
            QTest::keyClick(&window, ch.toLatin1());
    }
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<none>");
    }
};

class RecordingPages : public kltest::LoopbackEngineTest {
protected:
    FakeNode broadcast{kltest::kEngineBroadcast};
    FakeNode node{"127.0.0.2"};
    QTemporaryDir docs;
    std::vector<std::pair<QString, QVariantMap>> pushed;
    std::vector<QString> popped, toasts;
    std::vector<QString> uploaded;
    int pops = 0;

    void SetUp() override {
        ASSERT_TRUE(broadcast.bound && node.bound);
        LoopbackEngineTest::SetUp();
        setRecordingDocumentsFolder(docs.path());
        startEngine();
    }
    void TearDown() override {
        setRecordingDocumentsFolder({});
        LoopbackEngineTest::TearDown();
    }
    RecordingPageServices services() {
        RecordingPageServices s;
        s.container = container.get();
        s.push = [this](const QString& r, const QVariantMap& p) { pushed.push_back({r, p}); };
        s.popUntil = [this](const QString& r) { popped.push_back(r); };
        s.pop = [this] { ++pops; };
        s.uploadToCloud = [this](const QString&, const QString& name) { uploaded.push_back(name); };
        s.toast = [this](const QString& t) { toasts.push_back(t); };
        return s;
    }
    void registerNode() {
        const QByteArray r = legacyReply();
        container->read(discoveredNodesProvider)
            ->handlePollReply(kNode,
                              std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(r)));
    }
    // Socket events, the pool's file work and virtual time together.
    void run(std::chrono::milliseconds total, std::chrono::milliseconds step = 5ms) {
        for (auto t = 0ms; t < total; t += step) {
            QThreadPool::globalInstance()->waitForDone(2);
            QCoreApplication::processEvents();
            vc->advance(step);
            QCoreApplication::processEvents();
        }
    }
    // Virtual time runs along, but the bound is real time: the file and database work runs
    // on threads of its own, at whatever speed the machine has.
    bool waitUntil(const std::function<bool()>& done, int realMs = 10000) {
        QElapsedTimer real;
        real.start();
        while (!done() && real.elapsed() < realMs)
            run(5ms);
        return done();
    }
    std::vector<PlaybackFileSnapshot> rows() {
        auto stream = container->read(playbackFileSnapshotStreamProvider);
        return stream->value().value_or(std::vector<PlaybackFileSnapshot>{});
    }
    // A stored recording with its file, as a finished save leaves them.
    void storeRecording(const QString& title, const QString& file, int frames, qint64 created) {
        PlaybackFileRecording r;
        r.filename = file;
        r.startingDMX = QByteArray(512, 0);
        for (int i = 1; i <= frames; ++i) {
            PlaybackFileRecordingFrame f;
            f.holdTime = 200;
            f.dmxValues = QByteArray(512, 0);
            f.dmxValues[0] = char(i * 20);
            f.frameDifferences = {{1, i * 20}};
            f.diffCount = 1;
            r.frames.push_back(f);
        }
        r.frameCount = frames;
        r.totalTime = 200 * frames;
        ASSERT_TRUE(writeRecordingFileAtomically(file, r.toZazezevuPlaybackFile()));
        ShowPlaybackFileInfo info(file);
        info.title = title;
        info.notes = QStringLiteral("Notes of ") + title;
        info.frameCount = frames;
        info.recordingLength = int(r.totalTime);
        info.creationDate = created;
        auto f = storeRecordingInfo(*container, info);
        ASSERT_TRUE(kltest::waitFor([&] { return f.isFinished(); }, 5000));
    }
};

} // namespace

TEST_F(RecordingPages, RecordSaveAndTheRowKeepsTheStartDate) {
    registerNode();
    auto keep = container->watch(playbackFileSnapshotStreamProvider);
    RecordPlaybackFileState state(services());
    View view("qrc:/Pages/Playback_Files/RecordNewPlaybackFilePage.qml", &state);
    view.page->setProperty("consoleUrl", QUrl()); // the console's own hand-off stands in
    run(50ms);
    EXPECT_EQ(state.view(), "prompt");
    EXPECT_EQ(state.deviceMac(), kNode.toString()); // the first legacy node, chosen at open
    view.grab("recording_prompt.png");

    view.click("startButton");
    EXPECT_EQ(state.view(), "recording");
    const qint64 started =
        std::chrono::duration_cast<std::chrono::milliseconds>(kl::clock().now().time_since_epoch())
            .count();
    auto handOff = container->read(consoleRecordingProvider);
    QByteArray dmx(512, 0);
    run(500ms);
    dmx[0] = char(255);
    handOff->addFrameFromDMX(dmx);
    handOff->addFrameFromDMX(dmx); // a repeat adds nothing
    run(1500ms);
    dmx[1] = 40;
    handOff->addFrameFromDMX(dmx);
    run(1000ms);
    view.grab("recording_console.png");
    view.click("stopRecording");
    EXPECT_FALSE(handOff->recording()); // the hand-off is released with the stop
    EXPECT_EQ(state.view(), "finished");
    EXPECT_EQ(view.text("sceneCount"), "2 Frames");
    EXPECT_EQ(view.text("recordingLength"), "3 seconds");
    view.typeInto("titleField", "My Show #2!");
    view.typeInto("notesField", "  front wash  ");
    view.grab("recording_finished.png");

    view.click("saveButton");
    ASSERT_TRUE(waitUntil([&] { return !popped.empty(); }));
    EXPECT_EQ(popped.back(), "playback-file-list");
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    const auto row = rows().front();
    EXPECT_EQ(row.name, "My Show #2!");
    EXPECT_EQ(row.filename, "MyShow2.opf");
    EXPECT_EQ(row.notes.value_or(""), "front wash");
    EXPECT_EQ(row.frameCount, 2);
    ASSERT_TRUE(row.createdOn);
    // The database keeps whole seconds.
    EXPECT_EQ(row.createdOn->millisecondsSinceEpoch() / 1000, started / 1000);
    EXPECT_EQ(uploaded, std::vector<QString>{"MyShow2.opf"});
    // The file holds what was recorded, under the stored name.
    QFile file(recordingFilePath("MyShow2.opf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto read = readZazezevuPlaybackFile(file.readAll(), {});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.recording->frameCount, 2);
    EXPECT_EQ(quint8(read.recording->frames[2].dmxValues[1]), 40);
    EXPECT_EQ(state.view(), "prompt");

    // A second recording whose title gives the same name gets a file of its own.
    kltest::waitFor([] { return false; }, 400); // the saving dialog's exit
    view.click("startButton");
    run(100ms);
    dmx[5] = 1;
    handOff->addFrameFromDMX(dmx);
    run(100ms);
    view.click("stopRecording");
    view.typeInto("titleField", "My Show 2");
    view.click("saveButton");
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }));
    QStringList names;
    for (const auto& r : rows())
        names << r.filename;
    names.sort();
    EXPECT_EQ(names, QStringList({"MyShow2.opf", "MyShow2_2.opf"}));
}

// The console of a recording as a user meets it: the record page started with a click, keys
// clicked, the fader's thumb dragged by the mouse in the window, at two window sizes. The
// whole fader is in the window; with only a channel typed a drag does nothing (no level, no
// "@", nothing sent); after "@" a drag sets the level, which GO BABY GO sends to the node and
// into the recording; after the window is resized the fader keeps the keypad's length and the
// connectors their boxes.
TEST_F(RecordingPages, TheConsoleFaderFollowsAMouseDragInTheRecordingWindow) {
    registerNode();
    for (const QSize size : {QSize(1280, 720), QSize(1900, 1060)}) {
        SCOPED_TRACE(size.width());
        node.received.clear();
        RecordPlaybackFileState state(services());
        View view("qrc:/Pages/Playback_Files/RecordNewPlaybackFilePage.qml", &state, *container);
        ASSERT_TRUE(view.page);
        view.window.resize(size);
        view.page->setSize(size);
        run(50ms);
        view.click("startButton");
        ASSERT_EQ(state.view(), "recording");
        QQuickItem* fader = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (fader = view.item("fader")) != nullptr; }));
        QQuickItem* consolePage = view.item("oldMiniconsolePage");
        ASSERT_TRUE(consolePage);
        auto* console = consolePage->property("mc").value<OldMiniconsole*>();
        ASSERT_TRUE(console);
        QQuickItem* keypad = view.item("keypadArea");
        ASSERT_TRUE(keypad);
        EXPECT_EQ(fader->height(), keypad->height());
        const QRectF faderRect =
            fader->mapRectToScene(QRectF(0, 0, fader->width(), fader->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(faderRect))
            << faderRect.x() << "," << faderRect.y() << " " << faderRect.width() << "x"
            << faderRect.height();

        // The thumb dragged up by half the fader: with channel 2 typed, then after "@".
        QQuickItem* thumb = view.item("fluid-thumb");
        ASSERT_TRUE(thumb);
        const auto dragUp = [&] {
            const QPoint from =
                thumb->mapToScene({thumb->width() / 2, thumb->height() / 2}).toPoint();
            const QPoint to = from - QPoint(0, int(fader->height() / 2));
            QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 12; ++i) {
                QTest::mouseMove(&view.window, from + (to - from) * i / 12);
                run(5ms);
            }
            QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier, to);
            run(50ms);
        };
        view.click("key-2");
        ASSERT_EQ(console->state(), 1);
        dragUp();
        EXPECT_EQ(console->state(), 1) << "a channel typed: the fader changes nothing";
        EXPECT_EQ(console->level(), 0);
        EXPECT_EQ(fader->property("value").toDouble(), 0);
        EXPECT_EQ(state.frameCount(), 0);
        for (const auto& d : node.received)
            EXPECT_FALSE(d.data().startsWith(QByteArray("Art-Net\0\x00\x50", 10)))
                << "nothing goes to the wire";
        view.click("key-@");
        ASSERT_EQ(console->state(), 3);
        dragUp();
        const int level = int(console->level());
        EXPECT_GT(level, 90);
        EXPECT_LT(level, 170);
        EXPECT_EQ(console->state(), 3);
        EXPECT_EQ(fader->property("value").toDouble(), console->level());
        if (size.width() == 1280) view.grab("recording_console_fader.png");

        view.click("key-GO BABY GO");
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& d : node.received)
                if (d.data().startsWith(QByteArray("Art-Net\0\x00\x50", 10)) &&
                    d.data().size() >= 20 && uchar(d.data()[19]) == level)
                    return true;
            return false;
        })) << "channel 2 at the fader's level reaches the node";
        EXPECT_GT(state.frameCount(), 0) << "and the recording";

        // Resized: the measured layout follows the window.
        const QSize other = size.width() == 1280 ? QSize(1900, 1060) : QSize(1280, 720);
        view.window.resize(other);
        view.page->setSize(other);
        ASSERT_TRUE(waitUntil([&] { return fader->height() == keypad->height(); }, 3000));
        const auto& at = console->layoutPositions();
        QQuickItem* andBox = view.item("andBox");
        ASSERT_TRUE(andBox);
        const QPointF boxAt = andBox->mapToItem(consolePage, QPointF(0, 0));
        EXPECT_EQ(QPointF(at[OldMiniconsole::andBox].x, at[OldMiniconsole::andBox].y), boxAt);
        view.click("stopRecording");
    }
}

TEST_F(RecordingPages, StartWithoutANodeSaysSoAndABlankTitleTakesTheDate) {
    RecordPlaybackFileState state(services());
    View view("qrc:/Pages/Playback_Files/RecordNewPlaybackFilePage.qml", &state);
    view.page->setProperty("consoleUrl", QUrl());
    run(20ms);
    view.click("startText");
    EXPECT_EQ(toasts, std::vector<QString>{"No device selected"});
    EXPECT_EQ(state.view(), "prompt");
    EXPECT_EQ(view.text("devicePicker"), "");
    const qint64 mar5 = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch();
    EXPECT_EQ(RecordPlaybackFileState::defaultTitle(mar5), "Mar 5, 2024 Show");
}

TEST_F(RecordingPages, ListPlaysARowToTheNodeAndUploadsAsksFirst) {
    registerNode();
    const qint64 created = QDateTime(QDate(2023, 12, 1), QTime(20, 0)).toMSecsSinceEpoch();
    storeRecording("Storm", "Storm.opf", 3, created);
    storeRecording("Calm", "Calm.opf", 2, created);
    PlaybackFileListState state(kNode, services());
    View view("qrc:/Pages/Playback_Files/PlaybackFileListPage.qml", &state);
    ASSERT_TRUE(waitUntil([&] { return state.rows().size() == 2; }));
    EXPECT_EQ(state.deviceMac(), kNode.toString());
    EXPECT_FALSE(state.barVisible());
    view.grab("recording_list.png");

    node.received.clear();
    const int storm = state.rows()[0].toMap()["title"].toString() == "Storm" ? 0 : 1;
    view.click(QStringLiteral("rowPlay-%1").arg(storm));
    ASSERT_TRUE(waitUntil([&] { return state.isPlaying(); }));
    run(300ms);
    node.settle(10);
    int artDmx = 0;
    for (const auto& d : node.received)
        if (d.data().size() == 530 && quint8(d.data()[9]) == 0x50) {
            ++artDmx;
            EXPECT_EQ(kltest::universeOf(d.data()), 2);
        }
    EXPECT_GE(artDmx, 2);
    EXPECT_EQ(view.text("playerTitle"), "Storm");
    EXPECT_GT(state.progress(), 0.0);
    view.grab("recording_list_playing.png");

    // The bar runs to the end and stops (repeat off).
    run(800ms);
    EXPECT_FALSE(state.isPlaying());
    EXPECT_DOUBLE_EQ(state.progress(), 0.0);

    view.click(QStringLiteral("rowUpload-%1").arg(storm));
    EXPECT_EQ(state.upload()->dialogTitle(), "Nice Choice!");
    run(50ms);
    view.grab("recording_upload_offer.png");
    view.click("uploadDialogCancel");
    EXPECT_EQ(state.upload()->dialog(), "");

    kltest::waitFor([] { return false; }, 400); // the dialog's exit
    view.click(QStringLiteral("rowDetails-%1").arg(storm));
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back().first, "playback-file-details");
    EXPECT_EQ(pushed.back().second["file"].toMap()["title"].toString(), "Storm");
    // A click on the row itself opens the same details.
    pushed.clear();
    view.click(QStringLiteral("list-title-%1").arg(storm));
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back().second["file"].toMap()["title"].toString(), "Storm");
}

TEST_F(RecordingPages, ListOfNothingAndACorruptFile) {
    PlaybackFileListState state(kNode, services());
    View view("qrc:/Pages/Playback_Files/PlaybackFileListPage.qml", &state);
    ASSERT_TRUE(waitUntil([&] { return !state.loading(); }));
    EXPECT_EQ(view.text("list-empty"), "No Results"); // the shared list's own word
    EXPECT_EQ(view.text("noDevicesText"), "No devices");
    view.grab("recording_list_empty.png");

    ASSERT_TRUE(writeRecordingFileAtomically("Broken.opf", QByteArray(700, 1)));
    ShowPlaybackFileInfo info("Broken.opf");
    info.title = "Broken";
    info.recordingLength = 1000;
    auto f = storeRecordingInfo(*container, info);
    ASSERT_TRUE(kltest::waitFor([&] { return f.isFinished(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return state.rows().size() == 1; }));
    view.click("rowPlay-0");
    ASSERT_TRUE(waitUntil([&] { return !state.playerError().isEmpty(); }));
    EXPECT_TRUE(state.playerError().startsWith("corrupt recording: "));
    EXPECT_TRUE(view.text("playerTitle").startsWith("corrupt recording: "));
    EXPECT_FALSE(state.isPlaying());
    view.grab("recording_list_corrupt.png");
}

TEST_F(RecordingPages, DetailsShowTheRecordingDateAndEditTitleAndNotes) {
    const qint64 created = QDateTime(QDate(2023, 12, 1), QTime(20, 0)).toMSecsSinceEpoch();
    storeRecording("Storm", "Storm.opf", 3, created);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    const ShowPlaybackFileInfo info = PlaybackFileSnapshotToEntity::toEntity(rows().front());
    PlaybackFileDetailsState state(recordingInfoOfRow(recordingRowOf(info)), services());
    View view("qrc:/Pages/Playback_Files/PlaybackFileDetailsPage.qml", &state);
    run(20ms);
    EXPECT_EQ(view.text("detail-Recorded on"), "12/1/2023");
    EXPECT_EQ(view.text("detail-Recording Length"), "0.60 seconds");
    EXPECT_EQ(view.text("detail-Frame Count"), "3");
    view.grab("recording_details.png");

    view.click("editButton");
    EXPECT_TRUE(state.editing());
    // Saving with only blanks added stores nothing.
    view.typeInto("titleEdit", "  ");
    view.click("editButton");
    EXPECT_FALSE(state.editing());
    view.click("editButton");
    view.typeInto("notesEdit", " and thunder");
    view.grab("recording_details_edit.png");
    view.click("editButton");
    EXPECT_EQ(state.notes(), "Notes of Storm and thunder");
    EXPECT_EQ(state.title(), "Storm");
    ASSERT_TRUE(waitUntil([&] {
        return !rows().empty() && rows().front().notes.value_or("") == "Notes of Storm and thunder";
    }));
    EXPECT_EQ(rows().front().name, "Storm");

    view.click("deleteRecording");
    run(50ms);
    view.click("confirmAction");
    EXPECT_EQ(pops, 1);
    ASSERT_TRUE(waitUntil([&] { return rows().empty(); }));
    EXPECT_TRUE(QFile::exists(recordingFilePath("Storm.opf"))); // the file stays
}

// The store refuses a new title, as a full disk would: the page says so and shows the stored
// title and notes again; the next save goes through.
TEST_F(RecordingPages, ARefusedRenameIsToldAndTheOldTitleStays) {
    storeRecording("Storm", "Storm.opf", 3, 0);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    kltest::RawDb(db.path).exec(
        "CREATE TRIGGER refuse_rename BEFORE UPDATE ON drift_playback_files "
        "WHEN NEW.name = 'Hurricane' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const ShowPlaybackFileInfo info = PlaybackFileSnapshotToEntity::toEntity(rows().front());
    RecordingPageServices s = services();
    s.toast = [this](const QString& t) {
        toasts.push_back(t);
        kl::toast(t);
    };
    toastMessenger().clear();
    PlaybackFileDetailsState state(recordingInfoOfRow(recordingRowOf(info)), s);
    View view("qrc:/Pages/Playback_Files/PlaybackFileDetailsPage.qml", &state);
    view.showToasts();
    run(20ms);

    view.click("editButton");
    view.click("titleEdit");
    QTest::keyClick(&view.window, Qt::Key_A, Qt::ControlModifier);
    for (const char ch : std::string("Hurricane"))
        QTest::keyClick(&view.window, ch);
    view.typeInto("notesEdit", " and hail");
    view.click("editButton");
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back(), "Could not save your changes to this recording.");
    EXPECT_EQ(state.title(), "Storm");
    EXPECT_EQ(view.text("notesText"), "Notes of Storm");
    view.grab("recording_details_rename_failed.png", 100);
    EXPECT_EQ(rows().front().name, "Storm");

    // Editing again starts from what is stored; a title the store takes is kept.
    view.click("editButton");
    EXPECT_EQ(view.text("titleEdit"), "Storm");
    view.typeInto("titleEdit", " Two");
    view.click("editButton");
    ASSERT_TRUE(waitUntil([&] { return rows().front().name == "Storm Two"; }));
    EXPECT_EQ(state.title(), "Storm Two");
    EXPECT_EQ(toasts.size(), 1u);
    toastMessenger().clear();
}

// A legacy node's Tools tab hosts its show player and its recordings card, in the tab's order,
// and the recordings card's button opens the node's recordings.
TEST_F(RecordingPages, ALegacyNodesToolsTabHostsItsShowPlayerAndRecordings) {
    kltest::prepareAppQml();
    runContainerSetups(*container);
    registerNode();
    DevicePageServices s;
    s.container = container.get();
    DeviceConfigPageState page(kNode, 2, s);
    ASSERT_EQ(page.title(), "Tools");
    QStringList kinds;
    for (const QVariant& c : page.hostedCards())
        kinds << c.toMap().value("kind").toString();
    const int player = int(kinds.indexOf("ShowPlayerCard"));
    const int recordings = int(kinds.indexOf("DravoRecordingsCard"));
    ASSERT_GE(player, 0) << kinds.join(',').toStdString();
    ASSERT_GT(recordings, player) << kinds.join(',').toStdString();
    EXPECT_EQ(kinds.indexOf("DeviceNameCard"), 0);
    View view("qrc:/Pages/Devices/DeviceConfigPage.qml", &page);
    run(50ms);
    EXPECT_EQ(view.text("showPlayerMessage"), "Currently playing: Storm");
    ASSERT_TRUE(view.item("viewRecordings"));
    view.grab("device_config_legacy_tools.png");
    // The bottom bar's floating disc covers no text of the tab ("Dravo Recordings" and its
    // description lay under it).
    // The same on the Miniconsole tab, whose side fader shows its value at the bottom.
    for (const int tab : {2, 3}) {
        SCOPED_TRACE(tab);
        if (tab == 3) {
            view.click("nav-icon-3");
            run(500ms);
            kltest::waitFor([] { return false; }, 400);
            ASSERT_EQ(page.currentTab(), 3);
            ASSERT_TRUE(view.item("newMiniconsolePage"));
            view.grab("device_config_legacy_miniconsole.png");
        }
        QQuickItem* disc = view.item("nav-active-disc");
        ASSERT_TRUE(disc);
        const QStringList covered = kltest::textsDrawnUnder(
            view.item("configScroller"),
            disc->mapRectToScene(QRectF(-5, -5, disc->width() + 10, disc->height() + 10)));
        EXPECT_TRUE(covered.isEmpty()) << covered.join(" | ").toStdString();
    }
    // The tab ends at its last card: no screen of empty space below it.
    auto* scroller = view.item("configScroller");
    ASSERT_TRUE(scroller);
    auto* content = scroller->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content && !content->childItems().isEmpty());
    double bottom = 0;
    for (QQuickItem* child : content->childItems().front()->childItems())
        if (child->objectName() != "miniconsole" && child->isVisible() && child->height() > 0)
            bottom = std::max(bottom, child->y() + child->height());
    EXPECT_GT(bottom, 0);
    EXPECT_LT(scroller->property("contentHeight").toDouble(), bottom + 200);
}

// Each sub-page of a legacy node's Tools tab and back ("View Recordings" to "Your Recordings",
// "Monitor DMX" to the device monitor), through the application's navigator and a page stack
// that moves as the window's does: every card of the tab is there again, in its order and at
// its full height, down to the last (Admin Tools), also when the node's entry changed while
// the sub-page covered the tab (another port count; the recorder now monitoring).
TEST_F(RecordingPages, TheToolsTabKeepsEveryCardAfterEachSubPage) {
    kltest::prepareAppQml();
    runContainerSetups(*container);
    registerNode();
    // The list's route builds its page over the application's container.
    resetAppContainer();
    appContainer().overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    struct Reset {
        ~Reset() {
            AppNavigator::setInstance(nullptr);
            resetAppContainer();
        }
    } reset;
    const std::pair<const char*, const char*> subPages[] = {
        {"viewRecordings", "playback-file-list"}, {"option_Monitor DMX", "dravo-monitor"}};
    for (const auto& [opener, subPage] : subPages)
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            for (const bool entryChanges : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << subPage << " " << size.width() << (entryChanges ? " changed" : ""));
                registerNode();
                DevicePageServices s;
                s.container = container.get();
                auto* page = new DeviceConfigPageState(kNode, 2, s);
                kltest::PageView view(QString(), QVariantMap{});
                view.window.resize(size);
                QQmlComponent c(&view.engine);
                // The window's stack: the page below stays while the new one slides in, and is
                // hidden under it; a pop slides the top page out.
                c.setData(R"(import QtQuick
import QtQuick.Controls
StackView {
    id: stack
    property var navigator
    font.capitalization: Font.MixedCase // as the window's stack draws labels
    Transition { id: stay; PauseAnimation { duration: 300 } }
    Transition { id: none }
    pushEnter: Transition { NumberAnimation { property: "x"; from: stack.width; to: 0; duration: 300 } }
    pushExit: stay
    popEnter: none
    popExit: Transition { NumberAnimation { property: "x"; from: 0; to: stack.width; duration: 300 } }
    Connections {
        target: stack.navigator
        function onOperation(op, url, kind, properties) {
            if (op === "push") stack.push(url, properties)
            else if (op === "pop") stack.pop()
        }
    }
}
)",
                          QUrl("qrc:/Pages/Devices/test_stack.qml"));
                auto* stack = qobject_cast<QQuickItem*>(c.createWithInitialProperties(
                    {{"navigator", QVariant::fromValue<QObject*>(&nav)}}));
                ASSERT_TRUE(stack) << c.errorString().toStdString();
                stack->setParentItem(view.window.contentItem());
                stack->setSize(size);
                nav.push("device-config", QUrl("qrc:/Pages/Devices/DeviceConfigPage.qml"),
                         RouteKind::swipeable,
                         {{"pageState", QVariant::fromValue<QObject*>(page)}});
                run(50ms);
                kltest::waitFor([] { return false; }, 400);
                QQuickItem* scroller =
                    kltest::findItem(view.window.contentItem(), "configScroller");
                ASSERT_TRUE(scroller);
                // The hosted cards as laid out: each one's kind and height, top to bottom.
                auto cards = [&] {
                    QQuickItem* column = kltest::findItem(scroller, "configCards");
                    if (!column) return std::vector<std::pair<QString, double>>{};
                    std::vector<std::pair<QString, double>> out;
                    for (QQuickItem* child : column->childItems()) {
                        const QString kind =
                            child->property("modelData").toMap().value("kind").toString();
                        if (!kind.isEmpty()) out.emplace_back(kind, child->height());
                    }
                    return out;
                };
                const auto before = cards();
                ASSERT_GE(before.size(), 5u);
                EXPECT_EQ(before.back().first, "DravoAdminCard");
                for (const auto& [name, height] : before)
                    EXPECT_GT(height, 0) << name.toStdString();
                const double contentBefore = scroller->property("contentHeight").toDouble();

                // The card's own button, scrolled into view and clicked.
                QQuickItem* button = kltest::findItem(view.window.contentItem(), opener);
                ASSERT_TRUE(button);
                scroller->setProperty(
                    "contentY",
                    std::clamp(
                        button->mapToItem(scroller->property("contentItem").value<QQuickItem*>(),
                                          QPointF(0, 0))
                                .y() -
                            100,
                        0.0, contentBefore - scroller->height()));
                kltest::waitFor([] { return false; }, 50);
                QTest::mouseClick(
                    &view.window, Qt::LeftButton, {},
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2))
                        .toPoint());
                run(50ms);
                kltest::waitFor([] { return false; }, 500);
                ASSERT_EQ(nav.currentName(), subPage);
                if (entryChanges) {
                    // The node answers with another port count while its list is open, or with
                    // its recorder monitoring while the monitor is.
                    QByteArray r = legacyReply();
                    if (QString(subPage) == "dravo-monitor")
                        r[197] = 21;
                    else
                        r[173] = 2;
                    container->read(discoveredNodesProvider)
                        ->handlePollReply(kNode, std::make_shared<const ArtnetPollReplyPacket>(
                                                     QByteArrayView(r)));
                    run(50ms);
                }
                nav.pop();
                run(50ms);
                kltest::waitFor([] { return false; }, 500);
                ASSERT_EQ(nav.currentName(), "device-config");
                const auto after = cards();
                ASSERT_EQ(after.size(), before.size());
                for (std::size_t i = 0; i < after.size(); ++i) {
                    EXPECT_EQ(after[i].first, before[i].first) << i;
                    EXPECT_GT(after[i].second, 0) << after[i].first.toStdString();
                }
                // Each card at the height its content asks for now, not the one it had before.
                QQuickItem* cardColumn = kltest::findItem(scroller, "configCards");
                ASSERT_TRUE(cardColumn);
                for (QQuickItem* child : cardColumn->childItems()) {
                    auto* card = child->property("item").value<QQuickItem*>();
                    if (!card || child->property("modelData").toMap().isEmpty()) continue;
                    EXPECT_NEAR(child->height(), card->implicitHeight(), 1.0)
                        << child->property("modelData")
                               .toMap()
                               .value("kind")
                               .toString()
                               .toStdString();
                }
                // Scrolled to its end, the tab shows its last card whole.
                const double contentAfter = scroller->property("contentHeight").toDouble();
                if (QString(subPage) == "playback-file-list") { // no card's content changed
                    EXPECT_NEAR(contentAfter, contentBefore, 1.0);
                }
                scroller->setProperty("contentY", std::max(0.0, contentAfter - scroller->height()));
                kltest::waitFor([] { return false; }, 100);
                auto* content = scroller->property("contentItem").value<QQuickItem*>();
                QQuickItem* column = kltest::findItem(scroller, "configCards");
                ASSERT_TRUE(column);
                double bottom = 0;
                for (QQuickItem* child : column->childItems())
                    if (child->objectName() != "miniconsole" && child->height() > 0)
                        bottom = std::max(bottom, child->y() + child->height());
                EXPECT_LE(column->mapToItem(content, QPointF(0, 0)).y() + bottom, contentAfter);
                if (entryChanges) {
                    kltest::waitFor([] { return false; }, 300);
                    view.window.grabWindow().save(
                        QDir::current().filePath(QStringLiteral("tools_tab_after_%1_%2.png")
                                                     .arg(subPage)
                                                     .arg(size.width())));
                }
                nav.pop();
                run(50ms);
                kltest::waitFor([] { return false; }, 400);
                delete stack;
            }
        }
}

TEST_F(RecordingPages, NodeCardsShowTheNodesShowAndOpenTheList) {
    registerNode();
    RecordingNodeCardsState state(kNode, services());
    View view("qrc:/Pages/Playback_Files/DravoRecordingCardsPage.qml", &state);
    run(50ms);
    EXPECT_EQ(view.text("showPlayerMessage"), "Currently playing: Storm");
    view.grab("recording_cards.png");
    view.click("viewRecordings");
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back().first, "playback-file-list");
    EXPECT_EQ(pushed.back().second["mac"].toString(), kNode.toString());

    RecordingNodeCardsState all(Mac::broadcast, services());
    View broadcastView("qrc:/Pages/Playback_Files/DravoRecordingCardsPage.qml", &all);
    run(20ms);
    EXPECT_TRUE(broadcastView.item("playAll"));
    broadcastView.grab("recording_cards_broadcast.png");
}

// The configuration page sits below these pages and cannot name their cards: they reach its
// Tools tab through the maker this module installs in the container, as at the application's
// start; on the all-nodes page a tap on the broadcast card broadcasts the command.
TEST_F(RecordingPages, TheAllNodesToolsTabCarriesTheBroadcastShowPlayer) {
    kltest::prepareAppQml();
    runContainerSetups(*container);
    DevicePageServices s;
    s.container = container.get();
    DeviceConfigPageState page(Mac::broadcast, 0, s);
    ASSERT_EQ(page.title(), "Tools");
    ASSERT_EQ(page.hostedCards().size(), 1);
    EXPECT_EQ(page.hostedCards().front().toMap().value("kind").toString(),
              "BroadcastShowPlayerCard");
    View view("qrc:/Pages/Devices/DeviceConfigPage.qml", &page);
    run(50ms);
    ASSERT_TRUE(view.item("broadcastShowPlayerCard"));
    view.grab("device_config_broadcast_tools.png");
    const std::size_t before = broadcast.received.size();
    view.click("playAll");
    ASSERT_TRUE(waitUntil([&] {
        for (std::size_t i = before; i < broadcast.received.size(); ++i)
            if (artnetGetOpCode(broadcast.data(i)) == 0x2400) return true;
        return false;
    })) << "the play command goes to every node";
}

// The route files build their states over the application's container, as the navigator
// opens them.
TEST_F(RecordingPages, RoutesBuildTheirPagesOverTheApplicationsContainer) {
    resetAppContainer();
    appContainer().overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
    ShowPlaybackFileInfo info(QStringLiteral("Storm.opf"));
    info.title = QStringLiteral("Storm");
    const std::tuple<const char*, QVariantMap, const char*> routes[] = {
        {"playback-file-list", {{"mac", kNode.toString()}}, "playbackFileListPage"},
        {"create-playback-file", {}, "recordNewPlaybackFilePage"},
        {"playback-file-details", {{"file", recordingRowOf(info)}}, "playbackFileDetailsPage"},
        {"dravo-recording-cards", {{"mac", ""}}, "dravoRecordingCardsPage"},
    };
    for (const auto& [route, props, pageName] : routes) {
        const QUrl url = recordingPageUrl(QString::fromLatin1(route));
        ASSERT_FALSE(url.isEmpty()) << route;
        kltest::PageView routeView(url.toString(), props);
        run(50ms);
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName() == QLatin1String(pageName)) found = i;
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(routeView.window.contentItem());
        EXPECT_TRUE(found) << route;
    }
    resetAppContainer();
}

// The bar ends play when the recording's length has passed, whatever the wall clock does in
// between (a time sync steps it forward or back).
TEST_F(RecordingPages, TheBarEndsPlayAfterTheRecordingsLengthAcrossWallClockSteps) {
    registerNode();
    storeRecording("Storm", "Storm.opf", 3, 0); // 600 ms
    PlaybackFileListState state(kNode, services());
    View view("qrc:/Pages/Playback_Files/PlaybackFileListPage.qml", &state);
    ASSERT_TRUE(waitUntil([&] { return state.rows().size() == 1; }));
    view.click("rowPlay-0");
    ASSERT_TRUE(waitUntil([&] { return state.isPlaying(); }));
    run(100ms);
    vc->setNow(vc->now() + std::chrono::hours(1));
    run(100ms);
    EXPECT_TRUE(state.isPlaying()) << "a clock stepped forward ended play at once";
    EXPECT_LT(state.progress(), 0.6);
    vc->setNow(vc->now() - std::chrono::hours(3));
    run(700ms);
    EXPECT_FALSE(state.isPlaying()) << "a clock stepped back held the bar";
    EXPECT_DOUBLE_EQ(state.progress(), 0.0);
}

// A recording that stands on one frame for longer than a stream's datagrams keep the universe
// (a slow recording, a frame stepped to while stopped) is still the only writer of its
// universe at the node: the engine's own values for that universe (a look set on it before,
// then changed) reach the node only once the player stops, or once the page is closed without
// a stop, each time at the engine's next flush.
TEST_F(RecordingPages, AStandingFrameKeepsItsUniverseUntilStopOrThePageCloses) {
    // The node answers for real, so the engine routes its universe 2 to it.
    node.send(legacyReply(), kltest::kEngineAddress);
    ASSERT_TRUE(waitUntil([&] {
        return !container->read(artnetEngineProvider)->controller()->routesFor(2).empty();
    }));
    auto output = container->read(dmxOutputProvider);
    output->setValue(DmxSource::manual, 2, 2, 30);
    output->flush();
    run(100ms);

    PlaybackFileRecording r;
    r.filename = "Slow.opf";
    r.startingDMX = QByteArray(512, 0);
    for (const int hold : {5000, 5000}) {
        PlaybackFileRecordingFrame f;
        f.holdTime = hold;
        f.dmxValues = QByteArray(512, 0);
        f.dmxValues[0] = char(20 * (int(r.frames.size()) + 1));
        f.frameDifferences = {{1, f.dmxValues[0]}};
        f.diffCount = 1;
        r.frames.push_back(f);
    }
    r.frameCount = 2;
    r.totalTime = 10000;
    ASSERT_TRUE(writeRecordingFileAtomically(r.filename, r.toZazezevuPlaybackFile()));
    ShowPlaybackFileInfo info(r.filename);
    info.title = "Slow";
    info.frameCount = 2;
    info.recordingLength = 10000;
    auto stored = storeRecordingInfo(*container, info);
    ASSERT_TRUE(kltest::waitFor([&] { return stored.isFinished(); }, 5000));

    // Whether the node heard the engine's look for universe 2 (its slot 2) since the last look.
    auto engineLookSince = [&](int level) {
        node.settle(10);
        bool seen = false;
        for (const auto& d : node.received)
            if (d.data().size() == 530 && kltest::universeOf(d.data()) == 2 &&
                kltest::slotOf(d.data(), 2) == level)
                seen = true;
        node.received.clear();
        return seen;
    };
    {
        PlaybackFileListState state(kNode, services());
        View view("qrc:/Pages/Playback_Files/PlaybackFileListPage.qml", &state);
        ASSERT_TRUE(waitUntil([&] { return state.rows().size() == 1; }));
        view.click("rowPlay-0");
        ASSERT_TRUE(waitUntil([&] { return state.isPlaying(); }));
        engineLookSince(30);
        // The first frame stands for 5 s; the engine's look changes meanwhile.
        run(2500ms, 25ms);
        output->setValue(DmxSource::manual, 2, 2, 31);
        output->flush();
        run(1500ms, 25ms);
        ASSERT_TRUE(state.isPlaying());
        EXPECT_FALSE(engineLookSince(31)) << "the engine wrote over the recording's frame";

        state.togglePlay(); // stop
        run(50ms, 25ms);
        EXPECT_TRUE(engineLookSince(31)) << "a stop did not give the universe back";

        // A step while stopped sends the next frame, which stands as long as the user wants.
        state.next();
        run(100ms, 25ms);
        ASSERT_FALSE(state.isPlaying());
        engineLookSince(31);
        output->setValue(DmxSource::manual, 2, 2, 32);
        output->flush();
        run(4000ms, 25ms);
        EXPECT_FALSE(engineLookSince(32)) << "the engine wrote over the stepped frame";
    }
    // The page closed without a stop.
    run(50ms, 25ms);
    EXPECT_TRUE(engineLookSince(32)) << "the closed page kept the universe";
}
