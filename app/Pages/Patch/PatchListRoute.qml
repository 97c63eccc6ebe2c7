// The route "patches": "Your Patches" with its state built over the application's container.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "patchListRoute"
    property QtObject state: null
    Component.onCompleted: route.state = PatchRoutes.patchListState(route)

    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: PatchListPage {
            pageState: route.state
        }
    }
}
