// Start-up of kelvora: the time from starting the program to its first frame on screen, and
// its resident memory at that frame and 2 s later, each against the toolkit's floor in the same
// iterations: a bare Qt Quick Controls window (bench_bare_quick_window) started the same way.
// Under Xvfb when it is installed (the renderer is then chosen the way it is on a desktop
// without a GPU), else offscreen. Under Xvfb every program is timed the same way, from the X
// server's side: to the first damage of its window after the map whose contents are not one
// colour (x_first_frame.h), so a window mapped transparent or a black first frame does not
// count, and no program is timed by what it traces of itself. Offscreen, the programs' own
// first-frame trace is the clock.
//
// Two starts: a first one (the welcome and sign-in pages) and a signed-in user's (the home
// page, against the local cloud, after a first start that made the database).
//
// Five iterations, each a start of kelvora and one of the floor; the figures are medians.
// Targets: the first frame at most 1.1x the floor's (floor_ratio); resident memory 2 s after
// it no more than it stands at against the floor's (floor_rss_ratio: 1.4x for a first start,
// 1.6x signed in, with the cloud client that start uses, 1.25x with OpenGL forced); and no
// growth while the application sits on its first page (from 2 s to 4 s). Run it inside a private
// network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_startup'
#include "bench_ratio.h"
#include "x_first_frame.h"

#ifdef KL_BENCH_SIGNED_IN
#include "support/local_cloud.h"

#include <QJsonDocument>
#include <QJsonObject>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

double rssMbOf(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const auto fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(getpagesize()) / 1048576.0
                             : -1;
}

// An X server of our own for the run, if Xvfb is installed. Benchmarks run side by side,
// each in a network namespace of its own, and only the server's lock file (/tmp/.X<n>-lock) is
// shared between them: a number is ours once the lock names our server and it answers there;
// a server that lost the number to another one ends at once, and the next number is tried.
// -noreset: by default the server rebuilds itself whenever its last client leaves, which is
// after every start timed here, and refuses connections meanwhile. On busy cores the next
// start's watch then came while it rebuilt, could not connect, and the start counted as one
// without a first frame; the rebuild also ran beside the next program's start.
class Display {
public:
    Display() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        for (int n = 90 + int(getpid() % 40); n < 140; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
            const QString name = QStringLiteral(":%1").arg(n);
            _server.setStandardOutputFile(QProcess::nullDevice());
            _server.setStandardErrorFile(QProcess::nullDevice());
            _server.start(xvfb, {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-noreset")});
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000 && _server.state() != QProcess::NotRunning) {
                if (holdsLock(n) && answers(name)) {
                    _name = name;
                    return;
                }
                _server.waitForFinished(10);
            }
            if (_server.state() != QProcess::NotRunning) {
                _server.kill();
                _server.waitForFinished();
            }
        }
    }
    ~Display() {
        if (_server.state() != QProcess::NotRunning) {
            _server.terminate();
            _server.waitForFinished(3000);
        }
    }
    // Empty when there is no X server: the programs then run offscreen.
    const QString& name() const { return _name; }

private:
    // The lock file names the process that holds the number.
    bool holdsLock(int n) const {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
        return lock.open(QIODevice::ReadOnly) &&
               lock.readAll().trimmed().toLongLong() == _server.processId();
    }
    static bool answers(const QString& name) {
        xcb_connection_t* c = xcb_connect(name.toLatin1().constData(), nullptr);
        const bool ok = c && !xcb_connection_has_error(c);
        if (c) xcb_disconnect(c);
        return ok;
    }

    QProcess _server;
    QString _name;
};

Display& display() {
    static Display d;
    return d;
}

struct Start {
    double mapMs = -1;    // to the first frame that is not one colour
    double windowMs = -1; // to the map of the first window (under Xvfb)
    double rssFirst = -1; // MB at that moment (ours only)
    double rss2s = -1;    // MB 2 s later
    double rss4s = -1;    // MB 4 s later (ours only): sitting on the page it then shows
};

QProcessEnvironment baseEnvironment(const QString& home) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QUICK_BACKEND");
    env.remove("QSG_RHI_BACKEND");
    if (display().name().isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display().name());
    }
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home);
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_CACHE_HOME");
    return env;
}

