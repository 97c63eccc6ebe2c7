// The route "single-patch" ({patchId, patchName}, optional {fixtureId, fixtureName}): one
// patch with its state built over the application's container.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "singlePatchRoute"
    property var patchId: 0
    property string patchName: ""
    // A library fixture to configure into the patch once the page is shown (0: none).
    property int fixtureId: 0
    property string fixtureName: ""
    property QtObject state: null
    Component.onCompleted: route.state = PatchRoutes.singlePatchState(route, route.patchId, route.patchName,
                                                                      route.fixtureId, route.fixtureName)

    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: SinglePatchPage {
            pageState: route.state
        }
    }
}
