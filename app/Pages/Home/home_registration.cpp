// The QML types of the home area: page states, the menu, help and the onboarding tour.
#include "Controllers/Helpers/help_controller.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Help/feedback.h"
#include "Pages/Home/home_page.h"
#include "Pages/Menu/main_menu.h"
#include "Pages/Product/products.h"

#include <QtQml>

namespace kl {
static QObject* shared(QObject* o) {
    QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
    return o;
}

static void registerHomeTypes() {
    qmlRegisterType<HomePageState>("Kelvora", 1, 0, "HomePageState");
    qmlRegisterType<MainMenuState>("Kelvora", 1, 0, "MainMenuState");
    qmlRegisterType<FeedbackPageState>("Kelvora", 1, 0, "FeedbackPageState");
    qmlRegisterType<ProductsPageState>("Kelvora", 1, 0, "ProductsPageState");
    qmlRegisterType<HelpController>("Kelvora", 1, 0, "HelpController");
    qmlRegisterType<HelpKeyHighlight>("Kelvora", 1, 0, "HelpKeyHighlight");
    qmlRegisterType<HomeOnboardingOverlayState>("Kelvora", 1, 0, "HomeOnboardingOverlayState");
    // Process-wide objects handed to every engine that asks (a registered instance would serve
    // only the first engine; tests and a rebuilt UI make more than one); C++ keeps ownership.
    qmlRegisterSingletonType<MenuItemKeys>(
        "Kelvora", 1, 0, "MenuItemKeys",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return shared(&MenuItemKeys::instance()); });
    qmlRegisterSingletonType<NavigationFace>(
        "Kelvora", 1, 0, "KLNavigation", [](QQmlEngine*, QJSEngine*) -> QObject* {
            static NavigationFace* navigation = new NavigationFace();
            return shared(navigation);
        });
}
KL_REGISTER_QML(registerHomeTypes)
} // namespace kl
