// The pacing of a playing show while the UI thread is busy: a fading show on 8 universes,
// played by the show player on the UI thread through the application's route (the DMX
// output's timeline layer, its merge buffer and the network worker, which sends each frame at
// its time) to a node of our own on loopback, which notes when each ArtDmx arrives.
// Meanwhile the UI thread does one long task a user starts:
//   - BM_PacingWhileUploading: the save of 500 queued edits (20 patches, 480 fixtures) to the
//     local cloud over HTTP, started from the main menu drawn in a window of 1280x720 (the
//     menu's own QML and state, its "Saving... (n/m)" line and bar following the run, the
//     outbox's pending count followed as the application follows it), with every fixture row
//     followed live as the DMX output's channel ranges follow it in the application;
//   - BM_PacingWhileNodesAnswer: a round of 1,000 new nodes answering a poll at once, taken
//     into the node registry as the application takes them;
//   - BM_PacingWhileTimelineZooms: the 20,000-scene timeline (20 rows of 1,000 scenes, each
//     row a fixture with its profile) opened on a fresh start with its preview playing, then
//     its first zoom-in (whole show to 1 % in ten steps, scenes turning into cards) and thirty
//     wheel notches along the rows. Here the frames are the preview's own (the live timeline
//     player, fading on every row); each round is a process of its own, as a fresh start is.
// Figures: the gap between two frames of one universe (every universe changes at every
// frame), over all universes while the task runs, as a ratio to the flush interval: its
// median, 99th percentile and worst. The plain way, a flush timer with nothing else to do,
// gives 1 for all three; the targets are 1.25 at the 99th percentile (31 ms) and 2 at the
// worst (one frame late, never two) for the save and the timeline, 1.5 and 3 for the round of
// nodes. Windows draw with the software renderer. Also
// the UI thread's longest stretch without an event-loop turn (ui_hold_ms, from a 1 ms probe
// timer), which says where a gap comes from.
//
// Run it inside a network namespace of its own (scripts/bench.sh does):
//   unshare -n sh -c 'ip link set lo up; ./bench_pacing'
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Controllers/Network/transport_aware_sink.h"
#include "Controllers/ShowPlayback/show_player_service.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Pages/Menu/main_menu.h"
#include "Pages/Root/sync_ports.h"
#include "Pages/Show/single_show_page.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "Providers/views/timeline_layer_mixer.h"
#include "support/local_cloud.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "artnet_peer.h"
#include "bench_ratio.h"
#include "event_loop_wait.h"
#include "local_cloud_runs.h"
#include "loopback_worker.h"
#include "page_bench_support.h"

using namespace kl;
using namespace std::chrono;

