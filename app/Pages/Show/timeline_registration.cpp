// The timeline editor's types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Timeline/timeline_card_paint.h"
#include "Pages/Show/timeline_sessions.h"

#include <QtQml>

namespace kl {
// Splits the types by who may create them. The four session types and the two card items are
// creatable, so a QML file can declare them as elements. The state types are uncreatable: QML can
// name them and use what a session's pageState hands out, but declaring one as an element fails
// with the text given last.
static void registerTimelineTypes() {
    qmlRegisterType<TimelineCardPaint>("Kelvora", 1, 0, "TimelineCardPaint");
    qmlRegisterType<TimelineCardBand>("Kelvora", 1, 0, "TimelineCardBand");
    qmlRegisterUncreatableType<ShowListState>("Kelvora", 1, 0, "ShowListState",
                                              "made by the page's owner");
    qmlRegisterUncreatableType<ConfigureShowState>("Kelvora", 1, 0, "ConfigureShowState",
                                                   "made by its session");
    qmlRegisterUncreatableType<TimelinePageState>("Kelvora", 1, 0, "TimelinePageState",
                                                  "made by its session");
    qmlRegisterUncreatableType<SceneSheetState>("Kelvora", 1, 0, "SceneSheetState",
                                                "made by the timeline page");
    // A session must stay creatable and needs a constructor that works with no arguments beyond a
    // parent, because the route's QML file instantiates it and passes its input afterwards through
    // properties.
    qmlRegisterType<ConfigureShowSession>("Kelvora", 1, 0, "ConfigureShowSession");
    qmlRegisterType<TimelineSession>("Kelvora", 1, 0, "TimelineSession");
    qmlRegisterUncreatableType<TimelineMultipleSelectionState>(
        "Kelvora", 1, 0, "TimelineMultipleSelectionState", "made by the timeline page");
    qmlRegisterUncreatableType<TimelineSheetsState>("Kelvora", 1, 0, "TimelineSheetsState",
                                                    "made by the timeline page");
    qmlRegisterUncreatableType<TimelinePresetsState>("Kelvora", 1, 0, "TimelinePresetsState",
                                                     "made by the timeline page");
    qmlRegisterUncreatableType<TimelineDeviceSyncListState>(
        "Kelvora", 1, 0, "TimelineDeviceSyncListState", "made by its session");
    qmlRegisterUncreatableType<TimelinePresetsCategoryListState>(
        "Kelvora", 1, 0, "TimelinePresetsCategoryListState", "made by its session");
    qmlRegisterType<DeviceSyncSession>("Kelvora", 1, 0, "DeviceSyncSession");
    qmlRegisterType<PresetCategorySession>("Kelvora", 1, 0, "PresetCategorySession");
}
// The function is static, so this line is its one use and has to stay in the same source file. A
// type added above needs no further wiring here.
KL_REGISTER_QML(registerTimelineTypes)
} // namespace kl
