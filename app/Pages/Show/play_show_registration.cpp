// The play-show page's types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/play_show_page.h"
#include "Pages/Show/play_show_session.h"

#include <QtQml>

namespace kl {
static void registerPlayShowTypes() {
    qmlRegisterUncreatableType<PlayShowPageState>("Kelvora", 1, 0, "PlayShowPageState",
                                                  "made by the page's owner");
    qmlRegisterType<ShowWaveformView>("Kelvora", 1, 0, "ShowWaveformView");
    qmlRegisterType<PlayShowSession>("Kelvora", 1, 0, "PlayShowSession");
}
KL_REGISTER_QML(registerPlayShowTypes)
} // namespace kl
