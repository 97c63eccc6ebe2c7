#pragma once
// The state of the node log card: the decoded log lines of one node (newest last) with the
// lines lost on the way and the node's last state reply, and the card's commands (enable for
// 30 s or without limit, disable, level, network logging, boot window, test line, ask for the
// state, read the Bluetooth snapshot). With fan-out on, the commands go to every log-capable
// node; the snapshot always reads this node. The list follows the newest line unless paused
// (lines keep arriving while paused; the list only stops following them). The QML
// (NodeLogCard.qml) only lays it out. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/tessik_log.h"

#include <QObject>
#include <memory>

namespace kl {

class NodeLogCardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mac READ macText CONSTANT)
    Q_PROPERTY(QObject* events READ events CONSTANT)
    Q_PROPERTY(bool readingSnapshot READ readingSnapshot NOTIFY readingSnapshotChanged)
    Q_PROPERTY(bool fanOut READ fanOut WRITE setFanOut NOTIFY fanOutChanged)
    Q_PROPERTY(int level READ level NOTIFY levelChanged)
    // The levels of the "Level:" menu: {value, label, color} for 1 to 5.
    Q_PROPERTY(QVariantList levels READ levels CONSTANT)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    // What the boot window entry holds when it opens.
    Q_PROPERTY(QString bootWindowStart READ bootWindowStart CONSTANT)
    // The short message under the controls; it goes after kMessageTime.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The snapshot is read over the Bluetooth link: only while the node is reached by it.
    Q_PROPERTY(bool snapshotAvailable READ snapshotAvailable NOTIFY snapshotAvailableChanged)
public:
    static constexpr Micros kMessageTime = std::chrono::seconds(4);

    NodeLogCardState(std::shared_ptr<TessikLogStream> stream,
                     std::shared_ptr<TessikLogController> controller, Mac mac,
                     QObject* parent = nullptr,
                     std::shared_ptr<DiscoveredNodesNotifier> registry = nullptr);
    QString macText() const { return _mac.toString(); }
    QObject* events() { return &_model; }
    TessikLogEventsModel& model() { return _model; }
    bool readingSnapshot() const { return _reading; }
    bool fanOut() const { return _fanOut; }
    void setFanOut(bool on);
    int level() const { return _level; }
    QVariantList levels() const;
    bool paused() const { return _paused; }
    QString bootWindowStart() const { return QStringLiteral("60"); }
    QString message() const { return _message; }
    bool snapshotAvailable() const;

    Q_INVOKABLE void enableFor(int seconds) { _controller->enable(target(), seconds); }
    Q_INVOKABLE void disable() { _controller->disable(target()); }
    Q_INVOKABLE void queryState() { _controller->queryState(target()); }
    Q_INVOKABLE void logTest() { _controller->logTest(target()); }
    Q_INVOKABLE void setNetwork(bool on) { _controller->setNetwork(target(), on); }
    Q_INVOKABLE void chooseLevel(int level);
    // The boot window as typed: anything but an integer sends nothing.
    Q_INVOKABLE void sendBootWindow(const QString& text);
    Q_INVOKABLE void readSnapshot();
    Q_INVOKABLE void clear() { _stream->clear(); }
    Q_INVOKABLE void togglePause();
    // The card's list was built: it starts at the newest line.
    Q_INVOKABLE void viewBuilt();

signals:
    void readingSnapshotChanged();
    void fanOutChanged();
    void levelChanged();
    void messageChanged();
    void snapshotAvailableChanged();
    void pausedChanged();
    // The list is to move to its newest line once it is drawn.
    void followNewest();

private:
    std::optional<Mac> target() const { return _fanOut ? std::nullopt : std::optional<Mac>(_mac); }
    void setMessage(const QString& text);
    void follow();

    std::shared_ptr<TessikLogStream> _stream;
    std::shared_ptr<TessikLogController> _controller;
    Mac _mac;
    TessikLogEventsModel _model;
    std::shared_ptr<NodeByMacNotifier> _node; // null without a registry
    bool _reading = false;
    bool _fanOut = false;
    int _level = 3; // not read back from the node
    bool _paused = false;
    int _linesSeen = 0;
    QString _message;
    Timer _messageTimer;
    FutureGuard _guard;
};

} // namespace kl
