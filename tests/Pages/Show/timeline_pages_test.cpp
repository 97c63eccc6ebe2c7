// The timeline editor's pages over a show stored in a real SQLite file, with the DMX output of
// the application and a fake node on loopback: the show list of a patch (deleting asks first and
// says goodbye only once the show is gone), the configure-show page (draft, patch, number pad,
// validation, save and its failure), and the timeline page (rows and scene cards, drag and drop
// with real mouse events, the slider, the preview on the node, leaving the page). Each page is
// drawn offscreen at 1280x720 and grabbed to a PNG file in the working directory.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Pages/Show/Timeline/timeline_strip_parts.h"
#include "Pages/Show/configure_show.h"
#include "Pages/Show/editor_requests.h"
#include "Pages/Show/show_list.h"
#include "Pages/Show/single_show_page.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/auth_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/sequence_editor_provider.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/show_providers.h"
#include "Providers/views/timeline_playback_provider.h"
#include "Providers/views/timeline_ui_providers.h"

#include <QImage>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

struct Toast {
    QString text;
    QColor color;
};

class TimelinePages : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();
    std::vector<Toast> toasts;
    int row = 0;
    std::vector<int> frames;

    void SetUp() override {
        PlaybackOutput::SetUp();
        if (HasFatalFailure()) return;
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
    }
    void TearDown() override { PlaybackOutput::TearDown(); }
    // A row of four 1000 ms scenes (dimmer 40, 80, 120, 160).
    void fourScenes() {
        row = db.addRow(0, "Front");
        for (int i = 0; i < 4; ++i)
            frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 1000,
                                         db.addEffect("S", 40 * (i + 1), 1000)));
        // As if uploaded once: their changes and deletions go to the outbox.
        for (int f : frames)
            kltest::await(db.cache->timelineFrameRepo->attachServerId(f, 500 + f));
    }
    std::function<void(const QString&, const QColor&)> toastSink() {
        return [this](const QString& t, const QColor& c) { toasts.push_back({t, c}); };
    }
    std::vector<std::string> outbox() { return db.outboxOps(); }
    static void grab(kltest::PageView& view, const QString& file) {
        kltest::grabPage(view.window, file);
    }
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        return kltest::findItem(root, name);
    }
    static QQuickItem* item(kltest::PageView& view, const QString& name) {
        return find(view.page, name);
    }
    static QPoint centre(QQuickItem* i) {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
};

// ---- the show list ----

TEST_F(TimelinePages, TheShowListSortsAndDeletesOnlyAfterConfirmation) {
    db.show(db.patchId, "beta");
    // Uploaded once, so its deletion goes to the outbox.
    const int alpha = int(db.show(db.patchId, "Alpha", 77));
    ShowListServices s;
    std::vector<std::pair<QString, QVariantMap>> pushed;
    s.routeExists = [](const QString&) { return true; };
    s.push = [&](const QString& r, const QVariantMap& p) { pushed.emplace_back(r, p); };
    s.toast = toastSink();
    ShowListState list(*container, db.patchId, ShowListState::Mode::management, s);
    ASSERT_TRUE(kltest::waitFor([&] { return list.rows().size() == 3; }));
    QStringList names;
    for (const auto& r : list.rows())
        names << r.toMap().value("name").toString();
    EXPECT_EQ(names, (QStringList{"Alpha", "beta", "Show"}));
    EXPECT_EQ(list.rows()[0].toMap().value("subtitle").toString(), "New!");

    list.tapRow(alpha);
    list.edit(alpha);
    list.play(alpha);
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[0].first, "single-show");
    EXPECT_EQ(pushed[1].first, "edit-show");
    EXPECT_EQ(pushed[1].second.value("patchId").toInt(), 0);
    EXPECT_EQ(pushed[2].first, "play-show");
    EXPECT_EQ(pushed[2].second.value("show").toMap().value("id").toInt(), alpha);

    EXPECT_EQ(list.deleteBody(alpha), "Alpha will be gone forever.");
    (void)db.pending();
    const auto before = db.pending().size();
    list.deleteShow(alpha);
    // Not before the deletion has happened: on a loaded machine the store may already have
    // finished when the call returns, and the toast then comes at once, after it.
    if (!toasts.empty()) {
        EXPECT_EQ(
            db.scalar(QString("SELECT count(*) FROM drift_shows WHERE local_id = %1").arg(alpha)),
            "0");
    }
    ASSERT_TRUE(kltest::waitFor([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back().text, "Goodbye Alpha");
    EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM drift_shows WHERE local_id = %1").arg(alpha)),
              "0");
    ASSERT_EQ(db.pending().size(), before + 1);
    EXPECT_EQ(outbox().back(), "show:delete");
    EXPECT_TRUE(kltest::waitFor([&] { return list.rows().size() == 2; }));

    // A deletion the store refuses says so, and the show stays.
    kltest::RawDb(db.path).exec("CREATE TRIGGER boom BEFORE DELETE ON drift_shows BEGIN SELECT "
                                "RAISE(ABORT, 'injected'); END");
    const int kept = list.rows()[0].toMap().value("id").toInt();
    list.deleteShow(kept);
    ASSERT_TRUE(kltest::waitFor([&] { return toasts.size() == 2; }));
    EXPECT_TRUE(toasts.back().text.startsWith("Could not delete beta"))
        << toasts.back().text.toStdString();
    EXPECT_EQ(list.rows().size(), 2);
}

// ---- configure show ----

TEST_F(TimelinePages, ConfigureShowMakesAShowWithRowsAndOpensItsTimeline) {
    QVariantMap opened;
    ConfigureShowServices s;
    s.toast = toastSink();
    s.clearToasts = [this] { toasts.clear(); };
    s.openTimeline = [&](const QVariantMap& show) { opened = show; };
    auto state = std::make_unique<ConfigureShowState>(*container, std::nullopt, db.patchId, s);
    ASSERT_TRUE(state->hasDraft());
    EXPECT_EQ(state->title(), "New Show");
    EXPECT_EQ(state->name(), "");
    EXPECT_EQ(state->lengthText(), "1");
    EXPECT_EQ(state->lengthSuffix(), "second");
    EXPECT_TRUE(state->sections().isEmpty());

    kltest::PageView view("qrc:/Pages/Show/ConfigureShowPage.qml", state.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return !state->sections().isEmpty(); }));
    const QVariantMap section = state->sections()[0].toMap();
    EXPECT_EQ(section.value("title").toString(), "Individual Fixtures");
    const QVariantMap line = section.value("items").toList()[0].toMap();
    EXPECT_EQ(line.value("name").toString(), "Dim");
    EXPECT_FALSE(line.value("checked").toBool());

    struct Pad {
        double seconds;
        int ms;
        const char* text;
        const char* suffix;
    };
    // Kept as given in whole milliseconds; 0 alone is held at 1 ms, as a scene of no length
    // would be neither drawn nor played.
    for (auto p : {Pad{0.5, 500, "0.5", "second"}, Pad{2, 2000, "2.0", "seconds"},
                   Pad{0.001, 1, "0.001", "second"}, Pad{0.0015, 1, "0.001", "second"},
                   Pad{0.024, 24, "0.024", "second"}, Pad{0, 1, "0.001", "second"}}) {
        state->applySceneLength(p.seconds);
        EXPECT_EQ(state->draft()->defaultFrameTime, p.ms) << p.seconds;
        EXPECT_EQ(state->lengthText(), p.text);
        EXPECT_EQ(state->lengthSuffix(), p.suffix);
    }
    state->applySceneLength(1.5);

    state->submit();
    EXPECT_EQ(state->nameError(), "Please enter a name");
    state->setName("Friday");
    state->submit();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "At least one fixture is required to make a show.");

    // A real tap on the fixture's line: checked, unchecked, checked again: one row.
    for (int i = 0; i < 3; ++i) {
        // The list is drawn again after each tap: the line is looked up each time.
        auto* lineItem = item(view, QStringLiteral("line-fixture-%1").arg(db.fixtureId));
        ASSERT_NE(lineItem, nullptr);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(lineItem));
        QCoreApplication::processEvents();
        EXPECT_EQ(state->draft()->timelineRows.size(), i % 2 == 0 ? 1u : 0u);
    }
    ASSERT_EQ(state->draft()->timelineRows.size(), 1u);
    grab(view, "kelvora_configure_show.png");

    // Save & Continue: disabled while the save runs, then the show is stored with its row.
    auto* save = item(view, "saveButton");
    ASSERT_NE(save, nullptr);
    // The database's worker is held, so the save is certain to be still running below.
    QSemaphore gate;
    auto held = db.store.reading([&gate](SqlSession&) {
        gate.acquire();
        return 0;
    });
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(save));
    EXPECT_TRUE(state->saving());
    EXPECT_FALSE(save->isEnabled());
    state->submit(); // a second tap while saving is ignored
    gate.release();
    ASSERT_TRUE(kltest::waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(state->saving());
    const int id = opened.value("id").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(opened.value("name").toString(), "Friday");
    EXPECT_EQ(
        db.scalar(
            QString("SELECT default_frame_time FROM drift_shows WHERE local_id = %1").arg(id)),
        "1500");
    EXPECT_EQ(
        db.scalar(
            QString("SELECT count(*) FROM drift_timeline_rows WHERE show_local_id = %1").arg(id)),
        "1");
    const auto ops = outbox();
    EXPECT_EQ(ops, (std::vector<std::string>{"show:create", "timeline_row:create"}));
}

