// The route "patch-map" ({patchId, universe}; a universe below 0 means none given).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "patchMapRoute"
    property var patchId: 0
    property int universe: -1
    property QtObject state: null
    Component.onCompleted: route.state = PatchRoutes.patchMapState(route, route.patchId, route.universe)

    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: PatchMapPage {
            pageState: route.state
        }
    }
}
