// The routes "select-preset-category" and "create-preset" ({request}): the preset category
// page over the request it was pushed with.
import QtQuick
import Kelvora 1.0
import "Timeline"

Item {
    id: route
    objectName: "presetCategoryRoute"
    property QtObject request: null

    PresetCategorySession {
        id: session
        request: route.request
    }
    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: TimelinePresetsCategoryList { pageState: session.pageState }
    }
}