TEST_F(TimelinePages, AFailedSaveSaysSoAndStaysOnThePage) {
    bool opened = false;
    ConfigureShowServices s;
    s.toast = toastSink();
    s.clearToasts = [] {};
    s.openTimeline = [&](const QVariantMap&) { opened = true; };
    ConfigureShowState state(*container, std::nullopt, db.patchId, s);
    state.firstFrameShown();
    ASSERT_TRUE(kltest::waitFor([&] { return !state.sections().isEmpty(); }));
    state.setName("Doomed");
    state.toggleFixture(db.fixtureId);
    kltest::RawDb(db.path).exec("CREATE TRIGGER boom BEFORE INSERT ON drift_shows BEGIN SELECT "
                                "RAISE(ABORT, 'disk full'); END");
    state.submit();
    ASSERT_TRUE(kltest::waitFor([&] { return !state.saving(); }));
    EXPECT_FALSE(opened);
    ASSERT_FALSE(toasts.empty());
    EXPECT_TRUE(toasts.back().text.startsWith("Could not save the show."))
        << toasts.back().text.toStdString();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM drift_shows"), "1");
}

// Editing a stored show: the form starts from its name, scene length and rows, and holds none
// of its scenes or looks (a long show's would be hundreds of megabytes on a page that shows
// none of them); saving a new name keeps every stored scene and the show's length.
TEST_F(TimelinePages, EditingAStoredShowTakesItsRowsWithoutTheirScenes) {
    fourScenes();
    kltest::RawDb(db.path).exec(
        QString("UPDATE drift_shows SET name = 'Gala', default_frame_time = 2500, total_time = "
                "4000 WHERE local_id = %1")
            .arg(db.showId));
    QVariantMap opened;
    ConfigureShowServices s;
    s.toast = toastSink();
    s.clearToasts = [this] { toasts.clear(); };
    s.openTimeline = [&](const QVariantMap& show) { opened = show; };
    ConfigureShowState state(*container, ShowPreviewData{db.showId, "Gala", 4000, {}}, 0, s);
    ASSERT_TRUE(kltest::waitFor([&] { return state.hasDraft(); }));
    state.firstFrameShown();
    ASSERT_TRUE(kltest::waitFor([&] { return state.patchLoaded().isFinished(); }));
    EXPECT_EQ(state.name(), "Gala");
    EXPECT_EQ(state.lengthText(), "2.5");
    EXPECT_EQ(state.lengthSuffix(), "seconds");
    const auto draft = state.draft();
    ASSERT_EQ(draft->timelineRows.size(), 1u);
    EXPECT_EQ(draft->timelineRows[0]->id, row);
    ASSERT_TRUE(draft->timelineRows[0]->fixture);
    EXPECT_EQ(draft->timelineRows[0]->fixture->id, db.fixtureId);
    EXPECT_TRUE(draft->timelineRows[0]->frames.empty()) << "the form holds no scene";
    const QVariantMap line = state.sections()[0].toMap().value("items").toList()[0].toMap();
    EXPECT_TRUE(line.value("checked").toBool());

    state.setName("Gala II");
    state.submit();
    ASSERT_TRUE(kltest::waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.value("name").toString(), "Gala II");
    EXPECT_EQ(db.storedFrames(row), (std::vector<std::string>{"S0:0", "S1:1", "S2:2", "S3:3"}));
    EXPECT_EQ(
        db.scalar(QString("SELECT total_time FROM drift_shows WHERE local_id = %1").arg(db.showId)),
        "4000");
    EXPECT_TRUE(toasts.empty());
}

// ---- the timeline page ----

class TimelinePageTest : public TimelinePages {
protected:
    std::unique_ptr<TimelinePageState> page;
    QVariantMap closedWith;
    bool closed = false;

    // `rows` rows named "Row r", each of `scenes` one-second scenes named "RrSi"; their ids.
    std::vector<int> addRowsOfScenes(int rows, int scenes) {
        std::vector<int> ids;
        for (int r = 0; r < rows; ++r) {
            ids.push_back(db.addRow(r, QStringLiteral("Row %1").arg(r)));
            for (int i = 0; i < scenes; ++i)
                db.addFrame(ids.back(), i, QStringLiteral("R%1S%2").arg(r).arg(i), 1000);
        }
        return ids;
    }

    // `untilLoaded` false: the page is made and drawn in the same turn, as its route does.
    void open(bool untilLoaded = true) {
        TimelinePageServices s;
        s.toast = toastSink();
        s.close = [this](const QVariantMap& r) {
            closed = true;
            closedWith = r;
        };
        s.makePlaybackService = [this] {
            return std::make_shared<TimelinePlaybackService>(engine->controller(), true);
        };
        s.blackoutUniverse = [this](int u) {
            container->read(dmxOutputServiceProvider)->blackoutUniverse(u);
        };
        // The scene editors: the test answers their requests as an editor's Save does.
        s.routeExists = [](const QString&) { return true; };
        s.openEditor = [this](const QString&, const QString&, FrameEditorRequest* request) {
            request->setParent(page.get());
            editorRequests.push_back(request);
        };
        page = std::make_unique<TimelinePageState>(*container, db.showId, "Show", s);
        if (!untilLoaded) return;
        ASSERT_TRUE(kltest::waitFor([&] { return page->body() != "loading"; }));
    }
    std::vector<std::string> stored() { return db.storedFrames(row); }
    std::vector<QPointer<FrameEditorRequest>> editorRequests;

    // A real tap on the entry of the open scene sheet labelled so.
    void tapSheetEntry(kltest::PageView& view, const QString& label) {
        ASSERT_NE(page->sceneSheet(), nullptr);
        const QVariantList entries = page->sceneSheet()->entries();
        int at = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].toMap().value("label").toString() == label) at = i;
        ASSERT_GE(at, 0) << label.toStdString();
        kltest::waitFor([] { return false; }, 100); // the sheet slides in
        auto* entry = item(view, QStringLiteral("sceneSheetEntry-%1").arg(at));
        ASSERT_NE(entry, nullptr) << label.toStdString();
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(entry));
        QCoreApplication::processEvents();
    }
    // A colour scene made by hand: a tap on `on` (a row's empty time or a card), the sheet's
    // entries, and the colour editor's Save; the page shows it at once.
    void makeScene(kltest::PageView& view, QQuickItem* on, const QString& name, QColor color,
                   bool after = false) {
        ASSERT_NE(on, nullptr);
        const std::size_t asked = editorRequests.size();
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(on));
        QCoreApplication::processEvents();
        if (after) tapSheetEntry(view, "Add Scene After");
        tapSheetEntry(view, "Add Color Scene");
        ASSERT_EQ(editorRequests.size(), asked + 1);
        ASSERT_TRUE(editorRequests.back());
        editorRequests.back()->finish(*TimelineFrameData::createColorItem(color, name, 0));
        kltest::waitFor([] { return false; }, 100);
    }
    // The scene card named so, as the page draws it now (its item may still carry the id the
    // scene had when it was drawn).
    static QQuickItem* cardIn(QQuickItem* root, const QString& name) {
        if (!root || !root->isVisible()) return nullptr;
        if (root->property("kind").toString() == QLatin1String("card") &&
            root->property("entry").toMap().value("name").toString() == name)
            return root;
        for (QQuickItem* c : root->childItems())
            if (QQuickItem* f = cardIn(c, name)) return f;
        return nullptr;
    }
    QQuickItem* cardNamed(kltest::PageView& view, const QString& name) {
        return cardIn(view.page, name);
    }
    QStringList shownNames(int rowIndex) {
        QStringList out;
        for (const auto& c : page->rows()[rowIndex].toMap().value("frames").toList())
            if (!c.toMap().value("placeholder").toBool()) out << c.toMap().value("name").toString();
        return out;
    }
    // A card dragged by the mouse onto the trash can, which opens once the drag has begun.
    void dragOntoTrash(kltest::PageView& view, QQuickItem* card) {
        ASSERT_NE(card, nullptr);
        const QPoint vs = centre(card);
        QTest::mousePress(&view.window, Qt::LeftButton, {}, vs);
        for (int i = 1; i <= 6; ++i) {
            QTest::mouseMove(&view.window, vs + QPoint(0, 4 * i));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(page->dragging());
        kltest::waitFor([] { return false; }, 350);
        auto* trash = item(view, "trash");
        ASSERT_NE(trash, nullptr);
        const QPoint tc = centre(trash);
        for (int i = 1; i <= 8; ++i) {
            QTest::mouseMove(&view.window, vs + (tc - vs) * i / 8);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, tc);
    }

    // One notch of a real wheel over `at`; the area reads the notches' pace from their times.
    ulong wheelStamp = 1000;
    void wheel(kltest::PageView& view, QPointF at, QPoint delta) {
        QWheelEvent e(at, view.window.mapToGlobal(at.toPoint()), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(wheelStamp += 40);
        QCoreApplication::sendEvent(&view.window, &e);
        kltest::waitFor([] { return false; }, 40);
    }
    // A card dragged by the mouse onto the "after" zone of another, in a hand's small steps.
    void dragOntoAfterZone(kltest::PageView& view, QQuickItem* from, QQuickItem* to) {
        const QPoint start = centre(from);
        QPointer<QQuickItem> target(to);
        const auto zone = [&] {
            return target->mapToScene(QPointF(target->width() * 5 / 6, 50)).toPoint();
        };
        QPoint end = zone();
        QTest::mousePress(&view.window, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(&view.window, start + (end - start) * i / 12);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(page->dragging());
        // As a hand would, the drop aims at where the card is drawn now: the rows may have
        // been laid out again while the drag began (the trash strip opening, a late frame).
        if (target && zone() != end) {
            end = zone();
            QTest::mouseMove(&view.window, end);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, end);
    }
};

TEST_F(TimelinePageTest, RowsAndCardsAreSizedByDurationAndZoom) {
    fourScenes();
    open();
    EXPECT_EQ(page->body(), "rows");
    EXPECT_EQ(page->title(), "Show");
    page->setViewport(1200, 720);
    ASSERT_EQ(page->rows().size(), 1);
    const QVariantMap r = page->rows()[0].toMap();
    EXPECT_EQ(r.value("key").toString(), QString("row-container-%1").arg(row));
    const QVariantList cards = r.value("frames").toList();
    ASSERT_EQ(cards.size(), 4);
    for (const auto& c : cards)
        EXPECT_DOUBLE_EQ(c.toMap().value("fraction").toDouble() * page->rowBoxWidth(), 300);
    EXPECT_EQ(cards[0].toMap().value("durationText").toString(), "1 second");
    // A zoom leaves the rows as they are: a card is its share of the show in the row box.
    const QVariantList before = page->rows();
    container->read(timelineZoomProvider)->setZoom(0.5);
    EXPECT_EQ(page->rows(), before);
    EXPECT_DOUBLE_EQ(page->rowBoxWidth(), 2400);
    EXPECT_DOUBLE_EQ(
        page->rows()[0].toMap().value("frames").toList()[0].toMap().value("fraction").toDouble() *
            page->rowBoxWidth(),
        600);
    // The slider took the show: its whole length at zoom 1 once the show had loaded.
    EXPECT_DOUBLE_EQ(page->sliderMax(), 4000);

    // A tap opens the scene's sheet.
    page->tapScene(frames[0], row);
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->title(), "S0");
    page->closeSceneSheet();

    page->back();
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith.value("id").toInt(), db.showId);
}

