// The lists a patch or a rig makes long, each opened to the first frame that lists its rows (the
// page made at once over its state, as the application's routes make it) and scrolled, at a
// large size against a tenth of it in the same run; on the software renderer, offscreen, at
// 1280x720. A patch's fixtures (2,000 against 200, each with its own profile), its shows, show
// queues and panels (1,000 against 100), each on its own tab of the patch page over a real SQLite
// file, the device list's nodes (256 against 26, as their poll replies arrive), and the RDM
// devices of one node shown in it (512 responders against 51).
//
// Target: the first frame and the median scroll step at the large size within 1.5x of the same
// at a tenth. Counters: *_ms at the large size (medians over the rounds), *_ratio against the
// tenth, and the worst step.
// Run it inside a private network namespace (the device list reaches the Art-Net engine):
//   unshare -n sh -c 'ip link set lo up; ./bench_list_pages'
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/page_container.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Configuration/themes.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Pages/Devices/device_list_page.h"
#include "Pages/Devices/device_pages.h"
#include "Pages/Patch/patch_routes.h"
#include "Pages/Patch/single_patch_page.h"
#include "Pages/Show/Show_Queue/show_queue_list.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/auth_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Providers/repos/database_provider.h"

#include "Providers/network/rdm_scripted_node.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "page_bench_support.h"

using namespace kl;

namespace {

enum class PatchList { fixtures, shows, queues, panels };

// One patch holding `fixtures` fixtures and `others` shows, show queues and panels each.
struct PatchStore {
    QTemporaryDir dir;
    std::unique_ptr<SqlCache> cache;
    int patchId = 0;
    int fixtures = 0;
    int others = 0;

    int rows(PatchList which) const { return which == PatchList::fixtures ? fixtures : others; }

    PatchStore(int fixtureCount, int otherCount) : fixtures(fixtureCount), others(otherCount) {
        registerRepositories();
        cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("k.db")});
        cache->init();
        const auto s = WriteSource::server;
        patchId = int(klbench::wait(cache->patchRepo->upsert(PatchSnapshot{.name = "Venue"}, s)));
        // Each fixture with its own eight-channel profile, active, as patching makes them.
        QStringList channels;
        for (int c = 1; c <= 8; ++c)
            channels << QStringLiteral(R"({"name":"C%1","channelNumber":%1})").arg(c);
        const QString channelsJson = "[" + channels.join(",") + "]";
        for (int i = 0; i < fixtures; ++i) {
            FixtureSnapshot f{.name = QStringLiteral("Par %1").arg(i + 1),
                              .startingDmxAddress = 1 + (i * 8) % 512,
                              .patchId = patchId,
                              .universe = i / 64};
            f.localId = klbench::wait(cache->fixtureRepo->upsert(f, s));
            f.activeProfileId = klbench::wait(cache->fixtureProfileRepo->upsert(
                FixtureProfileSnapshot{
                    .channelsJson = channelsJson, .fixtureLocalId = f.localId, .name = "8ch"},
                s));
            klbench::wait(cache->fixtureRepo->upsert(f, s));
        }
        for (int i = 0; i < others; ++i) {
            klbench::wait(
                cache->showRepo->upsert(ShowSnapshot{.name = QStringLiteral("Show %1").arg(i + 1),
                                                     .defaultFrameTime = 1000,
                                                     .patchLocalId = patchId},
                                        s));
            klbench::wait(cache->effectsPanelRepo->upsert(
                EffectsPanelSnapshot{.patchLocalId = patchId,
                                     .name = QStringLiteral("Queue %1").arg(i + 1),
                                     .type = QStringLiteral("show-queue")},
                s));
            klbench::wait(cache->queuePlaybackPanelRepo->upsert(
                QueuePlaybackPanelSnapshot{.name = QStringLiteral("Panel %1").arg(i + 1),
                                           .patchLocalId = patchId},
                s));
        }
    }
};

QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findNamed(c, name)) return f;
    return nullptr;
}

// The first visible list view at or under `root`.
QQuickItem* findList(QQuickItem* root) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->inherits("QQuickListView")) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findList(c)) return f;
    return nullptr;
}

struct Times {
    double firstFrame = 0;
    double scrollMedian = 0;
    double scrollWorst = 0;
};

// Ten steps down the list, a screen's third each; the median and the worst.
void scrollSteps(QQuickWindow& window, QQuickItem* list, Times& t) {
    for (int i = 0; i < 5; ++i) // settle
        klbench::frameAfter(window, [] {});
    std::vector<double> steps;
    for (int i = 1; i <= 10; ++i)
        steps.push_back(klbench::frameAfter(window, [&] {
            if (list) list->setProperty("contentY", 240.0 * i);
        }));
    std::sort(steps.begin(), steps.end());
    t.scrollMedian = (steps[4] + steps[5]) / 2;
    t.scrollWorst = steps.back();
}

