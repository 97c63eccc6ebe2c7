// The configure pages' state types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/PatchConfig/patch_config_routes.h"

#include <QtQml>

namespace kl {
static void registerPatchConfigTypes() {
    qmlRegisterUncreatableType<ConfigureFixtureState>("Kelvora", 1, 0, "ConfigureFixtureState",
                                                      "made by the page's opener");
    qmlRegisterUncreatableType<MultiConfigureState>("Kelvora", 1, 0, "MultiConfigureState",
                                                    "made by the page's opener");
    qmlRegisterUncreatableType<RdmPatchPageState>("Kelvora", 1, 0, "RdmPatchPageState",
                                                  "made by the page's opener");
    qmlRegisterSingletonType<PatchConfigPages>(
        "Kelvora", 1, 0, "PatchConfigPages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PatchConfigPages; });
}
KL_REGISTER_QML(registerPatchConfigTypes)
} // namespace kl
