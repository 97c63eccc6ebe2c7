// The Art-Net engine under the loads of a real network and of a flood: N nodes answering a
// poll round at once (twice, the second round identical; four times for more nodes than the
// registry holds), a storm of made-up nodes, garbage
// on port 6454, and ArtDmx input at ten times a console's rate. Each case runs in a fresh
// process of its own (this program run again with --flood-case), in a network namespace that
// process makes for itself (only loopback; nothing leaves it), with the engine, its worker
// thread and the node registry as the application makes them, one patched node routed
// through its reply, and a UI-thread timer writing the clock into that node's universe, so
// that a stall of the UI thread or of the worker shows on the wire. The peer is a thread of
// that process on sockets of its own; every send loop is bounded in count and in time.
//
// Figures per case: the UI thread's longest stall beyond its 5 ms timer; the longest gap
// between two ArtDmx at the patched node against the flush interval (the plain way: a flush
// timer with nothing else to do sends one per interval, a ratio of 1); the nodes registered;
// memory over the idle figure, and after the nodes aged out against idle.
#include "Controllers/Network/engine_isolate_controller.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "artnet_peer.h"
#include "bench_ratio.h"
#include "loopback_worker.h"

using namespace kl;

namespace {

constexpr int kFlushMs = 25;

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double rssMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A namespace of this process's own with loopback up: no datagram can reach a real network.
bool ownNetworkNamespace() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return ok;
}

