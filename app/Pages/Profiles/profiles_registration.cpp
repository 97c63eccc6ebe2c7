// The profile pages' types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Profiles/profile_routes.h"

#include <QtQml>

namespace kl {
// Registers the profile pages' types in the QML module Kelvora 1.0: page states that QML can't
// create, and one routes singleton.
static void registerProfileTypes() {
    // An attempt to create one in QML fails with the quoted text as its error.
    qmlRegisterUncreatableType<ProfilePageState>("Kelvora", 1, 0, "ProfilePageState",
                                                 "made by the page's opener");
    qmlRegisterUncreatableType<CustomProfileChannelListTabState>(
        "Kelvora", 1, 0, "CustomProfileChannelListTabState", "made by its page");
    qmlRegisterUncreatableType<FixtureProfileChannelWizardState>(
        "Kelvora", 1, 0, "FixtureProfileChannelWizardState", "made by the channel list");
    // Runs on first use in each engine, which then owns and deletes the returned object.
    qmlRegisterSingletonType<ProfileRoutesObject>(
        "Kelvora", 1, 0, "ProfileRoutes",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ProfileRoutesObject; });
}
KL_REGISTER_QML(registerProfileTypes)
} // namespace kl
