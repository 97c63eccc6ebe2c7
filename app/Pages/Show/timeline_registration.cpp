// The timeline editor's types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/timeline_sessions.h"

#include <QtQml>

namespace kl {
static void registerTimelineTypes() {
    qmlRegisterUncreatableType<ShowListState>("Kelvora", 1, 0, "ShowListState",
                                              "made by the page's owner");
    qmlRegisterUncreatableType<ConfigureShowState>("Kelvora", 1, 0, "ConfigureShowState",
                                                   "made by its session");
    qmlRegisterUncreatableType<TimelinePageState>("Kelvora", 1, 0, "TimelinePageState",
                                                  "made by its session");
    qmlRegisterUncreatableType<SceneSheetState>("Kelvora", 1, 0, "SceneSheetState",
                                                "made by the timeline page");
    qmlRegisterType<ConfigureShowSession>("Kelvora", 1, 0, "ConfigureShowSession");
    qmlRegisterType<TimelineSession>("Kelvora", 1, 0, "TimelineSession");
}
KL_REGISTER_QML(registerTimelineTypes)
} // namespace kl