// Sends datagrams from `sources` sockets at `perSecond`, at most `limit` of them and for at
// most `maxSeconds`, then stops by itself.
// Each datagram is made as it is sent (on the peer's thread).
void sendPaced(const std::vector<int>& sources, std::size_t count,
               const std::function<QByteArray(std::size_t)>& make, double perSecond,
               double maxSeconds) {
    const auto to = klbench::engineAddress();
    const double start = nowMs();
    std::size_t sent = 0;
    while (sent < count && nowMs() - start < maxSeconds * 1000) {
        const double due = perSecond > 0 ? (nowMs() - start) * perSecond / 1000.0 : 1e18;
        while (sent < count && double(sent) < due) {
            const QByteArray d = make(sent);
            ::sendto(sources[sent % sources.size()], d.constData(), std::size_t(d.size()), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// The application's engine and registry, one patched node and the probes.
struct Rig {
    std::shared_ptr<DiscoveredNodesNotifier> registry = std::make_shared<DiscoveredNodesNotifier>();
    std::shared_ptr<ArtnetEngine> engine;
    QTimer uiProbe, writer;
    double lastProbe = 0, worstStall = 0;
    int patchedFd = -1;
    std::atomic<bool> receiving{true};
    std::atomic<double> lastDmx{0}, worstGap{0};
    std::atomic<long> dmxReceived{0};
    std::thread receiver;
    double idleRss = 0;
    int value = 0;

    bool start() {
        engine = klbench::buildLoopbackEngine(registry, kFlushMs);
        patchedFd = klbench::udpSocket("127.0.0.9", 6454);
        if (!spin([&] { return engine->isIsolateAlive(); }, 5000)) return false;
        // The patched node answers once: universe 0 is routed to it.
        const auto to = klbench::engineAddress();
        const QByteArray reply = klbench::pollReply(0x7FFFFF, {0});
        ::sendto(patchedFd, reply.constData(), std::size_t(reply.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (!spin([&] { return !engine->controller()->routesFor(0).empty(); }, 2000)) return false;
        receiver = std::thread([this] {
            timeval tv{0, 20000};
            ::setsockopt(patchedFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[1024];
            while (receiving) {
                const ssize_t r = ::recv(patchedFd, buf, sizeof buf, 0);
                if (r < 18 || std::memcmp(buf, "Art-Net", 8) != 0 || buf[9] != 0x50) continue;
                const double t = nowMs(), last = lastDmx.exchange(t);
                ++dmxReceived;
                if (last > 0 && t - last > worstGap) worstGap = t - last;
            }
        });
        writer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&writer, &QTimer::timeout, [this] {
            value = (value + 1) % 256;
            engine->controller()->setValue(0, 1, value);
        });
        writer.start(kFlushMs);
        uiProbe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&uiProbe, &QTimer::timeout, [this] {
            const double t = nowMs();
            if (lastProbe > 0) worstStall = std::max(worstStall, t - lastProbe - 5);
            lastProbe = t;
        });
        uiProbe.start(5);
        run(1000);
        idleRss = rssMb();
        resetProbes();
        return true;
    }
    template <class F> bool spin(F done, int ms) {
        const double end = nowMs() + ms;
        while (!done() && nowMs() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    void run(int ms) {
        spin([] { return false; }, ms);
    }
    void resetProbes() {
        worstStall = 0;
        lastProbe = 0;
        worstGap = 0;
        lastDmx = 0;
    }
    // Runs the event loop while `load` runs on a thread of its own, then `settleMs` more.
    void under(const std::function<void()>& load, int settleMs) {
        std::atomic<bool> done{false};
        std::thread peer([&] {
            load();
            done = true;
        });
        spin([&] { return done.load(); }, 120000);
        peer.join();
        run(settleMs);
    }
    void stop() {
        receiving = false;
        if (receiver.joinable()) receiver.join();
        uiProbe.stop();
        writer.stop();
        engine->dispose();
        ::close(patchedFd);
    }
};

std::vector<int> sources(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        const std::string a = "127.0.1." + std::to_string(1 + i);
        out.push_back(klbench::udpSocket(a.c_str(), 0));
    }
    return out;
}

using Figures = std::map<std::string, double>;

Figures burst(Rig& rig, int nodes) {
    Figures f;
    auto from = sources(100);
    const auto reply = [](std::size_t i) {
        const int n = int(i);
        return klbench::pollReply(n, {n % 16, (n + 1) % 16, (n + 2) % 16, (n + 3) % 16});
    };
    // More nodes than the registry holds: the patched node and the first ones to answer are
    // in, the others stay out, round after round (four rounds, to show that they keep out).
    const int held = std::min(nodes + 1, int(DiscoveredNodesNotifier::kMaxUdpNodes));
    const int rounds = nodes + 1 > held ? 4 : 2;
    for (int r = 1; r <= rounds; ++r) {
        rig.resetProbes();
        const double t0 = nowMs();
        rig.under([&] { sendPaced(from, std::size_t(nodes), reply, 20000, 10); }, 0);
        rig.spin([&] { return int(rig.registry->udpCount()) >= held; }, 3000);
        const double shown = nowMs() - t0;
        rig.run(500);
        const std::string p = "round" + std::to_string(r) + "_";
        f[p + "ui_stall_ms"] = rig.worstStall;
        f[p + "output_gap_vs_flush"] = rig.worstGap / kFlushMs;
        if (r == 1) f["registered"] = double(rig.registry->udpCount() - 1);
        f[p + "registered_ms"] = shown;
    }
    f["rss_over_idle_mb"] = rssMb() - rig.idleRss;
    for (int fd : from)
        ::close(fd);
    return f;
}

Figures storm(Rig& rig) {
    Figures f;
    auto from = sources(100);
    const auto reply = [](std::size_t i) {
        return klbench::pollReply(1 + int(i % 10000), {int(i % 16)});
    };
    double peak = 0;
    QTimer rss;
    QObject::connect(&rss, &QTimer::timeout, [&] { peak = std::max(peak, rssMb()); });
    rss.start(100);
    rig.under([&] { sendPaced(from, 80000, reply, 20000, 10); }, 500);
    f["ui_stall_ms"] = rig.worstStall;
    f["output_gap_vs_flush"] = rig.worstGap / kFlushMs;
    f["rss_over_idle_mb"] = std::max(peak, rssMb()) - rig.idleRss;
    f["registry_peak"] = double(rig.registry->udpCount());
    // The made-up nodes age out 30 to 35 s after their last reply; the patched node too, so
    // it answers again now and then as a real one would.
    const auto to = klbench::engineAddress();
    const QByteArray patched = klbench::pollReply(0x7FFFFF, {0});
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        ::sendto(rig.patchedFd, patched.constData(), std::size_t(patched.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    });
    answer.start(5000);
    rig.resetProbes();
    rig.spin([&] { return rig.registry->udpCount() <= 1; }, 45000);
    rig.run(500);
    f["ageing_ui_stall_ms"] = rig.worstStall;
    f["ageing_output_gap_vs_flush"] = rig.worstGap / kFlushMs;
    f["aged_out_nodes_left"] = double(rig.registry->udpCount() - 1);
    f["rss_after_ageing_vs_idle"] = rssMb() / rig.idleRss;
    for (int fd : from)
        ::close(fd);
    return f;
}

Figures garbage(Rig& rig) {
    Figures f;
    auto from = sources(100);
    const auto to = klbench::engineAddress();
    // Made as they are sent, on the peer's thread, so that the rig's own threads and memory
    // carry only the engine's work.
    rig.under(
        [&] {
            std::mt19937 rng(7);
            QByteArray d;
            const double start = nowMs();
            for (int i = 0; i < 100000 && nowMs() - start < 20000; ++i) {
                if (i % 100 == 0) {
                    d = klbench::pollReply(100 + (i / 100) % 100, {1});
                } else {
                    const int kind = int(rng() % 4);
                    const int size = kind == 0   ? int(rng() % 12)
                                     : kind == 1 ? 1000 + int(rng() % 8000)
                                                 : 10 + int(rng() % 600);
                    d.resize(size);
                    for (auto& c : d)
                        c = char(rng());
                    if (kind >= 2 && size >= 10) { // the ID and an opcode, the rest noise
                        std::memcpy(d.data(), "Art-Net", 8);
                        const quint16 ops[] = {0x2100, 0x8300, 0x8100, 0x2400,
                                               0x9700, 0xF900, 0xFB00};
                        const quint16 op = ops[rng() % 7];
                        d[8] = char(op & 0xFF);
                        d[9] = char(op >> 8);
                    }
                }
                ::sendto(from[std::size_t(i) % from.size()], d.constData(), std::size_t(d.size()),
                         0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
        },
        1000);
    f["ui_stall_ms"] = rig.worstStall;
    f["output_gap_vs_flush"] = rig.worstGap / kFlushMs;
    // The valid nodes among the made-up ones that random replies bring.
    int valid = 0;
    for (int n = 100; n < 200; ++n) {
        const Mac mac{0x0A, 0, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF, 1};
        valid += rig.registry->node(NodeId{mac, TransportType::udp}) ? 1 : 0;
    }
    f["valid_nodes_seen"] = valid;
    f["rss_vs_idle"] = rssMb() / rig.idleRss;
    f["rss_over_idle_mb"] = rssMb() - rig.idleRss;
    for (int fd : from)
        ::close(fd);
    return f;
}

Figures dmxInput(Rig& rig, int hz) {
    Figures f;
    auto from = sources(16);
    const auto to = klbench::engineAddress();
    QByteArray dmx(530, 0);
    std::memcpy(dmx.data(), "Art-Net", 8);
    dmx[9] = 0x50;
    dmx[11] = 14;
    dmx[16] = 2;
    rig.under(
        [&] {
            const double start = nowMs();
            for (int frame = 0; nowMs() - start < 3000 && frame < hz * 3; ++frame) {
                for (int u = 0; u < 512; ++u) {
                    dmx[14] = char(u & 0xFF);
                    dmx[15] = char(u >> 8);
                    ::sendto(from[std::size_t(u) % from.size()], dmx.constData(), 530, 0,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to);
                }
                const double due = start + (frame + 1) * 1000.0 / hz;
                while (nowMs() < due)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        },
        300);
    f["ui_stall_ms"] = rig.worstStall;
    f["output_gap_vs_flush"] = rig.worstGap / kFlushMs;
    for (int fd : from)
        ::close(fd);
    return f;
}

// The child: one case, its figures as "name value" lines on stdout.
int runCase(const std::string& name, int argc, char** argv) {
    if (!ownNetworkNamespace()) {
        std::fprintf(stderr, "cannot make a network namespace of its own\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    Rig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 3;
    }
    Figures f;
    f["idle_rss_mb"] = rig.idleRss;
    Figures got;
    if (name.rfind("burst", 0) == 0)
        got = burst(rig, std::stoi(name.substr(5)));
    else if (name == "storm")
        got = storm(rig);
    else if (name == "garbage")
        got = garbage(rig);
    else if (name.rfind("dmx", 0) == 0)
        got = dmxInput(rig, std::stoi(name.substr(3)));
    f.insert(got.begin(), got.end());
    rig.stop();
    for (const auto& [k, v] : f)
        std::printf("figure %s %.3f\n", k.c_str(), v);
    std::fflush(stdout);
    return 0;
}

std::string self;

// Runs one case in a fresh process and turns its figures into counters with their targets.
void BM_Flood(benchmark::State& state, std::string name, std::map<std::string, double> atMost,
              std::map<std::string, double> atLeast) {
    for (auto _ : state) {
        if (!klbench::figuresOfChild(state, self + " --flood-case=" + name)) return;
    }
    for (const auto& [k, v] : atMost)
        klbench::atMost(state, k, v);
    for (const auto& [k, v] : atLeast)
        klbench::atLeast(state, k, v);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--flood-case=", 0) == 0) return runCase(a.substr(13), 1, argv);
    }
    self = "/proc/" + std::to_string(::getpid()) + "/exe";
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) self = std::string(path, std::size_t(n));
    for (int nodes : {100, 300, 1000, 3000}) {
        std::map<std::string, double> atMost{{"round1_ui_stall_ms", 50},
                                             {"round2_ui_stall_ms", 50},
                                             {"round1_output_gap_vs_flush", 3},
                                             {"round2_output_gap_vs_flush", 3},
                                             {"round1_registered_ms", 1000}};
        // Past the registry's bound: the later rounds as quick as the first two.
        if (nodes >= int(DiscoveredNodesNotifier::kMaxUdpNodes))
            for (const char* k : {"round3_ui_stall_ms", "round4_ui_stall_ms"})
                atMost[k] = 50;
        benchmark::RegisterBenchmark(
            ("BM_Burst/" + std::to_string(nodes)).c_str(), BM_Flood,
            "burst" + std::to_string(nodes), atMost,
            std::map<std::string, double>{
                {"registered",
                 double(std::min(nodes, int(DiscoveredNodesNotifier::kMaxUdpNodes) - 1))}})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_Storm", BM_Flood, "storm",
                                 std::map<std::string, double>{{"ui_stall_ms", 100},
                                                               {"output_gap_vs_flush", 3},
                                                               {"ageing_ui_stall_ms", 100},
                                                               {"ageing_output_gap_vs_flush", 3},
                                                               {"rss_over_idle_mb", 64},
                                                               {"rss_after_ageing_vs_idle", 1.3},
                                                               {"aged_out_nodes_left", 0}},
                                 std::map<std::string, double>{})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    // The process's idle figure is the engine's alone (about 20 MB): 1.5x the application's
    // idle (68 MB) allows 34 MB over it, and the engine alone keeps within 1.5x its own.
    benchmark::RegisterBenchmark("BM_Garbage", BM_Flood, "garbage",
                                 std::map<std::string, double>{{"ui_stall_ms", 100},
                                                               {"output_gap_vs_flush", 3},
                                                               {"rss_over_idle_mb", 34},
                                                               {"rss_vs_idle", 1.5}},
                                 std::map<std::string, double>{{"valid_nodes_seen", 100}})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (int hz : {44, 440})
        benchmark::RegisterBenchmark(
            ("BM_DmxInput/" + std::to_string(hz)).c_str(), BM_Flood, "dmx" + std::to_string(hz),
            std::map<std::string, double>{{"output_gap_vs_flush", 3}, {"ui_stall_ms", 50}},
            std::map<std::string, double>{})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