TEST_F(TimelinePageTest, ADragWithTheMouseMovesASceneAndTheStoreFollows) {
    fourScenes();
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    grab(view, "kelvora_timeline_page.png");

    // S0 dragged onto the "after" zone of S2: it becomes the third scene.
    auto* from = item(view, QStringLiteral("scene-%1").arg(frames[0]));
    auto* to = item(view, QStringLiteral("scene-%1").arg(frames[2]));
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const QPoint start = centre(from);
    const QPoint end = to->mapToScene(QPointF(to->width() * 5 / 6, 50)).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(&view.window, start + (end - start) * i / 12);
        QCoreApplication::processEvents();
        if (i == 6) {
            EXPECT_TRUE(page->dragging());
        }
    }
    grab(view, "kelvora_timeline_dragging.png");
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, end);
    EXPECT_FALSE(page->dragging());
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(stored(), (std::vector<std::string>{"S1:0", "S2:1", "S0:2", "S3:3"}));

    // A real tap on a card opens its scene sheet; its close button closes it.
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(item(view, QStringLiteral("scene-%1").arg(frames[3]))));
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->title(), "S3");
    // The frame's menu bubble takes no tap over the sheet.
    EXPECT_TRUE(view.page->property("modalOpen").toBool());
    kltest::waitFor([] { return false; }, 100);
    QQuickItem* closeButton = item(view, QStringLiteral("sceneSheetClose"));
    ASSERT_NE(closeButton, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(closeButton));
    EXPECT_EQ(page->sceneSheet(), nullptr);
    EXPECT_FALSE(view.page->property("modalOpen").toBool());
    kltest::waitFor([] { return false; }, 50);

    // Dragged onto the trash can: deleted, and the outbox hands the deletion on.
    auto* victim = item(view, QStringLiteral("scene-%1").arg(frames[1]));
    const QPoint vs = centre(victim);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, vs);
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(&view.window, vs + QPoint(0, 4 * i));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(page->dragging());
    kltest::waitFor([] { return false; }, 350); // the trash strip opens
    auto* trash = item(view, "trash");
    ASSERT_NE(trash, nullptr);
    const QPoint tc = centre(trash);
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(&view.window, vs + (tc - vs) * i / 8);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, tc);
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(stored(), (std::vector<std::string>{"S2:0", "S0:1", "S3:2"}));
    const auto ops = outbox();
    EXPECT_NE(std::find(ops.begin(), ops.end(), "timeline_frame:delete"), ops.end()) << ops.size();
}

// A show of many rows: only the rows in view are made; the wheel scrolls to the last row, whose
// last card opens its sheet on a tap and whose first card drags into place, in the store too.
TEST_F(TimelinePageTest, ALongShowMakesOnlyTheRowsInViewAndTheLastRowWorksByHand) {
    constexpr int kRows = 12, kScenes = 30;
    const std::vector<int> rows = addRowsOfScenes(kRows, kScenes);
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    const auto rowItem = [&](int r) {
        return item(view, QStringLiteral("row-container-%1").arg(rows[std::size_t(r)]));
    };
    ASSERT_TRUE(kltest::waitFor([&] { return rowItem(0) != nullptr; }));
    int made = 0;
    for (int r = 0; r < kRows; ++r)
        made += rowItem(r) != nullptr;
    EXPECT_LT(made, kRows / 2) << "every row was made, not only those in view";

    // Down to the last row with the wheel, as a hand scrolls.
    auto* area = item(view, "rowArea");
    ASSERT_NE(area, nullptr);
    const QPointF at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    // The area eases each notch in; the next one follows once it has moved.
    for (int i = 0; i < 60 && !rowItem(kRows - 1); ++i)
        wheel(view, at, QPoint(0, -120));
    ASSERT_TRUE(kltest::waitFor([&] { return rowItem(kRows - 1) != nullptr; }))
        << "scrolled to " << area->property("contentY").toDouble() << " of "
        << area->property("contentHeight").toDouble();
    // A tap while the area still glides only stops it, as on a touch screen.
    ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rowItem(0), nullptr) << "the first row stays made after it left the view";
    const int lastRow = rows.back();
    const auto lastFrames = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(lastRow));
    ASSERT_EQ(int(lastFrames.size()), kScenes);
    const auto card = [&](int i) {
        return item(view, QStringLiteral("scene-%1").arg(lastFrames[std::size_t(i)].localId));
    };
    ASSERT_TRUE(kltest::waitFor([&] { return card(kScenes - 1) != nullptr; }));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(card(kScenes - 1)));
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->title(),
              QStringLiteral("R%1S%2").arg(kRows - 1).arg(kScenes - 1));
    page->closeSceneSheet();
    kltest::waitFor([] { return false; }, 50);

    // Its first card onto the "after" zone of its third: the third place, in the file too.
    ASSERT_NE(card(0), nullptr);
    ASSERT_NE(card(2), nullptr);
    dragOntoAfterZone(view, card(0), card(2));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    const auto after = db.storedFrames(lastRow);
    ASSERT_GE(after.size(), 3u);
    const QString moved = QStringLiteral("R%1S0:2").arg(kRows - 1);
    EXPECT_EQ(after[2], moved.toStdString());
}

// Seen whole, a row of hundreds of short scenes is one strip, not hundreds of cards; a tap on
// the strip opens the scene under the pointer, and zooming in makes each a card again.
TEST_F(TimelinePageTest, ScenesTooNarrowForCardsAreOneStripThatStillOpensEachScene) {
    constexpr int kScenes = 400;
    row = db.addRow(0, "Front");
    for (int i = 0; i < kScenes; ++i)
        frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 1000));
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* strip = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] { return (strip = item(view, "sceneStrip")) != nullptr; }));
    EXPECT_EQ(item(view, QStringLiteral("scene-%1").arg(frames[0])), nullptr);
    const QVariantList cards = page->rows()[0].toMap().value("frames").toList();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].toMap().value("parts").value<TimelineStripParts>().size(),
              std::size_t(kScenes));
    grab(view, "kelvora_timeline_strip.png");

    const int k = 123;
    const QPoint at =
        strip->mapToScene(QPointF(strip->width() * (k + 0.5) / kScenes, strip->height() / 2))
            .toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, at);
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->title(), QStringLiteral("S%1").arg(k));
    page->closeSceneSheet();

    // Zoomed in until a scene is wider than the strip's limit: cards again, the strip gone.
    container->read(timelineZoomProvider)->setZoom(0.02);
    ASSERT_TRUE(kltest::waitFor(
        [&] { return item(view, QStringLiteral("scene-%1").arg(frames[0])) != nullptr; }));
    EXPECT_EQ(item(view, "sceneStrip"), nullptr);

    // Out to the strip and in again: the cards come back on the items the row put aside, none
    // of which is left to be found, each drawn and tapped as its own scene.
    container->read(timelineZoomProvider)->setZoom(1.0);
    ASSERT_TRUE(kltest::waitFor([&] { return item(view, "sceneStrip") != nullptr; }));
    EXPECT_EQ(item(view, QStringLiteral("scene-%1").arg(frames[0])), nullptr);
    container->read(timelineZoomProvider)->setZoom(0.02);
    QQuickItem* card = nullptr;
    ASSERT_TRUE(kltest::waitFor(
        [&] { return (card = item(view, QStringLiteral("scene-%1").arg(frames[2]))) != nullptr; }));
    EXPECT_EQ(item(view, "sceneStrip"), nullptr);
    kltest::waitFor([] { return false; }, 100);
    const QImage shot = view.window.grabWindow();
    // Left of its texts, inside its outline: the card's face.
    const QPoint face = card->mapToScene(QPointF(8, card->height() / 2)).toPoint();
    EXPECT_EQ(shot.pixelColor(face).rgb(), QColor(0x19, 0x27, 0x32).rgb());
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(card));
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->title(), QStringLiteral("S2"));
    page->closeSceneSheet();
}

