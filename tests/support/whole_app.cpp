/*
 * Runs the complete application inside the test process, against a local cloud and a UDP node, and
 * drives its window with mouse events. SetUp() redirects the home folder and the settings;
 * startApp() then brings up the node, the account, the optional virtual clock, the host and the
 * application, in that order. A failed step leaves its reason in _error, and TearDown() releases
 * whatever exists by then. Waits spin the event loop on the calling thread, so this code belongs
 * on the UI thread.
 */
#include "support/whole_app.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/platform_channels.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/Network/engine_worker_thread.h"
#include "Pages/Root/kelvora_app.h"
#include "Providers/core/state_container.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "cloud_plugins.h"
#include "kl_application.h"
#include "kl_channels.h"
#include "support/qt_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace kltest {

// The host's side of the application as the `kelvora` program gives it: a window, a QML
// engine and message channels with the real cloud plugins on them.
class WholeAppHost : public kl::engine::AppHost {
public:
    WholeAppHost() {
        win.resize(1280, 720);
        kl::host::cloud::registerCloudFirestore(&channels);
        kl::host::cloud::registerCloudAuth(&channels);
        kl::host::cloud::registerCloudCore(&channels);
        kl::host::cloud::registerCloudStorage(&channels);
    }
    QQmlEngine* qmlEngine() override { return &engine; }
    QQuickWindow* window() override { return &win; }
    kl::engine::BinaryMessenger* messenger() override { return &channels; }
    QStringList arguments() const override { return {}; }
    QString assetsPath() const override { return {}; }
    void setExitRequestHandler(ExitRequestHandler h) override { exitHandler = std::move(h); }
    void setTeardownHandler(std::function<void()> h) override { teardown = std::move(h); }

    QQmlEngine engine;
    QQuickWindow win;
    kl::engine::BinaryMessenger channels;
    ExitRequestHandler exitHandler;
    std::function<void()> teardown;
};

// Defined here, where WholeAppHost is a complete type: the unique_ptr that holds it needs that to
// destroy it.
WholeAppTest::WholeAppTest() = default;
WholeAppTest::~WholeAppTest() = default;