// Opens the page of `url` over `state` as the application's routes do: at once, showing its
// busy state while the rows are read. Once `ready` holds, `then` does what a hand does next (a
// tab); the figure is the first frame whose list under `listName` holds all its `rows`, timed
// from the state's making.
QQuickItem* openPage(QQmlEngine& engine, QQuickWindow& window, QObject* state, const char* url,
                     const std::function<bool()>& ready, const std::function<void()>& then,
                     const QElapsedTimer& clock, Times& t, const char* listName, int rows,
                     QQuickItem** list) {
    QQuickItem* item = nullptr;
    klbench::frameAfter(window, [&] {
        QQmlComponent c(&engine, QUrl(QString::fromLatin1(url)));
        item = qobject_cast<QQuickItem*>(
            c.createWithInitialProperties({{"pageState", QVariant::fromValue(state)}}));
        if (!item) return;
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1280, 720));
    });
    while (!ready() && clock.elapsed() < 20000)
        klbench::turn(1);
    if (then) then();
    const auto shown = [&] {
        *list = findList(findNamed(item, QString::fromLatin1(listName)));
        return *list && (*list)->property("count").toInt() >= rows;
    };
    while (!shown() && clock.elapsed() < 20000)
        klbench::frameAfter(window, [] {});
    t.firstFrame = double(clock.nsecsElapsed()) / 1e6;
    return item;
}

Times measurePatch(PatchStore& store, PatchList which) {
    ProviderContainer container;
    klbench::serveStore(container, store.cache.get());
    klbench::PageWindow page;
    useContainerFor(page.engine, container); // the sessions the page makes read this store
    QQmlEngine& engine = page.engine;
    QQuickWindow& window = page.window;

    Times t;
    QElapsedTimer clock;
    clock.start();
    auto* state = makeSinglePatchState(container, store.patchId, "Venue", nullptr);
    // As the application's route wires them when this build has their pages.
    ShowListState* shows = nullptr;
    ShowQueueListState* queues = nullptr;
    if (which == PatchList::shows) {
        shows = makeManagedShowList(container, store.patchId, state).release();
        state->setShowList(shows);
    }
    if (which == PatchList::queues) {
        queues = new ShowQueueListState(container, store.patchId, {}, state);
        state->setQueueList(queues);
    }
    const auto ready = [&] {
        if (state->loading()) return false;
        switch (which) {
        case PatchList::fixtures:
            return state->hasFixtures();
        case PatchList::shows:
            return !shows->loading();
        case PatchList::queues:
            return !queues->loading();
        case PatchList::panels:
            return !state->panels().isEmpty();
        }
        return true;
    };
    // The tab is chosen once the patch is read, as a hand would choose it.
    const auto chooseTab = [&] {
        switch (which) {
        case PatchList::fixtures:
            break;
        case PatchList::shows:
            state->selectTab(1);
            break;
        case PatchList::queues:
            state->selectTab(1);
            state->selectShowsSubTab(1);
            break;
        case PatchList::panels:
            state->selectTab(2);
            break;
        }
    };
    const char* name = which == PatchList::fixtures ? "fixtureList"
                       : which == PatchList::shows  ? "managedShowList"
                       : which == PatchList::queues ? "showQueueList"
                                                    : "queuePlaybackList";
    QQuickItem* list = nullptr;
    QQuickItem* item = openPage(engine, window, state, "qrc:/Pages/Patch/SinglePatchPage.qml",
                                ready, chooseTab, clock, t, name, store.rows(which), &list);
    scrollSteps(window, list, t);
    delete item;
    delete state;
    return t;
}

// Each figure's median over the rounds.
Times medianOf(const std::vector<Times>& rounds) {
    using klbench::medianOver;
    return {medianOver(rounds, &Times::firstFrame), medianOver(rounds, &Times::scrollMedian),
            medianOver(rounds, &Times::scrollWorst)};
}

void report(benchmark::State& state, const std::vector<Times>& bigRounds,
            const std::vector<Times>& smallRounds) {
    const Times big = medianOf(bigRounds), small = medianOf(smallRounds);
    state.counters["first_frame_ms"] = big.firstFrame;
    state.counters["first_frame_tenth_ms"] = small.firstFrame;
    state.counters["first_frame_ratio"] =
        small.firstFrame > 0 ? big.firstFrame / small.firstFrame : 0;
    state.counters["scroll_ms"] = big.scrollMedian;
    state.counters["scroll_worst_ms"] = big.scrollWorst;
    state.counters["scroll_tenth_ms"] = small.scrollMedian;
    state.counters["scroll_ratio"] =
        small.scrollMedian > 0 ? big.scrollMedian / small.scrollMedian : 0;
    klbench::atMost(state, "first_frame_ratio", 1.5);
    klbench::atMost(state, "scroll_ratio", 1.5);
    klbench::atMost(state, "scroll_ms", 16.7);
}

