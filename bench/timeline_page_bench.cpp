// The timeline page as a user works it: a show of 20 rows of 10 or 1,000 scenes (the argument),
// each row its own fixture and each scene a look of four channel values, opened with the preview
// the route gives it; then the slider's window from the whole show down to 1 % in ten steps
// (scenes turn from strips into cards on the way), ten scrolls of 320 px with a window of 1 %
// and of 10 %, and ten one-row scrolls down; then a scene card and the slider's end thumb are
// dragged by the mouse, and the page is left. Each round is a fresh
// process (its memory is its own), on the software renderer, offscreen, at 1280x720.
//
// A round makes the Material controls the page uses before it opens the page, as the shell has
// them made (its bars, buttons and fields) when a user opens a show: the first frame is then the
// page's own cost. Each iteration also runs both shows without them (the "_bare" figures), where
// the small show's first frame carries the controls' first making too.
//
// Targets at 20,000 scenes: the first frame with every row in view drawn within 1.5x the
// 200-scene show's, both ways; each step's frame a median within 16.7 ms and none over 33 ms; the
// page adds at most 40 MB at 1 s after its first frame and 60 MB after the steps, and leaving it
// gives that back; while a card or the thumb is dragged no frame is skipped, the first one
// within a frame of the press. Counters: medians over the rounds; cards_alive when the window
// is 1 %. Run it inside a private network namespace (the page's preview reaches the DMX output):
//   unshare -n sh -c 'ip link set lo up; ./bench_timeline_page'
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/Network/engine_worker_thread.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Models/Configuration/themes.h"
#include "Pages/Show/single_show_page.h"
#include "Providers/auth_provider.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/timeline_ui_providers.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_show_rows.h"
#include "page_bench_support.h"

using namespace kl;

namespace {

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return QStringLiteral("127.0.0.1"); }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{QStringLiteral("127.0.0.1"), "255.255.255.0"}}}};
    }
};

// A show of `rows` rows of `scenesPerRow` scenes, written through the application's own
// repositories: each row its own fixture, each scene a look of four channel values.
struct Store {
    QString path;
    std::unique_ptr<SqlCache> cache;
    int showId = 0;

    Store(const QString& file, int rows, int scenesPerRow) : path(file) {
        registerRepositories();
        cache = std::make_unique<SqlCache>(DatabaseOptions{.path = path});
        cache->init();
        const auto patch = klbench::wait(
            cache->patchRepo->upsert(PatchSnapshot{.name = "Venue"}, WriteSource::server));
        showId = klbench::addShowOfRows(*cache, patch, "Bench", rows, scenesPerRow);
    }
};

int itemsNamed(QQuickItem* root, const char* prefix) {
    if (!root) return 0;
    int n = root->objectName().startsWith(QLatin1String(prefix)) ? 1 : 0;
    for (QQuickItem* c : root->childItems())
        n += itemsNamed(c, prefix);
    return n;
}

// Every row in view has its scenes drawn (cards or strips).
bool rowsInViewDrawn(QQuickItem* page) {
    auto* area = page ? page->findChild<QQuickItem*>("rowArea") : nullptr;
    if (!area || area->height() <= 0) return false;
    const int inView = std::min(20, int(std::ceil(area->height() / 150.0)));
    int drawn = 0;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName().startsWith(QLatin1String("row-container-"))) {
            if (itemsNamed(i, "scene-") + itemsNamed(i, "sceneStrip") > 0) ++drawn;
            return;
        }
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(page);
    return drawn >= inView;
}

// A drag by the mouse in a hand's steps, 8 px a frame: the time from the press, and from each
// move, to the window's next frame. A move whose frame comes later than a frame's time (16.7 ms)
// is a frame skipped.
struct Drag {
    double first = 0; // the press and the first move (the drag begins)
    std::vector<double> moves;
    int late() const {
        return int(std::count_if(moves.begin(), moves.end(), [](double v) { return v > 16.7; }));
    }
    double worst() const {
        return moves.empty() ? 0 : *std::max_element(moves.begin(), moves.end());
    }
};

