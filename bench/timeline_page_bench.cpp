// The timeline page: a show of 20 rows of 10, 100 or 1,000 scenes (the argument) opened to its
// first drawn frame, and a zoom step and a scroll step drawn again, each against the same page
// over 20 rows of 10 scenes in the same run; on the software renderer, offscreen, at 1280x720.
//
// Targets: the first frame under 300 ms; a redraw under one 60 Hz frame (16.7 ms).
// Counters: *_ms for the show of the argument (medians over the rounds; a redraw is the median
// step of ten, *_worst_ms the worst), *_ratio against the 200-scene show, the scene cards alive
// at the first frame, and the resident memory it adds to the 200-scene show's (target: 40 MB
// at 20,000 scenes, 2 KB a scene off screen).
// Run it inside a private network namespace (the page's preview reaches the DMX output):
//   unshare -n sh -c 'ip link set lo up; ./bench_timeline_page'
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/show_store.h"
#include "Models/Configuration/themes.h"
#include "Pages/Show/single_show_page.h"
#include "Providers/auth_provider.h"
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "page_bench_support.h"

using namespace kl;

namespace {

// 2026-06-01 00:00 UTC, in seconds.
constexpr qint64 kEdited = 1780272000;

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<SqlCache> cache;
    int showId = 0;

    Store(int rows, int scenesPerRow) {
        registerRepositories();
        cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("k.db")});
        cache->init();
        const auto s = WriteSource::server;
        const auto patch =
            klbench::wait(cache->patchRepo->upsert(PatchSnapshot{.name = "Venue"}, s));
        const auto fixture = klbench::wait(cache->fixtureRepo->upsert(
            FixtureSnapshot{
                .name = "Dim", .startingDmxAddress = 1, .patchId = patch, .universe = 1},
            s));
        showId = int(klbench::wait(cache->showRepo->upsert(
            ShowSnapshot{.name = "Bench", .defaultFrameTime = 1000, .patchLocalId = patch}, s)));
        for (int r = 0; r < rows; ++r) {
            const auto row = klbench::wait(cache->timelineRowRepo->upsert(
                TimelineRowSnapshot{.showLocalId = showId,
                                    .fixtureLocalId = fixture,
                                    .layoutIndex = r,
                                    .name = QStringLiteral("Row %1").arg(r)},
                s));
            for (int i = 0; i < scenesPerRow; ++i) {
                const auto effect = klbench::wait(cache->effectRepo->upsert(
                    EffectSnapshot{.name = "S",
                                   .type = "color",
                                   .channelUpdates =
                                       QStringLiteral(R"([{"channelName":"color","value":%1}])")
                                           .arg((i * 37) % 360),
                                   .duration = 500 + (i % 4) * 250},
                    s));
                // Each scene edited at a moment of its own, as a show built by hand is.
                const qint64 edited = kEdited + (qint64(r) * scenesPerRow + i) * 37;
                klbench::wait(cache->timelineFrameRepo->upsert(
                    TimelineFrameSnapshot{
                        .effectLocalId = effect,
                        .timelineRowLocalId = row,
                        .name = QStringLiteral("Scene %1").arg(i),
                        .layoutIndex = i,
                        .duration = 500 + (i % 4) * 250,
                        .updatedOn = DateTime::fromMillisecondsSinceEpoch(edited * 1000, true)},
                    s));
            }
        }
    }
};

struct Times {
    // The page's state holding the show read, as first seen between events (after the page's
    // own building when the read ends first).
    double load = 0;
    double firstFrame = 0;
    double zoom = 0; // the median step, and the worst
    double zoomWorst = 0;
    double scroll = 0;
    double scrollWorst = 0;
    int cards = 0;    // scene cards alive at the first frame
    double rssMb = 0; // the process's resident memory at the first frame
};

std::pair<double, double> medianAndWorst(const std::vector<double>& v) {
    return {klbench::median(v), v.empty() ? 0 : *std::max_element(v.begin(), v.end())};
}

// Each figure's median over the rounds.
Times medianOf(const std::vector<Times>& rounds) {
    const auto of = [&](double Times::*field) { return klbench::medianOver(rounds, field); };
    Times t;
    t.load = of(&Times::load);
    t.firstFrame = of(&Times::firstFrame);
    t.zoom = of(&Times::zoom);
    t.zoomWorst = of(&Times::zoomWorst);
    t.scroll = of(&Times::scroll);
    t.scrollWorst = of(&Times::scrollWorst);
    t.rssMb = of(&Times::rssMb);
    t.cards = rounds.empty() ? 0 : rounds.back().cards;
    return t;
}

// The process's resident set, from the kernel's own count.
double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Every scene card the page holds (its row lists make only those in view and a margin).
int cardsAlive(QQuickItem* root) {
    if (!root) return 0;
    int n = root->objectName().startsWith(QLatin1String("scene-")) ? 1 : 0;
    for (QQuickItem* c : root->childItems())
        n += cardsAlive(c);
    return n;
}