// Argument: which list of the patch page (fixtures, shows, show queues, panels).
void BM_PatchPageList(benchmark::State& state) {
    const auto which = PatchList(state.range(0));
    static PatchStore small(200, 100);
    static PatchStore big(2000, 1000);
    std::vector<Times> b, s;
    for (auto _ : state) {
        s.push_back(measurePatch(small, which));
        b.push_back(measurePatch(big, which));
        state.SetIterationTime((b.back().firstFrame + b.back().scrollMedian) / 1000);
    }
    state.counters["rows"] = which == PatchList::fixtures ? 2000 : 1000;
    report(state, b, s);
}
BENCHMARK(BM_PatchPageList)
    ->ArgName("list")
    ->Arg(int(PatchList::fixtures))
    ->Arg(int(PatchList::shows))
    ->Arg(int(PatchList::queues))
    ->Arg(int(PatchList::panels))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The device list over `nodes` nodes that answered a poll before the page opened.
Times measureDevices(int nodes) {
    ProviderContainer container;
    auto registry = container.read(discoveredNodesProvider);
    for (int i = 0; i < nodes; ++i) {
        kltest::ReplySpec spec;
        spec.mac = Mac{0x0A, 0x1B, 0x2C, 0x3D, quint8(i >> 8), quint8(i & 0xFF)};
        spec.ip = QByteArray::fromHex("7F000002");
        spec.shortName = QByteArray("Node ") + QByteArray::number(i + 1);
        spec.longName = spec.shortName;
        registry->handlePollReply(spec.mac, kltest::pollReply(spec));
    }
    klbench::PageWindow page;
    QQmlEngine& engine = page.engine;
    QQuickWindow& window = page.window;

    Times t;
    QElapsedTimer clock;
    clock.start();
    DeviceListServices services;
    services.container = &container;
    auto* state = new DeviceListPageState(services);
    QQuickItem* list = nullptr;
    QQuickItem* item = openPage(
        engine, window, state, "qrc:/Pages/Devices/DeviceListPage.qml",
        [&] { return state->rows().size() >= nodes; }, {}, clock, t, "deviceList", 1, &list);
    scrollSteps(window, list, t);
    delete item;
    delete state;
    return t;
}

// Each round measures the list at a tenth of the size, then at the size, in one process.
void againstTenth(benchmark::State& state, int tenth, const std::function<Times(int)>& measure) {
    const int size = int(state.range(0));
    std::vector<Times> b, s;
    for (auto _ : state) {
        s.push_back(measure(tenth));
        b.push_back(measure(size));
        state.SetIterationTime((b.back().firstFrame + b.back().scrollMedian) / 1000);
    }
    state.counters["rows"] = size;
    report(state, b, s);
}