Drag dragBy(QQuickWindow& window, QPoint from, QPoint step, int steps) {
    Drag d;
    d.first = klbench::frameAfter(window, [&] {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        QTest::mouseMove(&window, from + step);
    });
    for (int i = 2; i <= steps; ++i)
        d.moves.push_back(
            klbench::frameAfter(window, [&] { QTest::mouseMove(&window, from + step * i); }));
    // Back to where it began: the card lands nowhere, the thumb where it was taken.
    for (int i = steps - 1; i >= 0; --i)
        d.moves.push_back(
            klbench::frameAfter(window, [&] { QTest::mouseMove(&window, from + step * i); }));
    klbench::frameAfter(window, [&] { QTest::mouseRelease(&window, Qt::LeftButton, {}, from); });
    return d;
}

// A scene card wholly in view in the row area, or none.
QQuickItem* cardInView(QQuickItem* root, const QRectF& view) {
    if (!root) return nullptr;
    if (root->objectName().startsWith(QLatin1String("scene-")) && root->width() >= 60) {
        const QRectF r = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        if (view.contains(r)) return root;
    }
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* found = cardInView(c, view)) return found;
    return nullptr;
}

struct Steps {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() const { return klbench::median(ms); }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// One round in this process: the figures as "name=value" lines on stdout.
int childRound(const QString& path, int scenesPerRow, bool controlsFirst) {
    QTemporaryDir prefs;
    setPreferencesPath(prefs.filePath("prefs.ini"));
    auto& p = preferences();
    p.setValue("engine-bind-address", "127.0.0.1");
    p.setValue("engine-port", 6460);
    p.setValue("engine-broadcast-address", "127.0.0.3");
    auto& config = artnetEngineProviderConfig();
    config.spawner = spawnEngineThread;
    config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
    config.connectivity = false;

    registerRepositories();
    auto cache = std::make_unique<SqlCache>(DatabaseOptions{.path = path});
    cache->init();
    const int showId = 1;
    auto container = std::make_unique<ProviderContainer>();
    klbench::serveStore(*container, cache.get());
    auto engine = container->read(artnetEngineProvider);
    QElapsedTimer wait;
    wait.start();
    while (!engine->isIsolateAlive() && wait.elapsed() < 5000)
        klbench::turn(10);
    klbench::PageWindow pageWindow;
    QQuickWindow& window = pageWindow.window;
    if (controlsFirst && !klbench::makeControlsFirst(pageWindow)) return 1;
    for (int i = 0; i < 20; ++i)
        klbench::turn(5);
    const double rssBefore = klbench::residentMb();

    TimelinePageServices services;
    services.makePlaybackService = [&] {
        return std::make_shared<TimelinePlaybackService>(engine->controller(), true);
    };
    QElapsedTimer clock;
    clock.start();
    auto page = std::make_unique<TimelinePageState>(*container, showId, "Bench", services);
    double shown = 0;
    QQuickItem* item = nullptr;
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (shown == 0 && rowsInViewDrawn(item)) shown = double(clock.nsecsElapsed()) / 1e6;
    });
    {
        QQmlComponent c(&pageWindow.engine, QUrl("qrc:/Pages/Show/Timeline/TimelinePage.qml"));
        item = qobject_cast<QQuickItem*>(
            c.createWithInitialProperties({{"pageState", QVariant::fromValue(page.get())}}));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
            return 1;
        }
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1280, 720));
    }
    while (shown == 0 && clock.elapsed() < 30000) {
        window.update();
        klbench::turn(1);
    }
    QObject::disconnect(swapped);
    const double rssFirst = klbench::residentMb();
    while (clock.elapsed() < shown + 1000)
        klbench::turn(5);
    const double rss1s = klbench::residentMb();

    QQuickItem* rows = item->findChild<QQuickItem*>("rowArea");
    const double length = page->sliderMax();
    Steps zoom, scroll1, scroll10, down;
    // The slider's window from the whole show to 1 % in ten even steps of the ratio.
    for (int k = 1; k <= 10; ++k)
        zoom.add(klbench::frameAfter(
            window, [&] { page->sliderMoved(0, length * std::pow(0.01, k / 10.0)); }));
    for (int i = 0; i < 5; ++i)
        klbench::frameAfter(window, [] {});
    const int cards = itemsNamed(item, "scene-");
    for (int i = 1; i <= 10; ++i)
        scroll1.add(klbench::frameAfter(window, [&] { rows->setProperty("contentX", 320.0 * i); }));
    klbench::frameAfter(window, [&] { page->sliderMoved(0, length * 0.1); });
    for (int i = 0; i < 5; ++i)
        klbench::frameAfter(window, [] {});
    for (int i = 1; i <= 10; ++i)
        scroll10.add(
            klbench::frameAfter(window, [&] { rows->setProperty("contentX", 320.0 * i); }));
    const double maxY = rows->property("contentHeight").toDouble() - rows->height();
    for (int i = 1; i <= 10; ++i)
        down.add(klbench::frameAfter(
            window, [&] { rows->setProperty("contentY", std::min(150.0 * i, maxY)); }));
    const int cards10 = itemsNamed(item, "scene-");
    for (int i = 0; i < 20; ++i)
        klbench::turn(5);
    const double rssSteps = klbench::residentMb();

    // Drags with real pointer events: a scene card along its row at a window of 1 %, and the
    // slider's end thumb (each move a zoom) from 10 % of the show.
    klbench::frameAfter(window, [&] {
        rows->setProperty("contentY", 0.0);
        rows->setProperty("contentX", 0.0);
        page->sliderMoved(0, length * 0.01);
    });
    for (int i = 0; i < 5; ++i)
        klbench::frameAfter(window, [] {});
    const QRectF area = rows->mapRectToScene(QRectF(0, 0, rows->width(), rows->height()));
    Drag card, thumb;
    bool cardDragged = false;
    if (QQuickItem* c = cardInView(item, area)) {
        const QPoint at = c->mapToScene(QPointF(c->width() / 2, 75)).toPoint();
        const auto began = QObject::connect(page.get(), &TimelinePageState::dragChanged,
                                            [&] { cardDragged |= page->dragging(); });
        card = dragBy(window, at, QPoint(8, 0), 15);
        QObject::disconnect(began);
    }
    klbench::frameAfter(window, [&] { page->sliderMoved(0, length * 0.1); });
    for (int i = 0; i < 5; ++i)
        klbench::frameAfter(window, [] {});
    if (auto* slider = item->findChild<QQuickItem*>("timelineSlider")) {
        const double left = slider->property("leftPadding").toDouble();
        const double track = slider->width() - left - slider->property("rightPadding").toDouble();
        const QPoint at =
            slider->mapToScene(QPointF(left + track * 0.1, slider->height() / 2)).toPoint();
        thumb = dragBy(window, at, QPoint(-8, 0), 12);
    }

    // Leaving the page: its items and its state go, as when the route is popped.
    delete item;
    page.reset();
    QElapsedTimer left;
    left.start();
    while (left.elapsed() < 1000)
        klbench::turn(5);
    const double rssLeft = klbench::residentMb();

    std::printf("scenes=%d\n", 20 * scenesPerRow);
    std::printf("preview=%d\n", engine->isIsolateAlive() ? 1 : 0);
    std::printf("first_frame_ms=%f\n", shown);
    std::printf("zoom_ms=%f\nzoom_worst_ms=%f\n", zoom.median(), zoom.worst());
    std::printf("scroll1_ms=%f\nscroll1_worst_ms=%f\n", scroll1.median(), scroll1.worst());
    std::printf("scroll10_ms=%f\nscroll10_worst_ms=%f\n", scroll10.median(), scroll10.worst());
    std::printf("down_ms=%f\ndown_worst_ms=%f\n", down.median(), down.worst());
    std::printf("cards_alive=%d\ncards_alive_10=%d\n", cards, cards10);
    std::printf("drag_card_started=%d\n", cardDragged ? 1 : 0);
    std::printf("drag_card_first_ms=%f\ndrag_card_worst_ms=%f\ndrag_card_late=%d\n", card.first,
                card.worst(), card.late());
    std::printf("drag_thumb_first_ms=%f\ndrag_thumb_worst_ms=%f\ndrag_thumb_late=%d\n", thumb.first,
                thumb.worst(), thumb.late());
    std::printf("rss_first_mb=%f\nrss_1s_mb=%f\n", rssFirst - rssBefore, rss1s - rssBefore);
    std::printf("rss_steps_mb=%f\nrss_left_mb=%f\n", rssSteps - rssBefore, rssLeft - rssBefore);
    std::fflush(stdout);
    container.reset();
    setPreferencesPath(QString());
    return 0;
}

