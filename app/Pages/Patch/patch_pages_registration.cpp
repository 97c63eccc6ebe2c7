// The patch pages' state types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Patch/patch_list_page.h"
#include "Pages/Patch/patch_map_page.h"
#include "Pages/Patch/patch_routes.h"

#include <QtQml>

namespace kl {
// QML can name these state types and use their properties, but creating one in markup fails with
// the given message. The instances come from the make functions in patch_routes.cpp, which also
// supply their services.
static void registerPatchPageTypes() {
    qmlRegisterUncreatableType<PatchListState>("Kelvora", 1, 0, "PatchListState",
                                               "made by the page's opener");
    qmlRegisterUncreatableType<PatchMapState>("Kelvora", 1, 0, "PatchMapState",
                                              "made by the page's opener");
    qmlRegisterUncreatableType<SinglePatchPageState>("Kelvora", 1, 0, "SinglePatchPageState",
                                                     "made by the page's opener");
    qmlRegisterUncreatableType<ConfigureFixtureGroupPageState>(
        "Kelvora", 1, 0, "ConfigureFixtureGroupPageState", "made by the page's opener");
    qmlRegisterUncreatableType<AddFixtureWizardState>("Kelvora", 1, 0, "AddFixtureWizardState",
                                                      "made by the page's opener");
    // The engine calls this on first use and keeps one instance per engine. It owns the returned
    // object, so nothing else may delete it.
    qmlRegisterSingletonType<PatchRoutesObject>(
        "Kelvora", 1, 0, "PatchRoutes",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PatchRoutesObject; });
}
KL_REGISTER_QML(registerPatchPageTypes)
} // namespace kl