// A zoom that turns a strip into cards draws them over the frames that follow, a share of a
// frame each, so the UI thread (and a playing preview) never waits for every new picture at
// once; and every card in view is drawn a few frames later, none left blank or stretched.
TEST_F(TimelinePageTest, AZoomDrawsItsNewCardsOverTheNextFramesAndEveryOneLands) {
    row = db.addRow(0, "Front");
    for (int i = 0; i < 400; ++i)
        frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 1000));
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return item(view, "sceneStrip") != nullptr; }));
    kltest::waitFor([] { return false; }, 100);

    container->read(timelineZoomProvider)->setZoom(0.02);
    QQuickItem* area = item(view, "rowArea");
    ASSERT_NE(area, nullptr);
    const QRectF seen = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
    // The cards wholly in view, and how many of them show their face in a picture.
    const auto cardsInView = [&] {
        std::vector<QQuickItem*> out;
        for (int id : frames)
            if (QQuickItem* c = item(view, QStringLiteral("scene-%1").arg(id)))
                if (c->isVisible() &&
                    seen.contains(c->mapRectToScene(QRectF(0, 0, c->width(), c->height()))))
                    out.push_back(c);
        return out;
    };
    const auto faced = [&](const QImage& shot, const std::vector<QQuickItem*>& cards) {
        int n = 0;
        for (QQuickItem* c : cards)
            n += shot.pixelColor(c->mapToScene(QPointF(8, c->height() / 2)).toPoint()).rgb() ==
                 QColor(0x19, 0x27, 0x32).rgb();
        return n;
    };
    QImage first;
    {
        // The next frame, as on a slow machine: its share is spent as it begins.
        ScopedVirtualClock vc;
        const auto slow = QObject::connect(
            &view.window, &QQuickWindow::beforeSynchronizing, &view.window,
            [&] { vc->advance(5ms); }, Qt::DirectConnection);
        first = view.window.grabWindow();
        QObject::disconnect(slow);
    }
    const std::vector<QQuickItem*> cards = cardsInView();
    ASSERT_GE(cards.size(), 4u);
    EXPECT_LT(faced(first, cards), int(cards.size()));

    QImage later;
    ASSERT_TRUE(kltest::waitFor([&] {
        later = view.window.grabWindow();
        return faced(later, cards) == int(cards.size());
    })) << faced(later, cards)
        << " of " << cards.size() << " cards drawn";
}

// An hour-long show of short steps, 20 rows of 1,000 scenes: it opens with no card made; the
// slider zooms in until scenes are cards; the pan handle takes the window to the show's end and
// the wheel down to the last row, whose last card opens on a tap and whose cards drag into
// place, in the file too. Only what is in view is ever made.
TEST_F(TimelinePageTest, AShowOfTwentyThousandScenesWorksByHand) {
    constexpr int kRows = 20, kScenes = 1000;
    std::vector<int> rows;
    for (int r = 0; r < kRows; ++r)
        rows.push_back(db.addRow(r, QStringLiteral("Row %1").arg(r)));
    {
        // Written straight into the file: 20,000 upserts one by one would take the test's time.
        kltest::RawDb raw(db.path);
        raw.exec("BEGIN");
        for (int r = 0; r < kRows; ++r) {
            const QString scenes = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                                  "SELECT i + 1 FROM n WHERE i < %1) ")
                                       .arg(kScenes - 1);
            const int base = 100000 + r * kScenes;
            raw.exec(scenes + QStringLiteral("INSERT INTO drift_effects (local_id, name, type, "
                                             "channel_updates, duration) SELECT %1 + i, 'R%2S' || "
                                             "i, 'sliders', '[{\"channelName\":\"Dimmer\","
                                             "\"value\":' || (i % 256) || '}]', 1000 FROM n")
                                  .arg(base)
                                  .arg(r));
            raw.exec(scenes + QStringLiteral("INSERT INTO drift_timeline_frames (effect_local_id, "
                                             "timeline_row_local_id, name, layout_index, duration) "
                                             "SELECT %1 + i, %2, 'R%3S' || i, i, 1000 FROM n")
                                  .arg(base)
                                  .arg(rows[std::size_t(r)])
                                  .arg(r));
        }
        raw.exec("COMMIT");
    }
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    const std::function<int(QQuickItem*)> cardsAlive = [&](QQuickItem* at) {
        int n = at->objectName().startsWith(QLatin1String("scene-")) ? 1 : 0;
        for (QQuickItem* c : at->childItems())
            n += cardsAlive(c);
        return n;
    };
    ASSERT_TRUE(kltest::waitFor([&] { return item(view, "sceneStrip") != nullptr; }));
    EXPECT_EQ(cardsAlive(view.page), 0);
    EXPECT_DOUBLE_EQ(page->sliderMax(), kScenes * 1000.0);

    // The end thumb from the right end to 2.5% of the track: 25 s of the show in view.
    auto* slider = item(view, "timelineSlider");
    ASSERT_NE(slider, nullptr);
    const double left = slider->property("leftPadding").toDouble();
    const double track = slider->width() - left - slider->property("rightPadding").toDouble();
    const QPointF from = slider->mapToScene(QPointF(left + track, slider->height() / 2));
    const QPointF to = slider->mapToScene(QPointF(left + track * 0.025, slider->height() / 2));
    QTest::mousePress(&view.window, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= 20; ++i) {
        QTest::mouseMove(&view.window, (from + (to - from) * i / 20.0).toPoint());
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to.toPoint());
    EXPECT_GT(page->sliderEnd(), 10000);
    EXPECT_LT(page->sliderEnd(), 40000);
    const auto firstOfRow0 = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(rows[0]));
    ASSERT_TRUE(kltest::waitFor([&] {
        return item(view, QStringLiteral("scene-%1").arg(firstOfRow0[0].localId)) != nullptr;
    }));
    EXPECT_LT(cardsAlive(view.page), 400) << "cards made beyond the view";

    // The pan handle dragged to the right edge, then the wheel sideways to the show's very end
    // (the handle stops short of an end rather than push the window past it).
    auto* area = item(view, "rowArea");
    ASSERT_NE(area, nullptr);
    const QPointF at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    auto* handle = item(view, "panHandle");
    ASSERT_NE(handle, nullptr);
    const QPoint hc = centre(handle);
    const QPoint end(view.window.width() - 2, hc.y());
    QTest::mousePress(&view.window, Qt::LeftButton, {}, hc);
    for (int i = 1; i <= 20; ++i) {
        QTest::mouseMove(&view.window, hc + (end - hc) * i / 20);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, end);
    EXPECT_GT(page->sliderEnd(), kScenes * 1000.0 * 0.95);
    const auto atRightEnd = [&] {
        return area->property("contentX").toDouble() >=
               area->property("contentWidth").toDouble() - area->width() - 0.5;
    };
    for (int i = 0; i < 40 && !atRightEnd(); ++i)
        wheel(view, at, QPoint(-120, 0));
    ASSERT_TRUE(kltest::waitFor(atRightEnd));
    EXPECT_NEAR(page->sliderEnd(), kScenes * 1000.0, 5);

    // Down to the last row with the wheel.
    const int lastRow = rows.back();
    const auto rowItem = [&] {
        return item(view, QStringLiteral("row-container-%1").arg(lastRow));
    };
    for (int i = 0; i < 80 && !rowItem(); ++i)
        wheel(view, at, QPoint(0, -120));
    ASSERT_TRUE(kltest::waitFor([&] { return rowItem() != nullptr; }));
    ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
    const auto last = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(lastRow));
    ASSERT_EQ(int(last.size()), kScenes);
    const auto card = [&](int i) {
        return item(view, QStringLiteral("scene-%1").arg(last[std::size_t(i)].localId));
    };
    grab(view, "kelvora_timeline_long_show_end.png");
    ASSERT_TRUE(kltest::waitFor([&] { return card(kScenes - 1) != nullptr; }))
        << area->property("contentX").toDouble() << " of "
        << area->property("contentWidth").toDouble();
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(card(kScenes - 1)));
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->title(),
              QStringLiteral("R%1S%2").arg(kRows - 1).arg(kScenes - 1));
    page->closeSceneSheet();
    kltest::waitFor([] { return false; }, 50);

    // Its third-last card onto the "after" zone of its last: the last place, in the file.
    ASSERT_NE(card(kScenes - 3), nullptr);
    ASSERT_NE(card(kScenes - 1), nullptr);
    dragOntoAfterZone(view, card(kScenes - 3), card(kScenes - 1));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    const auto tail = db.storedFrames(lastRow);
    ASSERT_EQ(int(tail.size()), kScenes);
    const QString moved = QStringLiteral("R%1S%2:%3").arg(kRows - 1).arg(kScenes - 3);
    EXPECT_EQ(tail.back(), moved.arg(kScenes - 1).toStdString());
    for (int i = 0; i < kScenes; ++i) // every place once: no gap, no two scenes on one
        ASSERT_TRUE(tail[std::size_t(i)].ends_with(":" + std::to_string(i)))
            << tail[std::size_t(i)];
    // The rows remade by the edit stay where the area is: the moved scene shows at the end.
    ASSERT_TRUE(kltest::waitFor([&] { return card(kScenes - 3) != nullptr; }));
    const double shownAt = card(kScenes - 3)->mapToScene(QPointF()).x();
    EXPECT_GT(shownAt, view.window.width() / 2);
    EXPECT_LT(shownAt, view.window.width());
    EXPECT_LT(cardsAlive(view.page), 400);
}

