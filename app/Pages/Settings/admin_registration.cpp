// The admin page's and the icon test page's types for QML, and AdminPages, the QML face of
// their openers (the settings page's long presses call AdminPages.openAdmin() and
// AdminPages.openIconTest()).
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Settings/admin_access.h"
#include "Pages/Settings/admin_node_tabs.h"
#include "Pages/Settings/drift_debug_page.h"
#include "Views/Fonts/kl_fonts.h"

#include <QtQml>

namespace kl {

class AdminPages : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void openAdmin() { openAdminPage(); }
    Q_INVOKABLE void openIconTest() { openIconTestPage(); }
    // The icon test page's rows: {name, url}, in the glyph map's order.
    Q_INVOKABLE QVariantList iconEntries() const {
        QVariantList out;
        for (const auto& [name, url] : OrvanIcons::iconMap())
            out << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("url"), url}};
        return out;
    }
};

static void registerAdminTypes() {
    const char* why = "made by the admin page";
    qmlRegisterUncreatableType<DriftDebugPageState>("Kelvora", 1, 0, "DriftDebugPageState",
                                                    "made by the admin page's opener");
    qmlRegisterUncreatableType<OverviewTabState>("Kelvora", 1, 0, "OverviewTabState", why);
    qmlRegisterUncreatableType<BrowseTabState>("Kelvora", 1, 0, "BrowseTabState", why);
    qmlRegisterUncreatableType<MutationsTabState>("Kelvora", 1, 0, "MutationsTabState", why);
    qmlRegisterUncreatableType<SqlTabState>("Kelvora", 1, 0, "SqlTabState", why);
    qmlRegisterUncreatableType<FirmwareTabState>("Kelvora", 1, 0, "FirmwareTabState", why);
    qmlRegisterUncreatableType<ServerTabState>("Kelvora", 1, 0, "ServerTabState", why);
    qmlRegisterUncreatableType<BleRoutesTabState>("Kelvora", 1, 0, "BleRoutesTabState", why);
    qmlRegisterSingletonType<AdminPages>(
        "Kelvora", 1, 0, "AdminPages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AdminPages; });
}
KL_REGISTER_QML(registerAdminTypes)

} // namespace kl

#include "admin_registration.moc"
