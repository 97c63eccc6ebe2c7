/* Registration functions of the platform plugins for the test build, where the plugins
 * themselves are not built: each tells the test engine which registrar it was given. */
#include "plugins.h"
#include "test_engine.h"

#define KL_TEST_PLUGIN(fn)                                                                         \
    void fn(KLPluginRegistrarRef registrar) {                                                      \
        KLTestEnginePluginRegistered(registrar, #fn);                                              \
    }

KL_TEST_PLUGIN(KLRegisterCloudFirestorePlugin)
KL_TEST_PLUGIN(KLRegisterConnectivityPlugin)
KL_TEST_PLUGIN(KLRegisterFileSelectorPlugin)
KL_TEST_PLUGIN(KLRegisterCloudAuthPlugin)
KL_TEST_PLUGIN(KLRegisterCloudCorePlugin)
KL_TEST_PLUGIN(KLRegisterCloudStoragePlugin)
KL_TEST_PLUGIN(KLRegisterMidiPlugin)
KL_TEST_PLUGIN(KLRegisterPermissionHandlerPlugin)
KL_TEST_PLUGIN(KLRegisterBluetoothPlugin)
KL_TEST_PLUGIN(KLRegisterUrlLauncherPlugin)