// Opened in a window, a long show draws the rows in view before the rest is read. A drag and
// drop made by the mouse meanwhile waits for the whole show and is stored as dropped; a zoom, a
// scroll down and a selection made meanwhile stay as they were when the whole show comes in.
TEST_F(TimelinePageTest, TheRowsInViewComeFirstAndWhatIsDoneMeanwhileLandsOnTheWholeShow) {
    constexpr int kRows = 12, kScenes = 30;
    const std::vector<int> rows = addRowsOfScenes(kRows, kScenes);
    // As the editor keeps it: the longest row's length.
    kltest::RawDb(db.path).exec(
        QStringLiteral("UPDATE drift_shows SET total_time = %1 WHERE local_id = %2")
            .arg(kScenes * 1000)
            .arg(db.showId));
    const auto rowFrames = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(rows[0]));
    const auto second = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(rows[1]));
    open(false);
    // The moment the rows in view are in, the database's worker is held: the rest of the show
    // is read behind it, so everything below happens before it arrives.
    QSemaphore gate;
    // A failed check below must not leave the worker held for the fixture's teardown.
    const std::shared_ptr<void> letGo(nullptr, [&gate](void*) { gate.release(); });
    QFuture<int> held;
    bool holding = false;
    QObject::connect(page->editor(), &TimelineEditorNotifier::stateChanged, page.get(), [&] {
        if (holding || !page->editor()->firstRows()) return;
        holding = true;
        held = db.store.reading([&gate](SqlSession&) {
            gate.acquire();
            return 0;
        });
    });
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return page->partial(); }));
    const ShowPtr first = page->editor()->firstRows();
    ASSERT_EQ(int(first->timelineRows.size()), kRows);
    EXPECT_EQ(int(first->timelineRows[0]->frames.size()), kScenes);
    EXPECT_EQ(first->timelineRows.back()->frames.size(), 1u) << "every row was read first";
    EXPECT_EQ(page->body(), "rows");
    EXPECT_EQ(page->title(), "Show");
    EXPECT_DOUBLE_EQ(page->sliderMax(), kScenes * 1000.0);
    EXPECT_FALSE(page->editor()->hasShow());

    // A quarter of the show in view, the first row's R0S0 dragged after its R0S2.
    page->sliderMoved(0, kScenes * 250.0);
    const auto card = [&](int i) {
        return item(view, QStringLiteral("scene-%1").arg(rowFrames[std::size_t(i)].localId));
    };
    ASSERT_TRUE(kltest::waitFor([&] { return card(0) && card(2); }));
    grab(view, "kelvora_timeline_rows_first.png");
    dragOntoAfterZone(view, card(0), card(2));
    EXPECT_FALSE(page->dragging());
    // Down a row and a little along, and a scene of the second row selected.
    auto* area = item(view, "rowArea");
    ASSERT_NE(area, nullptr);
    area->setProperty("contentY", 150.0);
    area->setProperty("contentX", 400.0);
    for (const auto& f : first->timelineRows[1]->frames)
        if (f->id == second[1].localId) container->read(timelineSelectionsProvider)->addFrame(f);
    kltest::waitFor([] { return false; }, 50);
    ASSERT_TRUE(page->partial()) << "the rest came before the test was done with the first rows";
    const double x = area->property("contentX").toDouble();
    const double y = area->property("contentY").toDouble();
    const double start = page->sliderStart(), end = page->sliderEnd();
    EXPECT_GT(x, 0);
    EXPECT_DOUBLE_EQ(y, 150);

    gate.release();
    ASSERT_TRUE(kltest::waitFor([&] { return page->editor()->hasShow(); }));
    EXPECT_FALSE(page->partial());
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    const auto after = db.storedFrames(rows[0]);
    ASSERT_EQ(int(after.size()), kScenes);
    EXPECT_EQ(after[0], "R0S1:0");
    EXPECT_EQ(after[1], "R0S2:1");
    EXPECT_EQ(after[2], "R0S0:2");
    EXPECT_EQ(int(page->editor()->show()->timelineRows.back()->frames.size()), kScenes);
    kltest::waitFor([] { return false; }, 50);
    EXPECT_DOUBLE_EQ(area->property("contentX").toDouble(), x);
    EXPECT_DOUBLE_EQ(area->property("contentY").toDouble(), y);
    EXPECT_DOUBLE_EQ(page->sliderStart(), start);
    EXPECT_DOUBLE_EQ(page->sliderEnd(), end);
    const auto selected = container->read(timelineSelectionsProvider)->frames();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->id, second[1].localId);
    EXPECT_TRUE(item(view, QStringLiteral("row-container-%1").arg(rows[1])) != nullptr);
}

TEST_F(TimelinePageTest, ARefusedEditSaysSoInPlainWordsAndTheSceneComesBack) {
    fourScenes();
    open();
    kltest::RawDb(db.path).exec("CREATE TRIGGER boom BEFORE DELETE ON drift_timeline_frames BEGIN "
                                "SELECT RAISE(ABORT, 'disk full'); END");
    page->editor()->removeFrameAt(frames[1], row);
    ASSERT_TRUE(kltest::waitFor([&] { return !toasts.empty() && !page->editor()->busy(); }));
    EXPECT_EQ(toasts.back().text, "Could not save your change.");
    EXPECT_EQ(toasts.back().color, QColor(0xF4, 0x43, 0x36));
    // The store kept the scene, and the reload puts it back on screen.
    EXPECT_EQ(stored(), (std::vector<std::string>{"S0:0", "S1:1", "S2:2", "S3:3"}));
    ASSERT_TRUE(kltest::waitFor([&] {
        return !page->rows().isEmpty() &&
               page->rows()[0].toMap().value("frames").toList().size() == 4;
    }));
}

TEST_F(TimelinePageTest, TheSliderZoomsTheRowsUnderTheMouse) {
    fourScenes();
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    auto* slider = item(view, "timelineSlider");
    ASSERT_NE(slider, nullptr);
    // The end thumb dragged from the right end to the middle: half the show, zoom 0.5.
    const QPointF right = slider->mapToScene(QPointF(
        slider->width() - slider->property("rightPadding").toDouble(), slider->height() / 2));
    const QPointF middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
    QTest::mousePress(&view.window, Qt::LeftButton, {}, right.toPoint());
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(&view.window, (right + (middle - right) * i / 10.0).toPoint());
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, middle.toPoint());
    EXPECT_NEAR(page->zoom(), 0.5, 0.03);
    EXPECT_NEAR(page->sliderEnd(), 2000, 120);
    EXPECT_NEAR(page->rowBoxWidth(), 2560, 160);
    EXPECT_TRUE(page->panHandleVisible());
    grab(view, "kelvora_timeline_zoomed.png");

    // Dragging the pan handle to the right moves the window and scrolls the rows.
    auto* handle = item(view, "panHandle");
    ASSERT_NE(handle, nullptr);
    const QPoint hc = centre(handle);
    const double startBefore = page->sliderStart();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, hc);
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(&view.window, hc + QPoint(20 * i, 0));
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, hc + QPoint(160, 0));
    EXPECT_GT(page->sliderStart(), startBefore + 300);
    auto* rows = item(view, "rowArea");
    EXPECT_GT(rows->property("contentX").toDouble(), 100);

    // The show grows by a scene: the window stays where it was, and the rows stay under it
    // (the zoom follows the new length).
    const double start = page->sliderStart(), end = page->sliderEnd();
    auto scene = std::make_shared<TimelineFrameData>(
        0, "Grown", Effect::make(0, "Grown", "sliders", ChannelUpdates{{"Dimmer", 9}}, 2000), false,
        4, 2000);
    kltest::await(page->editor()->addFrame(scene, 4, row));
    ASSERT_TRUE(kltest::waitFor([&] { return page->sliderMax() == 6000; }));
    EXPECT_EQ(page->timeText(), "0:00 / 0:06"); // the player bar's length follows, unplayed
    kltest::waitFor([] { return false; }, 100);
    EXPECT_NEAR(page->sliderStart(), start, 1);
    EXPECT_NEAR(page->sliderEnd(), end, 1);
    const double full = rows->property("contentWidth").toDouble();
    EXPECT_NEAR(rows->property("contentX").toDouble() / full, start / 6000, 0.01);
}

// Moves within one row by the mouse: a card dropped after its right-hand neighbour takes the
// neighbour's place, one dropped on the row's own empty time becomes its last; the file holds
// the order shown and the outbox hands on the scenes' new places only.
TEST_F(TimelinePageTest, AMoveWithinARowLandsWhereItWasDropped) {
    fourScenes();
    // A longer row below gives the first one empty time at its end.
    const int other = db.addRow(1, "Back");
    db.addFrame(other, 0, "Long", 6000);
    kltest::RawDb(db.path).exec("UPDATE drift_shows SET total_time = 6000");
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    const auto card = [&](int i) { return item(view, QStringLiteral("scene-%1").arg(frames[i])); };
    ASSERT_NE(card(0), nullptr);
    const std::size_t before = outbox().size();
    dragOntoAfterZone(view, card(0), card(1));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(stored(), (std::vector<std::string>{"S1:0", "S0:1", "S2:2", "S3:3"}));

    // S1 onto the row's own empty time: past S3.
    kltest::waitFor([] { return false; }, 100);
    auto* empty = item(view, QStringLiteral("placeholder-%1").arg(row));
    ASSERT_NE(empty, nullptr);
    const QPoint from = centre(card(1)), to = centre(empty);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(&view.window, from + (to - from) * i / 12);
        QCoreApplication::processEvents();
    }
    QTest::mouseMove(&view.window, centre(empty));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(empty));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(stored(), (std::vector<std::string>{"S0:0", "S2:1", "S3:2", "S1:3"}));
    QStringList shown;
    for (const auto& c : page->rows()[0].toMap().value("frames").toList())
        shown << c.toMap().value("name").toString();
    EXPECT_EQ(shown, (QStringList{"S0", "S2", "S3", "S1", ""}));
    const auto ops = outbox();
    ASSERT_GT(ops.size(), before);
    for (std::size_t i = before; i < ops.size(); ++i)
        EXPECT_EQ(ops[i].rfind("timeline_frame:", 0), 0u)
            << ops[i] << " of " << ops.size() - before;
}

