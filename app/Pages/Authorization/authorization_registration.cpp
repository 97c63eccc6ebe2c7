// The sign-in page's state type for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Authorization/authorization_page.h"

#include <QtQml>

namespace kl {
static void registerAuthorizationTypes() {
    qmlRegisterType<AuthorizationPageState>("Kelvora", 1, 0, "AuthorizationPageState");
}
KL_REGISTER_QML(registerAuthorizationTypes)
} // namespace kl
