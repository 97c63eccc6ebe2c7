// Plugins whose platform services (Bluetooth hardware access) are not built into this host
// yet: they answer every call with "not available".

#include "../common/plugins.h"
#include "plugin_support.h"

extern "C" {

void KLRegisterBluetoothPlugin(KLPluginRegistrarRef r) {
    kl::host::registerNotAvailable(r, {QStringLiteral("plugins.kelvora/bluetooth_le")});
}

} // extern "C"
