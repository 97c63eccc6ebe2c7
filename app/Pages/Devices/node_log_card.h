#pragma once
// The state of the node log card: the decoded log lines of one node (newest last) with the
// lines lost on the way and the node's last state reply, and the card's commands (enable for
// 30 s or without limit, disable, ask for the state, read the Bluetooth snapshot). The QML
// (NodeLogCard.qml) only lays it out. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Providers/network/tessik_log.h"

#include <QObject>
#include <memory>

namespace kl {

class NodeLogCardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mac READ macText CONSTANT)
    Q_PROPERTY(QObject* events READ events CONSTANT)
    Q_PROPERTY(bool readingSnapshot READ readingSnapshot NOTIFY readingSnapshotChanged)
public:
    NodeLogCardState(std::shared_ptr<TessikLogStream> stream,
                     std::shared_ptr<TessikLogController> controller, Mac mac,
                     QObject* parent = nullptr);
    QString macText() const { return _mac.toString(); }
    QObject* events() { return &_model; }
    TessikLogEventsModel& model() { return _model; }
    bool readingSnapshot() const { return _reading; }

    Q_INVOKABLE void enableFor(int seconds) { _controller->enable(_mac, seconds); }
    Q_INVOKABLE void disable() { _controller->disable(_mac); }
    Q_INVOKABLE void queryState() { _controller->queryState(_mac); }
    Q_INVOKABLE void readSnapshot();
    Q_INVOKABLE void clear() { _stream->clear(); }

signals:
    void readingSnapshotChanged();

private:
    std::shared_ptr<TessikLogStream> _stream;
    std::shared_ptr<TessikLogController> _controller;
    Mac _mac;
    TessikLogEventsModel _model;
    bool _reading = false;
    FutureGuard _guard;
};

} // namespace kl
