#include "Pages/Devices/node_log_card.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QtQml>

namespace kl {

NodeLogCardState::NodeLogCardState(std::shared_ptr<TessikLogStream> stream,
                                   std::shared_ptr<TessikLogController> controller, Mac mac,
                                   QObject* parent)
    : QObject(parent), _stream(std::move(stream)), _controller(std::move(controller)), _mac(mac),
      _model(_stream) {
    _model.setMacText(mac.toString());
}

void NodeLogCardState::readSnapshot() {
    if (_reading) return;
    _reading = true;
    emit readingSnapshotChanged();
    _guard.on(_controller->readBleSnapshot(_mac)).then([this](QStringList lines) {
        if (!lines.isEmpty()) _stream->ingestBleSnapshot(_mac, lines);
        _reading = false;
        emit readingSnapshotChanged();
    });
}

static void registerDeviceCardTypes() {
    qmlRegisterUncreatableType<NodeLogCardState>("Kelvora", 1, 0, "NodeLogCardState",
                                                 "made by the node page");
    qmlRegisterUncreatableType<TessikLogEventsModel>("Kelvora", 1, 0, "TessikLogEventsModel",
                                                     "made by the card state");
}
KL_REGISTER_QML(registerDeviceCardTypes)

} // namespace kl
