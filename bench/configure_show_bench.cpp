// "Configure show" opened for a show of 48 fixtures (48 rows of 10 scenes) in a patch that also
// holds a show of 20 rows of 1,000 scenes, as a user opens it from the show's pencil in the
// patch's Shows list: the page's state and its QML, with the Material controls already made as
// the shell has them. Each round is a fresh process (its memory is its own), on the software
// renderer, offscreen, at 1280x720; the baseline is the same page for the same show in a patch
// that holds nothing else, in a process of its own beside it.
//
// Each round opens the page twice and leaves it each time: the first open also loads the page's
// QML and the types it is made of, once for the process; the second is what the page takes
// every time a user opens it. Target: it adds at most 10 MB from the tap until a second after
// its form is drawn (the most the process holds in that time). Counters: medians over the
// rounds ("first_" the first open's). Run it inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_configure_show'
#include "Controllers/Helpers/preferences.h"
#include "Pages/Show/configure_show.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

#include "bench_show_rows.h"
#include "page_bench_support.h"

using namespace kl;

namespace {

constexpr int kFormShowFixtures = 48;

// The patch's shows: the one the form opens first (its id is answered), the long one if asked.
int writePatch(const QString& path, bool withLongShow) {
    registerRepositories();
    SqlCache cache(DatabaseOptions{.path = path});
    cache.init();
    const auto patch =
        klbench::wait(cache.patchRepo->upsert(PatchSnapshot{.name = "Venue"}, WriteSource::server));
    const int form = klbench::addShowOfRows(cache, patch, "Gala", kFormShowFixtures, 10);
    if (withLongShow) klbench::addShowOfRows(cache, patch, "Long", 20, 1000, 1 + 4 * 48);
    return form;
}

struct Opened {
    double openMs = -1; // from the tap to the frame that shows the form filled in
    int sections = 0;
    double peakMb = 0, openMb = 0, leftMb = 0; // over the figure before the tap
};

// The tap on the show's pencil: the route's state for the stored show (its patch taken from the
// show) and its page over it; a second after the form is drawn, the page is left as when the
// route is popped.
Opened openAndLeave(ProviderContainer& container, klbench::PageWindow& pageWindow, int showId) {
    QQuickWindow& window = pageWindow.window;
    Opened o;
    const double before = klbench::residentMb();
    double peak = before;
    QElapsedTimer clock;
    clock.start();
    auto state = std::make_unique<ConfigureShowState>(
        container, ShowPreviewData{showId, "Gala", 0, DateTime::nowUtc()}, 0,
        ConfigureShowServices{});
    QQuickItem* item = nullptr;
    {
        QQmlComponent c(&pageWindow.engine, QUrl("qrc:/Pages/Show/ConfigureShowPage.qml"));
        item = qobject_cast<QQuickItem*>(
            c.createWithInitialProperties({{"pageState", QVariant::fromValue(state.get())}}));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
            return o;
        }
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1280, 720));
    }
    // Drawn: the draft and the patch's fixtures are in, and a frame after that has been shown.
    double shown = 0;
    bool ready = false;
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (shown == 0 && ready) shown = double(clock.nsecsElapsed()) / 1e6;
    });
    while (shown == 0 && clock.elapsed() < 30000) {
        ready =
            state->hasDraft() && state->patchLoaded().isFinished() && !state->sections().isEmpty();
        window.update();
        klbench::turn(1);
        peak = std::max(peak, klbench::residentMb());
    }
    QObject::disconnect(swapped);
    while (clock.elapsed() < shown + 1000) {
        klbench::turn(5);
        peak = std::max(peak, klbench::residentMb());
    }
    o.openMb = klbench::residentMb() - before;
    o.sections = int(state->sections().size());
    delete item;
    state.reset();
    QElapsedTimer left;
    left.start();
    while (left.elapsed() < 1000)
        klbench::turn(5);
    o.leftMb = klbench::residentMb() - before;
    o.peakMb = peak - before;
    o.openMs = shown > 0 ? shown : -1;
    return o;
}

// One round in this process: the figures as "name=value" lines on stdout.
int childRound(const QString& path, int showId) {
    QTemporaryDir prefs;
    setPreferencesPath(prefs.filePath("prefs.ini"));
    registerRepositories();
    auto cache = std::make_unique<SqlCache>(DatabaseOptions{.path = path});
    cache->init();
    auto container = std::make_unique<ProviderContainer>();
    klbench::serveStore(*container, cache.get());
    klbench::PageWindow pageWindow;
    if (!klbench::makeControlsFirst(pageWindow)) return 1;
    for (int i = 0; i < 20; ++i)
        klbench::turn(5);
    // The first time the page opens it also loads its QML and the types it is made of, once
    // for the process; the second time shows what the page itself takes, every time.
    for (const char* prefix : {"first_", ""}) {
        const Opened o = openAndLeave(*container, pageWindow, showId);
        if (o.openMs < 0) return 1;
        std::printf("%sopen_ms=%f\n%ssections=%d\n", prefix, o.openMs, prefix, o.sections);
        std::printf("%srss_peak_mb=%f\n%srss_open_mb=%f\n%srss_left_mb=%f\n", prefix, o.peakMb,
                    prefix, o.openMb, prefix, o.leftMb);
    }
    std::fflush(stdout);
    container.reset();
    setPreferencesPath(QString());
    return 0;
}

// A round in a fresh process of this program.
klbench::Figures round(const QString& path, int showId) {
    return klbench::figuresOfRound({QStringLiteral("--round"), path, QString::number(showId)});
}

void BM_ConfigureShowBesideALongShow(benchmark::State& state) {
    static QTemporaryDir dir;
    static const QString full = dir.filePath("full.db"), alone = dir.filePath("alone.db");
    static const int fullId = writePatch(full, true), aloneId = writePatch(alone, false);
    std::vector<klbench::Figures> big, small;
    for (auto _ : state) {
        small.push_back(round(alone, aloneId));
        big.push_back(round(full, fullId));
        state.SetIterationTime(big.back()["open_ms"] / 1000);
        std::fprintf(stderr, "round %zu:", big.size());
        for (const auto& [k, v] : big.back())
            std::fprintf(stderr, " %s=%.1f", k.c_str(), v);
        std::fprintf(stderr, " baseline open_ms=%.1f rss_peak_mb=%.1f\n", small.back()["open_ms"],
                     small.back()["rss_peak_mb"]);
    }
    if (big.empty() || big.back().count("open_ms") == 0 || big.back()["open_ms"] <= 0) {
        state.SkipWithError("a round gave no figures or never drew the form");
        return;
    }
    const auto med = klbench::medianOf;
    for (const char* k : {"open_ms", "sections", "rss_peak_mb", "rss_open_mb", "rss_left_mb",
                          "first_open_ms", "first_rss_peak_mb", "first_rss_left_mb"})
        state.counters[k] = med(big, k);
    const double base = med(small, "open_ms");
    state.counters["open_baseline_ms"] = base;
    state.counters["rss_peak_baseline_mb"] = med(small, "rss_peak_mb");
    state.counters["open_ratio"] = base > 0 ? med(big, "open_ms") / base : 0;
    klbench::atMost(state, "rss_peak_mb", 10);
}
BENCHMARK(BM_ConfigureShowBesideALongShow)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    klbench::prepareAppQml();
    if (argc == 4 && QByteArray(argv[1]) == "--round")
        return childRound(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
