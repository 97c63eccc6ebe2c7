/*
 * Holds the table that pairs plugin names with registration functions and walks it from the first
 * row, giving each function the registrar the engine returns for its name.
 */
#include "plugins.h"

/* KL_PLUGIN_COUNT must match the rows: a missing row would be zero-filled and its null function
   called. */
const KLPluginEntry kKelvoraPlugins[KL_PLUGIN_COUNT] = {
    {"cloud_firestore", KLRegisterCloudFirestorePlugin},
    {"connectivity", KLRegisterConnectivityPlugin},
    {"file_selector", KLRegisterFileSelectorPlugin},
    {"firebase_auth", KLRegisterCloudAuthPlugin},
    {"firebase_core", KLRegisterCloudCorePlugin},
    {"firebase_storage", KLRegisterCloudStoragePlugin},
    {"midi", KLRegisterMidiPlugin},
    {"permission_handler", KLRegisterPermissionHandlerPlugin},
    {"bluetooth_le", KLRegisterBluetoothPlugin},
    {"url_launcher", KLRegisterUrlLauncherPlugin},
};

void KLRegisterPlugins(KLEngineRef engine) {
    for (int i = 0; i < KL_PLUGIN_COUNT; ++i) {
        KLPluginRegistrarRef registrar =
            KLEngineGetPluginRegistrar(engine, kKelvoraPlugins[i].name);
        kKelvoraPlugins[i].registerFn(registrar);
    }
}