void WholeAppTest::SetUp() {
    LocalCloudTest::SetUp();
    ASSERT_TRUE(_home.isValid());
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing; TearDown() relies on the difference to unset or restore it.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
        _savedEnv.emplace_back(v, qgetenv(v));
    qputenv("HOME", _home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", _home.filePath(".config").toUtf8());
    qputenv("XDG_DATA_HOME", _home.filePath(".local/share").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", _home.filePath("Documents").toUtf8());
    QDir(_home.path()).mkpath("Documents");
    kl::setPreferencesPath(_home.filePath("prefs.ini"));
    auto& p = kl::preferences();
    cloud().writeCloudSettings(p);
    // Online: the reachability check reaches the local cloud.
    p.setValue("connectivity-check-host", "127.0.0.1");
    p.setValue("connectivity-check-port", cloud().port());
    // As the isolated run sets the engine: loopback is its network, the node's address its
    // poll address, the standard port.
    p.setValue("engine-allow-loopback", true);
    p.setValue("engine-bind-address", "127.0.0.1");
    p.setValue("engine-port", 6454);
    p.setValue("engine-broadcast-address", nodeOptions.address);
    p.setValue("ver_12_info_shown", true);
    kl::toastMessenger().clear();
}

void WholeAppTest::TearDown() {
    // The application's shutdown waits on its clock.
    if (_clock && !_follower) followRealTime();
    // The teardown handler runs with the messenger still set. The messenger is then cleared before
    // the host goes, because the channels it points to are a member of the host.
    if (_host) {
        if (_host->teardown) _host->teardown();
        kl::setPlatformMessenger(nullptr);
        _host.reset();
    }
    // The follower's callback dereferences _clock, so the timer must go first.
    _follower.reset();
    // Puts the shared engine configuration back, or the next test would inherit the inline
    // spawner. There is a saved copy only if startApp() reached virtual time.
    if (_savedEngineConfig)
        kl::artnetEngineProviderConfig() = *std::exchange(_savedEngineConfig, {});
    _clock.reset();
    if (_node) _node->stop();
    _node.reset();
    if (_standIn) {
        _standIn->kill();
        _standIn->waitForFinished(5000);
        _standIn.reset();
    }
    kl::toastMessenger().clear();
    kl::setPreferencesPath(QString());
    for (const auto& [k, v] : _savedEnv)
        if (v.isNull())
            qunsetenv(k);
        else
            qputenv(k, v);
}

bool WholeAppTest::startApp() {
    // Written again because the test may have changed nodeOptions since SetUp() stored the
    // address.
    kl::preferences().setValue("engine-broadcast-address", nodeOptions.address);
    WireNodeOptions own = nodeOptions;
    if (standInArguments) {
        own.address = QStringLiteral("127.0.0.3");
        own.answerPolls = false;
    }
    _node = std::make_unique<WireNode>(own);
    if (!_node->start()) {
        _error = "the node: " + _node->error();
        return false;
    }
    if (standInArguments && !startStandIn()) return false;
    const QString email = QStringLiteral("journey@example.com");
    const QJsonObject user = cloud().signUp(email, QStringLiteral("secret1"));
    _uid = user.value("localId").toString();
    if (_uid.isEmpty()) {
        _error = "no sign-up: " + cloud().serverLog();
        return false;
    }
    // The account's user record, as the sign-up page makes it.
    const auto made = cloud().call(
        "POST", "/api/users/create-user",
        QJsonDocument(QJsonObject{{"id", _uid}, {"email", email}}).toJson(QJsonDocument::Compact),
        user.value("idToken").toString().toUtf8());
    if (made.status != 200) {
        _error = QStringLiteral("no user record: %1 %2")
                     .arg(made.status)
                     .arg(QString::fromUtf8(made.body));
        return false;
    }

    if (virtualTime) {
        // The worker on the UI thread, on the application's clock.
        _clock = std::make_unique<kl::ScopedVirtualClock>();
        // The wall time is today's: the cloud's tokens are stamped with it.
        (*_clock)->setNow(std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now()));
        _savedEngineConfig = kl::artnetEngineProviderConfig();
        kl::artnetEngineProviderConfig().spawner = kl::spawnEngineInline;
        followRealTime();
    }
    _host = std::make_unique<WholeAppHost>();
    kl::setPlatformMessenger(&_host->channels);
    bool signedIn = false;
    // Signing in is called from the continuation of initializeApp, so it starts only once that has
    // finished. unwrap() flattens the nested result, so signedIn turns true when the sign-in
    // itself has completed.
    kl::invokePlatform(kl::pluginChannel("firebase_core"), "initializeApp",
                       kl::CloudOptions::fromSettings().toMap())
        .then([&](const QVariant&) {
            return kl::invokePlatform(kl::pluginChannel("firebase_auth"),
                                      "signInWithEmailAndPassword",
                                      QVariantMap{{"email", email}, {"password", "secret1"}});
        })
        .unwrap()
        .then([&](const QVariant&) { signedIn = true; });
    if (!waitFor([&] { return signedIn; }, 15000)) {
        _error = "no sign-in";
        return false;
    }
    _host->win.show();
    kl::runApplication(_host.get());
    if (!waitFor([] { return kl::runningApplication() != nullptr; })) {
        _error = "the application did not start";
        return false;
    }
    if (!waitFor([&] { return app().navigator()->currentName() == "home"; }, 60000)) {
        _error = "not on the home page: " + app().navigator()->currentName();
        return false;
    }
    // The engine is on the node's network: its polls reach the node.
    if (standInArguments) {
        // The test's own node gets no polls in this case, so the proof is taken from the
        // application's side: a node in its discovered list.
        if (!waitFor([&] { return container().read(kl::discoveredNodesProvider)->count() > 0; },
                     15000)) {
            _error = "the stand-in node never answered the engine: " + standInOutput();
            return false;
        }
    } else if (!waitFor([&] { return _node->polls() > 0; }, 15000)) {
        _error = "the engine never polled the node";
        return false;
    }
    return true;
}

bool WholeAppTest::startStandIn() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        _error = "no python3 for the stand-in node";
        return false;
    }
    _standIn = std::make_unique<QProcess>();
    _standIn->setProcessChannelMode(QProcess::MergedChannels);
    _standIn->start(python, QStringList{LocalCloud::sourceDir() + "/scripts/fake-node.py",
                                        "--address", nodeOptions.address} +
                                *standInArguments);
    // It says so once it answers.
    if (!waitFor([&] { return standInOutput().contains("fake node"); }, 10000)) {
        _error = "the stand-in node did not start: " + standInOutput();
        return false;
    }
    return true;
}

// readAll() empties the process buffer, so each call appends what is new and returns the whole
// text so far.
QString WholeAppTest::standInOutput() {
    if (_standIn) _standInOutput += QString::fromUtf8(_standIn->readAll());
    return _standInOutput;
}

