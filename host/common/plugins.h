/*
 * The platform plugins kelvora registers with the UI engine, in their fixed order. Each
 * platform build provides the registration functions; the table and its order are shared.
 */
#ifndef KL_HOST_PLUGINS_H
#define KL_HOST_PLUGINS_H

#include "kl_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*KLPluginRegisterFn)(KLPluginRegistrarRef registrar);

typedef struct {
    const char* name; /* registration name, also the message channel prefix */
    KLPluginRegisterFn registerFn;
} KLPluginEntry;

/* Registration functions (one per plugin). */
void KLRegisterCloudFirestorePlugin(KLPluginRegistrarRef registrar);
void KLRegisterConnectivityPlugin(KLPluginRegistrarRef registrar);
void KLRegisterFileSelectorPlugin(KLPluginRegistrarRef registrar);
void KLRegisterCloudAuthPlugin(KLPluginRegistrarRef registrar);
void KLRegisterCloudCorePlugin(KLPluginRegistrarRef registrar);
void KLRegisterCloudStoragePlugin(KLPluginRegistrarRef registrar);
void KLRegisterMidiPlugin(KLPluginRegistrarRef registrar);
void KLRegisterPermissionHandlerPlugin(KLPluginRegistrarRef registrar);
void KLRegisterBluetoothPlugin(KLPluginRegistrarRef registrar);
void KLRegisterUrlLauncherPlugin(KLPluginRegistrarRef registrar);

#define KL_PLUGIN_COUNT 10
extern const KLPluginEntry kKelvoraPlugins[KL_PLUGIN_COUNT];

/* Registers every plugin with the engine, in table order. */
void KLRegisterPlugins(KLEngineRef engine);

#ifdef __cplusplus
}
#endif

#endif