namespace {

constexpr int kFlushMs = 25;
constexpr int kUniverses = 8;
kltest::LocalCloud* g_cloud = nullptr;

double nowMs() {
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

template <class T> T wait(QFuture<T> f) {
    return klbench::waitInLoop(std::move(f));
}

// A fade on every universe: channels 1..16 of each step one level at every 25 ms frame.
ShowPlaybackBuffer fadingShow(int seconds) {
    ShowPlaybackBuffer b;
    for (int u = 0; u < kUniverses; ++u) {
        b.universes.push_back(u);
        b.initial[u] = QByteArray(512, '\0');
    }
    const int frames = seconds * 1000 / kFlushMs;
    for (int i = 0; i < frames; ++i) {
        ShowFrame f{kFlushMs, {}};
        for (int u = 0; u < kUniverses; ++u)
            for (int ch = 1; ch <= 16; ++ch)
                f.diffs.push_back({u, ch, 1 + (i + ch) % 255});
        b.frames.push_back(std::move(f));
    }
    b.totalMs = frames * kFlushMs;
    return b;
}

// The application's engine and registry, a node of our own that routes the show's universes
// through its reply and notes every ArtDmx it receives, the show player and the UI probe.
struct Rig {
    std::shared_ptr<DiscoveredNodesNotifier> registry = std::make_shared<DiscoveredNodesNotifier>();
    std::shared_ptr<ArtnetEngine> engine;
    // The play-show page's road to the wire: the output's timeline layer.
    std::shared_ptr<DmxOutput> output;
    std::shared_ptr<TimelineLayerMixer> mixer;
    std::unique_ptr<TimelineLayerClient> client;
    ShowPlayerService player;
    int nodeFd = -1;
    std::thread receiver;
    std::atomic<bool> receiving{true};
    std::atomic<bool> recording{false};
    std::mutex mutex;
    std::map<int, std::vector<double>> arrivals; // universe -> receive times (ms)
    QTimer probe;
    double lastTurn = 0, worstHold = 0;

    // `playShow` false: the rig only carries what another player sends (the timeline's preview).
    bool start(QString* error, bool playShow = true) {
        nodeFd = klbench::udpSocket("127.0.0.9", 6454);
        if (nodeFd < 0) {
            *error = QStringLiteral("cannot bind 127.0.0.9 (run in a network namespace)");
            return false;
        }
        engine = klbench::buildLoopbackEngine(registry, kFlushMs);
        if (!spin([&] { return engine->isIsolateAlive(); }, 5000)) {
            *error = QStringLiteral("the engine did not start");
            return false;
        }
        // Our node answers as two nodes of four ports each on one address: the show's 8
        // universes route to it. It answers again until they do, as a node answers every poll.
        const auto to = klbench::engineAddress();
        const auto answer = [&] {
            for (int page = 0; page < 2; ++page) {
                const QByteArray reply = klbench::pollReply(
                    0x7FFFFE + page, {4 * page, 4 * page + 1, 4 * page + 2, 4 * page + 3}, 1, true);
                ::sendto(nodeFd, reply.constData(), std::size_t(reply.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
        };
        const auto routed = [&] {
            for (int u = 0; u < kUniverses; ++u)
                if (engine->controller()->routesFor(u).empty()) return false;
            return true;
        };
        for (int attempt = 0; attempt < 20 && !routed(); ++attempt) {
            answer();
            spin(routed, 250);
        }
        if (!routed()) {
            *error = QStringLiteral("the node's universes were not routed");
            return false;
        }
        receiver = std::thread([this] {
            timeval tv{0, 20000};
            ::setsockopt(nodeFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            // Each datagram's time is the kernel's, taken as it reaches the socket: what a node
            // on the wire sees, not when this thread (on the same three busy cores as the
            // application, as a node never is) got round to reading it.
            const int on = 1;
            ::setsockopt(nodeFd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            unsigned char buf[1024];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            while (receiving) {
                iovec io{buf, sizeof buf};
                msghdr msg{};
                msg.msg_iov = &io;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                const ssize_t r = ::recvmsg(nodeFd, &msg, 0);
                if (r < 18 || std::memcmp(buf, "Art-Net", 8) != 0 || buf[9] != 0x50) continue;
                double t = nowMs();
                for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS) {
                        timespec ts;
                        std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                        t = double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
                    }
                if (!recording) continue;
                std::lock_guard lock(mutex);
                arrivals[buf[14] | (buf[15] << 8)].push_back(t);
            }
        });
        if (playShow) {
            output = std::make_shared<DmxOutput>(engine->controller(), nullptr);
            mixer = std::make_shared<TimelineLayerMixer>(output);
            client = std::make_unique<TimelineLayerClient>(mixer);
            client->attach(player);
            player.setPlayMode(ShowPlayMode::loop);
            player.loadBuffer(fadingShow(20));
            player.play();
        }
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            const double t = nowMs();
            if (lastTurn > 0) worstHold = std::max(worstHold, t - lastTurn);
            lastTurn = t;
        });
        probe.start(1);
        run(500);
        return true;
    }
    template <class F> bool spin(F done, int ms) {
        const double end = nowMs() + ms;
        while (!done() && nowMs() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        return done();
    }
    void run(int ms) {
        spin([] { return false; }, ms);
    }
    void beginRecording() {
        {
            std::lock_guard lock(mutex);
            arrivals.clear();
        }
        lastTurn = 0;
        worstHold = 0;
        recording = true;
    }
    // The frame gaps of every universe, in ms, since beginRecording.
    std::vector<double> endRecording() {
        recording = false;
        std::lock_guard lock(mutex);
        std::vector<double> gaps;
        for (const auto& [u, times] : arrivals)
            for (std::size_t i = 1; i < times.size(); ++i)
                gaps.push_back(times[i] - times[i - 1]);
        return gaps;
    }
    void stop() {
        probe.stop();
        player.dispose();
        if (client) client->release();
        receiving = false;
        if (receiver.joinable()) receiver.join();
        engine->dispose();
        ::close(nodeFd);
    }
};

// Targets of the save and the timeline: 1.25 and 2; the round of new nodes keeps 1.5 and 3.
void report(benchmark::State& state, std::vector<double> gaps, double hold, double p99Target = 1.25,
            double maxTarget = 2) {
    if (gaps.empty()) {
        state.SkipWithError("no frame reached the node");
        return;
    }
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double p) { return gaps[std::size_t(p * double(gaps.size() - 1))]; };
    state.counters["gap_p50_vs_flush"] = at(0.5) / kFlushMs;
    state.counters["gap_p99_vs_flush"] = at(0.99) / kFlushMs;
    state.counters["gap_max_vs_flush"] = gaps.back() / kFlushMs;
    state.counters["frames"] = double(gaps.size());
    state.counters["ui_hold_ms"] = hold;
    klbench::atMost(state, "gap_p99_vs_flush", p99Target);
    klbench::atMost(state, "gap_max_vs_flush", maxTarget);
}

// A device of the user's: its database with the queued edits and the upload run.
struct Device {
    QTemporaryDir dir;
    std::unique_ptr<SqlCache> cache;
    std::unique_ptr<MutationUploadNotifier> uploader;
    PendingMutationCountNotifier pending;
    sql::Subscription following, counting;
    QString uid;
    int followed = 0;

    bool open(const QString& email) {
        registerRepositories();
        cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("kelvora.db")});
        cache->init();
        const QJsonObject j = g_cloud->signUp(email, QStringLiteral("secret1"));
        uid = j.value("localId").toString();
        if (uid.isEmpty()) return false;
        auto client = std::make_shared<HttpGraphqlClient>(
            QUrl(g_cloud->graphqlUrl()), j.value("idToken").toString(),
            std::make_shared<QNetworkAccessManager>());
        wait(cache->setCurrentUserId(uid));
        MutationUploadNotifier::Services s;
        s.client = [client] { return readyFuture(std::shared_ptr<GraphqlClient>(client)); };
        SqlCache* raw = cache.get();
        s.cache = [raw] { return raw; };
        const QString u = uid;
        s.userId = [u] { return std::optional<QString>(u); };
        uploader = std::make_unique<MutationUploadNotifier>(std::move(s));
        // The outbox's count, as the menu's save block follows it.
        counting = cache->mutationRepo->watchPendingCount().listen(
            [this](const int& n) { pending.setCount(n); }, [](const sql::SqlError&) {});
        return true;
    }
    void write(int patches, int fixtures) {
        std::vector<std::int64_t> patchIds;
        for (int i = 0; i < patches; ++i)
            patchIds.push_back(wait(cache->patchRepo->upsert(
                PatchSnapshot{.name = QStringLiteral("Patch %1").arg(i)}, WriteSource::user, uid)));
        for (int i = 0; i < fixtures; ++i)
            wait(cache->fixtureRepo->upsert(
                FixtureSnapshot{.name = QStringLiteral("Fixture %1").arg(i),
                                .startingDmxAddress = 1 + (i % 500),
                                .patchId = patchIds[std::size_t(i) % patchIds.size()],
                                .universe = i % kUniverses},
                WriteSource::user, uid));
        // Every fixture row followed live, as the output's channel ranges follow them.
        following = cache->fixtureRepo->watchAll().listen(
            [this](const std::vector<FixtureSnapshot>& rows) { followed += int(rows.size()); },
            [](const sql::SqlError&) {});
    }
    ~Device() {
        following.cancel();
        counting.cancel();
        if (cache) wait(cache->db().close());
    }
};

// The main menu in a window, open, its save run over the device's upload.
struct MenuWindow {
    klbench::PageWindow pageWindow;
    std::unique_ptr<UploadSaveRunner> runner;
    std::unique_ptr<MainMenuState> state;
    QQuickItem* item = nullptr;

    bool open(Device& device, QString* error) {
        runner = std::make_unique<UploadSaveRunner>(device.uploader.get(), &device.pending);
        MainMenuServices s;
        s.saveRunner = [this]() -> SaveRunner* { return runner.get(); };
        s.isOnline = [] { return true; };
        s.routeExists = [](const QString& r) {
            return r == QLatin1String("home") || r == QLatin1String("patches") ||
                   r == QLatin1String("configuration") || r == QLatin1String("products");
        };
        state = std::make_unique<MainMenuState>(std::move(s));
        QQmlComponent c(&pageWindow.engine, QUrl("qrc:/Pages/Menu/MainMenu.qml"));
        item = qobject_cast<QQuickItem*>(
            c.createWithInitialProperties({{"menuState", QVariant::fromValue(state.get())}}));
        if (!item) {
            *error = c.errorString();
            return false;
        }
        item->setParentItem(pageWindow.window.contentItem());
        item->setSize(QSizeF(1280, 720));
        klbench::frameAfter(pageWindow.window, [] {});
        if (!state->saveBlockVisible()) {
            *error = QStringLiteral("the menu shows no save block");
            return false;
        }
        return true;
    }
    ~MenuWindow() { delete item; }
};

void BM_PacingWhileUploading(benchmark::State& state) {
    Rig rig;
    QString error;
    if (!rig.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::vector<double> gaps;
    double hold = 0;
    int round = 0;
    for (auto _ : state) {
        Device device;
        if (!device.open(QStringLiteral("pacing%1@example.com").arg(round++))) {
            state.SkipWithError("sign-up failed");
            break;
        }
        device.write(20, 480);
        MenuWindow menu;
        rig.spin([&] { return device.pending.count() >= 500; }, 5000);
        if (!menu.open(device, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        rig.run(200);
        rig.beginRecording();
        // The menu's Save, then the run it started (a second call joins it).
        menu.state->save();
        const SaveRunResult r = wait(menu.runner->uploadAll());
        const auto g = rig.endRecording();
        gaps.insert(gaps.end(), g.begin(), g.end());
        hold = std::max(hold, rig.worstHold);
        if (r.uploaded != 500) {
            state.SkipWithError("not every row was uploaded");
            break;
        }
    }
    rig.stop();
    report(state, std::move(gaps), hold);
}

void BM_PacingWhileNodesAnswer(benchmark::State& state) {
    Rig rig;
    QString error;
    if (!rig.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::vector<int> from;
    for (int i = 0; i < 100; ++i)
        from.push_back(klbench::udpSocket(("127.0.1." + std::to_string(1 + i)).c_str(), 0));
    std::vector<double> gaps;
    double hold = 0;
    int round = 0;
    for (auto _ : state) {
        constexpr int kNodes = 1000;
        const int base = 1 + round++ * kNodes;
        rig.beginRecording();
        std::atomic<bool> sent{false};
        // The round arrives at once (as 1,000 nodes answer one poll), from a thread of its own.
        std::thread peer([&] {
            const auto to = klbench::engineAddress();
            for (int i = 0; i < kNodes; ++i) {
                const int n = base + i;
                const QByteArray d =
                    klbench::pollReply(n, {n % 16, (n + 1) % 16, (n + 2) % 16}, 1, true);
                ::sendto(from[std::size_t(i) % from.size()], d.constData(), std::size_t(d.size()),
                         0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                if (i % 20 == 19) std::this_thread::sleep_for(microseconds(1000));
            }
            sent = true;
        });
        rig.spin([&] { return sent.load(); }, 20000);
        peer.join();
        rig.spin([&] { return int(rig.registry->udpCount()) > base + kNodes - 2; }, 3000);
        rig.run(300);
        const auto g = rig.endRecording();
        gaps.insert(gaps.end(), g.begin(), g.end());
        hold = std::max(hold, rig.worstHold);
    }
    for (int fd : from)
        ::close(fd);
    rig.stop();
    report(state, std::move(gaps), hold, 1.5, 3);
}

// The 20,000-scene show: 20 rows of `perRow` scenes, each row its own fixture on universe 1
// with a four-channel profile. Scenes alternate a fade (on every channel) and a still look of
// 0 or full, one row a scene ahead of the next, so at every moment half the rows fade and the
// universe changes at every frame.
void writeTimelineShow(const QString& path, int perRow) {
    registerRepositories();
    SqlCache cache(DatabaseOptions{.path = path});
    cache.init();
    const auto s = WriteSource::server;
    const auto patch = klbench::wait(cache.patchRepo->upsert(PatchSnapshot{.name = "Venue"}, s));
    const int showId = int(klbench::wait(cache.showRepo->upsert(
        ShowSnapshot{.name = "Bench", .defaultFrameTime = 1000, .patchLocalId = patch}, s)));
    const QString channels =
        QStringLiteral(R"([{"name":"Dimmer","channelNumber":1},{"name":"Red","channelNumber":2},)"
                       R"({"name":"Green","channelNumber":3},{"name":"Blue","channelNumber":4}])");
    const auto look = [](int v) {
        return QStringLiteral(R"([{"channelName":"Dimmer","value":%1},)"
                              R"({"channelName":"Red","value":%1},)"
                              R"({"channelName":"Green","value":%1},)"
                              R"({"channelName":"Blue","value":%1}])")
            .arg(v);
    };
    const auto still0 = klbench::wait(cache.effectRepo->upsert(
        EffectSnapshot{
            .name = "Off", .type = "sliders", .channelUpdates = look(0), .duration = 1000},
        s));
    const auto still255 = klbench::wait(cache.effectRepo->upsert(
        EffectSnapshot{
            .name = "Full", .type = "sliders", .channelUpdates = look(255), .duration = 1000},
        s));
    const auto fade = klbench::wait(cache.effectRepo->upsert(
        EffectSnapshot{.name = "Fade",
                       .type = "fade",
                       .channelUpdates = QStringLiteral(R"([{"channelName":"all","value":0}])"),
                       .duration = 1000},
        s));
    for (int r = 0; r < 20; ++r) {
        FixtureSnapshot f{.name = QStringLiteral("Par %1").arg(r),
                          .startingDmxAddress = 1 + 4 * r,
                          .patchId = patch,
                          .universe = 1};
        f.localId = klbench::wait(cache.fixtureRepo->upsert(f, s));
        f.activeProfileId = klbench::wait(cache.fixtureProfileRepo->upsert(
            FixtureProfileSnapshot{
                .channelsJson = channels, .fixtureLocalId = f.localId, .name = "4ch"},
            s));
        klbench::wait(cache.fixtureRepo->upsert(f, s));
        const auto row = klbench::wait(cache.timelineRowRepo->upsert(
            TimelineRowSnapshot{.showLocalId = showId,
                                .fixtureLocalId = f.localId,
                                .layoutIndex = r,
                                .name = QStringLiteral("Row %1").arg(r)},
            s));
        for (int i = 0; i < perRow; ++i) {
            const int k = i + r % 2; // odd rows a scene ahead
            const auto effect = k % 2 == 0 ? fade : (k / 2) % 2 == 0 ? still255 : still0;
            klbench::wait(cache.timelineFrameRepo->upsert(
                TimelineFrameSnapshot{.effectLocalId = effect,
                                      .timelineRowLocalId = row,
                                      .name = QStringLiteral("Scene %1").arg(i),
                                      .layoutIndex = i,
                                      .duration = 1000},
                s));
        }
    }
    klbench::wait(cache.db().close());
}

// One fresh start: the page opened over the show, its preview played, then the first zoom and
// the wheel scrolls while the wire is recorded. Prints "gap=<ms>" lines and "hold=<ms>".
int timelineRound(const QString& path) {
    QTemporaryDir prefs;
    setPreferencesPath(prefs.filePath("prefs.ini"));
    Rig rig;
    QString error;
    if (!rig.start(&error, false)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    registerRepositories();
    auto cache = std::make_unique<SqlCache>(DatabaseOptions{.path = path});
    cache->init();
    auto container = std::make_unique<ProviderContainer>();
    klbench::serveStore(*container, cache.get());
    // The application's output path (the preview's layer of the DMX output, then the engine)
    // ends at the rig's engine, whose routes reach the node.
    container->overrideValue(artnetEngineProvider, rig.engine);
    container->overrideValue(discoveredNodesProvider, rig.registry);
    klbench::PageWindow pageWindow;
    QQuickWindow& window = pageWindow.window;
    TimelinePageServices services;
    const auto controller = rig.engine->controller();
    services.makePlaybackService = [controller] {
        return std::make_shared<TimelinePlaybackService>(controller, true);
    };
    auto page = std::make_unique<TimelinePageState>(*container, 1, "Bench", services);
    QQmlComponent c(&pageWindow.engine, QUrl("qrc:/Pages/Show/Timeline/TimelinePage.qml"));
    auto* item = qobject_cast<QQuickItem*>(
        c.createWithInitialProperties({{"pageState", QVariant::fromValue(page.get())}}));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1280, 720));
    rig.spin([&] { return page->buffered(); }, 60000);
    page->togglePlay();
    rig.spin([&] { return page->playing(); }, 60000);
    rig.run(1500);
    if (!page->playing()) {
        std::fprintf(stderr, "the preview did not play\n");
        return 1;
    }
    QQuickItem* rows = item->findChild<QQuickItem*>("rowArea");
    const double length = page->sliderMax();
    rig.beginRecording();
    for (int k = 1; k <= 10; ++k)
        klbench::frameAfter(window,
                            [&] { page->sliderMoved(0, length * std::pow(0.01, k / 10.0)); });
    // Wheel notches along the rows, as a hand scrolls a trackpad sideways.
    const QPointF at = rows->mapToScene(QPointF(rows->width() / 2, rows->height() / 2));
    for (int i = 0; i < 30; ++i)
        klbench::frameAfter(window, [&] {
            QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window, &wheel);
        });
    rig.run(300);
    const auto gaps = rig.endRecording();
    for (double g : gaps)
        std::printf("gap=%f\n", g);
    std::printf("hold=%f\n", rig.worstHold);
    std::printf("scrolled=%f\n", rows->property("contentX").toDouble());
    std::fflush(stdout);
    delete item;
    page.reset();
    rig.stop();
    container.reset();
    setPreferencesPath(QString());
    return 0;
}

void BM_PacingWhileTimelineZooms(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("timeline.db");
    if (!QFile::exists(path)) writeTimelineShow(path, 1000);
    std::vector<double> gaps;
    double hold = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--timeline-round"), path});
        child.waitForFinished(180000);
        bool scrolled = false;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("gap=")) gaps.push_back(line.mid(4).toDouble());
            if (line.startsWith("hold=")) hold = std::max(hold, line.mid(5).toDouble());
            if (line.startsWith("scrolled=")) scrolled = line.mid(9).toDouble() > 0;
        }
        if (child.exitCode() != 0 || !scrolled) {
            state.SkipWithError("a round failed or its wheel did not scroll");
            return;
        }
    }
    report(state, std::move(gaps), hold);
}

} // namespace

BENCHMARK(BM_PacingWhileUploading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PacingWhileNodesAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PacingWhileTimelineZooms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // A timeline round draws the page offscreen, in a process of its own.
    if (argc == 3 && QByteArray(argv[1]) == "--timeline-round") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        QGuiApplication app(argc, argv);
        kl::Logs::setMinVerbosity(kl::LogLevel::warn);
        klbench::prepareAppQml();
        return timelineRound(QString::fromLocal8Bit(argv[2]));
    }
    // The save draws the main menu in a window, as the timeline rounds draw their page.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    kl::Logs::setMinVerbosity(kl::LogLevel::warn);
    klbench::prepareAppQml();
    return klbench::runWithLocalCloud(argc, argv, g_cloud);
}