// Replaces any previous follower, so two timers never push the same clock. Each tick moves the
// clock by the real time measured since the last one, not by the 1 ms interval: a tick that comes
// after 7 ms advances it 7 ms, so a busy event loop does not make it fall behind.
void WholeAppTest::followRealTime() {
    auto* timer = new QTimer;
    _follower.reset(timer);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [this, since] {
        const auto elapsed = std::chrono::nanoseconds(since->nsecsElapsed());
        // Restarted before the advance, so the time spent in application timers that fire inside
        // it counts towards the next tick.
        since->restart();
        (*_clock)->advance(std::chrono::duration_cast<std::chrono::microseconds>(elapsed));
    });
    timer->start();
}

kl::VirtualClock& WholeAppTest::clock() {
    return **_clock;
}

void WholeAppTest::holdClock() {
    _follower.reset();
}

// Small steps let datagrams travel between timers, where one large jump would leave no event pass
// in between. A move of 2500 microseconds in steps of 1000 goes 1000, 1000, 500. The step must be
// above zero or the loop would not end, and the clock must be held, or the follower would add real
// time during the event passes.
void WholeAppTest::advance(std::chrono::microseconds by, std::chrono::microseconds step) {
    while (by > std::chrono::microseconds(0)) {
        const auto next = std::min(step, by);
        (*_clock)->advance(next);
        by -= next;
        // The worker's datagrams are on their way to the node, and the node's replies back.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

kl::Kelvora& WholeAppTest::app() {
    return *kl::runningApplication();
}

kl::ProviderContainer& WholeAppTest::container() {
    return kl::appContainer();
}

QQuickWindow& WholeAppTest::window() {
    return _host->win;
}

// Searches depth first, a parent before its children, so with a repeated name the first in
// childItems() order wins. An invisible item ends the search of its whole branch.
QQuickItem* WholeAppTest::findVisible(const QString& name, QQuickItem* root) {
    if (!root) root = window().contentItem();
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findVisible(name, c)) return f;
    return nullptr;
}

QQuickItem* WholeAppTest::waitForItem(const QString& name, int timeoutMs) {
    QQuickItem* found = nullptr;
    waitFor([&] { return (found = findVisible(name)) != nullptr; }, timeoutMs);
    return found;
}

// Only x is tested: a negative one stands for the centre, so an item of 40 by 30 is clicked at
// (20, 15) by default. The point is mapped to the scene because QTest expects window coordinates.
void WholeAppTest::click(QQuickItem* item, QPointF at) {
    if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
    QTest::mouseClick(&window(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

// The start is left out of the points because the press happens there, and the last point is the
// end of the drag. From (0, 0) to (100, 0) in 4 steps gives x = 25, 50, 75 and 100.
void WholeAppTest::drag(QQuickItem* item, QPointF from, QPointF to, int steps, int msPerStep) {
    std::vector<QPointF> points;
    for (int i = 1; i <= steps; ++i)
        points.push_back(from + (to - from) * (double(i) / steps));
    dragThrough(item, from, points, msPerStep);
}

// Each point is mapped just before its event, so if the item itself moves during the drag, the
// points move with it. The after callback runs with the button still down, once events have been
// spun for that move. With no points the button is released where it was pressed.
void WholeAppTest::dragThrough(QQuickItem* item, QPointF from, const std::vector<QPointF>& points,
                               int msPerStep, const std::function<void(std::size_t)>& after) {
    QTest::mousePress(&window(), Qt::LeftButton, {}, item->mapToScene(from).toPoint());
    spin(msPerStep);
    for (std::size_t i = 0; i < points.size(); ++i) {
        QTest::mouseMove(&window(), item->mapToScene(points[i]).toPoint());
        spin(msPerStep);
        if (after) after(i);
    }
    const QPointF last = points.empty() ? from : points.back();
    QTest::mouseRelease(&window(), Qt::LeftButton, {}, item->mapToScene(last).toPoint());
    spin(msPerStep);
}

// A span of 0 returns without processing any events.
void WholeAppTest::spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// frames() returns a copy, so ok runs without the node's lock while the receiving thread goes on
// recording.
bool WholeAppTest::waitForFrames(const std::function<bool(const WireRecording&)>& ok,
                                 int timeoutMs) {
    return waitFor([&] { return ok(_node->frames()); }, timeoutMs);
}

} // namespace kltest
