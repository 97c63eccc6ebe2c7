// The live-control pages' types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/LiveControl/channel_fader_rows.h"
#include "Pages/Device_Configuration/miniconsole_pages.h"
#include "Pages/Patch/Controls/patch_interaction_page.h"

#include <QtQml>

namespace kl {
// Registers two kinds of type. The hosts and ChannelFaderRows can be created from QML by name. The
// states and tabs below are known to QML as types, so their properties and enums can be used
// there, but an instance has to come from C++.
static void registerLivePageTypes() {
    qmlRegisterType<PatchInteractionPageHost>("Kelvora", 1, 0, "PatchInteractionPageHost");
    qmlRegisterType<NewMiniconsoleHost>("Kelvora", 1, 0, "NewMiniconsoleHost");
    qmlRegisterType<OldMiniconsoleHost>("Kelvora", 1, 0, "OldMiniconsoleHost");
    qmlRegisterType<ChannelFaderRows>("Kelvora", 1, 0, "ChannelFaderRows");
    // QML reports this text as the error when a QML file tries to create one of the types
    // registered with it.
    const char* made = "made by its page";
    qmlRegisterUncreatableType<PatchInteractionState>("Kelvora", 1, 0, "PatchInteractionState",
                                                      made);
    qmlRegisterUncreatableType<ChannelSlidersTab>("Kelvora", 1, 0, "ChannelSlidersTab", made);
    qmlRegisterUncreatableType<ColourTab>("Kelvora", 1, 0, "ColourTab", made);
    qmlRegisterUncreatableType<ColourWheelPicker>("Kelvora", 1, 0, "ColourWheelPicker", made);
    qmlRegisterUncreatableType<PanTiltTab>("Kelvora", 1, 0, "PanTiltTab", made);
    qmlRegisterUncreatableType<NewMiniconsole>("Kelvora", 1, 0, "NewMiniconsole", made);
    qmlRegisterUncreatableType<OldMiniconsole>("Kelvora", 1, 0, "OldMiniconsole", made);
}
// Hands the function to the QML registry, since it is static and nothing else in this file calls
// it.
KL_REGISTER_QML(registerLivePageTypes)
} // namespace kl
