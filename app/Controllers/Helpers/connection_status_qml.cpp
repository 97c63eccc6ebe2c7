// The connection status as the QML singleton "ConnectionStatus". Apart from the status itself,
// which the engines below the pages use without the QML engine.
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/qml_registry.h"

#include <QQmlEngine>

namespace kl {

namespace {
void registerConnectionStatusTypes() {
    qmlRegisterSingletonInstance("Kelvora", 1, 0, "ConnectionStatus",
                                 &ConnectionStatusSingleton::instance());
}
} // namespace
KL_REGISTER_QML(registerConnectionStatusTypes)

} // namespace kl
