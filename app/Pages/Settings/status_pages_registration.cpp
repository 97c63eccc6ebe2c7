// The status pages' types for QML, and the singleton "StatusPages" their route files build
// their states with, over the application's container.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Settings/sync_status_page.h"
#include "Pages/Settings/upload_status_page.h"
#include "Providers/core/state_container.h"

#include <QtQml>

namespace kl {

class StatusPagesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Each state belongs to `owner` (its route) and goes with it.
    Q_INVOKABLE QObject* syncStatusState(QObject* owner) {
        return new SyncStatusPageState(defaultSyncStatusServices(appContainer()), owner);
    }
    Q_INVOKABLE QObject* uploadStatusState(QObject* owner) {
        return new UploadStatusPageState(defaultUploadStatusServices(appContainer()), owner);
    }
};

static void registerStatusPageTypes() {
    qmlRegisterUncreatableType<SyncStatusPageState>("Kelvora", 1, 0, "SyncStatusPageState",
                                                    "made by the page's opener");
    qmlRegisterUncreatableType<UploadStatusPageState>("Kelvora", 1, 0, "UploadStatusPageState",
                                                      "made by the page's opener");
    qmlRegisterSingletonType<StatusPagesObject>(
        "Kelvora", 1, 0, "StatusPages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new StatusPagesObject; });
}
KL_REGISTER_QML(registerStatusPageTypes)

} // namespace kl

#include "status_pages_registration.moc"