void BM_DeviceList(benchmark::State& state) {
    againstTenth(state, int(state.range(0)) / 10 + 1, measureDevices);
}
BENCHMARK(BM_DeviceList)->Arg(256)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The device list with one node whose RDM devices are shown: `responders` of them, found by a
// scan of a scripted node over loopback (a TOD of blocks of 200, each device's summary read)
// before the page's state is made; then opened to the frame that lists them all, and scrolled.
Times measureResponders(int responders) {
    ScopedVirtualClock vc;
    kltest::ScriptedRdmNode node;
    const Mac mac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x60};
    const NodeId id{mac, TransportType::udp};
    auto nodes = std::make_shared<DiscoveredNodesNotifier>();
    nodes->handlePollReply(mac, kltest::rdmNodePollReply(mac));
    nodes->dispose(); // no expiry while virtual time runs
    RdmController::Deps d;
    d.node = id;
    d.nodes = nodes;
    d.requestManager = [&node] { return node.manager.get(); };
    d.controllerUid = RDMUid::fromParts(0x7FF3, 0x12345678);
    d.maxAttempts = 1;
    auto controller = RdmController::create(std::move(d));
    std::vector<RDMUid> uids;
    for (int i = 0; i < responders; ++i)
        uids.push_back(RDMUid::fromParts(0x4D50, quint32(0x1000 + i)));
    node.todScript = [&uids](const QByteArray&) { return kltest::todBlocks(0x0102, uids); };
    // The blocks after the first reach the controller as the network layer hands them on.
    node.onUnmatched = [&](const QByteArray& datagram) {
        controller->handleTodData({id, {datagram, {}, 0}});
    };
    node.script = [](const RDMPacket& req, const kltest::SeenRequest&) {
        return kltest::dummyResponderAnswer(req);
    };
    ProviderContainer container;
    container.overrideValue(discoveredNodesProvider, nodes);
    container.overrideValue(rdmControllerProvider(id), controller);
    auto found = controller->discoverPort(0).future();
    node.run(*vc, std::chrono::seconds(3600), [&] {
        const auto state = controller->state();
        return found.isFinished() && state->count(0) &&
               int(state->at(0).devices.size()) >= responders;
    });
    node.run(*vc, std::chrono::seconds(30)); // the summaries

    klbench::PageWindow page;
    Times t;
    QElapsedTimer clock;
    clock.start();
    DeviceListServices services;
    services.container = &container;
    auto* state = new DeviceListPageState(services);
    state->setRdmExpanded(mac.toString(), true);
    QQuickItem* list = nullptr;
    // The list's rows: the broadcast row, the node, and a row for every device.
    QQuickItem* item = openPage(
        page.engine, page.window, state, "qrc:/Pages/Devices/DeviceListPage.qml",
        [&] { return !state->rows().isEmpty(); }, {}, clock, t, "deviceList", responders, &list);
    scrollSteps(page.window, list, t);
    delete item;
    delete state;
    return t;
}

void BM_RdmDevices(benchmark::State& state) {
    againstTenth(state, int(state.range(0)) / 10, measureResponders);
}
BENCHMARK(BM_RdmDevices)->Arg(512)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A node of a real rig: it says it can carry RDM, so the list follows its responders.
PollReplyPtr rdmNodeReply(const kltest::ReplySpec& spec) {
    QByteArray bytes = kltest::pollReplyBytes(spec);
    bytes[23] = 0x02; // Status1: RDM capable
    return std::make_shared<const ArtnetPollReplyPacket>(bytes);
}

double rssMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// A node tile fully in the list's view, or null.
QQuickItem* tileInView(QQuickItem* list, QQuickItem* at) {
    if (!at || !at->isVisible()) return nullptr;
    if (at->objectName().startsWith(QLatin1String("node-"))) {
        const QRectF r = at->mapRectToItem(list, QRectF(0, 0, at->width(), 100));
        return r.top() >= 0 && r.bottom() <= list->height() ? at : nullptr;
    }
    for (QQuickItem* c : at->childItems())
        if (QQuickItem* f = tileInView(list, c)) return f;
    return nullptr;
}

struct Clicks {
    std::vector<double> tile, back; // ms from the click to the frame that shows its effect
    int answered = 0;
    int pagesMade = 0; // node pages the tile clicks opened
};