// A round in a fresh process of this program.
klbench::Figures round(const QString& path, int scenesPerRow, bool controlsFirst) {
    return klbench::figuresOfRound(
        {QStringLiteral("--round"), path, QString::number(scenesPerRow),
         controlsFirst ? QStringLiteral("controls") : QStringLiteral("bare")});
}

// The argument is the scenes of each of the 20 rows; the baseline is the same 20 rows of 10
// scenes, each round of it in a process of its own beside the large show's.
void BM_TimelinePageAsAUserWorksIt(benchmark::State& state) {
    const int perRow = int(state.range(0));
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    for (int n : {10, perRow})
        if (!files.count(n)) {
            files[n] = dir.filePath(QStringLiteral("show-%1.db").arg(n));
            Store(files[n], 20, n);
        }
    std::vector<klbench::Figures> big, small, bigBare, smallBare;
    for (auto _ : state) {
        small.push_back(round(files[10], 10, true));
        big.push_back(round(files[perRow], perRow, true));
        smallBare.push_back(round(files[10], 10, false));
        bigBare.push_back(round(files[perRow], perRow, false));
        state.SetIterationTime(big.back()["first_frame_ms"] / 1000);
        // Each round's figures, for the minimum and maximum over the rounds.
        std::fprintf(stderr, "round %zu:", big.size());
        for (const auto& [k, v] : big.back())
            std::fprintf(stderr, " %s=%.1f", k.c_str(), v);
        std::fprintf(stderr,
                     " first_frame_baseline_ms=%.1f bare: first_frame_ms=%.1f"
                     " first_frame_baseline_ms=%.1f\n",
                     small.back()["first_frame_ms"], bigBare.back()["first_frame_ms"],
                     smallBare.back()["first_frame_ms"]);
    }
    if (big.empty() || big.back().empty()) {
        state.SkipWithError("a round gave no figures");
        return;
    }
    const auto med = klbench::medianOf;
    for (const char* k : {"scenes",
                          "preview",
                          "first_frame_ms",
                          "zoom_ms",
                          "zoom_worst_ms",
                          "scroll1_ms",
                          "scroll1_worst_ms",
                          "scroll10_ms",
                          "scroll10_worst_ms",
                          "down_ms",
                          "down_worst_ms",
                          "cards_alive",
                          "cards_alive_10",
                          "drag_card_started",
                          "drag_card_first_ms",
                          "drag_card_worst_ms",
                          "drag_card_late",
                          "drag_thumb_first_ms",
                          "drag_thumb_worst_ms",
                          "drag_thumb_late",
                          "rss_first_mb",
                          "rss_1s_mb",
                          "rss_steps_mb",
                          "rss_left_mb"})
        state.counters[k] = med(big, k);
    const double base = med(small, "first_frame_ms");
    state.counters["first_frame_baseline_ms"] = base;
    state.counters["first_frame_ratio"] = base > 0 ? med(big, "first_frame_ms") / base : 0;
    const double bareBase = med(smallBare, "first_frame_ms");
    state.counters["first_frame_bare_ms"] = med(bigBare, "first_frame_ms");
    state.counters["first_frame_baseline_bare_ms"] = bareBase;
    state.counters["first_frame_ratio_bare"] =
        bareBase > 0 ? med(bigBare, "first_frame_ms") / bareBase : 0;
    if (perRow >= 1000) {
        klbench::atMost(state, "first_frame_ratio", 1.5);
        klbench::atMost(state, "first_frame_ratio_bare", 1.5);
        for (const char* step : {"zoom_ms", "scroll1_ms", "scroll10_ms", "down_ms"})
            klbench::atMost(state, step, 16.7);
        for (const char* step :
             {"zoom_worst_ms", "scroll1_worst_ms", "scroll10_worst_ms", "down_worst_ms"})
            klbench::atMost(state, step, 33);
        // A drag's every frame within a frame's time, the first one too.
        for (const char* drag : {"drag_card_first_ms", "drag_card_worst_ms", "drag_thumb_first_ms",
                                 "drag_thumb_worst_ms"})
            klbench::atMost(state, drag, 16.7);
        klbench::atMost(state, "rss_1s_mb", 40);
        klbench::atMost(state, "rss_steps_mb", 60);
    }
}
BENCHMARK(BM_TimelinePageAsAUserWorksIt)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    klbench::prepareAppQml();
    if (argc == 5 && QByteArray(argv[1]) == "--round")
        return childRound(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                          QByteArray(argv[4]) == "controls");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