// From a fresh show: scenes made by hand on the page are dragged like stored ones, once they
// have been stored too (their cards were drawn before they had their stored ids): a move within
// their row, a drop on the last row's card at its foot above the slider, and the trash can, on
// screen and in the file, at two window sizes.
TEST_F(TimelinePageTest, ScenesMadeOnThePageAreDraggedMovedAndDeleted) {
    row = db.addRow(0, "Front");
    const int back = db.addRow(1, "Back");
    open();
    ASSERT_EQ(page->body(), "rows");
    const QSize sizes[] = {{1280, 720}, {1900, 1060}};
    int round = 0;
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QString a = QStringLiteral("A%1").arg(round), b = QStringLiteral("B%1").arg(round),
                      c = QStringLiteral("C%1").arg(round), d = QStringLiteral("D%1").arg(round);
        ++round;
        kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(),
                              container.get());
        ASSERT_NE(view.page, nullptr);
        view.window.resize(size);
        view.page->setSize(size);
        kltest::waitFor([] { return false; }, 200);
        // Three scenes in the first row, one in the last, each made on this page.
        const std::vector<std::string> frontBefore = stored();
        if (frontBefore.empty())
            makeScene(view, item(view, QStringLiteral("placeholder-%1").arg(row)), a, Qt::red);
        else
            makeScene(view, cardNamed(view, shownNames(0).back()), a, Qt::red, true);
        makeScene(view, cardNamed(view, a), b, Qt::green, true);
        makeScene(view, cardNamed(view, b), c, Qt::blue, true);
        if (db.storedFrames(back).empty())
            makeScene(view, item(view, QStringLiteral("placeholder-%1").arg(back)), d, Qt::white);
        else
            makeScene(view, cardNamed(view, shownNames(1).back()), d, Qt::white, true);
        ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
        ASSERT_EQ(stored().size(), frontBefore.size() + 3);
        kltest::waitFor([] { return false; }, 100);

        // A onto the "after" zone of B: B A C.
        dragOntoAfterZone(view, cardNamed(view, a), cardNamed(view, b));
        ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
        QStringList front = shownNames(0);
        ASSERT_GE(front.size(), 3);
        EXPECT_EQ(front.mid(front.size() - 3), (QStringList{b, a, c}));
        auto inFile = stored();
        ASSERT_GE(inFile.size(), 3u);
        EXPECT_EQ(inFile[inFile.size() - 3].substr(0, inFile[inFile.size() - 3].find(':')),
                  b.toStdString());
        EXPECT_EQ(inFile[inFile.size() - 2].substr(0, inFile[inFile.size() - 2].find(':')),
                  a.toStdString());
        kltest::waitFor([] { return false; }, 100);

        // C onto the last row's card D, low on its first third just above the slider: C goes
        // before D, in that row.
        QQuickItem* from = cardNamed(view, c);
        QQuickItem* target = cardNamed(view, d);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(target, nullptr);
        const QPoint start = centre(from);
        const QPoint aim =
            target->mapToScene(QPointF(target->width() / 6, target->height() - 6)).toPoint();
        const std::size_t backBefore = db.storedFrames(back).size();
        QTest::mousePress(&view.window, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(&view.window, start + (aim - start) * i / 12);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(page->dragging());
        kltest::waitFor([] { return false; }, 350); // the trash can opens
        QTest::mouseMove(&view.window, aim + QPoint(1, 0));
        QCoreApplication::processEvents();
        if (round == 1) view.grab("kelvora_timeline_new_scene_dragging.png", 0);
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, aim + QPoint(1, 0));
        ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
        const QStringList last = shownNames(1);
        ASSERT_GE(last.size(), 2);
        EXPECT_EQ(last.mid(last.size() - 2), (QStringList{c, d}));
        EXPECT_FALSE(shownNames(0).contains(c));
        const auto backNow = db.storedFrames(back);
        ASSERT_EQ(backNow.size(), backBefore + 1);
        EXPECT_EQ(backNow[backNow.size() - 2],
                  c.toStdString() + ":" + std::to_string(backNow.size() - 2));
        kltest::waitFor([] { return false; }, 100);

        // B onto the trash can: gone from the screen and the file.
        const int total = db.storedCount("drift_timeline_frames");
        dragOntoTrash(view, cardNamed(view, b));
        ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
        EXPECT_FALSE(shownNames(0).contains(b));
        EXPECT_EQ(db.storedCount("drift_timeline_frames"), total - 1);
        EXPECT_EQ(cardNamed(view, b), nullptr);
        EXPECT_FALSE(page->dragging());
        kltest::waitFor([] { return false; }, 100);
        view.grab(QStringLiteral("kelvora_timeline_new_scenes_%1x%2.png")
                      .arg(size.width())
                      .arg(size.height()),
                  0);
    }
    for (const auto& t : toasts)
        ADD_FAILURE() << "toast: " << t.text.toStdString();
}

// The trash can opens while a card is dragged without taking the rows' room: a drop on the
// last card of the last row in view moves the scene there and deletes nothing, with the rows
// as opened and scrolled to their end, on a small screen and a large one; the can still takes
// a drop.
TEST_F(TimelinePageTest, TheTrashCanTakesNoCardsPlace) {
    constexpr int kRows = 8, kScenes = 4;
    std::vector<int> rows;
    for (int r = 0; r < kRows; ++r) {
        rows.push_back(db.addRow(r, QStringLiteral("Row %1").arg(r)));
        for (int i = 0; i < kScenes; ++i)
            db.addFrame(rows.back(), i, QStringLiteral("R%1S%2").arg(r).arg(i), 1000);
    }
    open();
    const auto total = [&] { return db.storedCount("drift_timeline_frames"); };
    const QSize sizes[] = {{1280, 720}, {1920, 1080}};
    for (const QSize size : sizes)
        for (const bool toEnd : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(toEnd ? "scrolled to the end" : "as opened")
                             .toStdString());
            kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(),
                                  container.get());
            ASSERT_NE(view.page, nullptr);
            view.window.resize(size);
            view.page->setSize(size);
            auto* area = item(view, "rowArea");
            ASSERT_NE(area, nullptr);
            ASSERT_TRUE(kltest::waitFor([&] { return area->height() > 0; }));
            kltest::waitFor([] { return false; }, 150);
            const double maxY = area->property("contentHeight").toDouble() - area->height();
            ASSERT_GT(maxY, 0);
            if (toEnd) {
                const QPointF at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
                for (int i = 0; i < 60 && area->property("contentY").toDouble() < maxY - 0.5; ++i)
                    wheel(view, at, QPoint(0, -120));
                ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
                ASSERT_NEAR(area->property("contentY").toDouble(), maxY, 0.5);
            }
            // The last row whose cards show, and the lowest point of its last card in view.
            const double areaBottom = area->mapToScene(QPointF(0, area->height())).y();
            int last = -1;
            for (int r = 0; r < kRows; ++r)
                if (auto* ri = item(view, QStringLiteral("row-container-%1").arg(rows[r])))
                    if (ri->mapToScene(QPointF(0, 50)).y() < areaBottom - 30) last = r;
            ASSERT_GE(last, 0);
            const int rowId = rows[std::size_t(last)];
            auto order = db.storedFrames(rowId);
            const auto ids = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(rowId));
            std::map<int, int> idAt; // place -> id
            for (const auto& f : ids)
                idAt[f.layoutIndex] = int(f.localId);
            auto* first = item(view, QStringLiteral("scene-%1").arg(idAt[0]));
            auto* target = item(view, QStringLiteral("scene-%1").arg(idAt[kScenes - 1]));
            ASSERT_NE(first, nullptr);
            ASSERT_NE(target, nullptr);
            const QPointF top = target->mapToScene(QPointF(target->width() / 6, 0));
            const QPoint aim(int(top.x()), int(std::min(top.y() + 100, areaBottom) - 6));
            // Pressed where the card shows: the part of a card below the area is hidden.
            const QPointF firstTop = first->mapToScene(QPointF(first->width() / 2, 0));
            const QPoint start(int(firstTop.x()),
                               int((firstTop.y() + std::min(firstTop.y() + 100, areaBottom)) / 2));
            const int before = total();
            QTest::mousePress(&view.window, Qt::LeftButton, {}, start);
            for (int i = 1; i <= 12; ++i) {
                QTest::mouseMove(&view.window, start + (aim - start) * i / 12);
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(page->dragging());
            kltest::waitFor([] { return false; }, 350); // the can opens
            QTest::mouseMove(&view.window, aim + QPoint(1, 0));
            QCoreApplication::processEvents();
            if (!toEnd)
                view.grab(QStringLiteral("kelvora_timeline_dragging_%1x%2.png")
                              .arg(size.width())
                              .arg(size.height()),
                          0);
            QTest::mouseRelease(&view.window, Qt::LeftButton, {}, aim + QPoint(1, 0));
            ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
            EXPECT_EQ(total(), before) << "a drop on a card deleted a scene";
            // The first scene goes before the last: second, third, first, last.
            std::swap(order[0], order[1]);
            std::swap(order[1], order[2]);
            std::vector<std::string> names;
            for (const auto& o : order)
                names.push_back(o.substr(0, o.find(':')));
            const auto now = db.storedFrames(rowId);
            ASSERT_EQ(now.size(), names.size());
            for (std::size_t i = 0; i < now.size(); ++i)
                EXPECT_EQ(now[i], names[i] + ":" + std::to_string(i));
        }

    // The can still deletes what is dropped on it.
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    kltest::waitFor([] { return false; }, 150);
    const auto ids = kltest::await(db.cache->timelineFrameRepo->getFramesForRow(rows[0]));
    auto* victim = item(view, QStringLiteral("scene-%1").arg(ids[0].localId));
    ASSERT_NE(victim, nullptr);
    const QPoint vs = centre(victim);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, vs);
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(&view.window, vs + QPoint(0, 4 * i));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(page->dragging());
    kltest::waitFor([] { return false; }, 350);
    auto* trash = item(view, "trash");
    ASSERT_NE(trash, nullptr);
    const QPoint tc = centre(trash);
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(&view.window, vs + (tc - vs) * i / 8);
        QCoreApplication::processEvents();
    }
    const int before = total();
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, tc);
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(total(), before - 1);
    EXPECT_FALSE(page->dragging());
}