// Clicks while rounds of replies arrive, as a hand clicks: each click is queued to the UI thread
// from a thread of its own at its moment, so it waits for whatever the UI thread is doing then.
// Every second a round: each node answers within 50 ms (handed over in slices of the engine's size,
// one per turn of the loop, as the engine hands them), a tenth of them with a new name, so that the
// tiles change and the page rebuilds. A click on a tile opens the node's page (its route, made on
// the window as the navigator makes it); a click on the back arrow leaves the list (the list
// hidden). The figure is the time from the click to the first frame after the effect; the node's
// page is closed, or the list shown again, between clicks.
Clicks clicksWhileRounds(klbench::PageWindow& page, ProviderContainer& container, QQuickItem* item,
                         QQuickItem* list, const std::vector<std::pair<Mac, PollReplyPtr>>& replies,
                         VirtualClock& vc,
                         std::function<void(const QString&, const QVariantMap&)>& onPush,
                         std::function<void()>& onPop) {
    Clicks out;
    auto registry = container.read(discoveredNodesProvider);
    useContainerFor(page.engine, container);
    // The changed replies of the rounds: every tenth node takes another name.
    std::vector<PollReplyPtr> renamed(replies.size());
    for (std::size_t n = 0; n < replies.size(); n += 10) {
        kltest::ReplySpec spec;
        spec.mac = replies[n].first;
        spec.ip = QByteArray::fromHex("7F000002");
        spec.shortName = QByteArray("Renamed ") + QByteArray::number(int(n + 1));
        renamed[n] = rdmNodeReply(spec);
    }
    QElapsedTimer wall;
    wall.start();
    qint64 lastUs = 0;
    double roundStart = -1e9;
    std::size_t next = 0;
    int roundNumber = 0;
    // The virtual clock follows the wall: the page's own spacing of rebuilds holds.
    const auto feed = [&] {
        const qint64 ns = wall.nsecsElapsed();
        // In whole microseconds of the wall since the start: a turn shorter than one still
        // counts towards the next, so the virtual clock keeps the wall's pace on a quiet machine.
        const qint64 us = ns / 1000;
        vc.advance(std::chrono::microseconds(us - lastUs));
        lastUs = us;
        const double ms = double(ns) / 1e6;
        if (ms - roundStart >= 1000) {
            roundStart = ms;
            next = 0;
            ++roundNumber;
        }
        const std::size_t due = std::min(
            replies.size(), std::size_t((ms - roundStart) / 50.0 * double(replies.size())));
        const std::size_t until =
            std::min(due, next + std::size_t(EngineIsolateController::kEventSlice));
        if (next >= until) return;
        registry->beginBatch();
        for (; next < until; ++next) {
            const auto& changed = renamed[next];
            registry->handlePollReply(replies[next].first, changed && roundNumber % 2 == 0
                                                               ? changed
                                                               : replies[next].second);
        }
        registry->endBatch();
    };
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, feed);
    feeder.start(1);

    std::atomic<double> effectAt{-1};
    double answeredAt = -1;
    QQuickItem* opened = nullptr;
    onPush = [&](const QString& route, const QVariantMap& props) {
        QQmlComponent c(&page.engine, devicePageUrl(route));
        opened = qobject_cast<QQuickItem*>(c.createWithInitialProperties(props));
        if (opened) {
            opened->setParentItem(page.window.contentItem());
            opened->setSize(QSizeF(1280, 720));
            opened->setZ(10);
            ++out.pagesMade;
        }
        effectAt = double(wall.nsecsElapsed()) / 1e6;
    };
    onPop = [&] {
        item->setVisible(false);
        effectAt = double(wall.nsecsElapsed()) / 1e6;
    };
    auto swap = QObject::connect(&page.window, &QQuickWindow::frameSwapped, [&] {
        if (effectAt >= 0 && answeredAt < 0) answeredAt = double(wall.nsecsElapsed()) / 1e6;
    });
    const auto runFor = [&](double ms) {
        const double end = double(wall.nsecsElapsed()) / 1e6 + ms;
        while (double(wall.nsecsElapsed()) / 1e6 < end)
            klbench::turn(1);
    };
    runFor(1500); // the rounds under way
    // Moments of a click after a round's start: during the round, during the rebuild after it,
    // and between rounds.
    const double offsets[] = {5, 20, 35, 60, 110, 150, 400, 700};
    for (int which = 0; which < 2; ++which)
        for (double offset : offsets) {
            QQuickItem* target = which == 0 ? tileInView(list, list)
                                            : findNamed(item, QStringLiteral("deviceListBack"));
            if (!target) continue;
            const QPointF at =
                which == 0 ? target->mapToScene(QPointF(220, 50))
                           : target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
            // To the click's moment after the next round's start.
            const double now = double(wall.nsecsElapsed()) / 1e6;
            double when = roundStart + offset;
            while (when < now + 5)
                when += 1000;
            effectAt = -1;
            answeredAt = -1;
            double clickedAt = -1;
            std::thread hand([&] {
                while (double(wall.nsecsElapsed()) / 1e6 < when)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                clickedAt = double(wall.nsecsElapsed()) / 1e6;
                QMetaObject::invokeMethod(
                    &page.window,
                    [&] { QTest::mouseClick(&page.window, Qt::LeftButton, {}, at.toPoint()); },
                    Qt::QueuedConnection);
            });
            const double giveUp = when + 5000;
            while (answeredAt < 0 && double(wall.nsecsElapsed()) / 1e6 < giveUp)
                klbench::turn(1);
            hand.join();
            if (answeredAt >= 0) {
                ++out.answered;
                (which == 0 ? out.tile : out.back).push_back(answeredAt - clickedAt);
            }
            // Back to the list, untimed.
            effectAt = -1;
            delete opened;
            opened = nullptr;
            item->setVisible(true);
            runFor(300);
        }
    QObject::disconnect(swap);
    feeder.stop();
    onPush = {};
    onPop = {};
    return out;
}

