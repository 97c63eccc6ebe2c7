// The device pages' types for QML, and the singleton "DevicePages" their route files build
// their states with, over the application's container.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Devices/device_list_page.h"
#include "Pages/Devices/device_pages.h"
#include "Pages/Devices/rdm_device_page.h"
#include "Pages/Devices/rdm_tools_page.h"

#include <QtQml>

namespace kl {

// Factory that QML route files call to get a page state wired to the application's container and
// navigator. It is declared in a source file, so its Q_OBJECT code comes from the .moc include at
// the bottom.
class DevicePagesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Each state belongs to `owner` (its route) and goes with it.
    Q_INVOKABLE QObject* listState(QObject* owner) {
        // The parent also settles ownership towards QML: the engine may garbage-collect a
        // parentless object returned from an invokable, but not one that has a parent.
        return new DeviceListPageState(defaultDeviceListServices(appContainer()), owner);
    }
    Q_INVOKABLE QObject* configState(QObject* owner, const QString& mac, int initialTab) {
        // Text that does not parse as a MAC opens the broadcast page. initialTab then counts in
        // the shorter list, where 0 is Tools and not Network.
        return new DeviceConfigPageState(Mac::tryParse(mac).value_or(Mac::broadcast), initialTab,
                                         defaultDevicePageServices(appContainer()), owner);
    }
    Q_INVOKABLE QObject* rdmToolsState(QObject* owner, const QString& mac, int transport,
                                       const QString& uid, const QString& label) {
        RdmToolsPageState::Services s;
        s.container = &appContainer();
        s.pop = [] {
            if (auto* nav = AppNavigator::instance()) nav->pop();
        };
        s.toast = [](const QString& t) { toast(t); };
        // The uid travels as decimal text; toLongLong turns anything else into 0.
        const NodeId node{Mac::tryParse(mac).value_or(Mac::broadcast), TransportType(transport)};
        return new RdmToolsPageState(node, RDMUid(uid.toLongLong()), label, s, owner);
    }
    Q_INVOKABLE QObject* rdmDeviceState(QObject* owner, const QString& mac, int transport,
                                        const QString& uid, const QString& label) {
        RdmDevicePageState::Services s;
        s.container = &appContainer();
        // Borrowed for its navigation only: push then goes through devicePageUrl, so this page can
        // open just the routes listed there. The lambdas capture nothing and can outlive this
        // local.
        const DevicePageServices pages = defaultDevicePageServices(appContainer());
        s.pop = pages.pop;
        s.push = pages.push;
        const NodeId node{Mac::tryParse(mac).value_or(Mac::broadcast), TransportType(transport)};
        return new RdmDevicePageState(node, RDMUid(uid.toLongLong()), label, s, owner);
    }
    Q_INVOKABLE QObject* routingState(QObject* owner) {
        return new UniverseRoutingPageState(defaultDevicePageServices(appContainer()), owner);
    }
};

// Uncreatable types can be named in QML, for instance as a property's type, but an attempt to
// instantiate one fails with the given reason.
static void registerDevicePageTypes() {
    const char* why = "made by the page's route";
    qmlRegisterUncreatableType<DeviceListPageState>("Kelvora", 1, 0, "DeviceListPageState", why);
    qmlRegisterUncreatableType<DeviceConfigPageState>("Kelvora", 1, 0, "DeviceConfigPageState",
                                                      why);
    qmlRegisterUncreatableType<UniverseRoutingPageState>("Kelvora", 1, 0,
                                                         "UniverseRoutingPageState", why);
    qmlRegisterUncreatableType<RdmDevicePageState>("Kelvora", 1, 0, "RdmDevicePageState", why);
    qmlRegisterUncreatableType<RdmToolsPageState>("Kelvora", 1, 0, "RdmToolsPageState", why);
    // The engine calls this factory when the singleton is first used and then owns the object,
    // hence no parent.
    qmlRegisterSingletonType<DevicePagesObject>(
        "Kelvora", 1, 0, "DevicePages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DevicePagesObject; });
}
KL_REGISTER_QML(registerDevicePageTypes)

} // namespace kl

#include "device_pages_registration.moc"
