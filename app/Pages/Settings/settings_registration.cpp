// The settings page's types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Settings/midi_ble_pairing_sheet.h"
#include "Pages/Settings/user_settings.h"

#include <QtQml>

namespace kl {
static void registerSettingsTypes() {
    qmlRegisterType<UserSettingsState>("Kelvora", 1, 0, "UserSettingsState");
    // The pairing state needs an engine and two callbacks, so QML gets its type and properties but
    // cannot create it; the text is the error for trying.
    qmlRegisterUncreatableType<MidiBlePairingState>("Kelvora", 1, 0, "MidiBlePairingState",
                                                    "made by the settings page");
}
KL_REGISTER_QML(registerSettingsTypes)
} // namespace kl
