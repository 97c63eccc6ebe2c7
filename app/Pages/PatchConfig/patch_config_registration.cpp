// The configure pages' state types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/PatchConfig/patch_config_routes.h"
#include "Pages/Profiles/profile_routes.h"

#include <QtQml>

namespace kl {
// The page states need constructor arguments that QML cannot give, so they are registered as
// uncreatable: QML can name the types and bind to their properties, but gets the instances from
// C++.
static void registerPatchConfigTypes() {
    qmlRegisterUncreatableType<ConfigureFixtureState>("Kelvora", 1, 0, "ConfigureFixtureState",
                                                      "made by the page's opener");
    qmlRegisterUncreatableType<MultiConfigureState>("Kelvora", 1, 0, "MultiConfigureState",
                                                    "made by the page's opener");
    qmlRegisterUncreatableType<EditParentFixtureState>("Kelvora", 1, 0, "EditParentFixtureState",
                                                       "made by the page's opener");
    qmlRegisterUncreatableType<RdmPatchPageState>("Kelvora", 1, 0, "RdmPatchPageState",
                                                  "made by the page's opener");
    // The engine runs this factory on first use and owns the object it returns, so the object is
    // made without a parent.
    qmlRegisterSingletonType<PatchConfigPages>(
        "Kelvora", 1, 0, "PatchConfigPages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PatchConfigPages; });
}
KL_REGISTER_QML(registerPatchConfigTypes)

// A custom fixture made for a patch is patched on the configure page in new mode, with the
// profile just made.
static void installCustomFixtureConfigureStep() {
    setCustomFixtureConfigureStep([](int patchId, std::int64_t fixtureId, const QString& name,
                                     const std::vector<FixtureProfile>& profiles,
                                     std::function<void(QVariant)> done) {
        // Braces reject a narrowing conversion, hence the explicit int() for the 64-bit id.
        // newMode is left at the struct's default, and that default picks both the route and the
        // page's mode.
        ConfigureFixtureArgs args{.fixtureId = int(fixtureId), .patchId = patchId, .name = name};
        args.profiles = profiles;
        // The result arrives after the page's route is popped, already turned into a variant for
        // done.
        openConfigureFixture(std::move(args), [done](const PatchPageResult& r) {
            if (done) done(r.toVariant());
        });
    });
}
KL_REGISTER_QML(installCustomFixtureConfigureStep)
} // namespace kl