// With half of a 60000 ms show in the window, the wheel takes the rows to their far right:
// the window follows to the second half, whole, at the same zoom.
TEST_F(TimelinePageTest, ScrollingTheRowsByHandToTheirEndMovesTheWindowThere) {
    row = db.addRow(0, "Front");
    for (int i = 0; i < 4; ++i)
        frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 15000));
    open();
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(),
                              container.get());
        ASSERT_NE(view.page, nullptr);
        view.window.resize(size);
        view.page->setSize(size);
        kltest::waitFor([] { return false; }, 100);
        ASSERT_DOUBLE_EQ(page->sliderMax(), 60000);
        page->sliderMoved(0, 60000);
        page->sliderMoved(0, 30000);
        EXPECT_DOUBLE_EQ(page->zoom(), 0.5);
        auto* area = item(view, "rowArea");
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(kltest::waitFor(
            [&] { return area->property("contentWidth").toDouble() == 2 * area->width(); }));
        const QPointF at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
        const auto atRightEnd = [&] {
            return area->property("contentX").toDouble() >=
                   area->property("contentWidth").toDouble() - area->width() - 0.5;
        };
        for (int i = 0; i < 60 && !atRightEnd(); ++i)
            wheel(view, at, QPoint(-120, 0));
        ASSERT_TRUE(kltest::waitFor(atRightEnd));
        ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
        // The thumbs as drawn, not only the state behind them.
        auto* slider = item(view, "timelineSlider");
        auto* first = qvariant_cast<QObject*>(slider->property("first"));
        auto* second = qvariant_cast<QObject*>(slider->property("second"));
        EXPECT_NEAR(first->property("value").toDouble(), 30000, 1);
        EXPECT_NEAR(second->property("value").toDouble(), 60000, 1);
        EXPECT_NEAR(page->sliderStart(), 30000, 1);
        EXPECT_NEAR(page->sliderEnd(), 60000, 1);
        EXPECT_DOUBLE_EQ(page->zoom(), 0.5);
        // And back to the start by hand: the first half again.
        for (int i = 0; i < 60 && area->property("contentX").toDouble() > 0.5; ++i)
            wheel(view, at, QPoint(120, 0));
        ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
        EXPECT_NEAR(page->sliderStart(), 0, 1);
        EXPECT_NEAR(page->sliderEnd(), 30000, 1);
    }
}

TEST_F(TimelinePageTest, ThePreviewPlaysOnTheNodeAndLeavingReleasesIt) {
    fourScenes();
    open();
    // The live player prepares on timers of the virtual clock.
    const auto waitAdvancing = [&](const std::function<bool()>& cond) {
        return kltest::waitFor([&] {
            vc->advance(5ms);
            return cond();
        });
    };
    ASSERT_TRUE(waitAdvancing([&] { return page->buffered(); }));
    EXPECT_TRUE(page->repeatOn());
    page->togglePlay();
    ASSERT_TRUE(waitAdvancing([&] { return page->playing(); }));
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 40; })) << slot(1, 1);
    vc->advance(1500ms);
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 80; })) << slot(1, 1);
    // 1500 ms and the few steps of the waits above, of a 4000 ms show.
    EXPECT_GT(page->progress(), 0.37);
    EXPECT_LT(page->progress(), 0.5);
    EXPECT_EQ(page->timeText(), "0:01 / 0:04");

    // The kill switch stops a running preview and is lowered again.
    container->read(timelineKillSwitchProvider)->set(true);
    EXPECT_FALSE(page->playing());
    EXPECT_FALSE(container->read(timelineKillSwitchProvider)->value());
    EXPECT_DOUBLE_EQ(page->progress(), 0);

    page->togglePlay();
    ASSERT_TRUE(waitAdvancing([&] { return page->playing(); }));
    // Another page over the timeline: the preview stops and its channels leave the output.
    page->currentPageChanged("edit-sliders-frame");
    EXPECT_FALSE(page->playing());
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 0; })) << slot(1, 1);
}

// The sequence editor's timeline: no header, the sequence holder's one row, a real drag to the
// trash removes the child there (not in the store), and the preview plays the sequence.
TEST_F(TimelinePageTest, InSequenceModeTheRowsAreTheSequenceBeingEdited) {
    fourScenes();
    open(); // the show's own timeline, under the sequence editor
    page->currentPageChanged("edit-sequence-frame");
    const RowPtr showRow = page->show()->timelineRows[0];
    Watch<SequenceEditorNotifier> seq = container->watch(sequenceEditorProvider);
    std::vector<FramePtr> children;
    for (int i = 0; i < 3; ++i) {
        auto c = showRow->frames[i]->copy();
        c->id = 0; // never stored: temporary ids
        children.push_back(c);
    }
    auto seqRow =
        std::make_shared<TimelineRowData>(-1, nullptr, showRow->fixture, children, "Timeline", 0);
    seq->initialize(std::make_shared<ShowData>(0, "Sequence", page->show()->patch,
                                               std::vector<RowPtr>{seqRow}, false, 1, 1000, 3000,
                                               1.0, true));
    TimelinePageServices s;
    s.toast = toastSink();
    s.makePlaybackService = [this] {
        return std::make_shared<TimelinePlaybackService>(engine->controller(), true);
    };
    TimelinePageState inner(*container, TimelinePageState::SequenceMode{"edit-sequence-frame"}, s);
    EXPECT_TRUE(inner.sequenceMode());
    EXPECT_EQ(inner.body(), "rows");
    ASSERT_EQ(inner.rows().size(), 1);
    EXPECT_EQ(inner.rows()[0].toMap().value("frames").toList().size(), 3);

    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", &inner, container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    EXPECT_FALSE(item(view, "backButton")->isVisible());
    grab(view, "kelvora_timeline_sequence_mode.png");

    auto* victim = item(view, "scene--2");
    ASSERT_NE(victim, nullptr);
    const QPoint vs = centre(victim);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, vs);
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(&view.window, vs + QPoint(0, 4 * i));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(inner.dragging());
    kltest::waitFor([] { return false; }, 350);
    const QPoint tc = centre(item(view, "trash"));
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(&view.window, vs + (tc - vs) * i / 8);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, tc);
    ASSERT_EQ(seq->children().size(), 2u);
    EXPECT_EQ(seq->children()[0]->id, -1);
    EXPECT_EQ(seq->children()[1]->id, -3);
    EXPECT_EQ(stored(), (std::vector<std::string>{"S0:0", "S1:1", "S2:2", "S3:3"}));

    // The frame sheet of a child edits the sequence too: its delete removes the child there.
    inner.tapScene(-3, -1);
    auto* sheet = qobject_cast<SceneSheetState*>(inner.sceneSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->remove();
    ASSERT_EQ(seq->children().size(), 1u);
    EXPECT_EQ(stored(), (std::vector<std::string>{"S0:0", "S1:1", "S2:2", "S3:3"}));
    seq->addFrame(showRow->frames[2]->copy(), 1, -1); // S2 back after S0

    // The preview plays the published sequence: S0 then S2.
    const auto waitAdvancing = [&](const std::function<bool()>& cond) {
        return kltest::waitFor([&] {
            vc->advance(5ms);
            return cond();
        });
    };
    ASSERT_TRUE(waitAdvancing([&] { return inner.buffered(); }));
    inner.togglePlay();
    ASSERT_TRUE(waitAdvancing([&] { return inner.playing(); }));
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 40; })) << slot(1, 1);
    vc->advance(1200ms);
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 120; })) << slot(1, 1);
}

TEST_F(TimelinePageTest, AShowWhosePatchIsMissingSaysWhy) {
    fourScenes();
    kltest::RawDb(db.path).exec(
        QString("UPDATE drift_shows SET patch_local_id = 999 WHERE local_id = %1").arg(db.showId));
    open();
    EXPECT_EQ(page->body(), "empty");
    ASSERT_TRUE(kltest::waitFor([&] { return page->message() == missingPatchReason(); }))
        << page->message().toStdString();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    grab(view, "kelvora_timeline_missing_patch.png");
}

} // namespace