void stop(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

double msSince(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

// The first frame and the first map as the X server saw them.
void xSideTimes(klbench::XFirstFrameWatch& watch, std::chrono::steady_clock::time_point t0,
                Start& s) {
    if (const auto at = watch.waitFirstFrame(std::chrono::seconds(20))) s.mapMs = msSince(t0, *at);
    if (const auto at = watch.mapped()) s.windowMs = msSince(t0, *at);
}

// A program that traces its first frame the way kelvora does: kelvora with the renderer it
// chooses itself, or with OpenGL forced (how it started before it chose), or the bare window.
// settle: also sample 4 s after the first frame (the page it then sits on).
// home: a prepared home folder (a signed-in user's), or none for a fresh one.
std::optional<Start> startTraced(const char* program, bool forceOpenGl, bool settle,
                                 const QString& home = {}) {
    QTemporaryDir fresh;
    const QDir dir(home.isEmpty() ? fresh.path() : home);
    const QString trace = dir.filePath("trace.txt");
    QFile::remove(trace);
    auto env = baseEnvironment(dir.path());
    if (forceOpenGl) env.insert("QSG_RHI_BACKEND", "opengl");
    env.insert("KELVORA_HOST_TRACE", trace);
    env.insert("KELVORA_PREFERENCES", dir.filePath("prefs.ini"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    // Nothing reads a pipe while the start is watched (no event loop runs here): a program
    // that wrote more than a pipe holds would wait on its write and never show a frame. Its
    // output goes to a file, which also says why when a start shows none.
    const QString out = dir.filePath("output.txt");
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(out);
    std::optional<klbench::XFirstFrameWatch> watch;
    if (!display().name().isEmpty()) watch.emplace(display().name().toStdString());
    if (watch && !watch->ok()) {
        std::fprintf(stderr, "%s: the first-frame watch did not start: %s\n", program,
                     watch->error().c_str());
        return std::nullopt;
    }
    QElapsedTimer t;
    t.start();
    const auto t0 = std::chrono::steady_clock::now();
    p.start(QString::fromUtf8(program), {});
    Start s;
    // Under X the server's first frame is the clock: this process sleeps until the watch sees
    // it instead of reading the trace beside the start it times, on the same pinned cores.
    if (watch) watch->waitFirstFrame(std::chrono::seconds(20));
    // The program's own trace gives its memory at its first frame (and, offscreen, the time).
    bool traced = false;
    while (t.elapsed() < 20000 && p.state() != QProcess::NotRunning) {
        QFile f(trace);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            if (text.contains("shown\n") && text.contains("rss_kb ")) {
                if (!watch) s.mapMs = double(t.nsecsElapsed()) / 1e6;
                const int at = text.indexOf("rss_kb ");
                s.rssFirst = text.mid(at + 7).split('\n').first().toDouble() / 1024.0;
                traced = true;
                break;
            }
        }
        QThread::usleep(watch ? 1000 : 200);
    }
    if (watch && traced) xSideTimes(*watch, t0, s);
    if (s.mapMs < 0) {
        const bool ended = p.state() == QProcess::NotRunning;
        stop(p);
        QFile said(out), traceFile(trace);
        said.open(QIODevice::ReadOnly);
        traceFile.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "%s: no first frame (%s, exit %d); its trace:\n%s\nits output:\n%s\n",
                     program, ended ? "it ended" : "it was still running", p.exitCode(),
                     traceFile.readAll().constData(), said.readAll().right(4000).constData());
        return std::nullopt;
    }
    QThread::msleep(2000);
    s.rss2s = rssMbOf(p.processId());
    if (settle) {
        QThread::msleep(2000);
        s.rss4s = rssMbOf(p.processId());
    }
    stop(p);
    return s;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration starts the application and then the bare window; every figure is the median
// over the iterations (a start that a busy core delayed once does not move it). `rssLimit`: the
// most the application's memory at 2 s may be against the bare window's, as it stands for this
// kind of start (it must not grow).
void runStartup(benchmark::State& state, bool forceOpenGl, double rssLimit,
                const QString& home = {}) {
    std::vector<double> map, window, first, later, growth, bareMap, bareWindow, bareRss;
    for (auto _ : state) {
        const auto s = startTraced(KELVORA_BIN, forceOpenGl, true, home);
        if (!s) {
            state.SkipWithError("no first frame");
            return;
        }
        state.SetIterationTime(s->mapMs / 1000.0);
        map.push_back(s->mapMs);
        window.push_back(s->windowMs);
        first.push_back(s->rssFirst);
        later.push_back(s->rss2s);
        growth.push_back(s->rss4s - s->rss2s);
        if (const auto b = startTraced(BARE_QUICK_BIN, forceOpenGl, false)) {
            bareMap.push_back(b->mapMs);
            bareWindow.push_back(b->windowMs);
            bareRss.push_back(b->rss2s);
        }
    }
    const bool x = !display().name().isEmpty();
    state.counters["rss_first_frame_MB"] = medianOf(first);
    state.counters["rss_2s_MB"] = medianOf(later);
    // From the first frame the logo gives way to the first page; from 2 s to 4 s the
    // application sits on that page, and its memory should not grow.
    state.counters["rss_after_first_frame_MB"] = medianOf(later) - medianOf(first);
    state.counters["rss_growth_on_page_MB"] = medianOf(growth);
    state.counters["xvfb"] = x ? 1 : 0;
    state.counters["first_frame_ms"] = medianOf(map);
    if (x) state.counters["window_map_ms"] = medianOf(window);
    if (!bareMap.empty()) {
        state.counters["bare_map_ms"] = medianOf(bareMap);
        state.counters["bare_rss_2s_MB"] = medianOf(bareRss);
        if (x) state.counters["bare_window_map_ms"] = medianOf(bareWindow);
        state.counters["floor_ratio"] = medianOf(map) / medianOf(bareMap);
        klbench::atMost(state, "floor_ratio", 1.1);
        if (medianOf(bareRss) > 0) {
            state.counters["floor_rss_ratio"] = medianOf(later) / medianOf(bareRss);
            klbench::atMost(state, "floor_rss_ratio", rssLimit);
        }
    }
}

// The renderer kelvora chooses for this machine.
void BM_StartupToFirstFrame(benchmark::State& state) {
    runStartup(state, false, 1.4);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// OpenGL forced: what the start cost before the renderer was chosen.
void BM_StartupOpenGlForced(benchmark::State& state) {
    runStartup(state, true, 1.25);
}
BENCHMARK(BM_StartupOpenGlForced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef KL_BENCH_SIGNED_IN
// A user who signed in on an earlier run: the local cloud holds the account, the home folder
// its session, settings and database, made by one start that is not timed. The application then
// opens on the home page, as it does for most of a technician's starts.
class SignedInHome {
public:
    SignedInHome() {
        if (!_cloud.start()) {
            _error = QStringLiteral("the local cloud did not start: ") + _cloud.error();
            return;
        }
        const QJsonObject user =
            _cloud.signUp(QStringLiteral("bench@example.com"), QStringLiteral("bench-secret-1"));
        if (user.isEmpty()) {
            _error = QStringLiteral("the sign-up failed");
            return;
        }
        // The user's record, as the application's own sign-up makes it: without one the
        // welcome page signs the session out.
        const QByteArray body = QJsonDocument(QJsonObject{{"id", user.value("localId").toString()},
                                                          {"email", "bench@example.com"}})
                                    .toJson(QJsonDocument::Compact);
        if (_cloud
                .call("POST", "/api/users/create-user", body,
                      user.value("idToken").toString().toUtf8())
                .status != 200) {
            _error = QStringLiteral("the user's record could not be made");
            return;
        }
        QProcess settings;
        settings.start(kltest::LocalCloud::nodeExecutable(),
                       {kltest::LocalCloud::sourceDir() + "/tools/local-cloud/write-settings.js",
                        "--ini", QDir(_home.path()).filePath("prefs.ini"), "--base-url",
                        _cloud.baseUrl(), "--engine-loopback", "on"});
        if (!settings.waitForFinished(15000) || settings.exitCode() != 0) {
            _error = QStringLiteral("the settings could not be written");
            return;
        }
        // The session as the application keeps it (owner-only, in its config folder).
        const QString folder = QDir(_home.path()).filePath(".config/Kelvora/Kelvora");
        QDir().mkpath(folder);
        QJsonObject session{{"version", 1},
                            {"apiKey", "local-cloud"},
                            {"secureTokenUrl", _cloud.secureTokenUrl()},
                            {"uid", user.value("localId").toString()},
                            {"email", "bench@example.com"},
                            {"displayName", ""},
                            {"emailVerified", true},
                            {"refreshToken", user.value("refreshToken").toString()}};
        QFile f(folder + "/cloud_session.json");
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(QJsonDocument(session).toJson(QJsonDocument::Compact)) < 0) {
            _error = QStringLiteral("the session could not be written");
            return;
        }
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The first start after the sign-in makes the database and downloads the account; it
        // is not what is timed. It must keep the session: a start that lost it is signed out.
        if (!startTraced(KELVORA_BIN, false, true, _home.path())) {
            _error = QStringLiteral("the first signed-in start showed no frame");
            return;
        }
        if (!QFileInfo::exists(f.fileName())) _error = QStringLiteral("the session was not kept");
    }
    QString path() const { return _home.path(); }
    const QString& error() const { return _error; }
    // Requests the cloud has answered: a signed-in start refreshes its token and reads.
    QString log() { return _cloud.serverLog(); }

private:
    kltest::LocalCloud _cloud;
    QTemporaryDir _home;
    QString _error;
};

// The usual start: signed in, the home page, no show open.
void BM_StartupSignedIn(benchmark::State& state) {
    static SignedInHome home;
    if (!home.error().isEmpty()) {
        static const std::string why = home.error().toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    // With the cloud client a signed-in start needs.
    runStartup(state, false, 1.6, home.path());
}
BENCHMARK(BM_StartupSignedIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
