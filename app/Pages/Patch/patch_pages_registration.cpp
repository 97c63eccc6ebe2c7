// The patch pages' state types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Patch/patch_list_page.h"
#include "Pages/Patch/patch_map_page.h"

#include <QtQml>

namespace kl {
static void registerPatchPageTypes() {
    qmlRegisterUncreatableType<PatchListState>("Kelvora", 1, 0, "PatchListState",
                                               "made by the page's opener");
    qmlRegisterUncreatableType<PatchMapState>("Kelvora", 1, 0, "PatchMapState",
                                              "made by the page's opener");
}
KL_REGISTER_QML(registerPatchPageTypes)
} // namespace kl