namespace {

// The route files open their pages over the container the sessions read.
TEST_F(TimelinePages, TheRoutesOpenTheirPages) {
    fourScenes();
    kltest::PageView timeline(
        "qrc:/Pages/Show/TimelineRoute.qml",
        QVariantMap{{"show", QVariantMap{{"id", db.showId}, {"name", "Show"}}}}, container.get());
    ASSERT_NE(timeline.page, nullptr);
    auto* session = timeline.page->findChild<TimelineSession*>();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->pageState(), nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return session->pageState()->body() == "rows"; }));
    EXPECT_TRUE(kltest::waitFor([&] { return find(timeline.page, "timelinePage") != nullptr; }));

    kltest::PageView configure("qrc:/Pages/Show/ConfigureShowRoute.qml",
                               QVariantMap{{"patchId", db.patchId}}, container.get());
    ASSERT_NE(configure.page, nullptr);
    auto* form = configure.page->findChild<ConfigureShowSession*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->pageState()->title(), "New Show");
    EXPECT_TRUE(kltest::waitFor([&] { return !form->pageState()->sections().isEmpty(); }));
}

} // namespace

// The thumbs dragged by the mouse in the ways a user narrows and moves the window: the rows
// stand under the window each time, and scrolled by hand to either end (wheel to the right,
// a drag of the rows to the left) the window reaches that end of the show, its length kept.
TEST_F(TimelinePageTest, TheRowsStayUnderTheWindowTheThumbsSetAndFollowItToTheirEnds) {
    row = db.addRow(0, "Front");
    for (int i = 0; i < 4; ++i)
        frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 15000));
    open();
    struct Step {
        const char* thumb;
        double to; // ms
    };
    const std::vector<std::vector<Step>> routes = {
        {{"second", 30000}},
        {{"first", 30000}},
        {{"first", 30000}, {"first", 0}, {"second", 30000}},
        {{"first", 15000}, {"second", 45000}},
        {{"first", 20000}, {"second", 50000}, {"first", 10000}},
    };
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)})
        for (std::size_t r = 0; r < routes.size(); ++r) {
            SCOPED_TRACE(QStringLiteral("%1 px, route %2").arg(size.width()).arg(r).toStdString());
            kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(),
                                  container.get());
            ASSERT_NE(view.page, nullptr);
            view.window.resize(size);
            view.page->setSize(size);
            kltest::waitFor([] { return false; }, 100);
            page->sliderMoved(0, 60000); // each route from the whole show
            auto* slider = item(view, "timelineSlider");
            auto* area = item(view, "rowArea");
            ASSERT_NE(slider, nullptr);
            ASSERT_NE(area, nullptr);
            const auto x = [&] { return area->property("contentX").toDouble(); };
            const auto end = [&] {
                return area->property("contentWidth").toDouble() - area->width();
            };
            for (const Step& step : routes[r]) {
                auto* thumb = qvariant_cast<QObject*>(slider->property(step.thumb));
                auto* handle = qvariant_cast<QQuickItem*>(thumb->property("handle"));
                const QPoint from = centre(handle);
                const double left =
                    slider->mapToScene(QPointF(slider->property("leftPadding").toDouble(), 0)).x();
                const QPoint to(
                    int(left + step.to / 60000 * slider->property("availableWidth").toDouble()),
                    from.y());
                QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
                for (int i = 1; i <= 20; ++i) {
                    QTest::mouseMove(&view.window, from + (to - from) * i / 20);
                    QCoreApplication::processEvents();
                }
                QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
                QCoreApplication::processEvents();
            }
            const double start = page->sliderStart();
            const double length = page->sliderEnd() - start;
            const double zoom = page->zoom();
            ASSERT_GT(length, 1000);
            ASSERT_LT(length, 59000);
            EXPECT_NEAR(zoom, length / 60000, 1e-6);
            // The rows show the window the thumbs show.
            EXPECT_NEAR(x(), start / 60000 * area->property("contentWidth").toDouble(), 1);

            const QPointF at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
            for (int i = 0; i < 80 && x() < end() - 0.5; ++i)
                wheel(view, at, QPoint(-120, 0));
            ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
            ASSERT_NEAR(x(), end(), 0.5);
            EXPECT_NEAR(page->sliderEnd(), 60000, 1);
            EXPECT_NEAR(page->sliderEnd() - page->sliderStart(), length, 1);
            EXPECT_DOUBLE_EQ(page->zoom(), zoom);

            // Dragged by the rows' name strip, a hand's width at a time, to their start.
            auto* header = item(view, "rowHeader");
            ASSERT_NE(header, nullptr);
            const QPoint grip = header->mapToScene(QPointF(area->width() / 8, 25)).toPoint();
            for (int pass = 0; pass < 6 && x() > 0.5; ++pass) {
                QTest::mousePress(&view.window, Qt::LeftButton, {}, grip);
                for (int i = 1; i <= 12; ++i) {
                    QTest::mouseMove(&view.window,
                                     grip + QPoint(int(area->width()) * 3 / 4 * i / 12, 0), 16);
                    QCoreApplication::processEvents();
                }
                QTest::mouseRelease(&view.window, Qt::LeftButton, {},
                                    grip + QPoint(int(area->width()) * 3 / 4, 0), 16);
                ASSERT_TRUE(kltest::waitFor([&] { return !area->property("moving").toBool(); }));
            }
            ASSERT_NEAR(x(), 0, 0.5);
            EXPECT_NEAR(page->sliderStart(), 0, 1);
            EXPECT_NEAR(page->sliderEnd(), length, 1);
            EXPECT_DOUBLE_EQ(page->zoom(), zoom);
        }
}

// A held thumb's zooms only stretch the cards already laid out, each drawn where the zoom would
// put it; letting go, or holding still, lays the rows out exactly as the same window set at once.
TEST_F(TimelinePageTest, AHeldThumbStretchesTheRowsAndLetGoLandsAsAPlainZoom) {
    row = db.addRow(0, "Front");
    for (int i = 0; i < 4; ++i)
        frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 15000));
    open();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 100);
    auto* slider = item(view, "timelineSlider");
    auto* area = item(view, "rowArea");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(area, nullptr);
    const auto card = [&](int i) {
        return item(view, QStringLiteral("scene-%1").arg(frames[std::size_t(i)]));
    };
    const auto shownAt = [&](int i) {
        QQuickItem* c = card(i);
        return c ? c->mapRectToScene(QRectF(0, 0, c->width(), c->height())) : QRectF();
    };
    const auto press = [&](const char* thumb) {
        auto* t = qvariant_cast<QObject*>(slider->property(thumb));
        const QPoint from = centre(qvariant_cast<QQuickItem*>(t->property("handle")));
        QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
        return from;
    };
    const auto moveTo = [&](QPoint from, double ms) {
        const double left =
            slider->mapToScene(QPointF(slider->property("leftPadding").toDouble(), 0)).x();
        const QPoint to(int(left + ms / 60000 * slider->property("availableWidth").toDouble()),
                        from.y());
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(&view.window, from + (to - from) * i / 10);
            QCoreApplication::processEvents();
        }
        return to;
    };
    struct Step {
        const char* thumb;
        double to; // ms
    };
    // In, out (more than a screen of the laid-out rows in view), and in from the start.
    for (const Step step : {Step{"second", 20000}, Step{"second", 30000}, Step{"first", 25000}}) {
        SCOPED_TRACE(std::string(step.thumb) + " to " + std::to_string(step.to));
        const double laid = page->zoom();
        const double width = card(1) ? card(1)->width() : 0;
        const QPoint from = press(step.thumb);
        const QPoint to = moveTo(from, step.to);
        // Held: the zoom shown is the thumbs' window, the cards keep their laid-out size, and
        // each is drawn where the window puts it.
        const double start = page->sliderStart(), end = page->sliderEnd();
        const double box = area->width() / ((end - start) / 60000);
        EXPECT_DOUBLE_EQ(page->zoom(), laid);
        EXPECT_NEAR(page->stretch(), laid / ((end - start) / 60000), 1e-9);
        ASSERT_NE(card(1), nullptr);
        EXPECT_DOUBLE_EQ(card(1)->width(), width);
        const double areaX = area->mapToScene(QPointF()).x();
        EXPECT_NEAR(shownAt(1).left(), areaX + (15000 - start) / 60000 * box, 1);
        EXPECT_NEAR(shownAt(1).width(), box / 4, 1);
        // Still within the rest after the last move: nothing laid out yet.
        vc->advance(TimelinePageState::kThumbRest - std::chrono::milliseconds(1));
        EXPECT_DOUBLE_EQ(page->zoom(), laid);
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(page->stretch(), 1);
        ASSERT_NEAR(page->zoom(), (end - start) / 60000, 1e-9);
        const double x = area->property("contentX").toDouble();
        const QRectF at = shownAt(1);

        // The same window set at once, from the whole show: the same rows, to the pixel.
        page->sliderMoved(0, 60000);
        QCoreApplication::processEvents();
        page->sliderMoved(start, end);
        QCoreApplication::processEvents();
        EXPECT_NEAR(area->property("contentX").toDouble(), x, 0.5);
        EXPECT_NEAR(shownAt(1).left(), at.left(), 0.5);
        EXPECT_NEAR(shownAt(1).width(), at.width(), 0.5);
    }

    // Held still for the rest, the rows are laid out while the thumb is still down.
    page->sliderMoved(0, 60000);
    QCoreApplication::processEvents();
    const QPoint from = press("second");
    const QPoint to = moveTo(from, 40000);
    EXPECT_NE(page->stretch(), 1);
    grab(view, "kelvora_timeline_thumb_held.png");
    vc->advance(TimelinePageState::kThumbRest);
    EXPECT_DOUBLE_EQ(page->stretch(), 1);
    EXPECT_NEAR(page->zoom(), (page->sliderEnd() - page->sliderStart()) / 60000, 1e-9);
    grab(view, "kelvora_timeline_thumb_rested.png");
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
}
