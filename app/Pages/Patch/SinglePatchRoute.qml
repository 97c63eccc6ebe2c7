// The route "single-patch" ({patchId, patchName}): one patch with its state built over the
// application's container.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "singlePatchRoute"
    property var patchId: 0
    property string patchName: ""
    property QtObject state: null
    Component.onCompleted: route.state = PatchRoutes.singlePatchState(route, route.patchId, route.patchName)

    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: SinglePatchPage {
            pageState: route.state
        }
    }
}
