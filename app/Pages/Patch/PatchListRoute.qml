// The route "patches" (optional {fixtureId, fixtureName}: a library fixture to add):
// "Your Patches" with its state built over the application's container.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "patchListRoute"
    // A library fixture to add to the patch the user opens (0: none).
    property int fixtureId: 0
    property string fixtureName: ""
    property QtObject state: null
    Component.onCompleted: route.state = PatchRoutes.patchListState(route, route.fixtureId, route.fixtureName)

    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: PatchListPage {
            pageState: route.state
        }
    }
}
