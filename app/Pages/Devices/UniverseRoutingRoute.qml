// The route "universe-routing".
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "universeRoutingRoute"
    property QtObject state: null
    Component.onCompleted: route.state = DevicePages.routingState(route)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: UniverseRoutingPage { pageState: route.state }
    }
}
