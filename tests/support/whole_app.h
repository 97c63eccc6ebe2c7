#pragma once
// The whole application as a user has it, for journeys through it: the root page on a window
// of 1280x720, the real providers over a real SQLite file in a home folder of the test's own,
// signed in to the local cloud through the host's cloud plugins, and the Art-Net engine (its
// network worker on a thread of its own) on 127.0.0.1:6454, polling 127.0.0.2 where the test's
// node (wire_node.h) answers and records every ArtDmx, as `scripts/run.sh --isolated` runs it.
// It is driven with real pointer events on the window.
//
//   class MyJourney : public kltest::WholeAppTest {};
//   TEST_F(MyJourney, ...) {
//       ASSERT_TRUE(startApp()) << startError();
//       app().navigator()->currentName();      // "home"
//       drag(item, from, to, 20);               // mouse press, moves, release
//       node().frames();                        // what the rig received
//   }
//
// The engine binds the fixed Art-Net port, so a suite of these takes ctest's loopback lock and
// runs in a network namespace of its own. The clock is the real one: the worker flushes on its
// own thread, so journeys assert values and order, which cannot race, not timing. UI thread.
//
// On virtual time (virtualTime set before startApp()), the application's clock is the test's:
// its timers, the show players' and the network worker's (which then runs on the UI thread)
// wait for it. It follows real time while the application starts and while the test waits,
// until the test takes it (holdClock()); from then on time moves only with advance(), so a
// journey can put a step at an exact moment of a show.
//
//   virtualTime = true;
//   ASSERT_TRUE(startApp());
//   ...                                     // pages open, a show starts, as in real time
//   holdClock();
//   advance(1480ms);                        // 20 ms before the show's next scene

#include "Controllers/Helpers/clock.h"
#include "Providers/network/artnet_engine_provider.h"
#include "support/local_cloud.h"
#include "support/wire_node.h"

#include <QPointF>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kl {
class Kelvora;
class ProviderContainer;
} // namespace kl

namespace kltest {

class WholeAppHost;

class WholeAppTest : public LocalCloudTest {
protected:
    static constexpr auto kFlush = std::chrono::milliseconds(25); // the engine's default

    WholeAppTest();
    ~WholeAppTest() override;

    void SetUp() override;
    void TearDown() override;

    // The node the engine polls; its options may be changed before startApp().
    WireNodeOptions nodeOptions;
    WireNode& node() { return *_node; }
    // When set before startApp(), the stand-in node a user runs (scripts/fake-node.py, with
    // these arguments) answers on nodeOptions.address, where the engine polls, in place of the
    // test's node; the test's node then listens, unpolled and silent, on 127.0.0.3.
    std::optional<QStringList> standInArguments;
    // What the stand-in printed so far (its output and errors).
    QString standInOutput();

    // Starts the node, signs the user in on a fresh database, runs the application and waits
    // for the home page and for the engine's first poll to reach the node. False with
    // startError() otherwise.
    bool startApp();
    // The application's clock on virtual time (see above); only with virtualTime.
    bool virtualTime = false;
    kl::VirtualClock& clock();
    // Stops the virtual clock following real time: it moves only with advance() from here on.
    void holdClock();
    // Moves the held virtual clock on by `by` in steps of `step`, spinning events after each
    // (the worker's datagrams go out and reach the node as they come due).
    void advance(std::chrono::microseconds by,
                 std::chrono::microseconds step = std::chrono::milliseconds(1));
    QString startError() const { return _error; }

    kl::Kelvora& app();
    kl::ProviderContainer& container();
    QQuickWindow& window();
    QString uid() const { return _uid; }
    QString homePath() const { return _home.path(); }

    // A visible item by object name under the root page (or under `root`).
    QQuickItem* findVisible(const QString& name, QQuickItem* root = nullptr);
    // Waits (spinning events) for a visible item by object name.
    QQuickItem* waitForItem(const QString& name, int timeoutMs = 10000);
    // Real pointer input on the window, at points of an item's own coordinates.
    void click(QQuickItem* item, QPointF at = {-1, -1});
    void drag(QQuickItem* item, QPointF from, QPointF to, int steps, int msPerStep = 16);
    // Presses at `from`, then moves through the given points (each held for msPerStep of real
    // time, events spinning), then releases at the last; calls `after` after each move.
    void dragThrough(QQuickItem* item, QPointF from, const std::vector<QPointF>& points,
                     int msPerStep, const std::function<void(std::size_t)>& after = {});
    // Spins the event loop for a span of real time.
    static void spin(int ms);
    // Waits for the node to have received frames that satisfy `ok`.
    bool waitForFrames(const std::function<bool(const WireRecording&)>& ok, int timeoutMs);

private:
    bool startStandIn();
    void followRealTime();

    QTemporaryDir _home;
    std::vector<std::pair<const char*, QByteArray>> _savedEnv;
    std::unique_ptr<WireNode> _node;
    std::unique_ptr<QProcess> _standIn;
    QString _standInOutput;
    std::unique_ptr<WholeAppHost> _host;
    QString _uid, _error;
    std::unique_ptr<kl::ScopedVirtualClock> _clock;
    std::unique_ptr<QObject> _follower; // moves the virtual clock with real time
    std::optional<kl::ArtnetEngineProviderConfig> _savedEngineConfig;
};

} // namespace kltest
