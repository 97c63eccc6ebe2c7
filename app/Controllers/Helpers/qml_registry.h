#pragma once
// Registration of C++ types for QML. A module registers its types with
//   static void registerMyTypes() { qmlRegisterType<Foo>("Kelvora", 1, 0, "Foo"); }
//   KL_REGISTER_QML(registerMyTypes)
// and the application entry (and QML tests) call kl::runQmlRegistrations() once before
// loading any QML. QML files live in resources at their path under app/ (qrc:/Views/X.qml),
// so relative imports such as `import "../Views"` work both from resources and on disk.

namespace kl {
using QmlRegistration = void (*)();
int addQmlRegistration(QmlRegistration fn);
// Runs every registration once; later calls do nothing.
void runQmlRegistrations();

// What a module above the start-up gives the container of a run before the run first reads
// it (the root object calls runContainerSetups on its container):
//   static void provideMyHooks(kl::ProviderContainer& c) { c.overrideWith(hooksProvider, ...); }
//   KL_CONTAINER_SETUP(provideMyHooks)
class ProviderContainer;
using ContainerSetup = void (*)(ProviderContainer&);
int addContainerSetup(ContainerSetup fn);
void runContainerSetups(ProviderContainer& container);
} // namespace kl

#define KL_QML_CAT2(a, b) a##b
#define KL_QML_CAT(a, b) KL_QML_CAT2(a, b)
#define KL_REGISTER_QML(fn)                                                                        \
    [[maybe_unused]] static const int KL_QML_CAT(kl_qml_registration_, __LINE__) =                 \
        ::kl::addQmlRegistration(&fn);
#define KL_CONTAINER_SETUP(fn)                                                                     \
    [[maybe_unused]] static const int KL_QML_CAT(kl_container_setup_, __LINE__) =                  \
        ::kl::addContainerSetup(&fn);