// The device list open while `nodes` nodes answer a poll round, in a process of its own: the
// frame that shows them all after the round (handed over in slices of the engine's size), a
// second, identical round, rounds of every poll for half a minute of the registry's clock, a
// scroll, the rig aged out, then clicks on a tile and on the back
// arrow while further rounds bring it back, and memory before, open and after the nodes aged
// out, each time (the registry's clock is virtual: their 30 to 35 s pass in quarter seconds),
// against the page open before the rig, with the database open and one node come and gone, as
// in the application. Figures on stdout.
int deviceListRound(int nodes) {
    ScopedVirtualClock vc;
    const double before = rssMb();
    ProviderContainer container;
    // The application has opened its database at start, long before a user opens the device
    // list; so has this process, on a file of its own. Without it the first node's use query
    // (the engine's patched fixtures) would open it in the middle of the rig's figures.
    QTemporaryDir dbDir;
    container.overrideValue(sqlCacheProvider, std::make_shared<SqlCache>(DatabaseOptions{
                                                  .path = dbDir.filePath("kelvora.db")}));
    container.read(databaseProvider);
    auto registry = container.read(discoveredNodesProvider);
    klbench::PageWindow page;
    DeviceListServices services;
    services.container = &container;
    // Where the page's navigation goes: set by the clicks below.
    std::function<void(const QString&, const QVariantMap&)> onPush;
    std::function<void()> onPop;
    services.push = [&onPush](const QString& route, const QVariantMap& props) {
        if (onPush) onPush(route, props);
    };
    services.pop = [&onPop] {
        if (onPop) onPop();
    };
    // The replies as the engine hands them over, made beforehand on a thread of their own:
    // the peer's work, as the engine's worker parses them in the application, so that they
    // live in its heap and not among the UI thread's, where this process keeps them to the end.
    std::vector<std::pair<Mac, PollReplyPtr>> replies;
    std::thread([&] {
        for (int n = 0; n < nodes; ++n) {
            kltest::ReplySpec spec;
            spec.mac = Mac{0x0A, 0x1B, 0x2C, 0x3D, quint8(n >> 8), quint8(n & 0xFF)};
            spec.ip = QByteArray::fromHex("7F000002");
            spec.shortName = QByteArray("Node ") + QByteArray::number(n + 1);
            replies.emplace_back(spec.mac, rdmNodeReply(spec));
        }
    }).join();
    auto* state = new DeviceListPageState(services);
    // The nodes the list shows: past the registry's bound, those that answered first.
    const int held = std::min(nodes, int(DiscoveredNodesNotifier::kMaxUdpNodes));
    Times t;
    QElapsedTimer clock;
    clock.start();
    QQuickItem* list = nullptr;
    QQuickItem* item = openPage(
        page.engine, page.window, state, "qrc:/Pages/Devices/DeviceListPage.qml",
        [&] { return !state->rows().isEmpty(); }, {}, clock, t, "deviceList", 1, &list);
    // The time the registry's nodes take to age out (30 to 35 s), passed in steps of 50 ms,
    // each with a frame of the window's and the loop turning until it is drawn, as the time
    // passes in the application (where 50 ms holds three frames): the list lets go of the
    // tiles of rows that went in its next frame, and what a step's timers free on later
    // turns of the loop is gone before the collection and the trim that follow them. With
    // the loop turning alone, the clock's 40 s passed in a fraction of a second of the
    // wall's, often without a frame, and the tiles stood until the figure.
    const auto ageOut = [&] {
        for (int s = 0; s < 800; ++s) {
            vc->advance(std::chrono::milliseconds(50));
            klbench::frameAfter(page.window, [] {});
        }
    };
    // One node answered and aged out before the rig, as on any day the list was open before
    // one came: what the process's first node brings once and keeps (the patched fixtures'
    // watch that the use query starts, the code its path runs, the tile's compiled QML) is in
    // the figure before the rig, and the figure after ageing says what the rig itself kept.
    registry->handlePollReply(replies[0].first, replies[0].second);
    vc->advance(DeviceListPageState::kRebuildSpacing);
    klbench::frameAfter(page.window, [] {});
    ageOut();
    const double emptyOpen = rssMb();
    const auto round = [&] {
        const int slice = int(EngineIsolateController::kEventSlice);
        for (int i = 0; i < nodes; i += slice) {
            registry->beginBatch();
            for (int n = i; n < std::min(nodes, i + slice); ++n)
                registry->handlePollReply(replies[std::size_t(n)].first,
                                          replies[std::size_t(n)].second);
            registry->endBatch();
            klbench::turn(0); // the UI thread's loop turns between slices
        }
        vc->advance(DeviceListPageState::kRebuildSpacing);
    };
    // One turn of the loop in a paced round: the registry's clock follows the wall in whole
    // microseconds since the round's start (as in the feed above), the replies due by then
    // (`due()`, a count) go in a slice of the engine's size, and the window asks for a frame,
    // as a running animation does.
    const auto pacedTurn = [&](const QElapsedTimer& wall, qint64& lastUs, int& next,
                               const auto& due) {
        const qint64 us = wall.nsecsElapsed() / 1000;
        vc->advance(std::chrono::microseconds(us - lastUs));
        lastUs = us;
        const int slice = int(EngineIsolateController::kEventSlice);
        if (const int until = std::min(due(), next + slice); next < until) {
            registry->beginBatch();
            for (; next < until; ++next)
                registry->handlePollReply(replies[std::size_t(next)].first,
                                          replies[std::size_t(next)].second);
            registry->endBatch();
        }
        page.window.update();
        klbench::turn(1);
    };
    // The first round, of nodes the list has never seen, as the engine hands it over: the
    // replies arrive over 50 ms, a slice of the engine's size each turn of the loop; the window
    // asks for a frame every turn, as a running animation does. Figures: the longest the
    // window went without a frame from the first reply until every node shows (the plain
    // way: the same loop with nothing arriving), and the time to that frame.
    const auto pacedRound = [&](bool feed) {
        QElapsedTimer wall;
        wall.start();
        const auto ms = [&] { return double(wall.nsecsElapsed()) / 1e6; };
        double lastFrame = 0, longest = 0, allAt = -1;
        qint64 lastUs = 0;
        auto swap = QObject::connect(&page.window, &QQuickWindow::frameSwapped, [&] {
            const double t = ms();
            longest = std::max(longest, t - lastFrame);
            lastFrame = t;
            if (allAt < 0 && (!feed || state->rows().size() > held)) allAt = t;
        });
        int next = 0;
        while ((allAt < 0 || ms() < 60) && ms() < 10000)
            pacedTurn(wall, lastUs, next,
                      [&] { return feed ? std::min(nodes, int(ms() / 50.0 * nodes) + 1) : 0; });
        QObject::disconnect(swap);
        return std::pair{longest, allAt};
    };
    const auto [idleLongest, idleShown] = pacedRound(false);
    (void)idleShown;
    const auto [roundLongest, shown] = pacedRound(true);
    const bool all = state->rows().size() > held;
    const double open = rssMb();
    // The plain way to the same picture: a frame with nothing to do (the median of five).
    std::vector<double> idle;
    for (int i = 0; i < 5; ++i)
        idle.push_back(klbench::frameAfter(page.window, [] {}));
    const double unchanged = klbench::frameAfter(page.window, round);
    const double idleFrame = klbench::median(idle);
    // Rounds of every node answering a poll, one each 5 s of the registry's clock: each round's
    // replies over 50 ms of the wall, a slice of the engine's size each turn of the loop, and
    // the window asked for a frame every turn, as a running animation does; a second of the
    // wall later the clock passes the rest of the 5 s to the next poll at once (the prune's
    // tick among it). Figures: the longest the window went without a frame over the rounds, and
    // the rounds after which the list's rows differed from those after the first. More nodes
    // than the registry holds (3,000) show whether the ones past its bound keep out.
    const auto pollRounds = [&](int count) {
        QElapsedTimer wall;
        wall.start();
        const auto ms = [&] { return double(wall.nsecsElapsed()) / 1e6; };
        double lastFrame = 0, longest = 0;
        qint64 lastUs = 0;
        auto swap = QObject::connect(&page.window, &QQuickWindow::frameSwapped, [&] {
            const double t = ms();
            longest = std::max(longest, t - lastFrame);
            lastFrame = t;
        });
        int changed = 0;
        QVariantList firstRows;
        for (int r = 0; r < count; ++r) {
            const double start = ms();
            int next = 0;
            while (ms() - start < 1000)
                pacedTurn(wall, lastUs, next,
                          [&] { return std::min(nodes, int((ms() - start) / 50.0 * nodes) + 1); });
            if (r == 0)
                firstRows = state->rows();
            else if (state->rows() != firstRows)
                ++changed;
            lastFrame = ms(); // the comparison is the benchmark's, not the page's
            vc->advance(DiscoveredNodesNotifier::kPruneInterval - std::chrono::seconds(1));
        }
        QObject::disconnect(swap);
        return std::pair{longest, changed};
    };
    const auto [pollLongest, pollChanged] = pollRounds(6);
    scrollSteps(page.window, list, t);
    // The rig ages out with the list open: the user's own sequence, before the clicks below
    // bring it back.
    ageOut();
    const double aged = rssMb();
    const bool empty = registry->count() == 0;
    const Clicks clicks =
        clicksWhileRounds(page, container, item, list, replies, *vc, onPush, onPop);
    // The rig of the clicks' rounds ages out too: what the node pages the clicks opened keep
    // (their code and QML, loaded the first time) is in this figure, not in the one above.
    ageOut();
    const double agedAfterClicks = rssMb();
    delete item;
    delete state;
    std::printf("figure round_shown_ms %.3f\n", shown);
    std::printf("figure round_longest_without_frame_ms %.3f\n", roundLongest);
    std::printf("figure idle_longest_without_frame_ms %.3f\n", idleLongest);
    std::printf("figure all_shown %d\n", all ? 1 : 0);
    std::printf("figure unchanged_round_ms %.3f\n", unchanged);
    std::printf("figure idle_frame_ms %.3f\n", idleFrame);
    std::printf("figure unchanged_round_vs_idle_frame %.3f\n", unchanged / idleFrame);
    std::printf("figure poll_rounds_longest_without_frame_ms %.3f\n", pollLongest);
    std::printf("figure poll_rounds_list_changed %d\n", pollChanged);
    std::printf("figure scroll_median_ms %.3f\n", t.scrollMedian);
    std::printf("figure scroll_worst_ms %.3f\n", t.scrollWorst);
    std::printf("figure tile_click_median_ms %.3f\n", klbench::median(clicks.tile));
    std::printf("figure tile_click_worst_ms %.3f\n", worst(clicks.tile));
    std::printf("figure back_click_median_ms %.3f\n", klbench::median(clicks.back));
    std::printf("figure back_click_worst_ms %.3f\n", worst(clicks.back));
    std::printf("figure clicks_answered %d\n", clicks.answered);
    std::printf("figure node_pages_opened %d\n", clicks.pagesMade);
    std::printf("figure rss_before_mb %.3f\n", before);
    std::printf("figure rss_open_over_before_mb %.3f\n", open - before);
    std::printf("figure rss_open_empty_mb %.3f\n", emptyOpen);
    std::printf("figure rss_after_ageing_vs_open_empty %.3f\n", aged / emptyOpen);
    std::printf("figure rss_after_ageing_over_open_empty_mb %.3f\n", aged - emptyOpen);
    std::printf("figure rss_after_clicks_ageing_over_open_empty_mb %.3f\n",
                agedAfterClicks - emptyOpen);
    std::printf("figure aged_out %d\n", empty && registry->count() == 0 ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

std::string selfPath;

void BM_DeviceListRound(benchmark::State& state) {
    for (auto _ : state) {
        if (!klbench::figuresOfChild(state, selfPath + " --device-list-round=" +
                                                std::to_string(state.range(0)) + " 2>/dev/null"))
            return;
    }
    klbench::atMost(state, "round_shown_ms", 1000);
    // A first round of new nodes comes in slices that each fit in a frame.
    klbench::atMost(state, "round_longest_without_frame_ms", 50);
    // A round in which nothing changed: its frame within 50 ms, and the UI thread's cost of
    // the whole round against a frame with nothing to do.
    klbench::atMost(state, "unchanged_round_ms", 50);
    klbench::atMost(state, "unchanged_round_vs_idle_frame", 2);
    // Every node answering every poll, the list open: frames within 50 ms, and a list that
    // stays as it is (past the registry's bound too).
    klbench::atMost(state, "poll_rounds_longest_without_frame_ms", 50);
    klbench::atMost(state, "poll_rounds_list_changed", 0);
    klbench::atMost(state, "scroll_worst_ms", 50);
    klbench::atMost(state, "rss_open_over_before_mb", 100);
    klbench::atMost(state, "rss_after_ageing_vs_open_empty", 1.5);
    // What the rig took goes back once its nodes aged out: within 3 MB of the list open
    // before any node answered.
    klbench::atMost(state, "rss_after_ageing_over_open_empty_mb", 3);
    klbench::atLeast(state, "all_shown", 1);
    // Every click, on a tile or on the back arrow, shows its effect within 100 ms.
    klbench::atMost(state, "tile_click_worst_ms", 100);
    klbench::atMost(state, "back_click_worst_ms", 100);
    klbench::atLeast(state, "clicks_answered", 16);
    klbench::atLeast(state, "node_pages_opened", 8);
}
BENCHMARK(BM_DeviceListRound)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTemporaryDir prefs;
    // The engine the device list reaches binds to loopback only.
    setPreferencesPath(prefs.filePath("prefs.ini"));
    preferences().setValue("engine-bind-address", "127.0.0.1");
    preferences().setValue("engine-broadcast-address", "127.0.0.3");
    klbench::prepareAppQml();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--device-list-round=", 20) == 0)
            return deviceListRound(std::atoi(argv[i] + 20));
    {
        char path[4096];
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        selfPath = n > 0 ? std::string(path, std::size_t(n)) : std::string(argv[0]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