Times measure(Store& store) {
    ProviderContainer container;
    klbench::serveStore(container, store.cache.get());
    klbench::PageWindow pageWindow;
    QQmlEngine& engine = pageWindow.engine;
    QQuickWindow& window = pageWindow.window;

    Times t;
    std::unique_ptr<TimelinePageState> page;
    QQuickItem* item = nullptr;
    QElapsedTimer clock;
    clock.start();
    page = std::make_unique<TimelinePageState>(container, store.showId, "Bench",
                                               TimelinePageServices{});
    // As the route does: its page is made with its state and shows "loading" while the show
    // is read on the database worker. The first frame swapped once the show is read is the
    // first that shows it.
    double shown = 0;
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (shown == 0 && page->body() != QLatin1String("loading"))
            shown = double(clock.nsecsElapsed()) / 1e6;
    });
    {
        QQmlComponent c(&engine, QUrl("qrc:/Pages/Show/Timeline/TimelinePage.qml"));
        item = qobject_cast<QQuickItem*>(
            c.createWithInitialProperties({{"pageState", QVariant::fromValue(page.get())}}));
        if (item) {
            item->setParentItem(window.contentItem());
            item->setSize(QSizeF(1280, 720));
        }
    }
    window.update();
    while (shown == 0 && clock.elapsed() < 20000) {
        if (t.load == 0 && page->body() != QLatin1String("loading")) {
            t.load = double(clock.nsecsElapsed()) / 1e6;
            window.update();
        }
        klbench::turn(1);
    }
    QObject::disconnect(swapped);
    // From the page's state being made (the show loads) to the first frame that shows it.
    t.firstFrame = shown;
    t.cards = cardsAlive(item);
    t.rssMb = residentMb();
    auto zoom = container.read(timelineZoomProvider);
    QQuickItem* rows = item ? item->findChild<QQuickItem*>("rowArea") : nullptr;
    // The step away from the full view is one of its own (every card comes into being): it is
    // taken first and not counted, so the zoom figure is a step between two zoomed-in views.
    klbench::frameAfter(window, [&] { zoom->setZoom(0.5); });
    for (int i = 0; i < 5; ++i) // settle
        klbench::frameAfter(window, [] {});
    std::vector<double> zs, ss;
    constexpr int kSteps = 10;
    for (int i = 0; i < kSteps; ++i) {
        zs.push_back(klbench::frameAfter(window, [&] { zoom->setZoom(i % 2 ? 0.5 : 0.45); }));
        ss.push_back(klbench::frameAfter(window, [&] {
            if (rows) rows->setProperty("contentX", 200.0 * (i + 1));
        }));
    }
    std::tie(t.zoom, t.zoomWorst) = medianAndWorst(zs);
    std::tie(t.scroll, t.scrollWorst) = medianAndWorst(ss);
    delete item;
    page.reset();
    return t;
}

// The argument is the scenes of each of the 20 rows; the baseline is the same 20 rows of 10
// scenes, opened and redrawn the same way in the same run.
void BM_TimelinePageOpenAndRedraw(benchmark::State& state) {
    const int perRow = int(state.range(0));
    static Store small(20, 10);
    static std::map<int, std::unique_ptr<Store>> bigs;
    auto& slot = bigs[perRow];
    if (!slot) slot = std::make_unique<Store>(20, perRow);
    Store& big = *slot;
    std::vector<Times> bigRounds, smallRounds;
    for (auto _ : state) {
        smallRounds.push_back(measure(small));
        bigRounds.push_back(measure(big));
        const Times& r = bigRounds.back();
        state.SetIterationTime((r.firstFrame + r.zoom + r.scroll) / 1000);
    }
    // Each figure is the median of the rounds, each side's taken on its own.
    const Times b = medianOf(bigRounds), s = medianOf(smallRounds);
    state.counters["scenes"] = 20.0 * perRow;
    state.counters["cards_alive"] = b.cards;
    // The small show runs first in the same process, so what the large one adds on top of it is
    // what it needs beyond the small one's (the allocator keeps what the small one freed).
    state.counters["rss_first_frame_mb"] = b.rssMb;
    state.counters["rss_added_mb"] = b.rssMb - s.rssMb;
    state.counters["target_rss_added_mb"] = 40;
    state.counters["first_frame_ms"] = b.firstFrame;
    state.counters["first_frame_baseline_ms"] = s.firstFrame;
    state.counters["load_ms"] = b.load;
    state.counters["first_frame_ratio"] = s.firstFrame > 0 ? b.firstFrame / s.firstFrame : 0;
    state.counters["zoom_redraw_ms"] = b.zoom;
    state.counters["zoom_worst_ms"] = b.zoomWorst;
    state.counters["scroll_worst_ms"] = b.scrollWorst;
    state.counters["zoom_ratio"] = s.zoom > 0 ? b.zoom / s.zoom : 0;
    state.counters["scroll_redraw_ms"] = b.scroll;
    state.counters["scroll_ratio"] = s.scroll > 0 ? b.scroll / s.scroll : 0;
    // The targets hold at the show's full size; the smaller shows are figures to read.
    if (perRow >= 1000) {
        klbench::atMost(state, "first_frame_ratio", 1.5);
        klbench::atMost(state, "first_frame_ms", 300);
        for (const char* step :
             {"zoom_redraw_ms", "zoom_worst_ms", "scroll_redraw_ms", "scroll_worst_ms"})
            klbench::atMost(state, step, 16.7);
        klbench::atMost(state, "zoom_ratio", 1.5);
        klbench::atMost(state, "scroll_ratio", 1.5);
        klbench::atMost(state, "rss_added_mb", 40);
    }
}
BENCHMARK(BM_TimelinePageOpenAndRedraw)
    ->Arg(10)
    ->Arg(100)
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
